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
//
// A directory removed and made again often gets the same inode number (ext4, and the file
// index wine hands on from it), so the time it was made tells the new one from the old where
// the file system keeps that time.
struct dir_identity {
  file_identity id;
  bool listed_ids_reliable{true};
  // When the directory was made, in the platform's own units (nanoseconds on POSIX, a
  // FILETIME on Windows); 0 where the file system does not say.
  std::uint64_t birth{};

  // Whether `now`, asked of a directory opened again, is the directory recorded here.
  bool same_directory(const dir_identity& now) const {
    return id == now.id && birth == now.birth;
  }

  friend bool operator==(const dir_identity&, const dir_identity&) = default;
};

}  // namespace morvastel::common
