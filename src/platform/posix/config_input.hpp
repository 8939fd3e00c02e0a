#pragma once

#include <memory>
#include <string>

#include "platform/disk_interface.hpp"

namespace morvastel::platform {

// The configuration file at `path`, opened read-only; nullptr when it is missing, unreadable
// or a directory.
std::unique_ptr<input_file> open_config_input(const std::string& path);

}  // namespace morvastel::platform
