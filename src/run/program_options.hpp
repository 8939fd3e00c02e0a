#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "run/services.hpp"

namespace morvastel::run {

// A program's command line: `morvastel [--] DIR`, or
// `morvastel-preview [--config FILE] [--null] [--quiet] [--] DIR`.
struct program_options {
  enum class action {
    run,          // clean, or preview, `dir`
    help,         // print the usage to standard output
    version,      // print the name and version
    usage_error,  // print `problem` and the usage to standard error
  };

  action what{action::usage_error};
  std::string dir;
  // The preview's own options; the cleaner takes none of them.
  std::optional<std::string> config;  // --config FILE: read FILE instead of the one beside
  bool null_ends{};                   // --null, -0: end each path with a zero byte
  bool quiet{};                       // --quiet, -q: no configuration warnings, no summary
  std::string problem;
};

// `args` is the whole command line, the program's own path first. Options may stand before
// or after DIR; the first --help (-h) or --version answers at once; "--" ends them, so that a DIR
// starting with "-" can be given, and "-" alone is a DIR. Exactly one DIR, not empty.
program_options parse_preview_options(const std::vector<std::string>& args);

// The same rules with no options but --help and --version: a cleaner handed an option it does
// not know ("-n", hoping for a dry run) or a second DIR deletes nothing.
program_options parse_cleaner_options(const std::vector<std::string>& args);

// The line that the usage text adds for a program started with no argument in a window of
// its own (double-clicked, on Windows): how it is meant to be started. Empty otherwise.
std::string double_click_hint(const std::vector<std::string>& args, std::string_view program,
                              const program_services& services);

// The usage texts, ending with a line feed.
std::string_view preview_usage();
std::string_view cleaner_usage();

}  // namespace morvastel::run
