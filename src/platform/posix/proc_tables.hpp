#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace morvastel::platform {

// The kernel's tables in /proc that tell what keeps a file from being removed, parsed from
// their text. Their paths are relative to the reading process's root, as every path it
// resolves, and spell a blank, a tab, a line feed and a backslash as \040, \011, \012, \134.

// A path of such a table with its escapes undone.
std::string unescaped_path(std::string_view field);

// Every mount point of /proc/self/mountinfo's text, by the directory it lies in: "/a/b" is
// the name "b" of "/a". The root of the whole tree lies in no directory and is left out.
using mount_points = std::unordered_map<std::string, std::vector<std::string>>;
mount_points mount_points_of(std::string_view mountinfo);

// The files that /proc/swaps's text names, its header left out.
std::vector<std::string> swap_files_of(std::string_view swaps);

// The whole text of a file of /proc; nullopt where it cannot be read.
std::optional<std::string> read_proc_file(const char* path);

}  // namespace morvastel::platform
