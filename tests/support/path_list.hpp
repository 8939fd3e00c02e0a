#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/file_list.hpp"
#include "common/path_syntax.hpp"
#include "platform/disk_interface.hpp"

namespace morvastel::testing {

struct listed_path {
  std::string path;  // the full path, beginning with the list's root
  bool has_children{};
  std::uint64_t id{};
  bool is_directory{};  // listed as a directory the walk entered, not as a file
};

// The list the walk would give for these full paths, in this order, with a directory record
// for every directory on their way.
common::file_list list_of(const std::string& root, const std::vector<listed_path>& paths,
                          common::path_syntax syntax = common::posix_syntax);

// The same for paths given below `root`, with "/" between names (and "\\" too on Windows),
// joined to the root with the platform's own separator; each directory on their way that
// exists is recorded as the platform's disk identifies it now, as the walk records it.
common::file_list list_below(const std::string& root, const std::vector<std::string>& relative);

// Hands every entry of `list` to the deletion, in list order, as the deletion pass does.
void delete_all(platform::disk_interface& disk, const common::file_list& list);

}  // namespace morvastel::testing
