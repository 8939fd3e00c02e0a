#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "clean/selection.hpp"
#include "platform/disk_interface.hpp"
#include "run/services.hpp"

namespace morvastel::run {

// The two programs, as they are installed side by side (with the platform's suffix).
inline constexpr std::string_view cleaner_name = "morvastel";
inline constexpr std::string_view preview_name = "morvastel-preview";

// The running program's own files, as far as they are known before the listing: the running
// image, the program as the command line names it (the path its configuration is found
// beside), where it really is, the path the system executed, and each of `beside`, the files
// installed beside it, each with every link on the way along its path. Taken
// once, at the start: a path that names another file later in the run changes nothing, and
// a program started through the dynamic loader is still itself.
clean::guarded_files own_files(const program_services& services, const std::string& program_path,
                               const std::vector<std::string>& beside);

// Whether the platform told where the running program lies. Where it did not (Linux without
// /proc, started from a descriptor), the program could keep itself by name only and would
// look for its configuration in the current directory: it says so on the error console,
// naming itself `program`, and the caller does nothing.
bool knows_itself(const program_services& services, std::string_view program);

// What the cleaner installed beside the preview at `preview_path` guards when it is started by
// its path there: that cleaner, the preview beside it and the configuration beside it, the
// file it reads. Nothing else: the preview shows what that cleaner would delete, its own
// image under another name and a configuration given to it to try included.
clean::guarded_files cleaner_guard_beside(const program_services& services,
                                          const std::string& preview_path);

// The files of that cleaner that it cannot delete under any name while it runs where the
// platform keeps them so (Windows: its running image, and its configuration, held open
// without delete sharing): handed a hard link of one, the deletion fails.
std::vector<common::file_identity> cleaner_files_held_beside(const program_services& services,
                                                             const std::string& preview_path);

// Adds the configuration file that was read, held open as `file`, found at `path`, and every
// link on the way along `path`.
void guard_config(clean::guarded_files& guarded, const platform::input_file* file,
                  const std::string& path, const program_services& services);

}  // namespace morvastel::run
