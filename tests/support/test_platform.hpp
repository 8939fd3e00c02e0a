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

inline constexpr common::path_syntax native_syntax =
    on_windows ? common::windows_syntax : common::posix_syntax;
inline constexpr char native_separator = native_syntax.separator;

// What the program writes for a line feed on its standard output.
inline const std::string newline = on_windows ? "\r\n" : "\n";

}  // namespace morvastel::testing
