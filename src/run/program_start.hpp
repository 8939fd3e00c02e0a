#pragma once

#include <cstdio>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.hpp"
#include "platform/disk_interface.hpp"
#include "platform/system.hpp"
#include "run/native_console.hpp"
#include "run/program_options.hpp"
#include "run/services.hpp"

namespace morvastel::run {

// What the command line `args` of the program `program`, read as `options`, asks to be
// answered at once, with no disk touched: --help prints `usage` to standard output and
// --version the name and version, status 0; a usage error prints its problem, `usage` and the
// double-click hint to standard error, status 2. Nullopt where the program is to run.
std::optional<int> answer_at_once(std::string_view program, std::string_view usage,
                                  const program_options& options,
                                  const std::vector<std::string>& args, program_services& services);

// How a program meets the real platform at its start.
struct native_start {
  native_console::buffering out_buffering;
  platform::disk_options disk;
  std::string_view inexact_argument;  // said where the command line is not what the user gave
  std::string_view out_of_memory;     // said where memory runs out outside the program's run
};

// The process: standard output and error, the real disk and the command line, handed to
// `run(args, services)`, whose exit status it returns; 2 where an argument cannot be read as
// the user gave it, 1 where memory runs out. Whatever `run` wrote to standard output is out
// before the message on memory.
template <class Run>
int run_native(int argc, char** argv, const native_start& start, Run&& run) {
  platform::raise_open_file_limit();
  native_console out(stdout, start.out_buffering);
  native_console err(stderr, native_console::buffering::none);
  try {
    const auto disk = platform::make_native_disk(start.disk);
    program_services services = native_services(*disk, out, err);
    const platform::command_line line = platform::read_command_line(argc, argv);
    if (!line.exact) {
      err.write(start.inexact_argument);
      return 2;
    }
    return run(platform::repair_quoted_arguments(line.args), services);
  } catch (const std::bad_alloc&) {
    out.flush();
    err.write(start.out_of_memory);
    return 1;
  }
}

}  // namespace morvastel::run
