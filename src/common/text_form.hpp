#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace morvastel::common {

// How a configuration file's first bytes say its text is written.
enum class text_form : unsigned char {
  bytes,        // no mark: the bytes are the text
  utf8_marked,  // the UTF-8 mark: UTF-8 whatever follows, never a code page's bytes
  utf16le,
  utf16be,
};

struct text_start {
  text_form form;
  std::size_t mark;  // how many bytes of mark come first
};

namespace detail {

// Whether the first line of `s`, each unit's high byte at `high` (1 little-endian, 0
// big-endian), is UTF-16's: up to and including the first line feed unit, or every whole unit
// where there is none, at least two units and every high byte zero. Nullopt while more of the
// text may still tell.
constexpr std::optional<bool> first_line_is_utf16(std::string_view s, std::size_t high,
                                                  bool complete) {
  std::size_t units = 0;
  for (std::size_t at = 0; at + 1 < s.size(); at += 2) {
    if (s[at + high] != '\0') {
      return false;
    }
    ++units;
    if (s[at + 1 - high] == '\n') {
      return units >= 2;
    }
  }
  if (!complete) {
    return std::nullopt;
  }
  return units >= 2;
}

}  // namespace detail

// The form of a text that begins with `start`, where `complete` says that nothing follows;
// nullopt while what follows may still change it.
//
// Notepad's "Unicode", PowerShell's Out-File and cmd /u write UTF-16, with a mark or (cmd)
// without. Without one, an 8-bit text holds no zero bytes, while UTF-16 of ASCII lines has one
// in every unit: the first line tells. Two units at least, so that an 8-bit file of "!" alone
// is no UTF-16 for want of a unit to show otherwise. Both orders fitting, little-endian wins:
// it is what Windows writes.
constexpr std::optional<text_start> text_form_of(std::string_view start, bool complete) {
  constexpr std::string_view utf8_mark = "\xEF\xBB\xBF";
  constexpr std::string_view le_mark = "\xFF\xFE";
  constexpr std::string_view be_mark = "\xFE\xFF";
  if (start.starts_with(utf8_mark)) {
    return text_start{text_form::utf8_marked, utf8_mark.size()};
  }
  if (!complete && start.size() < utf8_mark.size() && utf8_mark.starts_with(start)) {
    return std::nullopt;
  }
  if (start.starts_with(le_mark)) {
    return text_start{text_form::utf16le, le_mark.size()};
  }
  if (start.starts_with(be_mark)) {
    return text_start{text_form::utf16be, be_mark.size()};
  }
  if (!complete && start.size() < 2 && (le_mark.starts_with(start) || be_mark.starts_with(start))) {
    return std::nullopt;
  }
  const std::optional<bool> le = detail::first_line_is_utf16(start, 1, complete);
  if (le && *le) {
    return text_start{text_form::utf16le, 0};
  }
  const std::optional<bool> be = detail::first_line_is_utf16(start, 0, complete);
  if (!le || !be) {
    return std::nullopt;
  }
  return text_start{*be ? text_form::utf16be : text_form::bytes, 0};
}

}  // namespace morvastel::common
