#include "config/parser.hpp"

#include <algorithm>
#include <array>

#include "common/ends_with.hpp"
#include "common/protected_suffixes.hpp"

namespace morvastel::config {
namespace {

bool begins_with(std::string_view line, std::string_view prefix) {
  return line.substr(0, prefix.size()) == prefix;
}

}  // namespace

void trim_chars(std::string& line, std::string_view set) {
  const std::size_t last = line.find_last_not_of(set);
  if (last == std::string::npos) {
    line.clear();
    return;
  }
  line.erase(last + 1);
  line.erase(0, line.find_first_not_of(set));
}

void add_pattern(std::string_view text, common::pattern_list& patterns) {
  if (!common::is_protected(text)) {
    patterns.push_front(common::pattern_entry{std::string(text)});
  }
}

line_meaning parse_config_line(std::string& line, parser_state& state, configuration& config) {
  trim_chars(line, trim_set);
  if (begins_with(line, "//")) {
    return line_meaning::comment;
  }
  if (begins_with(line, "/*")) {
    state.in_block_comment = true;
    return line_meaning::comment;
  }
  line_meaning meaning = line_meaning::comment;
  if (!state.in_block_comment) {
    if (state.switch_armed && begins_with(line, "!")) {
      config.deletion_mode = common::KEEP_LISTED;
      state.switch_armed = false;
      meaning = line_meaning::switched;
    } else if (!line.empty()) {
      // An empty suffix would end every path: a blank line must never select the whole tree.
      meaning =
          common::is_protected(line) ? line_meaning::dropped_as_protected : line_meaning::pattern;
      add_pattern(line, config.patterns);
    }
  }
  // Runs after the test above on purpose: a "*/" with no block open is first a pattern.
  if (begins_with(line, "*/")) {
    state.in_block_comment = false;
  }
  return meaning;
}

}  // namespace morvastel::config
