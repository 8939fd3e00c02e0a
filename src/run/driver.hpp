#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/console.hpp"
#include "common/file_identity.hpp"
#include "common/path_syntax.hpp"
#include "platform/disk_interface.hpp"
#include "run/phase.hpp"

namespace morvastel::run {

// What the program runs against; the real platform in main, fakes in the tests.
struct program_services {
  platform::disk_interface& disk;
  common::console& out;  // the phase texts
  common::console& err;  // the usage text and fatal errors
  tick_source ticks;
  common::path_syntax syntax;
  std::string real_executable;  // where the running program really is; may be empty
  // The file the running program was loaded from, where the platform can tell.
  std::optional<common::file_identity> running_image;
};

struct program_result {
  // Set when the three phases ran: the program then waits until it is ended from outside.
  bool wait{};
  // The exit status otherwise: 2 for a missing directory argument, 1 when memory ran out.
  int exit_status{};
  // The configuration file, held open while the program waits.
  std::unique_ptr<platform::input_file> held_config;
};

// The three phases in their fixed order: listing, configuration, deletion. `args` is the
// command line: the program's own path, then the directory to clean; anything after is
// ignored.
program_result run_program(const std::vector<std::string>& args, program_services& services);

// The process: the real platform, standard output, and the endless wait.
int main_entry(int argc, char** argv);

}  // namespace morvastel::run
