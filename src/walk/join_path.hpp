#pragma once

#include <string>
#include <string_view>

#include "common/path_syntax.hpp"

namespace morvastel::walk {

// `dir` followed by `name`, with the platform's separator between them unless `dir` already
// ends with a separator.
std::string join_path(std::string_view dir, std::string_view name, common::path_syntax syntax);

// The same, in place: appends `name` to `dir`. Returns where `name` starts.
using common::append_name;

}  // namespace morvastel::walk
