#include "platform/win32/deletion_status.hpp"

#include "platform/win32/held_dir.hpp"
#include "platform/win32/windows_api.hpp"

namespace morvastel::platform::win32 {

deletion_status deletion_status_of(const std::wstring& path) {
  deletion_status status;
  // Attributes only: the file may be open, even without any sharing, and still be asked.
  const owned_handle h(::CreateFileW(
      path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  BY_HANDLE_FILE_INFORMATION info{};
  if (!h.valid() || ::GetFileInformationByHandle(h.get(), &info) == 0) {
    status.why = obstacle::gone;
    return status;
  }
  status.identity = identity_from(info);
  status.bytes = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  const DWORD a = info.dwFileAttributes;
  if ((a & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    status.why = obstacle::directory_link;  // listed as a link: a junction or a directory link
  } else if ((a & FILE_ATTRIBUTE_READONLY) != 0) {
    status.why = obstacle::read_only;
  }
  return status;
}

}  // namespace morvastel::platform::win32
