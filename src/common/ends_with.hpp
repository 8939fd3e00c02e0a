#pragma once

#include <cstddef>
#include <string_view>

namespace morvastel::common {

// True when the last bytes of `path` equal `suffix`: byte by byte, case-sensitive, with no
// notion of file-name syntax. The empty suffix ends every path, which is why the
// configuration never lets one through.
inline bool ends_with(std::string_view path, std::string_view suffix) {
  return suffix.size() <= path.size() &&
         path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// An ASCII capital as its small letter; every other byte as it is.
constexpr char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The same with ASCII letters compared without regard to case: for names on file systems
// that ignore case, where MAIN.CPP is as much a source as main.cpp.
inline bool ends_with_ignoring_case(std::string_view path, std::string_view suffix) {
  if (suffix.size() > path.size()) {
    return false;
  }
  const std::string_view end = path.substr(path.size() - suffix.size());
  for (std::size_t i = 0; i < suffix.size(); ++i) {
    if (ascii_lower(end[i]) != ascii_lower(suffix[i])) {
      return false;
    }
  }
  return true;
}

// How a suffix is compared.
enum class letter_case : bool { exact, ignored };

inline bool ends_with(std::string_view path, std::string_view suffix, letter_case how) {
  return how == letter_case::exact ? ends_with(path, suffix)
                                   : ends_with_ignoring_case(path, suffix);
}

}  // namespace morvastel::common
