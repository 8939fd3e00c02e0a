// What the preview says of a configuration's lines: each line that cannot select what its
// writer meant, with its number, and nothing of the lines that do what they say.
#include "config/config_check.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/read_config.hpp"
#include "support/fake_disk.hpp"
#include "support/utf16_bytes.hpp"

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
  const check_case cases[] = {
      {"a protected suffix",
       ".obj\n\n// c\n.pdb\n.tmp\n.ilk\n.res\n",
       {{7, "\".res\" is a protected suffix and is ignored"}}},
      {"a line ending with one",
       "  my.cpp\t\r\n.obj\n",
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
      {"backslashes doubled as in a string literal",
       "S\\\\c.obj\n",
       {{1,
         "\"S\\\\c.obj\" holds a backslash, but paths here are joined with \"/\"; did you mean "
         "\"S/c.obj\"?"}}},
      {"CR LF lines count as lines",
       ".obj\r\n*.pdb\r\n",
       {{2, "\"*.pdb\" is a literal suffix; did you mean \".pdb\"?"}}},
      {"nothing inside a block comment", "/*\n*.obj\n.c\n!\nS\\x\n*/\n.obj\n", {}},
      {"a switch inside a comment leaves the first real one alone", "/*\n!\n*/\n!\n.txt\n", {}},
      {"a commented wildcard", "// *.obj\n.obj\n", {}},
      {"blank lines and a plain file", "\n  \n.obj\n!\n.txt\n", {}},
      {"nothing after a Ctrl-Z", ".obj\n\x1a*.c\n", {}},
      {"every line that needs it, in file order",
       "*.obj\n.h\n",
       {{1, "\"*.obj\" is a literal suffix; did you mean \".obj\"?"},
        {2, "\".h\" is a protected suffix and is ignored"}}},
  };
  for (const check_case& c : cases) {
    EXPECT_EQ(warnings_of(c.bytes), c.warnings) << c.name;
  }
}

TEST(ConfigCheck, ABackslashIsASeparatorOnWindows) {
  // The same bytes draw a warning under POSIX syntax in the table above; only the syntax argument
  // differs.
  EXPECT_TRUE(warnings_of("S\\c.obj\n", common::windows_syntax).empty());
}

// The mirror of the backslash on POSIX: Windows names never hold "/", so "Debug/atlas.ilk"
// selects only where DIR itself, as typed, ends in "Debug/".
TEST(ConfigCheck, ASlashIsNamedOnWindowsOnly) {
  const std::vector<expected_warning> slashed = {
      {1,
       "\"Debug/atlas.ilk\" holds a slash, but paths here are joined with \"\\\"; did you mean "
       "\"Debug\\atlas.ilk\"?"}};
  EXPECT_EQ(warnings_of("Debug/atlas.ilk\n", common::windows_syntax), slashed);
  EXPECT_EQ(warnings_of("Debug//atlas.ilk\n", common::windows_syntax).at(0).text,
            "\"Debug//atlas.ilk\" holds a slash, but paths here are joined with \"\\\"; did you "
            "mean \"Debug\\atlas.ilk\"?");
  EXPECT_TRUE(warnings_of("Debug/atlas.ilk\n").empty());
}

// What a file without a single suffix does is said once, for the whole file, in its mode:
// comments, blank lines, the switch and dropped sources leave the list empty.
TEST(ConfigCheck, AFileWithoutSuffixesSaysWhatItDoes) {
  const expected_warning nothing{0, "no suffixes: nothing would be deleted"};
  const expected_warning everything{0,
                                    "a keep list without suffixes deletes every unprotected file"};
  const expected_warning dropped{2, "\".c\" is a protected suffix and is ignored"};
  struct empty_case {
    std::string bytes;
    std::vector<expected_warning> warnings;
  };
  const empty_case cases[] = {
      {"", {nothing}},
      {"// only a comment\n\n  \n/*\n.obj\n*/\n", {nothing}},
      {"!\n", {everything}},
      {"!\n.c\n", {dropped, everything}},
      {"// x\n.c\n", {dropped, nothing}},
      {".obj\n", {}},
      {"!\n.keep\n", {}},
      // A file that does not decode is refused whole: nothing is said of its suffixes.
      {testing::utf16le_bytes(u"!\r\n") + "\x3d\xd8" + testing::utf16le_bytes(u"B\r\n"),
       {{1, "the file was read as UTF-16, little-endian"}}},
  };
  for (const empty_case& c : cases) {
    EXPECT_EQ(warnings_of(c.bytes), c.warnings) << ::testing::PrintToString(c.bytes);
    EXPECT_EQ(warnings_of(c.bytes, common::windows_syntax), c.warnings);
  }
}

// Notepad's "Unicode" is UTF-16: it is read decoded, which the check says first, and its
// lines are then judged as any others.
TEST(ConfigCheck, AUtf16FileIsSaidToBeReadAsSuch) {
  const expected_warning little{1, "the file was read as UTF-16, little-endian"};
  const expected_warning big{1, "the file was read as UTF-16, big-endian"};
  const expected_warning wildcard{2, "\"*.txt\" is a literal suffix; did you mean \".txt\"?"};
  struct utf16_case {
    std::string bytes;
    std::vector<expected_warning> warnings;
  };
  const utf16_case cases[] = {
      {"\xFF\xFE" + testing::utf16le_bytes(u"!\r\n.txt\r\n"), {little}},
      {testing::utf16le_bytes(u"!\r\n*.txt\r\n"), {little, wildcard}},
      {std::string("\xFE\xFF\0!\0\n", 6),
       {big, {0, "a keep list without suffixes deletes every unprotected file"}}},
      {std::string("\0.\0o\0b\0j", 8), {big}},
  };
  for (const utf16_case& c : cases) {
    EXPECT_EQ(warnings_of(c.bytes), c.warnings) << ::testing::PrintToString(c.bytes);
  }
  // A zero byte here and there is no UTF-16: it only ends its line.
  EXPECT_TRUE(warnings_of(std::string(".obj\0x\n.pdb\n", 12)).empty());
}

// The UTF-8 mark says what the file is: a suffix of other bytes (a line added by "echo >>" in
// cmd, in the console's code page) matches no name written in UTF-8.
TEST(ConfigCheck, ASuffixThatIsNotUtf8InAMarkedFileIsNamed) {
  const std::string mark = "\xEF\xBB\xBF";
  EXPECT_EQ(warnings_of(mark + "!\r\n.keep\r\n// caf\xE9\r\ncaf\xE9.keep\r\n\xC3\xA9.keep\r\n"),
            (std::vector<expected_warning>{
                {4,
                 "\"caf\xE9.keep\" is not UTF-8, though the file's mark says UTF-8: it matches "
                 "no name written in UTF-8"}}));
  // Without the mark the bytes are the names' own, whatever they are.
  EXPECT_TRUE(warnings_of("!\r\ncaf\xE9.keep\r\n").empty());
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
