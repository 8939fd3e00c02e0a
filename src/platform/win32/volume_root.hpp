#pragma once

#include <string>
#include <string_view>

#include "platform/win32/windows_api.hpp"

namespace morvastel::platform::win32 {

// Whether a full path names the root of a volume: a drive ("C:\", "\\?\C:\"), a share
// ("\\server\share", "\\?\UNC\server\share") or a volume by its GUID. Separators of either
// kind and trailing ones count alike.
bool is_volume_root_path(std::wstring_view full_path);

// Whether the directory held by `dir` is the root of its volume, asked of the handle itself;
// where the handle cannot say, of `spelled`, the path it was opened by, made absolute.
bool is_volume_root(HANDLE dir, const std::wstring& spelled);

}  // namespace morvastel::platform::win32
