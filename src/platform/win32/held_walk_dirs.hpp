#pragma once

#include <cstdint>
#include <vector>

#include "platform/disk_interface.hpp"
#include "platform/win32/exact_path.hpp"
#include "platform/win32/held_dir.hpp"

namespace morvastel::platform::win32 {

// A directory the walk has open: held, and where its names are reached.
struct held_walk_dir {
  held_dir dir;
  dir_address address;
  bool is_start{};
};

// The directories the walk has open, by the handles the disk interface hands out: each an
// index into the table, whose slot is reused once the walk closes it.
class held_walk_dirs {
 public:
  using dir_handle = disk_interface::dir_handle;

  // The handle of `dir` now in the table; no_dir, and nothing added, where it is not held.
  dir_handle add(held_walk_dir dir);
  // The directory `handle` names; nullptr where it names none.
  const held_walk_dir* find(dir_handle handle) const;
  // Takes the directory `handle` names out of the table; an unheld one where it names none.
  held_walk_dir remove(dir_handle handle);

 private:
  std::vector<held_walk_dir> dirs_;
  std::vector<dir_handle> free_;
};

}  // namespace morvastel::platform::win32
