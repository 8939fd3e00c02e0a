#pragma once

#include <string>

#include "common/path_syntax.hpp"

namespace morvastel::testing {

// What the platform under test can do, so that a case that cannot exist there is skipped in
// that build only, with its reason.
#ifdef _WIN32
inline constexpr bool on_windows = true;
#else
inline constexpr bool on_windows = false;
#endif

// Symbolic links, FIFOs and permission bits as POSIX has them.
inline constexpr bool has_posix_files = !on_windows;

// Whether a file name may end with a dot ("..."): the Win32 calls drop a name's trailing dots.
inline constexpr bool names_may_end_with_dot = !on_windows;

inline constexpr common::path_syntax native_syntax =
    on_windows ? common::windows_syntax : common::posix_syntax;
inline constexpr char native_separator = native_syntax.separator;

// What the program writes for a line feed on its standard output.
inline const std::string newline = on_windows ? "\r\n" : "\n";

// A path of the build machine (CMake's names for what it built) in the form the platform
// under test takes. The Windows tests run under wine, which maps drive Z: to the Unix root.
inline std::string native_path_of(std::string build_machine_path) {
  if (on_windows && !build_machine_path.empty() && build_machine_path.front() == '/') {
    for (char& c : build_machine_path) {
      if (c == '/') {
        c = '\\';
      }
    }
    build_machine_path.insert(0, "Z:");
  }
  return build_machine_path;
}

}  // namespace morvastel::testing
