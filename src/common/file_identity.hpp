#pragma once

#include <cstdint>

namespace morvastel::common {

// Which file a name leads to, independent of the name: device and inode on POSIX.
struct file_identity {
  std::uint64_t device{};
  std::uint64_t inode{};

  friend bool operator==(const file_identity&, const file_identity&) = default;
};

// How far the file ids that a directory's listing gives can be trusted to name the files, and
// so what the guard of the program's own files (clean::selection) takes from them. Whatever the
// trust, an entry whose listed number is a guarded file's inode is kept without asking, on any
// device: a mirror of the program's folder (bindfs) lists the same numbers on a device of its
// own, and keeping a stranger that shares a number is harmless where deleting an own file is
// not.
enum class listed_ids : std::uint8_t {
  // The files' own, as a status query reports them, by whatever name a file is reached. Only
  // an entry with a guarded file's name is asked about: an overlay after a copy-up lists one
  // inode and reports another, and a name finds the file whatever its listing says.
  reliable,
  // What a status query of each name reports, since the listing asked one for every entry
  // (wine does, over a host file system it cannot tell), but over a file system that may
  // number a file by the spelling it was reached by (FUSE): asking again tells nothing more,
  // while a name still may, so the name alone keeps an entry. An entry listed without a number
  // (0: wine gives none for one on another device than its directory) says nothing of itself.
  as_queried,
  // Of the listing's own making: an overlay over layers on different devices, FUSE without
  // use_ino, FAT. FUSE numbers a file by the spelling it was reached by, so a guarded file's
  // name, whatever its ASCII case, keeps an entry without asking, and every other selected
  // entry is asked about.
  unreliable,
};

// What the walk learnt of a directory it opened: which directory it was, and how far the
// file ids its listing gives for the entries can be trusted.
//
// A directory removed and made again often gets the same inode number (ext4, and the file
// index wine hands on from it), so the time it was made tells the new one from the old where
// the file system keeps that time.
struct dir_identity {
  file_identity id;
  listed_ids ids{listed_ids::reliable};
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
