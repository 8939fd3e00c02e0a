#pragma once

#include <string>
#include <vector>

#include "common/file_list.hpp"

namespace morvastel::testing {

// The walk's list as text: "path", or "path +" for an entry with children.
inline std::vector<std::string> describe(const common::file_list& list) {
  std::vector<std::string> out;
  for (const common::file_entry& e : list.entries()) {
    out.push_back(list.path_of(e) + (e.has_children() ? " +" : ""));
  }
  return out;
}

}  // namespace morvastel::testing
