#include "config/text_decoding.hpp"

#include <algorithm>
#include <cstring>

namespace morvastel::config {
namespace {

constexpr std::size_t block_size = 4096;
constexpr char32_t ctrl_z = 0x1A;

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

bool is_high_surrogate(std::uint16_t u) {
  return u >= 0xD800 && u < 0xDC00;
}

bool is_low_surrogate(std::uint16_t u) {
  return u >= 0xDC00 && u < 0xE000;
}

}  // namespace

// Appends one block of the file to raw_; false at its end or where the read failed.
bool decoding_input::read_raw() {
  if (raw_at_ != 0) {
    raw_.erase(0, raw_at_);
    raw_at_ = 0;
  }
  const std::size_t had = raw_.size();
  raw_.resize(had + block_size);
  const std::optional<std::size_t> got = file_.read(raw_.data() + had, block_size);
  raw_.resize(had + got.value_or(0));
  if (!got) {
    failed_ = true;
  }
  return got.value_or(0) != 0;
}

// Reads until the first bytes tell the file's form. They stay in out_ for a file served as it
// is, and go to raw_, without the mark, for UTF-16.
bool decoding_input::judge() {
  judged_ = true;
  std::optional<common::text_start> start;
  while (!(start = common::text_form_of(raw_, false))) {
    if (!read_raw()) {
      if (failed_) {
        return false;
      }
      start = common::text_form_of(raw_, true);
      break;
    }
  }
  form_ = start->form;
  if (form_ == common::text_form::bytes || form_ == common::text_form::utf8_marked) {
    out_ = std::move(raw_);
    raw_.clear();
  } else {
    raw_at_ = start->mark;
  }
  return true;
}

// Decodes what raw_ holds of whole units, reading more where that is nothing, into out_;
// false where the file does not decode or a read failed.
bool decoding_input::decode_more() {
  const bool little = form_ == common::text_form::utf16le;
  out_.clear();
  served_ = 0;
  while (out_.empty() && !ended_) {
    if (raw_.size() - raw_at_ < 2 && !read_raw()) {
      if (failed_) {
        return false;
      }
      // The end: half a unit, or half a pair, is no text.
      if (raw_.size() != raw_at_ || high_surrogate_ != 0) {
        failed_ = true;
        return false;
      }
      ended_ = true;
      break;
    }
    std::string chunk;
    for (; raw_.size() - raw_at_ >= 2; raw_at_ += 2) {
      const auto b0 = static_cast<unsigned char>(raw_[raw_at_]);
      const auto b1 = static_cast<unsigned char>(raw_[raw_at_ + 1]);
      const auto unit = static_cast<std::uint16_t>(little ? b0 | (b1 << 8) : (b0 << 8) | b1);
      char32_t c = unit;
      if (high_surrogate_ != 0) {
        if (!is_low_surrogate(unit)) {
          failed_ = true;
          return false;
        }
        c = 0x10000 + ((char32_t{high_surrogate_} - 0xD800) << 10) + (unit - 0xDC00);
        high_surrogate_ = 0;
      } else if (is_high_surrogate(unit)) {
        high_surrogate_ = unit;
        continue;
      } else if (is_low_surrogate(unit)) {
        failed_ = true;
        return false;
      }
      append_utf8(chunk, c);
      if (c == ctrl_z) {
        ended_ = true;  // the reader stops here: the rest is no text, and is not judged
        break;
      }
    }
    // Whole characters only: a pair split by the block waits in high_surrogate_.
    if (!file_.to_name_bytes(chunk)) {
      failed_ = true;
      return false;
    }
    out_ = std::move(chunk);
  }
  return true;
}

std::optional<std::size_t> decoding_input::read(char* buffer, std::size_t size) {
  if (failed_ || (!judged_ && !judge())) {
    return std::nullopt;
  }
  if (served_ == out_.size()) {
    if (form_ == common::text_form::bytes || form_ == common::text_form::utf8_marked) {
      return file_.read(buffer, size);
    }
    if (!decode_more()) {
      return std::nullopt;
    }
  }
  const std::size_t n = std::min(size, out_.size() - served_);
  std::memcpy(buffer, out_.data() + served_, n);
  served_ += n;
  return n;
}

bool is_utf8(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char b = byte(i);
    std::size_t length = 0;
    char32_t c = 0;
    char32_t least = 0;
    if (b < 0x80) {
      ++i;
      continue;
    }
    if ((b & 0xE0) == 0xC0) {
      length = 2;
      c = b & 0x1FU;
      least = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
      length = 3;
      c = b & 0x0FU;
      least = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
      length = 4;
      c = b & 0x07U;
      least = 0x10000;
    } else {
      return false;
    }
    if (text.size() - i < length) {
      return false;
    }
    for (std::size_t k = 1; k < length; ++k) {
      if ((byte(i + k) & 0xC0) != 0x80) {
        return false;
      }
      c = (c << 6) | (byte(i + k) & 0x3FU);
    }
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) {
      return false;
    }
    i += length;
  }
  return true;
}

}  // namespace morvastel::config
