#include "config/read_config.hpp"

#include <new>
#include <string>

#include "config/line_reader.hpp"

namespace morvastel::config {

config_read read_configuration(const std::string& path, platform::disk_interface& disk,
                               configuration& config) {
  config_read result;
  result.file = disk.open_input(path);
  if (!result.file) {
    result.status = read_status::not_found;
    return result;
  }
  line_reader reader(*result.file);
  parser_state state;
  std::string line;
  for (;;) {
    try {
      if (!reader.read_line(line)) {
        break;
      }
    } catch (const std::bad_alloc&) {
      result.status = read_status::out_of_memory;
      return result;
    }
    parse_config_line(line, state, config);
  }
  result.status = reader.failed() ? read_status::read_failed : read_status::read;
  return result;
}

}  // namespace morvastel::config
