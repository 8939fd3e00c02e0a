#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morvastel::run {

// The preview's command line: morvastel-preview [--config FILE] [--null] [--quiet] DIR.
struct preview_options {
  enum class action {
    preview,      // print what the cleaner would delete in `dir`
    help,         // print the usage to standard output
    version,      // print the name and version
    usage_error,  // print `problem` and the usage to standard error
  };

  action what{action::usage_error};
  std::string dir;
  std::optional<std::string> config;  // --config FILE: read FILE instead of the one beside
  bool null_ends{};                   // --null, -0: end each path with a zero byte
  bool quiet{};                       // --quiet, -q: no configuration warnings, no summary
  std::string problem;
};

// `args` is the whole command line, the program's own path first. Options may stand before
// or after DIR; "--" ends them, so that a DIR starting with "-" can be given.
preview_options parse_preview_options(const std::vector<std::string>& args);

// The usage text, ending with a line feed.
std::string_view preview_usage();

}  // namespace morvastel::run
