#include "platform/win32/delete_below.hpp"

#include <cstdint>

namespace morvastel::platform::win32 {
namespace {

// NtOpenFile, from ntdll, which every Windows version loads: the Win32 calls open by path only.
struct io_status {
  LONG status;
  ULONG_PTR information;
};
struct counted_wide {
  USHORT length;  // in bytes, as the maximum
  USHORT maximum_length;
  const wchar_t* buffer;
};
struct object_attributes {
  ULONG length;
  HANDLE root_directory;
  counted_wide* object_name;
  ULONG attributes;
  void* security_descriptor;
  void* security_quality_of_service;
};
using open_file = LONG(WINAPI*)(HANDLE*, ACCESS_MASK, object_attributes*, io_status*, ULONG, ULONG);

constexpr ULONG file_non_directory_file = 0x00000040;
constexpr ULONG file_synchronous_io_nonalert = 0x00000020;
constexpr ULONG file_delete_on_close = 0x00001000;
constexpr ULONG file_open_reparse_point = 0x00200000;

open_file nt_open_file() {
  static const auto open = [] {
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    const FARPROC found = ntdll == nullptr ? nullptr : ::GetProcAddress(ntdll, "NtOpenFile");
    return reinterpret_cast<open_file>(reinterpret_cast<void (*)()>(found));
  }();
  return open;
}

}  // namespace

bool delete_below(HANDLE dir, std::wstring_view name) {
  const open_file open = nt_open_file();
  if (open == nullptr || name.empty() || name.size() * sizeof(wchar_t) > 0xFFFF) {
    return false;
  }
  counted_wide wide{static_cast<USHORT>(name.size() * sizeof(wchar_t)),
                    static_cast<USHORT>(name.size() * sizeof(wchar_t)), name.data()};
  // Not OBJ_CASE_INSENSITIVE: the name as the walk listed it, where the system lets the case
  // count, and never one that differs from it in case only.
  object_attributes attributes{sizeof(object_attributes), dir, &wide, 0, nullptr, nullptr};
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
