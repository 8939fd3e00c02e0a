#pragma once

#include <string>
#include <vector>

#include "run/services.hpp"

namespace morvastel::run {

// morvastel-preview: prints, to `services.out`, every path that the cleaner would hand to the
// deletion in the directory given, in the order in which it would, by the same walk, reading
// and selection; directories and the programs' own files never appear. One summary line goes
// to `services.err`. Deletes nothing, changes nothing, never waits. Returns the exit status:
// 0, 1 when the configuration cannot be read or memory runs out, 2 for a usage error.
int run_preview(const std::vector<std::string>& args, program_services& services);

// The process: the real platform, buffered standard output.
int preview_entry(int argc, char** argv);

}  // namespace morvastel::run
