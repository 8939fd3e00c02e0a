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
// configuration file, under any name (a hard link too), and the links by which the program
// was started or the configuration found.
//
// A selected entry is kept without asking the disk where the number its listing gives is a
// guarded file's inode, on any device: a mirror of the program's folder (bindfs) lists the
// same numbers on a device of its own, and keeping a stranger that shares a number is
// harmless where deleting an own file is not. In a directory whose listing's numbers cannot
// be trusted (an overlay, FUSE, FAT: FUSE numbers a file by the spelling it was reached by),
// an entry with a guarded file's name, whatever its ASCII case, is kept without asking too,
// and every other selected entry is asked about; where the listing's numbers are what asking
// would answer (wine, over a host file system it cannot tell), the name still keeps an entry,
// and the others are not asked again. Where the numbers can be trusted, only an entry with a
// guarded name is asked about: an overlay after a copy-up lists one inode and reports
// another, and a name finds the file whatever its listing says.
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
  not_offered,               // a directory, or something was found below it: never deleted
  not_selected,              // the patterns and the mode leave it
  kept_as_protected,         // selected, but a source or project file (".c", "Makefile", ...)
  kept_for_version_control,  // selected, but in a version-control folder (".git", ...)
  kept_as_guarded,           // selected, but one of the guarded files
  selected,                  // goes
};

// Says of each entry whether it goes:
// - a directory never, empty or not, nor an entry with children: only what was listed as a
//   file or a link is handed to the deletion, so a file that took a directory's place since
//   the listing stays;
// - DELETE_LISTED: a path that ends with some pattern; KEEP_LISTED: one that ends with none;
// - a path that ends with a protected suffix never, in either mode; in KEEP_LISTED mode in
//   any ASCII case too (MAIN.CPP, makefile), since a keep list never asks for sources to go,
//   while in DELETE_LISTED mode a pattern the user wrote (".CPP") deletes what it names;
// - nothing below a version-control folder (".git", ".hg", ".svn", ".bzr", "CVS", in any
//   ASCII case) that lies below the list's root, nor a file named ".git": the root itself
//   is the user's explicit choice and is cleaned as asked;
// - a guarded file never.
// The guard asks the disk about candidates only, so judging the entries in list order asks
// in the same order as deleting them would. It keeps references to what it is given, which
// must outlive it.
class selection {
 public:
  selection(const common::file_list& files, const common::pattern_list& patterns,
            common::deletion_mode mode, const guarded_files& guarded,
            platform::disk_interface& disk);

  verdict judge(const common::file_entry& entry);

  // The one pass over the list that both programs make: every entry, in list order, judged
  // and handed to `act(entry, verdict)` before the next one is judged, so that the guard's
  // questions to the disk and what `act` does to it (a deletion) come in the list's order.
  template <class Act>
  void judge_each(Act&& act) {
    for (const common::file_entry& entry : files_.entries()) {
      const verdict v = judge(entry);
      act(entry, v);
    }
  }

 private:
  bool ends_with_any_pattern(const common::file_entry& entry) const;
  bool is_protected(const common::file_entry& entry) const;
  bool is_guarded(const common::file_entry& entry);
  bool is_version_control(const common::file_entry& entry) const;

  const common::file_list& files_;
  const common::pattern_list& patterns_;
  common::deletion_mode mode_;
  const guarded_files& guarded_;
  platform::disk_interface& disk_;
  // By directory index: whether the directory lies in a version-control folder below the root.
  std::vector<bool> in_version_control_;
};

}  // namespace morvastel::clean
