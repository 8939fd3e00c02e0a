#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/console.hpp"
#include "common/deletion_mode.hpp"
#include "common/file_identity.hpp"
#include "common/file_list.hpp"
#include "common/pattern_entry.hpp"
#include "platform/disk_interface.hpp"
#include "run/phase.hpp"

namespace morvastel::clean {

// Files that survive the pass whatever the patterns select: the program itself and its open
// configuration file, under any name (a hard link too).
//
// A file is recognised by its identity, asked of the disk for the entries that may be one of
// them: where the listed id matches a guarded inode, where the name is a guarded file's own
// name, and every selected entry of a directory whose listing's ids cannot be trusted. The
// listing's ids only save asking about the rest; they never decide alone.
struct guarded_files {
  std::vector<common::file_identity> identities;
  std::vector<std::string> names;  // compared without regard to ASCII case

  void add_name(std::string_view name) {
    if (!name.empty()) {
      names.emplace_back(name);
    }
  }
};

// Hands every selected file of `files`, in list order, to the disk's deletion:
// - entries with children are never offered;
// - DELETE_LISTED: a path that ends with some pattern; KEEP_LISTED: one that ends with none;
// - a path that ends with a protected suffix (sources, project files) never, in either mode;
// - a guarded file never.
// A deletion that fails is passed over in silence.
void delete_selected(const common::file_list& files, const common::pattern_list& patterns,
                     common::deletion_mode mode, const guarded_files& guarded,
                     platform::disk_interface& disk);

// The deletion phase: delete_selected in the phase's frame.
void run_clean_phase(const common::file_list& files, const common::pattern_list& patterns,
                     common::deletion_mode mode, const guarded_files& guarded,
                     platform::disk_interface& disk, common::console& out, run::tick_source ticks);

}  // namespace morvastel::clean
