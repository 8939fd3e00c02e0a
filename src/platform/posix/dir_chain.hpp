#pragma once

#include <cstdint>

#include "common/file_list.hpp"
#include "platform/level_chain.hpp"
#include "platform/posix/descriptors.hpp"
#include "platform/posix/held_listed_dirs.hpp"

namespace morvastel::platform {

// The walk's start, held from the listing to the deletion of the list it began.
struct held_start {
  std::uint64_t serial{};
  owned_fd fd;
};

// The deletion's chain (level_chain.hpp), each level opened relative to the one above it and
// checked against the directory the walk listed there: one that was replaced since (moved in
// from elsewhere, mounted over) is no way down.
//
// A level that the walk held on since its listing (held_listed_dirs.hpp) is taken instead of being
// opened again where the level above lists under its name that very directory.
class dir_chain {
 public:
  dir_chain(const held_start& start, held_listed_dirs& held_dirs)
      : start_(start), held_dirs_(held_dirs) {}

  // The descriptor of directory `dir` of `list`, or -1 where it cannot be reached without
  // following a link or is no longer the directory that was listed, or where a level could not
  // be opened for lack of descriptors (short_of_descriptors() then says so). Valid until the
  // chain next moves.
  int descend_to(const common::file_list& list, std::uint32_t dir);
  // Whether the last descend_to failed only for lack of descriptors.
  bool short_of_descriptors() const {
    return short_of_descriptors_;
  }

 private:
  struct held_level {
    std::uint32_t dir;
    owned_fd fd;
    bool short_of_descriptors{};
  };

  held_level open_root(const common::file_list& list);
  held_level open_below(const common::file_list& list, const held_level& above, std::uint32_t dir);

  const held_start& start_;
  held_listed_dirs& held_dirs_;
  level_chain<held_level> levels_;
  bool short_of_descriptors_{};
};

}  // namespace morvastel::platform
