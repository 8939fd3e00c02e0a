#include "platform/win32/deletion_status.hpp"

#include "platform/win32/windows_api.hpp"

namespace morvastel::platform::win32 {

deletion_status deletion_status_of(const std::wstring& path) {
  // The attributes by path, which opens nothing: an open of each file is what a listing of
  // many costs most, under wine by far. A link is not followed. Which file it is need not be
  // asked: the listing's file numbers already keep the own files out of the selection.
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) == 0) {
    deletion_status status;
    status.why = obstacle::gone;
    return status;
  }
  return deletion_status_from(
      data.dwFileAttributes,
      (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
}

deletion_status deletion_status_from(std::uint32_t attributes, std::uint64_t bytes) {
  deletion_status status;
  status.bytes = bytes;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    status.why = obstacle::directory_link;  // listed as a link: a junction or a directory link
  } else if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    status.why = obstacle::read_only;
  }
  return status;
}

}  // namespace morvastel::platform::win32
