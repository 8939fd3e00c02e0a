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

// Whether `name` is a drive's letter and its colon alone, "Q:", in narrow or wide characters.
template <class Char>
constexpr bool is_drive(std::basic_string_view<Char> name) {
  const auto letter = [](Char c) {
    return (c >= Char{'A'} && c <= Char{'Z'}) || (c >= Char{'a'} && c <= Char{'z'});
  };
  return name.size() == 2 && letter(name[0]) && name[1] == Char{':'};
}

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

  // Whether the byte or wide character `c` separates, where a character begins with it.
  template <class Char>
  constexpr bool is_separator(Char c) const {
    return c == Char{'/'} || (backslash_too && c == Char{'\\'});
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
    return ends_with_separator_of(path);
  }
  // Whether a name joined to `dir` takes a separator first: not where `dir` ends with one,
  // nor after a drive's letter alone.
  constexpr bool needs_separator_after(std::string_view dir) const {
    return needs_separator_after_of(dir);
  }
  constexpr bool needs_separator_after(std::wstring_view dir) const {
    return needs_separator_after_of(dir);
  }

  // The narrow and the wide forms of the two above: a template alone would take no std::string
  // and no string literal, which convert to a view but deduce nothing.
  template <class Char>
  constexpr bool ends_with_separator_of(std::basic_string_view<Char> path) const {
    if (path.empty() || !is_separator(path.back())) {
      return false;
    }
    // A wide character is whole; a byte may be the second of a pair.
    if constexpr (sizeof(Char) == 1) {
      return pairs == nullptr || after_last_separator(path) == path.size();
    } else {
      return true;
    }
  }
  template <class Char>
  constexpr bool needs_separator_after_of(std::basic_string_view<Char> dir) const {
    return !ends_with_separator_of(dir) && !(drive_relative && is_drive(dir));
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
