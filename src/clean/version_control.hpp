#pragma once

#include <array>
#include <string_view>

#include "common/ends_with.hpp"

namespace morvastel::clean {

// The folders in which version control keeps a working copy's history. A keep list run on a
// checkout would otherwise select nearly all of a repository's database, and a delete list can
// reach it too: "config", "HEAD", "index" and ".idx" are ordinary suffixes. Nothing below such
// a folder is ever deleted. A bare repository ("name.git") is not told, and a build folder that
// happens to bear one of these names keeps everything below it.
inline constexpr std::array<std::string_view, 5> version_control_dirs = {".git", ".hg", ".svn",
                                                                         ".bzr", "CVS"};

// Names compared without regard to ASCII case, on every platform: a checkout copied from a
// file system that ignores case may spell them otherwise.
inline bool same_name_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && common::ends_with_ignoring_case(a, b);
}

inline bool is_version_control_dir(std::string_view name) {
  for (std::string_view d : version_control_dirs) {
    if (same_name_ignoring_case(name, d)) {
      return true;
    }
  }
  return false;
}

// A file named ".git" links a worktree or a submodule to its repository.
inline bool is_version_control_link(std::string_view name) {
  return same_name_ignoring_case(name, ".git");
}

}  // namespace morvastel::clean
