#pragma once

#include <string>
#include <string_view>

#include "common/file_list.hpp"
#include "common/path_syntax.hpp"
#include "platform/disk_interface.hpp"

namespace morvastel::walk {

// Lists a directory and every directory below it into one flat list, depth first, in two
// steps, so that the caller can look at the very directory that will be listed before
// anything is: open_walk opens and holds the start (nothing is listed yet), build_file_list
// lists what it holds.
//
// Order: each directory's entries in the order the platform listed them, and each
// subdirectory's whole contents immediately before the subdirectory's own entry. If D lists
// a, B, c, E (in that order), B lists x, y and E is empty, the list for D is
//
//   D/a, D/B/x, D/B/y, D/B (has_children), D/c, D/E
//
// The directory argument itself is never listed, nor "." and "..". A link is listed like a
// file and never descended into, so no walk leaves the tree or runs in a cycle. A directory
// that cannot be listed is an entry without children; one that could not be opened because the
// process held as many open files as it may is recorded too (file_list::unopened), for the
// programs to say so. Each directory is opened through its parent's handle (on POSIX relative
// to it, never by its full path, so the depth of the tree is bounded only by the number of
// descriptors the process may hold). The start stays held by
// the disk, and each directory's identity is recorded, so that the deletion reaches only what
// was listed.
struct walk_start {
  common::file_list list;
  platform::disk_interface::dir_handle handle{platform::disk_interface::no_dir};
  std::string failure;  // why the start could not be opened, in the system's words
  bool is_file_system_root{};
};
walk_start open_walk(const std::string& dir, platform::disk_interface& disk,
                     common::path_syntax syntax);
common::file_list build_file_list(walk_start start, platform::disk_interface& disk);

}  // namespace morvastel::walk
