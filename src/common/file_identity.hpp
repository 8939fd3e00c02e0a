#pragma once

#include <cstdint>

namespace morvastel::common {

// Which file a name leads to, independent of the name: device and inode on POSIX.
struct file_identity {
  std::uint64_t device{};
  std::uint64_t inode{};

  friend bool operator==(const file_identity&, const file_identity&) = default;
};

// What the walk learnt of a directory it opened: which directory it was, and whether the
// file ids its listing gives for the entries are the ones a status query reports. Some file
// systems (an overlay over layers on different devices, FUSE without use_ino, FAT) list ids
// of their own making.
struct dir_identity {
  file_identity id;
  bool listed_ids_reliable{true};

  friend bool operator==(const dir_identity&, const dir_identity&) = default;
};

}  // namespace morvastel::common
