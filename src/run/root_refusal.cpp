#include "run/root_refusal.hpp"

namespace morvastel::run {

std::optional<walk::walk_start> open_walk_unless_root(const std::string& dir,
                                                      std::string_view program,
                                                      program_services& services) {
  walk::walk_start start = walk::open_walk(dir, services.disk, services.syntax);
  if (!services.disk.is_file_system_root(start.handle)) {
    return start;
  }
  services.disk.close_dir(start.handle);
  services.err.write(std::string(program) +
                     ": refusing to clean the root of a file system: " + dir + "\n");
  return std::nullopt;
}

}  // namespace morvastel::run
