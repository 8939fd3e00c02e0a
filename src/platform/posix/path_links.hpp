#pragma once

#include <string>
#include <string_view>

#include "common/link_walk.hpp"

namespace morvastel::platform {

// The text of the link at `path`; empty where it cannot be read.
std::string link_text(const std::string& path);

// `path` resolved through every link on it, relative paths from the current directory, with
// each link met (common/link_walk.hpp).
common::link_walk<char> walk_posix_path(std::string_view path);

}  // namespace morvastel::platform
