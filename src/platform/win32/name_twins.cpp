#include "platform/win32/name_twins.hpp"

#include <algorithm>
#include <vector>

#include "common/ends_with.hpp"

namespace morvastel::platform::win32 {
namespace {

bool beyond_ascii(std::string_view name) {
  return std::any_of(name.begin(), name.end(),
                     [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

}  // namespace

std::string name_twins::key(std::uint64_t dir, std::string_view name) {
  std::string k(sizeof dir, '\0');
  for (std::size_t i = 0; i < sizeof dir; ++i) {
    k[i] = static_cast<char>((dir >> (8 * i)) & 0xFF);
  }
  for (const char c : name) {
    k.push_back(common::ascii_lower(c));
  }
  return k;
}

void name_twins::note_listing(std::uint64_t dir, const dir_listing& listing) {
  std::vector<std::string> lowered;
  lowered.reserve(listing.items.size());
  for (const dir_listing::item& item : listing.items) {
    const std::string_view name = listing.name(item);
    if (name == "." || name == "..") {
      continue;
    }
    // A native name is one that the code page cannot write: beyond ASCII.
    if (item.native_size != 0 || beyond_ascii(name)) {
      check_all_.insert(dir);
      return;
    }
    lowered.push_back(key(dir, name));
  }
  std::sort(lowered.begin(), lowered.end());
  for (std::size_t i = 1; i < lowered.size(); ++i) {
    if (lowered[i] == lowered[i - 1]) {
      twins_.insert(lowered[i]);
    }
  }
}

bool name_twins::may_open_another(std::uint64_t dir, std::string_view name) const {
  if (name.find('~') != std::string_view::npos || check_all_.contains(dir)) {
    return true;
  }
  return !twins_.empty() && twins_.contains(key(dir, name));
}

}  // namespace morvastel::platform::win32
