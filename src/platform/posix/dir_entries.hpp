#pragma once

#include <sys/types.h>

#include <vector>

#include "platform/disk_interface.hpp"

namespace morvastel::platform {

// What a status query's mode says an entry is.
entry_kind kind_from_mode(mode_t mode);

// Every name of the open directory `fd` into `out`, in the system's order; what was read
// before an error is the listing. `buffer` serves every directory in turn. `fd` itself stays
// open and is not used up for the caller.
void read_entries(int fd, dir_listing& out, std::vector<char>& buffer);

}  // namespace morvastel::platform
