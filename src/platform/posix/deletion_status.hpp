#pragma once

#include <span>

#include "common/file_list.hpp"
#include "platform/disk_interface.hpp"
#include "platform/posix/deletion_check.hpp"
#include "platform/posix/dir_chain.hpp"

namespace morvastel::platform {

// disk_interface::status_for_deletion: each entry of `entries` asked of `check` through the
// descriptor of its directory, which `chain` reaches as the deletion would.
void status_through_chain(dir_chain& chain, deletion_check& check, const common::file_list& list,
                          std::span<const common::file_entry* const> entries,
                          std::span<deletion_status> out);

}  // namespace morvastel::platform
