#pragma once

#include <string_view>

namespace morvastel::common {

// True when the last bytes of `path` equal `suffix`: byte by byte, case-sensitive, with no
// notion of file-name syntax. The empty suffix ends every path, which is why the
// configuration never lets one through.
inline bool ends_with(std::string_view path, std::string_view suffix) {
  return suffix.size() <= path.size() &&
         path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace morvastel::common
