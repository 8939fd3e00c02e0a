#pragma once

#include <string>
#include <string_view>

#include "common/file_list.hpp"

namespace morvastel::run {

// One line for each directory the walk of `files` could not open for lack of descriptors,
// with `program`'s name before it: "morvastel: D/S: not listed: too many open files". Empty
// where the walk opened every directory it met.
std::string unopened_dir_lines(const common::file_list& files, std::string_view program);

}  // namespace morvastel::run
