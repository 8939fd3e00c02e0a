// What the preview says of a configuration's lines: each line that cannot select what its
// writer meant, with its number, and nothing of the lines that do what they say.
#include "config/config_check.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/read_config.hpp"
#include "support/fake_disk.hpp"

namespace morvastel::config {
namespace {

// A plain copy of a warning's line and text. The equality operator lets whole vectors be compared,
// so a missing, extra or misplaced warning fails a test as surely as a wrong text.
struct expected_warning {
  std::size_t line;
  std::string text;
  friend bool operator==(const expected_warning&, const expected_warning&) = default;
};

// Keeps the order in which check_configuration returns its warnings, so the expected lists below
// also fix that order.
std::vector<expected_warning> warnings_of(const std::string& bytes,
                                          common::path_syntax syntax = common::posix_syntax) {
  std::vector<expected_warning> got;
  for (const config_warning& w : check_configuration(bytes, syntax)) {
    got.push_back({w.line, w.text});
  }
  return got;
}

// GoogleTest finds this by argument-dependent lookup, which is why it sits in the same namespace
// as the type; a failed comparison then shows the line and text rather than raw bytes.
void PrintTo(const expected_warning& w, std::ostream* os) {
  *os << "line " << w.line << ": " << w.text;
}

TEST(ConfigCheck, SaysWhatALineDoesNotDo) {
  struct check_case {
    const char* name;
    std::string bytes;
    std::vector<expected_warning> warnings;
  };
  // Line numbers start at 1 and count blank and comment lines: in the first case ".res" is the
  // seventh line, after an empty one and a "// c". Quoted text is the line without its surrounding
  // blanks and line end, as "my.cpp" shows. An empty list means the bytes must raise nothing.
  const check_case cases[] = {
      {"a protected suffix",
       ".obj\n\n// c\n.pdb\n.tmp\n.ilk\n.res\n",
       {{7, "\".res\" is a protected suffix and is ignored"}}},
      {"a line ending with one",
       "  my.cpp\t\r\n",
       {{1, "\"my.cpp\" ends with the protected suffix \".cpp\" and is ignored"}}},
      {"a wildcard",
       ".obj\n.pdb\n*.obj\n",
       {{3, "\"*.obj\" is a literal suffix; did you mean \".obj\"?"}}},
      {"a question mark", "?.o\n", {{1, "\"?.o\" is a literal suffix; did you mean \".o\"?"}}},
      {"a wildcard with nothing after",
       "obj*\n",
       {{1, "\"obj*\" is a literal suffix: \"*\" and \"?\" match only themselves"}}},
      {"a second switch",
       "!\n.txt\n!.ico\n",
       {{3, "\"!.ico\" is a suffix: only the first \"!\" line switches to a keep list, once"}}},
      {"a close with no comment open",
       ".obj\n*/ old\n",
       {{2, "\"*/ old\": \"*/\" closes no comment here, so the line is a suffix"}}},
      {"a backslash",
       "S\\c.obj\n",
       {{1,
         "\"S\\c.obj\" holds a backslash, but paths here are joined with \"/\"; did you mean "
         "\"S/c.obj\"?"}}},
      {"CR LF lines count as lines",
       ".obj\r\n*.pdb\r\n",
       {{2, "\"*.pdb\" is a literal suffix; did you mean \".pdb\"?"}}},
      {"nothing inside a block comment", "/*\n*.obj\n.c\n!\nS\\x\n*/\n.obj\n", {}},
      {"a switch inside a comment leaves the first real one alone", "/*\n!\n*/\n!\n.txt\n", {}},
      {"a commented wildcard", "// *.obj\n", {}},
      {"blank lines and a plain file", "\n  \n.obj\n!\n.txt\n", {}},
      {"nothing after a Ctrl-Z", ".obj\n\x1a*.c\n", {}},
      {"every line that needs it, in file order",
       "*.obj\n.h\n",
       {{1, "\"*.obj\" is a literal suffix; did you mean \".obj\"?"},
        {2, "\".h\" is a protected suffix and is ignored"}}},
  };
  for (const check_case& c : cases) {
    // Does not stop at a failure, so each case is still checked, and the name tells which one
    // failed.
    EXPECT_EQ(warnings_of(c.bytes), c.warnings) << c.name;
  }
}

TEST(ConfigCheck, ABackslashIsASeparatorOnWindows) {
  // The same bytes draw a warning under POSIX syntax in the table above; only the syntax argument
  // differs.
  EXPECT_TRUE(warnings_of("S\\c.obj\n", common::windows_syntax).empty());
}

// Notepad's "Unicode" is UTF-16: read as bytes, "!" then ".txt" becomes a keep list with no
// suffix at all, which deletes everything.
TEST(ConfigCheck, AUtf16FileIsOneWarning) {
  // Puts a zero byte after each character, which is little-endian UTF-16 for ASCII text only: "!"
  // becomes 0x21 0x00. No byte-order mark is added, so the caller can test with and without one.
  const auto utf16le = [](const std::string& text) {
    std::string out;
    for (char c : text) {
      out.push_back(c);
      out.push_back('\0');
    }
    return out;
  };
  const std::string saying =
      "the file looks like UTF-16, which is read as bytes here, a line cut at its first zero "
      "byte: save it as UTF-8";
  // Both byte orders, each with and without a mark. The big-endian inputs are given explicit
  // lengths, 6 and 8, because a string built from the bare literal would end at its first zero
  // byte.
  for (const std::string& bytes :
       {"\xFF\xFE" + utf16le("!\r\n.txt\r\n"), utf16le("!\r\n*.txt\r\n"),
        std::string("\xFE\xFF\0!\0\n", 6), std::string("\0.\0o\0b\0j", 8)}) {
    EXPECT_EQ(warnings_of(bytes), (std::vector<expected_warning>{{1, saying}}));
  }
  // A zero byte here and there is no UTF-16: it only ends its line.
  EXPECT_TRUE(warnings_of(std::string(".obj\0x\n.pdb\n", 12)).empty());
}

// Checking reads the same bytes that the run reads, and the run reads them only once.
TEST(ConfigCheck, TheBytesAreTheOnesTheRunRead) {
  testing::fake_disk disk("D");
  disk.inputs["/opt/morvastel.txt"] = "!\n*.txt\n";
  configuration config;
  std::string bytes;
  // The last argument receives the raw bytes while config receives the parsed result, so one read
  // serves both and the file need not be opened again for checking.
  const config_read read = read_configuration("/opt/morvastel.txt", disk, config, &bytes);
  EXPECT_EQ(read.status, read_status::read);
  EXPECT_EQ(bytes, "!\n*.txt\n");
  // The "!" line has switched the mode, yet it is still present in the bytes compared above.
  EXPECT_EQ(config.deletion_mode, common::KEEP_LISTED);
  // Must hold before front() is called, which is undefined on an empty vector.
  ASSERT_EQ(config.patterns.size(), 1U);
  // The wildcard is kept as a literal suffix, star included: reading does not turn it into the
  // ".txt" that a warning would suggest.
  EXPECT_EQ(config.patterns.front().suffix, "*.txt");
}

}  // namespace
}  // namespace morvastel::config
