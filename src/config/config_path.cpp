/*
 * Builds the path of a file beside the program by cutting a directory off the program path, or off
 * the real executable's path, and appending the name.
 */
#include "config/config_path.hpp"

namespace morvastel::config {
namespace {

// Everything up to and including the last separator; empty when there is none.
std::string_view directory_part(std::string_view path, common::path_syntax syntax) {
  return path.substr(0, syntax.after_last_separator(path));
}

}  // namespace

std::string path_beside_program(std::string_view program_path, common::path_syntax syntax,
                                std::string_view real_executable, std::string_view name) {
  std::string_view dir = directory_part(program_path, syntax);
  if (dir.empty()) {
    dir = directory_part(real_executable, syntax);
  }
  // The directory still ends with its separator, so "bin/tool" gives "bin/" and then
  // "bin/morvastel.txt"; an empty one leaves the bare name.
  std::string path(dir);
  path.append(name);
  return path;
}

std::string config_path_for(std::string_view program_path, common::path_syntax syntax,
                            std::string_view real_executable) {
  return path_beside_program(program_path, syntax, real_executable, config_file_name);
}

}  // namespace morvastel::config
