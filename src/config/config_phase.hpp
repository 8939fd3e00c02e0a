#pragma once

#include <memory>
#include <string_view>

#include "common/console.hpp"
#include "common/path_syntax.hpp"
#include "config/parser.hpp"
#include "platform/disk_interface.hpp"
#include "run/phase.hpp"

namespace morvastel::config {

struct config_phase_result {
  // The configuration file, held open until the process ends; null when it was not found.
  std::unique_ptr<platform::input_file> file;
  // The file could not be read whole (memory ran out, or a read failed): nothing may be
  // deleted on part of a configuration.
  bool incomplete{};
};

// The configuration phase: finds the file beside the program, reads it and fills `config`.
config_phase_result run_config_phase(std::string_view program_path,
                                     std::string_view real_executable, common::path_syntax syntax,
                                     platform::disk_interface& disk, common::console& out,
                                     run::tick_source ticks, configuration& config);

}  // namespace morvastel::config
