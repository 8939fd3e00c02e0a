#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "clean/selection.hpp"
#include "common/file_identity.hpp"
#include "common/path_syntax.hpp"
#include "platform/disk_interface.hpp"
#include "run/services.hpp"

namespace morvastel::run {

// The two programs, as they are installed side by side (with the platform's suffix).
inline constexpr std::string_view cleaner_name = "morvastel";
inline constexpr std::string_view preview_name = "morvastel-preview";

// Where a cleaner runs from, as far as its guard needs to know.
struct cleaner_paths {
  std::string program_path;     // as its command line names it: its configuration is beside
  std::string real_executable;  // where it really is
  std::string started_path;     // the path the system executed, where it tells; may be empty
  std::optional<common::file_identity> running_image;  // where the platform can tell
};

// The cleaner that is running, started as `program_path`.
cleaner_paths running_cleaner(const program_services& services, const std::string& program_path);

// The cleaner installed beside the preview at `preview_path`, started by its path there: its
// image and its real path are the file at that path.
cleaner_paths cleaner_beside(const program_services& services, const std::string& preview_path);

// How the cleaner's configuration comes into its guard.
enum class config_guard : std::uint8_t {
  when_read,  // the file it reads, added by guard_config once it is read
  beside,     // the configuration beside it, by its path, from the start
};

// What the cleaner at `where` guards: its running image, itself by each path that names it
// (as the command line names it, where it really is, the path the system executed), the
// preview installed beside it (with `executable_suffix`), and as `config` says its
// configuration, each with every link on the way along its path. Taken once, at the start: a
// path that names another file later in the run changes nothing, and a program started
// through the dynamic loader is still itself. Nothing else: the preview shows what that
// cleaner would delete, its own image under another name and a configuration given to it to
// try included.
clean::guarded_files cleaner_guard(const cleaner_paths& where, config_guard config,
                                   std::string_view executable_suffix,
                                   platform::disk_interface& disk, common::path_syntax syntax);

// Adds the configuration file that was read, held open as `file`, found at `path`, and every
// link on the way along `path`.
void guard_config(clean::guarded_files& guarded, const platform::input_file* file,
                  const std::string& path, platform::disk_interface& disk,
                  common::path_syntax syntax);

// The files of the cleaner at `where` that it cannot delete under any name while it runs where
// the platform keeps them so (Windows: its running image, and its configuration, held open
// without delete sharing): handed a hard link of one, the deletion fails.
std::vector<common::file_identity> cleaner_files_held(const cleaner_paths& where,
                                                      platform::disk_interface& disk,
                                                      common::path_syntax syntax);

// Whether the platform told where the running program lies. Where it did not (Linux without
// /proc, started from a descriptor), the program could keep itself by name only and would
// look for its configuration in the current directory: it says so on the error console,
// naming itself `program`, and the caller does nothing.
bool knows_itself(const program_services& services, std::string_view program);

}  // namespace morvastel::run
