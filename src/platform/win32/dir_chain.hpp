#pragma once

#include <cstdint>
#include <optional>

#include "common/file_list.hpp"
#include "platform/level_chain.hpp"
#include "platform/win32/exact_path.hpp"
#include "platform/win32/held_listed_dirs.hpp"
#include "platform/win32/host_traits.hpp"
#include "platform/win32/owned_handle.hpp"

namespace morvastel::platform::win32 {

// The walk's start as open_start opened it, held from the listing to the deletion of the list
// it began.
struct held_start {
  std::uint64_t serial{};
  owned_handle handle;
  dir_address address;
};

// The deletion's chain (level_chain.hpp), each level held open so that none of them can be
// renamed or replaced while the entries below it are deleted relative to its handle. Each
// level is checked when it is opened: a directory and no reparse point, and the directory the
// walk listed there; one whose identity the walk did not record is never opened. The root is
// checked to be the directory the walk started in.
//
// A level that the walk held on since its listing (held_listed_dirs.hpp) is taken instead of
// being opened again where the level above, held and checked, lists under the level's name
// that very directory, no reparse point.
class dir_chain {
 public:
  dir_chain(const held_start& start, held_listed_dirs& listed, const host_traits& host)
      : start_(start), listed_(listed), host_(host) {}

  // Directory `dir` of `list` as the chain holds it, once it and every directory above it are
  // held and checked: where its names are reached, and the handle that holds it, valid until
  // the chain next moves. Nothing where one of them could not be opened or failed the check.
  struct held_place {
    const dir_address* address;
    HANDLE handle;
  };
  std::optional<held_place> hold(const common::file_list& list, std::uint32_t dir);

 private:
  struct held_level {
    std::uint32_t dir;
    owned_handle handle;
    dir_address address;
  };

  held_level open_root(const common::file_list& list) const;
  held_level open_below(const common::file_list& list, const held_level& above, std::uint32_t dir);

  const held_start& start_;
  held_listed_dirs& listed_;
  host_traits host_;
  level_chain<held_level> levels_;
};

}  // namespace morvastel::platform::win32
