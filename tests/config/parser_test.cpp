// The configuration parser: what a sequence of lines makes of the pattern list and the mode.
#include "config/parser.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "common/protected_suffixes.hpp"

namespace morvastel::config {
namespace {

using common::DELETE_LISTED;
using common::KEEP_LISTED;

// Each row is run with a fresh parser state and a fresh configuration, so rows can be added,
// removed or reordered freely. Both expectations are compared whole, so order and duplicates
// count, and an empty `patterns` asserts that every line was consumed or dropped.
struct parse_case {
  // Becomes the last part of the test's name, so it must be unique in the table and hold only
  // letters, digits and underscores.
  const char* name;
  std::vector<std::string> lines;     // in file order
  std::vector<std::string> patterns;  // newest first
  common::deletion_mode mode;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// `parse_case`. Without it a failing row would be printed as raw bytes.
void PrintTo(const parse_case& c, std::ostream* os) {
  *os << c.name;
}

const std::vector<parse_case> parse_cases = {
    // Comments.
    {"LineAndBlockComments", {"// c", "/* a", "x", "*/ y", "z"}, {"z"}, DELETE_LISTED},
    {"CloseOnTheOpeningLineDoesNotCount", {"/* a */", "x", "*/", "y"}, {"y"}, DELETE_LISTED},
    {"CloseInTheMiddleOfALineClosesNothing", {"/*", "x */", "y", "*/", "z"}, {"z"}, DELETE_LISTED},
    {"OpenInTheMiddleOfALineOpensNothing", {"x /* y", "z"}, {"z", "x /* y"}, DELETE_LISTED},
    {"LineCommentMarkerInTheMiddleIsPartOfThePattern", {"a // b"}, {"a // b"}, DELETE_LISTED},
    {"LineCommentInsideABlockLeavesItOpen", {"/*", "//", "x", "*/", "y"}, {"y"}, DELETE_LISTED},
    {"LineCommentThatEndsWithACloseMarkerClosesNothing",
     {"/*", "//*/", "x", "*/", "y"},
     {"y"},
     DELETE_LISTED},
    {"SlashStarSlashOpensABlock", {"/*/", "x", "*/", "y"}, {"y"}, DELETE_LISTED},
    {"SlashSlashStarIsALineComment", {"//*", "x"}, {"x"}, DELETE_LISTED},
    {"BlocksDoNotNest", {"/*", "/*", "x", "*/", "y", "*/"}, {"*/", "y"}, DELETE_LISTED},
    {"CloseWithNoBlockOpenIsAPattern", {"*/", "q"}, {"q", "*/"}, DELETE_LISTED},
    {"CloseThenOpenOnOneLineCloses", {"/*", "*/ /*", "x"}, {"x"}, DELETE_LISTED},
    {"MarkersCountAfterTrimming", {"  // x", "\t/* a", "b", " \r*/", "c"}, {"c"}, DELETE_LISTED},
    {"AnUnclosedBlockRunsToTheEnd", {"a", "/*", "b", "c"}, {"a"}, DELETE_LISTED},

    // The switch.
    {"FirstBangSwitchesLaterBangIsAPattern", {"!", ".obj", "!x"}, {"!x", ".obj"}, KEEP_LISTED},
    {"BangAfterBlanksSwitches", {" \t!", ".tmp"}, {".tmp"}, KEEP_LISTED},
    {"TextAfterTheBangIsNoPattern", {"!keep.me"}, {}, KEEP_LISTED},
    {"PatternsBeforeTheSwitchKeepToo", {".obj", "!", ".tmp"}, {".tmp", ".obj"}, KEEP_LISTED},
    {"BangInsideABlockLeavesTheSwitchArmed", {"/*", "!", "*/", "!", "k"}, {"k"}, KEEP_LISTED},
    {"BangInsideABlockAloneSwitchesNothing", {"/*", "!", "*/", "k"}, {"k"}, DELETE_LISTED},
    {"BangOnTheClosingLineSwitchesNothing", {"/*", "*/ !", "k"}, {"k"}, DELETE_LISTED},
    {"BangInALineCommentSwitchesNothing", {"// !", "k"}, {"k"}, DELETE_LISTED},
    {"BangNotFirstIsAPattern", {"x!"}, {"x!"}, DELETE_LISTED},
    {"ABangPatternStillPassesTheProtectedFilter", {"!", "!.c", "!x"}, {"!x"}, KEEP_LISTED},

    // Patterns are plain suffixes: trimmed at both ends only, nothing special inside.
    {"BlanksAndCarriageReturnsAreTrimmed", {"  .obj\t\r"}, {".obj"}, DELETE_LISTED},
    {"BlanksInsideAreKept", {" a \t b "}, {"a \t b"}, DELETE_LISTED},
    {"OnlySpaceTabAndCarriageReturnAreTrimmed",
     {"\f.obj", ".tmp\v", "\n.x"},
     {"\n.x", ".tmp\v", "\f.obj"},
     DELETE_LISTED},
    {"WildcardsAndDotsAreLiteral", {"*.obj", "?", "."}, {".", "?", "*.obj"}, DELETE_LISTED},
    {"BackslashesAreKept", {"\\Debug\\x.pdb"}, {"\\Debug\\x.pdb"}, DELETE_LISTED},
    {"DuplicatesAreKept",
     {".obj", ".obj", ".tmp", ".obj"},
     {".obj", ".tmp", ".obj", ".obj"},
     DELETE_LISTED},

    // Lines that are empty after trimming are no pattern, in either mode: an empty suffix
    // would end every path and select the whole tree.
    {"EmptyLinesAreNoPattern", {"", "  ", "\t\r", "\r", ".obj", ""}, {".obj"}, DELETE_LISTED},
    {"EmptyLinesAreNoPatternInKeepMode", {"!", "", " \t ", ".obj", "\r"}, {".obj"}, KEEP_LISTED},
    {"EmptyLinesNeitherSwitchNorClose", {"/*", "", "x", "*/", ""}, {}, DELETE_LISTED},

    // The protected suffixes, compared byte by byte and case-sensitively.
    {"ProtectedPatternsAreDropped",
     {".c", "foo.c", "x.cpp", "Makefile", ".rc2", ".rc"},
     {},
     DELETE_LISTED},
    {"NearMissesOfProtectedSuffixesAreAccepted",
     {"c", ".C", "akefile", ".obj", "x.cpp.bak"},
     {"x.cpp.bak", ".obj", "akefile", ".C", "c"},
     DELETE_LISTED},
    {"EveryProtectedSuffixIsDropped",
     {".c", ".h", "Makefile", ".lib", ".cpp", ".hpp", ".dsp", ".dsw", ".mdp", ".opt", ".rc", ".rct",
      ".rc2", ".res"},
     {},
     DELETE_LISTED},
    {"ProtectedAfterTrimmingIsDropped", {"  .cpp\t", "sub\\Makefile\r"}, {}, DELETE_LISTED},
    {"ProtectedPatternsAreDroppedInKeepModeToo",
     {"!", ".cpp", ".h", ".txt"},
     {".txt"},
     KEEP_LISTED},
    {"AcceptedAndDroppedInterleaved",
     {".obj", ".c", ".pdb", ".h", ".ilk"},
     {".ilk", ".pdb", ".obj"},
     DELETE_LISTED},
};

class parse_sequence : public ::testing::TestWithParam<parse_case> {};

// Feeds the lines one at a time, as a reader of the file would, and compares only the final
// result. Nothing is checked between lines, so a failing row tells which sequence went wrong but
// not at which line.
TEST_P(parse_sequence, GivesThePatternsNewestFirstAndTheMode) {
  const parse_case& c = GetParam();
  configuration config;
  parser_state state;
  for (const std::string& text : c.lines) {
    // The row is const and shared, so the parser gets a copy that it may trim in place.
    std::string line = text;
    parse_config_line(line, state, config);
  }
  // Copied in the list's own order, without sorting, so that the comparison also tests that newer
  // patterns stand before older ones.
  std::vector<std::string> patterns;
  for (const common::pattern_entry& p : config.patterns) {
    patterns.push_back(p.suffix);
  }
  EXPECT_EQ(patterns, c.patterns);
  EXPECT_EQ(config.deletion_mode, c.mode);
}

// The last argument replaces GoogleTest's running numbers with the row names, so a single row can
// be picked with a filter, as in
// Parser/parse_sequence.GivesThePatternsNewestFirstAndTheMode/BlocksDoNotNest.
INSTANTIATE_TEST_SUITE_P(Parser, parse_sequence, ::testing::ValuesIn(parse_cases),
                         [](const auto& test) { return std::string(test.param.name); });

struct trim_case {
  std::string line;
  // A view, not a copy: the characters behind it must outlive the row, as those of a string
  // literal do.
  std::string_view set;
  std::string trimmed;
};

// Trimming stops at the first character outside the set. "\r\r\nx" loses its two carriage returns
// and keeps the line feed, and "xxaxbxx" with the set "x" becomes "axb", its inner x untouched.
// The last two rows are the extremes: an empty set removes nothing, and a line made up only of set
// characters becomes empty.
TEST(Parser, TrimCharsRemovesTheSetFromBothEndsOnly) {
  const std::vector<trim_case> cases = {
      {"", trim_set, ""},           {"   ", trim_set, ""},
      {" \t\r\r\t ", trim_set, ""}, {"a", trim_set, "a"},
      {" a b ", trim_set, "a b"},   {"\t\ra \t\rb\r\t", trim_set, "a \t\rb"},
      {"\r\r\nx", trim_set, "\nx"}, {"x\n \r", trim_set, "x\n"},
      {"\va\f", trim_set, "\va\f"}, {"xxaxbxx", "x", "axb"},
      {" a ", "", " a "},           {"abc", "abc", ""},
  };
  for (const trim_case& c : cases) {
    std::string line = c.line;
    trim_chars(line, c.set);
    // The quotes make leading and trailing blanks visible in the failure message.
    EXPECT_EQ(line, c.trimmed) << "line \"" << c.line << "\"";
  }
}

TEST(Parser, IsProtectedMatchesTheSuffixTableByteByByte) {
  const std::vector<std::pair<std::string_view, bool>> cases = {
      {".c", true},
      {".h", true},
      {"Makefile", true},
      {".lib", true},
      {".cpp", true},
      {".hpp", true},
      {".dsp", true},
      {".dsw", true},
      {".mdp", true},
      {".opt", true},
      {".rc", true},
      {".rct", true},
      {".rc2", true},
      {".res", true},
      {"foo.c", true},
      {"D/sub/main.cpp", true},
      {"D\\sub\\Makefile", true},
      {"xMakefile", true},
      {"a.b.rc2", true},
      {"", false},
      {"c", false},
      {".C", false},
      {".CPP", false},
      {"makefile", false},
      {"akefile", false},
      {"Makefile.bak", false},
      {"Makefile ", false},
      {".obj", false},
      {"x.cpp.bak", false},
      {".cc", false},
      {".cxx", false},
      {".rc3", false},
      {".r", false},
      {".", false},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(common::is_protected(text), expected) << "\"" << text << "\"";
  }
}

}  // namespace
}  // namespace morvastel::config
