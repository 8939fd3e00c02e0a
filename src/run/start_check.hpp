#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "run/services.hpp"
#include "walk/walker.hpp"

namespace morvastel::run {

// The walk's start, opened and held, or why the run stops before anything is announced or
// listed, said on the error console:
// - "PROGRAM: DIR: REASON", status 1, where DIR cannot be opened as a directory (it names
//   nothing, a file, or one the user may not read), in the system's own words: a mistyped DIR
//   would otherwise clean an empty list and look like a run that found nothing to do;
// - "PROGRAM: refusing to clean the root of a file system: DIR", status 2: a drive dropped
//   onto the program by mistake, or a script whose variable came out empty, would otherwise
//   clean a whole system. The question is asked of the directory that is then listed, so no
//   rename in between can slip the root past it.
struct checked_start {
  std::optional<walk::walk_start> start;  // none on a refusal
  int refusal_status{};
};
checked_start open_checked_walk(const std::string& dir, std::string_view program,
                                program_services& services);

}  // namespace morvastel::run
