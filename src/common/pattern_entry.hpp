#pragma once

#include <deque>
#include <string>

namespace morvastel::common {

// One accepted configuration line: a suffix tested against whole paths.
struct pattern_entry {
  std::string suffix;
};

// Newest first: each accepted line goes to the front, so the list holds the patterns in the
// reverse of their order in the file.
using pattern_list = std::deque<pattern_entry>;

}  // namespace morvastel::common
