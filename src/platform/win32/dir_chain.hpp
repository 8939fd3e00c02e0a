#pragma once

#include <cstdint>
#include <optional>

#include "common/file_list.hpp"
#include "platform/level_chain.hpp"
#include "platform/win32/exact_path.hpp"
#include "platform/win32/held_dir.hpp"
#include "platform/win32/kept_dirs.hpp"

namespace morvastel::platform::win32 {

// The walk's start as open_start opened it, held from the listing to the deletion of the list
// it began.
struct held_start {
  std::uint64_t serial{};
  owned_handle handle;
  dir_address address;
};

// The deletion's chain (level_chain.hpp), each level held open so that none of them can be
// renamed or replaced while entries below it are deleted by their paths. Each level is checked
// when it is opened: a directory and no reparse point, and the directory the walk listed there;
// one whose identity the walk did not record is never opened. The root is checked to be the
// directory the walk started in.
//
// A level that the walk kept open since its listing (kept_dirs.hpp) is taken instead of being
// opened again where the level above, held and checked, lists under the level's name that
// very directory, no reparse point: its path then leads to it as it did for the walk.
class dir_chain {
 public:
  dir_chain(const held_start& start, kept_dirs& kept) : start_(start), kept_(kept) {}

  // Where directory `dir` of `list` is reached, once it and every directory above it are
  // held and checked; nullptr where one of them could not be opened or failed the check.
  const dir_address* reach(const common::file_list& list, std::uint32_t dir);
  // The same with the handle that holds it, valid until the chain next moves.
  struct reached {
    const dir_address* address;
    HANDLE handle;
  };
  std::optional<reached> reach_held(const common::file_list& list, std::uint32_t dir);

 private:
  struct level {
    std::uint32_t dir;
    owned_handle handle;
    dir_address address;
  };

  level open_root(const common::file_list& list) const;

  const held_start& start_;
  kept_dirs& kept_;
  level_chain<level> levels_;
};

}  // namespace morvastel::platform::win32
