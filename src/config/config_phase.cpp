#include "config/config_phase.hpp"

#include <new>
#include <string>

#include "config/config_path.hpp"
#include "config/line_reader.hpp"

namespace morvastel::config {
namespace {

// Reads every line into the parser. False when the file could not be read whole: going on
// with part of a keep list would delete what the user meant to keep.
bool read_all_lines(platform::input_file& file, const std::string& path, common::console& out,
                    configuration& config) {
  line_reader reader(file);
  parser_state state;
  std::string line;
  for (;;) {
    try {
      if (!reader.read_line(line)) {
        break;
      }
    } catch (const std::bad_alloc&) {
      out.write("add_to_line : error malloc\n");
      return false;
    }
    parse_config_line(line, state, config);
  }
  if (reader.failed()) {
    out.write("\runable to read " + path + "\n");
    return false;
  }
  return true;
}

}  // namespace

config_phase_result run_config_phase(std::string_view program_path,
                                     std::string_view real_executable, common::path_syntax syntax,
                                     platform::disk_interface& disk, common::console& out,
                                     run::tick_source ticks, configuration& config) {
  config_phase_result result;
  run::run_phase(out, ticks, run::config_texts, [&] {
    const std::string path = config_path_for(program_path, syntax, real_executable);
    result.file = disk.open_input(path);
    if (!result.file) {
      out.write("\runable to find " + path + "\n");
      return;
    }
    result.incomplete = !read_all_lines(*result.file, path, out, config);
  });
  return result;
}

}  // namespace morvastel::config
