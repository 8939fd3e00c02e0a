#include "platform/win32/host_traits.hpp"

#include "platform/win32/windows_api.hpp"

namespace morvastel::platform::win32 {
namespace {

host_system detect_host_system() {
  const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  if (ntdll == nullptr) {
    return host_system::unknown;
  }
  if (::GetProcAddress(ntdll, "wine_get_version") != nullptr) {
    return host_system::wine;
  }
  HKEY key = nullptr;
  if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Wine", 0, KEY_QUERY_VALUE, &key) ==
      ERROR_SUCCESS) {
    ::RegCloseKey(key);
    return host_system::wine;
  }
  return host_system::windows;
}

}  // namespace

host_system this_host_system() {
  static const host_system system = detect_host_system();
  return system;
}

}  // namespace morvastel::platform::win32
