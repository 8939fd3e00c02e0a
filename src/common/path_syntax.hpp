#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace morvastel::common {

// How a platform writes paths. Kept as data rather than as #ifdefs so that both forms can be
// exercised by the tests on any build machine.
struct path_syntax {
  char separator;      // what append_name inserts between a directory and a name
  bool backslash_too;  // whether "\" separates as well as "/"

  constexpr bool is_separator(char c) const {
    return c == '/' || (backslash_too && c == '\\');
  }
  // Whether a name joined to `dir` takes a separator first: not where `dir` ends with one.
  constexpr bool needs_separator_after(std::string_view dir) const {
    return dir.empty() || !is_separator(dir.back());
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
  for (std::size_t i = path.size(); i > 0; --i) {
    if (syntax.is_separator(path[i - 1])) {
      return path.substr(i);
    }
  }
  return path;
}

inline constexpr path_syntax posix_syntax{'/', false};
inline constexpr path_syntax windows_syntax{'\\', true};

}  // namespace morvastel::common
