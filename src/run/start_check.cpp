#include "run/start_check.hpp"

namespace morvastel::run {

checked_start open_checked_walk(const std::string& dir, std::string_view program,
                                program_services& services) {
  walk::walk_start start = walk::open_walk(dir, services.disk, services.syntax);
  if (start.handle == platform::disk_interface::no_dir) {
    services.err.write(std::string(program) + ": " + dir + ": " + start.failure + "\n");
    return {std::nullopt, 1};
  }
  if (start.is_file_system_root) {
    services.disk.close_dir(start.handle);
    services.err.write(std::string(program) +
                       ": refusing to clean the root of a file system: " + dir + "\n");
    return {std::nullopt, 2};
  }
  return {std::move(start), 0};
}

}  // namespace morvastel::run
