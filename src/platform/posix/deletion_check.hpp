#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include "platform/disk_interface.hpp"

namespace morvastel::platform {

// What keeps the running user from removing an entry of a directory, asked of the directory
// once and of each entry with one status query (statx where the kernel has it): a mount on
// the entry, a read-only file system, a directory the user may not write to, a sticky directory of
// another owner, an immutable or append-only file.
class deletion_check {
 public:
  // One entry to ask about: the descriptor of its directory (which must stay open until
  // check() returns), the directory's index in the list of `serial`, and the entry's name.
  struct question {
    int dir;
    std::uint32_t dir_index;
    const char* name;
  };

  // Answers every question, into `answers` (as many). The directories are asked about one
  // after the other, once per directory of a list; the entries' status queries, one per
  // entry and the bulk of the cost, run on several threads where there are many.
  void check(std::uint64_t serial, std::span<const question> questions,
             std::span<deletion_status> answers);

 private:
  struct dir_facts {
    std::uint64_t device{};
    std::uint32_t uid{};
    bool sticky{};
    obstacle why{obstacle::none};  // what keeps every entry of it
  };

  const dir_facts& facts_of(int dir, std::uint32_t dir_index);

  // The entries of a directory are not all together in the list (those of its subdirectories
  // come between them): what was learnt of each directory of the current list is kept.
  std::uint64_t serial_{};
  std::unordered_map<std::uint32_t, dir_facts> dirs_;
  uid_t user_{::geteuid()};
};

}  // namespace morvastel::platform
