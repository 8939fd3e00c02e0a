#pragma once

#include <optional>
#include <string>

#include "common/console.hpp"
#include "common/file_identity.hpp"
#include "common/path_syntax.hpp"
#include "platform/disk_interface.hpp"
#include "run/phase.hpp"

namespace morvastel::run {

// What a program runs against; the real platform in main, fakes in the tests.
struct program_services {
  platform::disk_interface& disk;
  common::console& out;  // the phase texts; the preview's paths
  common::console& err;  // usage texts and fatal errors
  tick_source ticks;
  common::path_syntax syntax;
  std::string real_executable;  // where the running program really is; may be empty
  // The file the running program was loaded from, where the platform can tell.
  std::optional<common::file_identity> running_image;
  // What the platform's programs end with: ".exe" on Windows.
  std::string executable_suffix;
  // Whether the program's console window is its own alone (Explorer started it), so that
  // what it says is all the user sees.
  bool window_of_its_own{};
  // The path the system executed, where it tells it and it is not `real_executable`'s: the
  // links on it lead to the program too.
  std::string started_path{};
};

// The services of the platform the program was built for, over `disk`.
program_services native_services(platform::disk_interface& disk, common::console& out,
                                 common::console& err);

}  // namespace morvastel::run
