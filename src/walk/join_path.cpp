#include "walk/join_path.hpp"

namespace morvastel::walk {

std::string join_path(std::string_view dir, std::string_view name, common::path_syntax syntax) {
  std::string joined;
  joined.reserve(dir.size() + 1 + name.size());
  joined.assign(dir);
  append_name(joined, name, syntax);
  return joined;
}

}  // namespace morvastel::walk
