#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/deletion_mode.hpp"
#include "common/file_identity.hpp"
#include "common/file_list.hpp"
#include "common/pattern_entry.hpp"
#include "platform/disk_interface.hpp"

namespace morvastel::clean {

// Files that survive whatever the patterns select: the program itself, its companion and the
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

// What becomes of one entry of the list.
enum class verdict : std::uint8_t {
  not_offered,        // something was found below it: never handed to the deletion
  not_selected,       // the patterns and the mode leave it
  kept_as_protected,  // selected, but a source or project file (".c", "Makefile", ...)
  kept_as_guarded,    // selected, but one of the guarded files
  selected,           // goes
};

// Says of each entry whether it goes:
// - an entry with children never;
// - DELETE_LISTED: a path that ends with some pattern; KEEP_LISTED: one that ends with none;
// - a path that ends with a protected suffix never, in either mode;
// - a guarded file never.
// The guard asks the disk about candidates only, so judging the entries in list order asks
// in the same order as deleting them would. It keeps references to what it is given, which
// must outlive it.
class selection {
 public:
  selection(const common::file_list& files, const common::pattern_list& patterns,
            common::deletion_mode mode, const guarded_files& guarded,
            platform::disk_interface& disk)
      : files_(files), patterns_(patterns), mode_(mode), guarded_(guarded), disk_(disk) {}

  verdict judge(const common::file_entry& entry);

 private:
  bool ends_with_any_pattern(const common::file_entry& entry) const;
  bool is_protected(const common::file_entry& entry) const;
  bool is_guarded(const common::file_entry& entry);
  bool may_be_guarded(const common::file_entry& entry) const;

  const common::file_list& files_;
  const common::pattern_list& patterns_;
  common::deletion_mode mode_;
  const guarded_files& guarded_;
  platform::disk_interface& disk_;
};

}  // namespace morvastel::clean
