#pragma once

#include "platform/win32/windows_api.hpp"

namespace morvastel::platform::win32 {

// Whether the program runs under wine, which reports things a Windows volume keeps in its own
// way: every volume is "NTFS", a file's index is the host's inode number, and a directory's
// creation time is the time of its last change.
inline bool under_wine() {
  static const bool wine = [] {
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
  }();
  return wine;
}

}  // namespace morvastel::platform::win32
