#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/path_syntax.hpp"

namespace morvastel::config {

// One thing a configuration line does not do that its writer may think it does.
struct config_warning {
  std::size_t line;  // counted from 1, as the reader hands the lines out; 0 for the whole file
  std::string text;  // one line, without its line feed
};

// Reads `bytes`, a whole configuration file, exactly as the program reads it (the same text
// mode, the same parser) and tells, line by line in file order, what can never select what
// its writer meant:
// - a suffix dropped because it ends with a protected suffix;
// - "*" or "?" in a suffix, which match only themselves;
// - a later "!" line, which is an ordinary suffix, and a "*/" that closes no comment, which
//   makes its line a suffix;
// - with `syntax` joining paths by "/" alone, a backslash in a suffix; with `syntax` joining
//   them by "\\", a slash;
// - in a file with the UTF-8 mark, a suffix whose bytes are not UTF-8.
// A file read as UTF-16 says so first, as its line 1; a file without a single suffix says
// last, as its line 0, what it then does in its mode. Does no I/O and changes nothing of how
// the file is read: the run reads it the same with or without this.
std::vector<config_warning> check_configuration(std::string_view bytes, common::path_syntax syntax);

}  // namespace morvastel::config
