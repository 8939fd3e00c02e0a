#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/text_form.hpp"
#include "platform/disk_interface.hpp"

namespace morvastel::config {

// A file read through another, which it stands for in all but its bytes.
class input_over : public platform::input_file {
 public:
  explicit input_over(platform::input_file& file) : file_(file) {}
  std::optional<common::file_identity> identity() const override {
    return file_.identity();
  }
  std::uint64_t size_hint() const override {
    return file_.size_hint();
  }
  bool to_name_bytes(std::string& text) const override {
    return file_.to_name_bytes(text);
  }

 protected:
  platform::input_file& file_;
};

// The configuration file as the line reader takes it. UTF-16 (by its mark, or by its first
// line: common::text_form_of) is decoded, its mark dropped, into the bytes that names are
// matched in (input_file::to_name_bytes), so that line ends, Ctrl-Z and zero bytes are judged
// on the characters, not on the bytes of each unit (U+010A is the bytes 0A 01, "К" 1A 04). Any
// other file is served as it is.
//
// UTF-16 that does not decode exactly (an odd count of bytes, a lone surrogate, a character
// that the names' bytes cannot spell) is not guessed at: the read fails. Nothing after a
// decoded Ctrl-Z is decoded, since nothing after it is read as text.
class decoding_input final : public input_over {
 public:
  explicit decoding_input(platform::input_file& file) : input_over(file) {}

  std::optional<std::size_t> read(char* buffer, std::size_t size) override;

  // What the file turned out to be; bytes until the first read has told.
  common::text_form form() const {
    return form_;
  }

 private:
  bool judge();
  bool decode_more();
  bool read_raw();

  bool judged_{};
  bool failed_{};
  bool ended_{};  // UTF-16: the file or its text has ended
  common::text_form form_{common::text_form::bytes};
  std::string out_;  // what is still to be served, from served_ on
  std::size_t served_{};
  std::string raw_;  // UTF-16: bytes not yet decoded, from raw_at_ on
  std::size_t raw_at_{};
  std::uint16_t high_surrogate_{};  // waiting for its low half
};

// Whether `text` is UTF-8: every character in its shortest form, no surrogate, nothing past
// U+10FFFF.
bool is_utf8(std::string_view text);

}  // namespace morvastel::config
