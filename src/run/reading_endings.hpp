#pragma once

#include <array>
#include <string>
#include <string_view>

#include "config/read_config.hpp"

namespace morvastel::run {

// What each way the reading of the configuration can end means to a run.
struct reading_ending {
  config::read_status status;
  // What the programs say of it, followed by the configuration's path where `names_path`;
  // empty where there is nothing to say. The cleaner writes it over the phase's announcement
  // where it names the path ("\runable to find PATH"), and after it otherwise.
  std::string_view says;
  bool names_path;
  // Whether the lines that reached the parser are all the file holds, or the file is missing:
  // the cleaner goes on to the deletion (which deletes nothing without patterns). Not so where
  // part of the file was lost: part of a keep list deletes what its lost part keeps.
  bool deletion_may_follow;
  // Whether the preview can show a list: only of a file read whole.
  bool preview_may_follow;
};

inline constexpr std::array<reading_ending, 4> reading_endings{{
    {config::read_status::read, "", false, true, true},
    {config::read_status::not_found, "unable to find ", true, true, false},
    {config::read_status::out_of_memory, "add_to_line : error malloc", false, false, false},
    {config::read_status::read_failed, "unable to read ", true, false, false},
}};

inline const reading_ending& ending_of(config::read_status status) {
  for (const reading_ending& e : reading_endings) {
    if (e.status == status) {
      return e;
    }
  }
  return reading_endings.back();  // every status has its row: never reached
}

// The message for `ending` of reading `path`, without a line end; empty where it says
// nothing.
inline std::string message_of(const reading_ending& ending, const std::string& path) {
  std::string text(ending.says);
  if (ending.names_path) {
    text += path;
  }
  return text;
}

// What a program adds, on its error console, to a configuration it could not find: where the
// sample beside that path is, if one is (a new user's first run finds none, and the sample
// the build left beside it is the way to start). Empty where there is no sample.
inline std::string sample_hint(std::string_view program, const std::string& path,
                               platform::disk_interface& disk) {
  const std::string sample = path + ".sample";
  if (disk.open_input(sample) == nullptr) {
    return {};
  }
  return std::string(program) + ": to start, copy " + sample + " to " + path + "\n";
}

}  // namespace morvastel::run
