#pragma once

#include <cstdint>

#include "common/file_identity.hpp"

namespace morvastel::platform {

// Whether the file system that holds a directory lists each entry with the inode a status
// query reports. Only file systems known to do so are trusted: an overlay whose layers lie on
// different devices lists the upper layer's inodes and reports the lower one's, FUSE without
// use_ino lists placeholders, FAT lists numbers made up for the listing.
//
// One question to the file system per device, not per directory: the last answer is kept.
class listed_id_trust {
 public:
  // How far the listed ids of open directory `dir`, on `device`, can be trusted.
  common::listed_ids of(int dir, std::uint64_t device);

 private:
  std::uint64_t device_{};
  bool known_{};
  bool reliable_{};
};

}  // namespace morvastel::platform
