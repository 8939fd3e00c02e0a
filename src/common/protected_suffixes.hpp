#pragma once

#include <algorithm>
#include <array>
#include <string_view>

#include "common/ends_with.hpp"

namespace morvastel::common {

// The suffixes of source and project files, in the order they are tried. A path that ends
// with one of them is never deleted, whatever the configuration says, and a pattern that
// ends with one is refused as it is read.
inline constexpr std::array<std::string_view, 14> protected_suffixes = {
    ".c",   ".h",   "Makefile", ".lib", ".cpp", ".hpp", ".dsp",
    ".dsw", ".mdp", ".opt",     ".rc",  ".rct", ".rc2", ".res",
};

// True when `text` ends with one of protected_suffixes.
inline bool is_protected(std::string_view text) {
  return std::any_of(protected_suffixes.begin(), protected_suffixes.end(),
                     [&](std::string_view s) { return ends_with(text, s); });
}

}  // namespace morvastel::common
