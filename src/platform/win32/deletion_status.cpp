#include "platform/win32/deletion_status.hpp"

#include "platform/win32/delete_below.hpp"
#include "platform/win32/ntdll.hpp"

namespace morvastel::platform::win32 {
namespace {

constexpr auto status_access_denied = static_cast<LONG>(0xC0000022);
constexpr auto status_object_name_not_found = static_cast<LONG>(0xC0000034);
constexpr auto status_object_path_not_found = static_cast<LONG>(0xC000003A);
constexpr auto status_sharing_violation = static_cast<LONG>(0xC0000043);
constexpr auto status_delete_pending = static_cast<LONG>(0xC0000056);
constexpr auto status_file_is_a_directory = static_cast<LONG>(0xC00000BA);
constexpr auto status_cannot_delete = static_cast<LONG>(0xC0000121);

// What a failed open for deletion means for the deletion, which opens the same way. Any
// failure not known here leaves the file in place as surely, and is counted as in use: the
// file is never listed on an answer that is not "it opens".
obstacle obstacle_of_status(LONG status) {
  switch (status) {
    case status_object_name_not_found:
    case status_object_path_not_found:
    case status_delete_pending:
    case status_file_is_a_directory:  // a directory took the file's place since the listing
      return obstacle::gone;
    case status_access_denied:
      return obstacle::not_permitted;
    case status_cannot_delete:
      return obstacle::read_only;
    case status_sharing_violation:  // held without delete sharing
    default:
      return obstacle::in_use;
  }
}

}  // namespace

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

obstacle deletion_open_below(HANDLE dir, std::wstring_view name) {
  HANDLE file = nullptr;
  const std::optional<LONG> status =
      open_for_deletion_below(dir, name, DELETE | FILE_READ_ATTRIBUTES, 0, file);
  if (!status) {
    return obstacle::unreachable;  // nor does the deletion reach it
  }
  if (*status < 0) {
    return obstacle_of_status(*status);
  }
  ::CloseHandle(file);
  return obstacle::none;
}

}  // namespace morvastel::platform::win32
