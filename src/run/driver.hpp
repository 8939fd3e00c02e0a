#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/disk_interface.hpp"
#include "run/services.hpp"

namespace morvastel::run {

struct program_result {
  // Set when the three phases ran: the program then waits until it is ended from outside.
  bool wait{};
  // The exit status otherwise: 0 for --help and --version; 2 for a usage error or a file
  // system's root; 1 for a DIR that names no directory it can open, when memory ran out or
  // the configuration could not be read whole.
  int exit_status{};
  // The configuration file, held open while the program waits.
  std::unique_ptr<platform::input_file> held_config;
};

// The three phases in their fixed order: listing, configuration, deletion, each framed by
// its console texts. `args` is the command line: the program's own path, then what
// parse_cleaner_options reads, one DIR to clean.
program_result run_program(const std::vector<std::string>& args, program_services& services);

// The process: the real platform, standard output, and the endless wait.
int main_entry(int argc, char** argv);

}  // namespace morvastel::run
