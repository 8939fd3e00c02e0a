#pragma once

#include <memory>
#include <string>

#include "platform/disk_interface.hpp"

namespace morvastel::platform::win32 {

// Opens the configuration file for reading, held so that it can be neither deleted nor
// renamed until it is closed; nullptr where it cannot be opened or is a directory. Anything
// else that opens is read for its bytes: a device whose handle cannot be queried (wine's view
// of /dev/null) reads as the empty file it is.
std::unique_ptr<input_file> open_config_input(const std::wstring& path);

}  // namespace morvastel::platform::win32
