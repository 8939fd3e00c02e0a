#include "platform/win32/identity_queries.hpp"

#include "platform/win32/ntdll.hpp"
#include "platform/win32/owned_handle.hpp"

namespace morvastel::platform::win32 {
namespace {

// Attributes only: the file may be open, even without any sharing, and still be asked.
owned_handle open_to_identify(const std::wstring& path, bool follow_links) {
  const DWORD flags =
      FILE_FLAG_BACKUP_SEMANTICS | (follow_links ? DWORD{0} : DWORD{FILE_FLAG_OPEN_REPARSE_POINT});
  return owned_handle(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, flags, nullptr));
}

}  // namespace

common::file_identity identity_from(const BY_HANDLE_FILE_INFORMATION& info) {
  return {info.dwVolumeSerialNumber,
          (std::uint64_t{info.nFileIndexHigh} << 32U) | info.nFileIndexLow};
}

common::dir_identity dir_identity_from(const BY_HANDLE_FILE_INFORMATION& info,
                                       const host_traits& host) {
  common::dir_identity id;
  id.id = identity_from(info);
  id.birth = birth_of((std::uint64_t{info.ftCreationTime.dwHighDateTime} << 32U) |
                          info.ftCreationTime.dwLowDateTime,
                      host);
  return id;
}

std::optional<common::file_identity> identity_of_path(const std::wstring& path, bool follow_links,
                                                      std::optional<std::uint32_t> volume) {
  const owned_handle h = open_to_identify(path, follow_links);
  if (!h.valid()) {
    return std::nullopt;
  }
  if (volume) {
    if (const std::optional<std::uint64_t> index = file_index_of(h.get())) {
      return common::file_identity{*volume, *index};
    }
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileInformationByHandle(h.get(), &info) == 0) {
    return std::nullopt;
  }
  return identity_from(info);
}

}  // namespace morvastel::platform::win32
