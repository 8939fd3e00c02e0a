#pragma once

#include <string>
#include <string_view>

#include "common/path_syntax.hpp"

namespace morvastel::config {

inline constexpr std::string_view config_file_name = "morvastel.txt";

// The configuration file beside the program: the directory part of `program_path` as the
// command line holds it (up to and including its last separator), then the file name. A
// program path with no separator (started by its bare name through PATH) says nothing of
// where the program lies, so the real executable's location is used instead; where that is
// unknown too, the file is looked for in the current directory.
std::string config_path_for(std::string_view program_path, common::path_syntax syntax,
                            std::string_view real_executable);

// The same place for any file beside the program: `name` in the program's directory.
std::string path_beside_program(std::string_view program_path, common::path_syntax syntax,
                                std::string_view real_executable, std::string_view name);

}  // namespace morvastel::config
