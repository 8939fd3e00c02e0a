#pragma once

#include <cstdint>

namespace morvastel::platform::win32 {

// How the system that runs the program answers the few questions where wine, which shows the
// host's file system as a Windows volume, answers otherwise than Windows. Detected once; every
// unit that depends on one of them is handed these values, so that each decision can be run
// with both.
struct host_traits {
  // A directory's creation time is when it was made, and so tells a directory from one made
  // again under the same file index. Under wine it moves with every change to the
  // directory's entries: taken for a birth, it would refuse a directory that merely had a
  // file added or moved out.
  bool creation_time_is_birth;
  // An open told not to follow a reparse point may follow it all the same: wine follows the
  // host's symbolic link to a directory, so only a query of the path shows the link.
  bool open_follows_reparse_points;
  // The file ids that a listing gives are what a query of each listed name gives, not
  // necessarily the volume's own: wine takes them from a status query of each name (the
  // host's inode numbers, on a FUSE FAT too, whose listing numbers differ), and every volume
  // says "NTFS" there, whatever the host's file system.
  bool listed_ids_as_queried;
};

inline constexpr host_traits windows_host{true, false, false};
inline constexpr host_traits wine_host{false, true, true};

enum class host_system : std::uint8_t {
  windows,
  wine,
  unknown,  // no answer could be had
};

// Which system runs the program, asked once. Wine's ntdll exports its version; a wine that
// hides its exports still keeps its own key in the registry.
host_system this_host_system();

// The traits of `system`: wine's wherever it is not known to be Windows, so that every check
// that wine needs stays where it cannot be told that it is not needed.
constexpr const host_traits& traits_of(host_system system) {
  return system == host_system::windows ? windows_host : wine_host;
}

// The traits of the system that runs the program.
inline const host_traits& this_host() {
  return traits_of(this_host_system());
}

}  // namespace morvastel::platform::win32
