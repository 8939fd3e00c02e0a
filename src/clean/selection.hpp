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
// was started or the configuration found. Names are the guard's hold where a listing's file
// ids may mislead (common::listed_ids says where they do).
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
// - a guarded file never: one whose listed number is a guarded file's inode, on any device;
//   else, by how far its directory's listed numbers are trusted, a reliable listing's entry
//   with a guarded name that the disk says is a guarded file, an as-queried listing's with a
//   guarded name, and an unreliable listing's with a guarded name or that the disk says is one;
//   where no guarded file could be identified at all, a guarded name keeps its entry on any
//   listing.
// The guard asks the disk about candidates only, so judging the entries in list order asks
// in the same order as deleting them would. It keeps references to what it is given, which
// must outlive it.
class selection {
 public:
  selection(const common::file_list& files, const common::pattern_list& patterns,
            common::deletion_mode mode, const guarded_files& guarded,
            platform::disk_interface& disk);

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
  verdict judge(const common::file_entry& entry);
  bool ends_with_any_pattern(const common::file_entry& entry) const;
  bool is_protected(const common::file_entry& entry) const;
  bool is_guarded(const common::file_entry& entry);
  bool has_guarded_number(const common::file_entry& entry) const;
  bool has_guarded_name(const common::file_entry& entry) const;
  common::listed_ids trust_in_number(const common::file_entry& entry) const;
  bool disk_says_guarded(const common::file_entry& entry);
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
