#pragma once

#include <memory>
#include <string>

#include "platform/disk_interface.hpp"

namespace morvastel::platform::win32 {

// Opens the configuration file for reading, held so that it can be neither deleted nor
// renamed until it is closed; nullptr where it cannot be opened or is a directory. Anything
// else that opens is read for its bytes: a device whose handle cannot be queried (wine's view
// of /dev/null) reads as the empty file it is.
// `hold` says whether the program holds the file from deletion: the cleaner does, so that
// nobody, its own deletion included, deletes or renames its configuration; the preview lets
// others delete it, so that its own hold never makes a file it tries look held.
enum class config_hold : bool { from_deletion, shared };
std::unique_ptr<input_file> open_config_input(const std::wstring& path, config_hold hold);

}  // namespace morvastel::platform::win32
