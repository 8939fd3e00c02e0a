#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/disk_interface.hpp"
#include "platform/posix/proc_tables.hpp"

namespace morvastel::platform {

// What keeps the running user from removing an entry of a directory, asked of the directory
// once and of each entry with one status query (statx where the kernel has it): a mount on
// the entry, an active swap file, a read-only file system, an immutable or append-only
// directory, a directory the user may not write to or search, a sticky directory of another
// owner, an immutable or append-only file.
class deletion_check {
 public:
  // One entry to ask about: the descriptor of its directory (which must stay open until
  // check() returns), the directory's index in the list of `serial`, and the entry's name;
  // where there is no descriptor (-1), why not.
  struct question {
    int dir;
    std::uint32_t dir_index;
    const char* name;
    obstacle no_dir{obstacle::gone};
  };

  // Answers every question, into `answers` (as many). The directories are asked about one
  // after the other, once per directory of a list; the entries' status queries, one per
  // entry and the bulk of the cost, run on several threads where there are many.
  void check(std::uint64_t serial, std::span<const question> questions,
             std::span<deletion_status> answers);
  // Reads /proc/swaps, where it has not been read yet: best before the caller opens the
  // descriptors of its questions, under a low limit on open files.
  void read_swaps();

 private:
  // How a directory tells the mount points among its entries where the kernel does not say.
  enum class mount_test : std::uint8_t {
    mount_ids,    // by each entry's mount id against the directory's
    mount_table,  // by the names /proc/self/mountinfo gives for the directory's path
    none,         // it cannot tell
  };
  struct dir_facts {
    std::uint64_t device{};
    std::uint32_t uid{};
    bool sticky{};
    obstacle why{obstacle::none};  // what keeps every entry of it
    mount_test mounts{mount_test::none};
    int mount_id{-1};
    const std::vector<std::string>* mounted_names{};  // for mount_table; null: none
  };

  const dir_facts& facts_of(const question& q);
  void learn_mounts(int dir, dir_facts& d);
  void learn_mount_table(int dir, dir_facts& d);
  bool is_swap_file(const common::file_identity& id);

  // The entries of a directory are not all together in the list (those of its subdirectories
  // come between them): what was learnt of each directory of the current list is kept.
  std::uint64_t serial_{};
  std::unordered_map<std::uint32_t, dir_facts> dirs_;
  uid_t user_{::geteuid()};
  // The kernel's tables, each read the first time it is wanted; nullopt where it could not be.
  bool mount_table_read_{};
  std::optional<mount_points> mount_table_;
  bool swaps_read_{};
  std::optional<std::vector<common::file_identity>> swap_files_;
};

}  // namespace morvastel::platform
