#include "run/unopened_dirs.hpp"

namespace morvastel::run {

std::string unopened_dir_lines(const common::file_list& files, std::string_view program) {
  std::string lines;
  for (const std::uint32_t dir : files.unopened()) {
    lines.append(program).append(": ").append(files.dir_path(dir));
    lines.append(": not listed: too many open files\n");
  }
  return lines;
}

}  // namespace morvastel::run
