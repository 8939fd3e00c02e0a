#include "platform/win32/delete_below.hpp"

#include <optional>

#include "platform/win32/ntdll.hpp"

namespace morvastel::platform::win32 {
namespace {

using open_file = LONG(WINAPI*)(HANDLE*, ACCESS_MASK, object_attributes*, io_status*, ULONG, ULONG);

constexpr ULONG file_non_directory_file = 0x00000040;
constexpr ULONG file_synchronous_io_nonalert = 0x00000020;
constexpr ULONG file_delete_on_close = 0x00001000;
constexpr ULONG file_open_reparse_point = 0x00200000;

}  // namespace

bool delete_below(HANDLE dir, std::wstring_view name) {
  static const auto open = ntdll_function<open_file>("NtOpenFile");
  std::optional<counted_wide> wide = counted(name);
  if (open == nullptr || name.empty() || !wide) {
    return false;
  }
  // Not OBJ_CASE_INSENSITIVE: the name as the walk listed it, where the system lets the case
  // count, and never one that differs from it in case only.
  object_attributes attributes{sizeof(object_attributes), dir, &*wide, 0, nullptr, nullptr};
  io_status status{};
  HANDLE file = nullptr;
  // The link itself, never a directory; gone when the handle closes, as DeleteFileW does.
  if (open(&file, DELETE | SYNCHRONIZE, &attributes, &status,
           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
           file_non_directory_file | file_open_reparse_point | file_delete_on_close |
               file_synchronous_io_nonalert) >= 0) {
    ::CloseHandle(file);
  }
  return true;
}

}  // namespace morvastel::platform::win32
