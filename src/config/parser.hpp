#pragma once

#include <string>
#include <string_view>

#include "common/deletion_mode.hpp"
#include "common/pattern_entry.hpp"

namespace morvastel::config {

// What the configuration file has made of the run so far.
struct configuration {
  common::pattern_list patterns;  // newest first
  common::deletion_mode deletion_mode{common::DELETE_LISTED};
};

// The parser's memory between lines.
struct parser_state {
  bool in_block_comment{};
  bool switch_armed{true};  // only the first "!" line outside block comments switches
};

inline constexpr std::string_view trim_set = " \t\r";

// Removes every leading and trailing character of `set`, in place.
void trim_chars(std::string& line, std::string_view set);

// Puts `text` at the front of the list unless it is protected.
void add_pattern(std::string_view text, common::pattern_list& patterns);

// What one line turned out to be.
enum class line_meaning {
  comment,               // a line comment, a block comment's line, or a blank line
  switched,              // the "!" line that turned the mode to KEEP_LISTED
  pattern,               // a suffix now in the list
  dropped_as_protected,  // a suffix dropped because it ends with a protected one
};

// Gives one line its meaning: a comment, the switch, or a pattern. Trims `line` in place.
// What it says of the line is for whoever explains a configuration; the run needs only
// `config`.
line_meaning parse_config_line(std::string& line, parser_state& state, configuration& config);

}  // namespace morvastel::config
