#pragma once

#include <span>

#include "common/file_list.hpp"
#include "platform/disk_interface.hpp"
#include "platform/posix/deletion_check.hpp"
#include "platform/posix/dir_chain.hpp"
#include "platform/posix/held_listed_dirs.hpp"

namespace morvastel::platform {

// disk_interface::status_for_deletion: each entry of `entries` asked of `check` through the
// descriptor of its directory, which `chain` reaches as the deletion would; its copies are
// opened through `kept`, which lets go of what it holds where they run out.
void status_through_chain(dir_chain& chain, deletion_check& check, held_listed_dirs& held_dirs,
                          const common::file_list& list,
                          std::span<const common::file_entry* const> entries,
                          std::span<deletion_status> out);

}  // namespace morvastel::platform
