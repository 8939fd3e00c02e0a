#pragma once

#include <string>
#include <vector>

#include "common/file_identity.hpp"

namespace morvastel::platform::win32 {

// The reparse points met resolving `path`, each as the entry itself, in the order met:
// symbolic links and junctions are followed through their targets, up to 40 of them. Another
// kind of reparse point that stands for a name (a name surrogate) is met but not followed;
// one that does not (a deduplicated or cloud file) is the file itself and no link. Where the
// resolution stops early, the reparse points met until then.
std::vector<common::file_identity> reparse_points_on_path(const std::wstring& path);

}  // namespace morvastel::platform::win32
