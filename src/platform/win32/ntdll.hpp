#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/win32/windows_api.hpp"

namespace morvastel::platform::win32 {

// The native calls this layer takes from ntdll, which every Windows version loads, where the
// Win32 calls offer no equivalent: an open relative to a directory handle, a directory query
// for one name, a file's index without the volume lookup. The mingw headers declare neither
// the calls nor all of their structures, so the few fields needed are declared here.

struct io_status {
  LONG status;
  ULONG_PTR information;
};

// UNICODE_STRING: a counted wide string, not terminated.
struct counted_wide {
  USHORT length;  // in bytes
  USHORT maximum_length;
  const wchar_t* buffer;
};

// `name` counted; nothing where it is longer than a counted string can say.
inline std::optional<counted_wide> counted(std::wstring_view name) {
  if (name.size() * sizeof(wchar_t) > 0xFFFF) {
    return std::nullopt;
  }
  const auto bytes = static_cast<USHORT>(name.size() * sizeof(wchar_t));
  return counted_wide{bytes, bytes, name.data()};
}

// OBJECT_ATTRIBUTES.
struct object_attributes {
  ULONG length;
  HANDLE root_directory;
  counted_wide* object_name;
  ULONG attributes;
  void* security_descriptor;
  void* security_quality_of_service;
};

// REPARSE_DATA_BUFFER as a junction's and a symbolic link's begin: the tag and the data's
// length, then the offsets and lengths in bytes of the substitute and the print name in the
// names that follow (a symbolic link's flags, a ULONG, come first).
struct reparse_header {
  DWORD tag;
  WORD data_length;
  WORD reserved;
  WORD substitute_offset;
  WORD substitute_length;
  WORD print_offset;
  WORD print_length;
};

// NtOpenFile; NtQueryInformationFile and NtSetInformationFile, which share their form;
// NtQueryDirectoryFile.
using nt_open_file = LONG(WINAPI*)(HANDLE*, ACCESS_MASK, object_attributes*, io_status*, ULONG,
                                   ULONG);
using nt_file_information = LONG(WINAPI*)(HANDLE, io_status*, void*, ULONG, int);
using nt_query_directory_file = LONG(WINAPI*)(HANDLE, HANDLE, void*, void*, io_status*, void*,
                                              ULONG, int, BOOLEAN, counted_wide*, BOOLEAN);

// The ntdll export `name` as a function of type `Function`; nullptr where there is none.
template <class Function>
Function ntdll_function(const char* name) {
  const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  const FARPROC found = ntdll == nullptr ? nullptr : ::GetProcAddress(ntdll, name);
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(found));
}

// The calls this layer makes, each nullptr where the system lacks it.
struct ntdll_calls {
  nt_open_file open_file;
  nt_file_information query_information_file;
  nt_file_information set_information_file;
  nt_query_directory_file query_directory_file;
};
// Looked up once, at the first use; every file of this layer asks them here.
inline const ntdll_calls& ntdll() {
  static const ntdll_calls calls{
      ntdll_function<nt_open_file>("NtOpenFile"),
      ntdll_function<nt_file_information>("NtQueryInformationFile"),
      ntdll_function<nt_file_information>("NtSetInformationFile"),
      ntdll_function<nt_query_directory_file>("NtQueryDirectoryFile"),
  };
  return calls;
}

// NtOpenFile's options.
constexpr ULONG file_directory_file = 0x00000001;
constexpr ULONG file_synchronous_io_nonalert = 0x00000020;
constexpr ULONG file_non_directory_file = 0x00000040;
constexpr ULONG file_delete_on_close = 0x00001000;
constexpr ULONG file_open_reparse_point = 0x00200000;

// The information classes asked or set.
constexpr int file_internal_information = 6;
constexpr int file_disposition_information = 13;
constexpr int file_id_both_directory_information = 37;

// The file's index on its volume (FileInternalInformation) alone: without the volume lookup
// that makes GetFileInformationByHandle cost about 0.2 ms a call under wine, where this costs
// 2 us (wine 8 on ext4, 2,000 calls of each on one directory's handle).
inline std::optional<std::uint64_t> file_index_of(HANDLE h) {
  const nt_file_information query = ntdll().query_information_file;
  io_status status{};
  LARGE_INTEGER index{};
  if (query == nullptr || query(h, &status, &index, sizeof index, file_internal_information) < 0) {
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(index.QuadPart);
}

}  // namespace morvastel::platform::win32
