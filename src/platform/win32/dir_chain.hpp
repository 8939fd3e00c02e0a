#pragma once

#include <cstdint>
#include <vector>

#include "common/file_list.hpp"
#include "platform/win32/exact_path.hpp"
#include "platform/win32/held_dir.hpp"

namespace morvastel::platform::win32 {

// The walk's start as open_start opened it, held from the listing to the deletion of the list
// it began.
struct held_start {
  std::uint64_t serial{};
  owned_handle handle;
  dir_address address;
};

// The directories from the list's root down to the one that held the last deleted entry, each
// held open so that none of them can be renamed or replaced while entries below it are
// deleted by their paths; level k of the chain is at depth k. Consecutive entries of one
// directory reuse it; moving elsewhere climbs from the new directory to the nearest one still
// held, lets go of what lies below that, and opens only what is new. Each level is checked
// when it is opened: a directory and no reparse point, and the directory the walk listed there
// where it recorded one. The root is checked to be the directory the walk started in.
class dir_chain {
 public:
  explicit dir_chain(const held_start& start) : start_(start) {}

  // Where directory `dir` of `list` is reached, once it and every directory above it are
  // held and checked; nullptr where one of them could not be opened or failed the check.
  const dir_address* reach(const common::file_list& list, std::uint32_t dir);

 private:
  struct level {
    std::uint32_t dir;
    owned_handle handle;
    dir_address address;
  };

  level open_root(const common::file_list& list) const;
  const dir_address* top() const;

  const held_start& start_;
  std::vector<level> levels_;
  std::vector<std::uint32_t> missing_;  // kept for its buffer
  std::uint64_t serial_{};
};

}  // namespace morvastel::platform::win32
