// What a configuration file's first bytes say of how it is written.
#include "common/text_form.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/utf16_bytes.hpp"

namespace morvastel::common {
namespace {

using testing::utf16be_bytes;
using testing::utf16le_bytes;

struct form_case {
  const char* name;
  std::string bytes;
  text_form form;
  std::size_t mark;
};

const form_case form_cases[] = {
    {"plain ASCII", "!\r\n.keep\r\n", text_form::bytes, 0},
    {"empty", "", text_form::bytes, 0},
    {"an 8-bit \"!\" alone", "!", text_form::bytes, 0},
    {"an 8-bit \"!\" line", "!\n.keep\n", text_form::bytes, 0},
    {"a zero byte in an 8-bit line", std::string(".obj\0x\n.pdb\n", 12), text_form::bytes, 0},
    {"the UTF-8 mark", "\xEF\xBB\xBF!\r\n.keep\r\n// caf\xE9\r\n", text_form::utf8_marked, 3},
    {"half a UTF-8 mark", "\xEF\xBB", text_form::bytes, 0},
    {"the little-endian mark", "\xFF\xFE" + utf16le_bytes(u"!\r\n.keep\r\n"), text_form::utf16le,
     2},
    {"the big-endian mark", "\xFE\xFF" + utf16be_bytes(u"!\r\n"), text_form::utf16be, 2},
    {"the mark alone", "\xFF\xFE", text_form::utf16le, 2},
    {"little-endian, no mark", utf16le_bytes(u"!\r\n.keep\r\n"), text_form::utf16le, 0},
    {"big-endian, no mark", utf16be_bytes(u"!\r\n.keep\r\n"), text_form::utf16be, 0},
    {"one unit and its line feed", utf16le_bytes(u"!\n.keep\n"), text_form::utf16le, 0},
    {"a single line with no line feed", utf16be_bytes(u".obj"), text_form::utf16be, 0},
    {"one unit alone is too little to tell", utf16le_bytes(u"!"), text_form::bytes, 0},
    // Only the first line is judged: later units may have any high byte.
    {"later lines outside Latin-1", utf16le_bytes(u"!\r\n\u041A.keep\r\n"), text_form::utf16le, 0},
    {"a first line outside Latin-1", utf16le_bytes(u"\u041A.keep\r\n"), text_form::bytes, 0},
};

TEST(TextForm, TheFirstBytesTellTheForm) {
  for (const form_case& c : form_cases) {
    const std::optional<text_start> got = text_form_of(c.bytes, true);
    ASSERT_TRUE(got.has_value()) << c.name;
    EXPECT_EQ(got->form, c.form) << c.name;
    EXPECT_EQ(got->mark, c.mark) << c.name;
  }
}

// A file arrives in pieces: whatever a beginning of it tells is what the whole file tells.
TEST(TextForm, ABeginningTellsNothingButWhatTheWholeFileTells) {
  for (const form_case& c : form_cases) {
    for (std::size_t n = 0; n <= c.bytes.size(); ++n) {
      const std::optional<text_start> got =
          text_form_of(std::string_view(c.bytes).substr(0, n), false);
      if (got) {
        EXPECT_EQ(got->form, c.form) << c.name << ", the first " << n << " bytes";
        EXPECT_EQ(got->mark, c.mark) << c.name << ", the first " << n << " bytes";
      }
    }
  }
  // Undecided until the first line has ended.
  EXPECT_FALSE(text_form_of(utf16le_bytes(u"!\r"), false).has_value());
  EXPECT_TRUE(text_form_of(utf16le_bytes(u"!\r\n"), false).has_value());
}

}  // namespace
}  // namespace morvastel::common
