#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace morvastel::common {

// The bytes that begin a character of two bytes in a double-byte code page (Windows' 932,
// 936, 949, 950). The second byte of such a character may be any byte from 0x40 up, "\"
// (0x5C) included, so that a byte "\" is a separator only where a character begins.
struct lead_bytes {
  std::array<bool, 256> lead{};

  constexpr bool begins_pair(char c) const {
    return lead[static_cast<unsigned char>(c)];
  }
};

// How a platform writes paths. Kept as data rather than as #ifdefs so that both forms can be
// exercised by the tests on any build machine.
struct path_syntax {
  char separator;      // what append_name inserts between a directory and a name
  bool backslash_too;  // whether "\" separates as well as "/"
  // Whether "Q:" alone names the current directory of drive Q: (Windows): a name joins it
  // without a separator, "Q:x", since "Q:\x" is in the drive's root.
  bool drive_relative{false};
  // Where the paths' bytes are those of a double-byte code page, its lead bytes; nullptr
  // where every separator byte is a separator (UTF-8's bytes after the first of a character
  // are never ASCII).
  const lead_bytes* pairs{nullptr};

  // Whether the byte `c` separates, where a character begins with it.
  constexpr bool is_separator(char c) const {
    return c == '/' || (backslash_too && c == '\\');
  }
  // How many bytes of `path` come up to and including its last separator: 0 where it has
  // none. Looks at characters: the second byte of a pair is never a separator.
  constexpr std::size_t after_last_separator(std::string_view path) const {
    std::size_t after = 0;
    for (std::size_t i = 0; i < path.size(); ++i) {
      if (pairs != nullptr && pairs->begins_pair(path[i]) && i + 1 < path.size()) {
        ++i;
      } else if (is_separator(path[i])) {
        after = i + 1;
      }
    }
    return after;
  }
  // Whether the last character of `path` is a separator.
  constexpr bool ends_with_separator(std::string_view path) const {
    if (path.empty() || !is_separator(path.back())) {
      return false;
    }
    return pairs == nullptr || after_last_separator(path) == path.size();
  }
  // Whether `dir` is a drive's letter and colon alone, "Q:".
  constexpr bool is_drive_relative(std::string_view dir) const {
    const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    return drive_relative && dir.size() == 2 && letter(dir[0]) && dir[1] == ':';
  }
  // Whether a name joined to `dir` takes a separator first: not where `dir` ends with one,
  // nor after a drive's letter alone.
  constexpr bool needs_separator_after(std::string_view dir) const {
    return !ends_with_separator(dir) && !is_drive_relative(dir);
  }
};

// Appends `name` to the path `dir`, with the separator between them unless `dir` already ends
// with one: how every path of the walk is joined. Returns where `name` starts.
inline std::size_t append_name(std::string& dir, std::string_view name, path_syntax syntax) {
  if (syntax.needs_separator_after(dir)) {
    dir.push_back(syntax.separator);
  }
  const std::size_t at = dir.size();
  dir.append(name);
  return at;
}

// The last name of `path`: everything after its last separator.
constexpr std::string_view last_name(std::string_view path, path_syntax syntax) {
  return path.substr(syntax.after_last_separator(path));
}

inline constexpr path_syntax posix_syntax{'/', false};
inline constexpr path_syntax windows_syntax{'\\', true, true};

}  // namespace morvastel::common
