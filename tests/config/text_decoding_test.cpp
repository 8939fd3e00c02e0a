// What the line reader is served of a configuration file: UTF-16 decoded into the bytes that
// names are matched in, anything else as it is, and a file that does not decode as a failed
// read.
#include "config/text_decoding.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "support/utf16_bytes.hpp"

namespace morvastel::config {
namespace {

using testing::utf16be_bytes;
using testing::utf16le_bytes;

// A file served at most `piece` bytes at a time, failing where told; its names' bytes are
// Latin-1 where `latin1` (as a code page 1252 system's are), so that a character outside it
// cannot be spelled, and a piece of a character handed alone cannot either.
class piece_input final : public platform::input_file {
 public:
  piece_input(std::string bytes, std::size_t piece, bool latin1 = false,
              std::optional<std::size_t> fails_after = std::nullopt)
      : bytes_(std::move(bytes)), piece_(piece), latin1_(latin1), fails_after_(fails_after) {}
  std::optional<std::size_t> read(char* buffer, std::size_t size) override {
    if (fails_after_ && at_ >= *fails_after_) {
      return std::nullopt;
    }
    const std::size_t n = std::min({size, piece_, bytes_.size() - at_});
    std::memcpy(buffer, bytes_.data() + at_, n);
    at_ += n;
    return n;
  }
  std::optional<common::file_identity> identity() const override {
    return std::nullopt;
  }
  bool to_name_bytes(std::string& text) const override {
    if (!is_utf8(text)) {
      return false;
    }
    if (!latin1_) {
      return true;
    }
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const auto b = static_cast<unsigned char>(text[i]);
      if (b < 0x80) {
        out.push_back(text[i]);
      } else if ((b == 0xC2 || b == 0xC3) && i + 1 < text.size()) {
        out.push_back(static_cast<char>(((b & 0x03) << 6) | (text[++i] & 0x3F)));
      } else {
        return false;
      }
    }
    text = out;
    return true;
  }

 private:
  std::string bytes_;
  std::size_t piece_;
  bool latin1_;
  std::optional<std::size_t> fails_after_;
  std::size_t at_{};
};

// Everything the decoder serves, reading `take` bytes at a time; nullopt where a read failed.
std::optional<std::string> served(decoding_input& in, std::size_t take) {
  std::string out(take, '\0');
  std::string all;
  for (;;) {
    const std::optional<std::size_t> n = in.read(out.data(), take);
    if (!n) {
      return std::nullopt;
    }
    if (*n == 0) {
      return all;
    }
    all.append(out.data(), *n);
  }
}

struct decode_case {
  const char* name;
  std::string bytes;
  std::optional<std::string> text;  // none: the file does not decode
  common::text_form form;
  bool latin1{};
};

const decode_case decode_cases[] = {
    {"8-bit text as it is", "!\r\n.keep\r\n\xE9.obj\x1a", "!\r\n.keep\r\n\xE9.obj\x1a",
     common::text_form::bytes},
    // The reader skips the mark; a line of other bytes stays as it is.
    {"UTF-8 with its mark", "\xEF\xBB\xBF!\r\n.keep\r\n// caf\xE9\r\n",
     "\xEF\xBB\xBF!\r\n.keep\r\n// caf\xE9\r\n", common::text_form::utf8_marked},
    {"little-endian with its mark", "\xFF\xFE" + utf16le_bytes(u"!\r\n.keep\r\n"), "!\r\n.keep\r\n",
     common::text_form::utf16le},
    {"big-endian with its mark", "\xFE\xFF" + utf16be_bytes(u".obj\n"), ".obj\n",
     common::text_form::utf16be},
    {"little-endian without a mark", utf16le_bytes(u"!\r\n.keep\r\n"), "!\r\n.keep\r\n",
     common::text_form::utf16le},
    {"big-endian without a mark", utf16be_bytes(u"!\r\n.keep\r\n"), "!\r\n.keep\r\n",
     common::text_form::utf16be},
    {"the mark alone", "\xFF\xFE", "", common::text_form::utf16le},
    // К is the bytes 1A 04 and U+010A the bytes 0A 01: neither ends a line or the file.
    {"units holding the bytes of Ctrl-Z and LF", utf16le_bytes(u"!\r\n\u041A\u010A.keep\r\n.x"),
     "!\r\n\xD0\x9A\xC4\x8A.keep\r\n.x", common::text_form::utf16le},
    {"a pair of surrogates", utf16le_bytes(u"!\r\n\U0001F600.keep"), "!\r\n\xF0\x9F\x98\x80.keep",
     common::text_form::utf16le},
    {"a zero unit", utf16le_bytes(u".obj\r\n") + utf16le_bytes(std::u16string(u"x\0y", 3)),
     std::string(".obj\r\nx\0y", 9), common::text_form::utf16le},
    // Nothing after the Ctrl-Z is text: it is not judged either.
    {"a Ctrl-Z before what does not decode", utf16le_bytes(u".obj\r\n\x1A\xD800") + "x",
     ".obj\r\n\x1A", common::text_form::utf16le},
    {"an odd count of bytes", utf16le_bytes(u".obj\r\n") + "x", std::nullopt,
     common::text_form::utf16le},
    {"a high surrogate at the end", utf16le_bytes(u".obj\r\n\xD800"), std::nullopt,
     common::text_form::utf16le},
    {"a high surrogate before another character", utf16le_bytes(u".obj\r\n\xD800x"), std::nullopt,
     common::text_form::utf16le},
    {"a low surrogate alone", "\xFE\xFF" + utf16be_bytes(u".obj\xDC00\r\n"), std::nullopt,
     common::text_form::utf16be},
    {"Latin-1 names", utf16le_bytes(u"!\r\n\u00E9t\u00E9.keep\r\n"), "!\r\n\xE9t\xE9.keep\r\n",
     common::text_form::utf16le, true},
    {"a character that Latin-1 names cannot spell", utf16le_bytes(u"!\r\n\u041A.keep\r\n"),
     std::nullopt, common::text_form::utf16le, true},
};

TEST(DecodingInput, ServesTheTextInTheNamesBytes) {
  for (const decode_case& c : decode_cases) {
    for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{4096}}) {
      for (const std::size_t take : {std::size_t{1}, std::size_t{4096}}) {
        SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece) + ", taken by " +
                     std::to_string(take));
        piece_input file(c.bytes, piece, c.latin1);
        decoding_input in(file);
        EXPECT_EQ(served(in, take), c.text);
        EXPECT_EQ(in.form(), c.form);
      }
    }
  }
}

TEST(DecodingInput, AFailedReadIsAFailure) {
  for (const std::string& bytes :
       {utf16le_bytes(u"!\r\n.keep\r\n"), std::string("!\r\n.keep\r\n")}) {
    piece_input file(bytes, 2, false, 6);
    decoding_input in(file);
    EXPECT_EQ(served(in, 4096), std::nullopt);
  }
}

// A long UTF-16 file goes through many blocks, its pairs split anywhere between them.
TEST(DecodingInput, ALongFileDecodesWhole) {
  std::u16string text = u"!\r\n";
  std::string expected = "!\r\n";
  for (int i = 0; i < 5000; ++i) {
    text += u"\U0001F600\u00E9.k\r\n";
    expected += "\xF0\x9F\x98\x80\xC3\xA9.k\r\n";
  }
  piece_input file(utf16le_bytes(text), 4095);
  decoding_input in(file);
  EXPECT_EQ(served(in, 4096), expected);
}

TEST(IsUtf8, TellsUtf8FromOtherBytes) {
  struct utf8_case {
    std::string bytes;
    bool utf8;
  };
  const utf8_case cases[] = {
      {"", true},
      {".obj", true},
      {"caf\xC3\xA9", true},
      {"\xF0\x9F\x98\x80", true},
      {"\xEF\xBF\xBF", true},
      {"caf\xE9", false},
      {"\xC3", false},              // cut short
      {"\xC3(", false},             // no continuation
      {"\x80", false},              // a continuation alone
      {"\xC0\xAF", false},          // "/" in an overlong form
      {"\xE0\x80\xAF", false},      // overlong too
      {"\xED\xA0\x80", false},      // a surrogate
      {"\xF4\x90\x80\x80", false},  // past U+10FFFF
      {"\xF8\x88\x80\x80\x80", false},
  };
  for (const utf8_case& c : cases) {
    EXPECT_EQ(is_utf8(c.bytes), c.utf8) << ::testing::PrintToString(c.bytes);
  }
}

}  // namespace
}  // namespace morvastel::config
