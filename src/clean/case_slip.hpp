#pragma once

#include "common/file_entry.hpp"
#include "common/file_list.hpp"
#include "common/pattern_entry.hpp"

namespace morvastel::clean {

// Whether the path of `entry` ends with some pattern once ASCII letter case is set aside, but
// with none as the patterns match, case and all: "STDAFX.OBJ" beside the suffix ".obj". A user
// used to a file system that ignores case takes such a file for selected in a delete list,
// and for kept in a keep list, while the patterns pass it over.
bool ends_with_pattern_but_for_case(const common::file_list& files, const common::file_entry& entry,
                                    const common::pattern_list& patterns);

}  // namespace morvastel::clean
