#pragma once

#include <string>
#include <string_view>

namespace morvastel::testing {

// `text` as the bytes of UTF-16, little-endian as Notepad's "Unicode" and cmd /u write it.
inline std::string utf16le_bytes(std::u16string_view text) {
  std::string out;
  for (const char16_t u : text) {
    out.push_back(static_cast<char>(u & 0xFF));
    out.push_back(static_cast<char>(u >> 8));
  }
  return out;
}

// The same, big-endian.
inline std::string utf16be_bytes(std::u16string_view text) {
  std::string out;
  for (const char16_t u : text) {
    out.push_back(static_cast<char>(u >> 8));
    out.push_back(static_cast<char>(u & 0xFF));
  }
  return out;
}

}  // namespace morvastel::testing
