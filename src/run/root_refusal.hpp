#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "run/services.hpp"
#include "walk/walker.hpp"

namespace morvastel::run {

// Opens the walk's start, unless it is the root of a whole file system: a drive dropped onto
// the program by mistake, or a script whose variable came out empty, would otherwise clean a
// whole system. The question is asked of the directory that is then listed, so no rename in
// between can slip the root past it. On a refusal, writes
// "PROGRAM: refusing to clean the root of a file system: DIR" to the error console and gives
// nullopt; nothing is listed.
std::optional<walk::walk_start> open_walk_unless_root(const std::string& dir,
                                                      std::string_view program,
                                                      program_services& services);

}  // namespace morvastel::run
