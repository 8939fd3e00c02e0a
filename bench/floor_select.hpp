#pragma once

// What both floors (floor.cpp, floor_win32.cpp) select by: the fourteen protected suffixes and
// a plain byte-wise suffix test, written apart from the program's own code so that the floors
// stay the least a cleaner can do.
#include <array>
#include <cstring>
#include <string_view>

namespace floor_select {

inline constexpr std::array<std::string_view, 14> protected_suffixes = {
    ".c",   ".h",   "Makefile", ".lib", ".cpp", ".hpp", ".dsp",
    ".dsw", ".mdp", ".opt",     ".rc",  ".rct", ".rc2", ".res",
};

inline bool ends_with(std::string_view text, std::string_view suffix) {
  return suffix.size() <= text.size() &&
         std::memcmp(text.data() + text.size() - suffix.size(), suffix.data(), suffix.size()) == 0;
}

template <class Suffixes>
bool ends_with_any(std::string_view name, const Suffixes& suffixes) {
  for (std::string_view s : suffixes) {
    if (ends_with(name, s)) {
      return true;
    }
  }
  return false;
}

}  // namespace floor_select
