// The configuration line reader: file contents and the lines that come back, read from real
// files through the native disk, and again through reads served a few bytes at a time.
#include "config/line_reader.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/disk_interface.hpp"
#include "support/fake_disk.hpp"
#include "support/temp_tree.hpp"

namespace morvastel::config {
namespace {

using namespace std::string_literals;

constexpr std::size_t block = 4096;
const std::string bom = "\xEF\xBB\xBF";
const std::string ctrl_z = "\x1a";

std::string run_of(std::size_t n, char c = 'x') {
  return std::string(n, c);
}

// Many short lines of varying length, so that block edges fall on every kind of byte once
// they are ended by CR LF: inside a line, on a CR, on an LF.
std::vector<std::string> short_lines(std::size_t count) {
  std::vector<std::string> lines;
  lines.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    lines.push_back("line" + run_of(i % 13, 'a'));
  }
  return lines;
}
std::string ended_by_crlf(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) {
    text += l + "\r\n";
  }
  return text;
}

struct read_case {
  const char* name;
  std::string content;
  std::vector<std::string> lines;
};

void PrintTo(const read_case& c, std::ostream* os) {
  *os << c.name;
}

const std::vector<read_case>& read_cases() {
  static const std::vector<read_case> cases = {
      // Line ends.
      {"Empty", "", {}},
      {"CrLf", "a\r\nb", {"a", "b"}},
      {"LfLf", "a\n\nb\n", {"a", "", "b"}},
      {"NoFinalLf", "a\nb", {"a", "b"}},
      {"FinalLf", "a\n", {"a"}},
      {"OnlyLf", "\n", {""}},
      {"OnlyLfs", "\n\n\n", {"", "", ""}},
      {"OnlyCrLfs", "\r\n\r\n", {"", ""}},
      {"LoneCrStays", "a\rb\n", {"a\rb"}},
      {"LoneCrAtTheEnd", "a\r", {"a\r"}},
      {"OnlyCr", "\r", {"\r"}},
      {"CrCrLf", "a\r\r\nb", {"a\r", "b"}},
      {"LfCr", "a\n\rb", {"a", "\rb"}},
      {"CrLfThenFinalLf", "a\r\n\n", {"a", ""}},

      // The byte-order mark: skipped at the very start only.
      {"LeadingBom", bom + "!\n.obj\n", {"!", ".obj"}},
      {"OnlyBom", bom, {}},
      {"BomThenLf", bom + "\n", {""}},
      {"BomThenCrLf", bom + "\r\nx", {"", "x"}},
      {"BomOnASecondLineStays", "a\n" + bom + "b\n", {"a", bom + "b"}},
      {"BomInsideALineStays", "x" + bom + "\n", {"x" + bom}},
      {"OnlyTheFirstBomIsSkipped", bom + bom + "a", {bom + "a"}},
      {"PartialBomStays", "\xEF\xBBx\n", {"\xEF\xBBx"}},
      {"OnlyAPartialBom", "\xEF\xBB", {"\xEF\xBB"}},
      {"BomWithAWrongLastByteStays", "\xEF\xBB\xBEx", {"\xEF\xBB\xBEx"}},

      // Block edges.
      {"LineLongerThanABlock", run_of(10000) + "\nb", {run_of(10000), "b"}},
      {"LineOfThreeBlocksAndMoreWithoutLf", run_of(3 * block + 5), {run_of(3 * block + 5)}},
      {"LineEndingAtTheBlockEndLfInTheNext", run_of(block) + "\nnext\n", {run_of(block), "next"}},
      {"LfAsTheLastByteOfABlock", run_of(block - 1) + "\nnext", {run_of(block - 1), "next"}},
      {"CrLfSplitAcrossBlocks", run_of(block - 1) + "\r\nb", {run_of(block - 1), "b"}},
      {"CrAtTheBlockEndThenOtherByte", run_of(block - 1) + "\rb\n", {run_of(block - 1) + "\rb"}},
      {"CrAsTheLastByteOfAFullBlock", run_of(block - 1) + "\r", {run_of(block - 1) + "\r"}},
      {"CrLfSplitAfterABom", bom + run_of(block - 4) + "\r\nb", {run_of(block - 4), "b"}},
      {"CrLfSplitAtTheSecondBlock",
       run_of(2 * block - 1) + "\r\n" + run_of(5),
       {run_of(2 * block - 1), run_of(5)}},
      {"ManyCrLfLines", ended_by_crlf(short_lines(3000)), short_lines(3000)},

      // Ctrl-Z ends the file: nothing after it is read.
      {"CtrlZAfterTheLastLine", "a\nb\n" + ctrl_z + "c\n", {"a", "b"}},
      {"CtrlZMidLine", "ab" + ctrl_z + "cd\nef\n", {"ab"}},
      {"CtrlZFirst", ctrl_z + "a\n", {}},
      {"CtrlZAfterCr", "a\r" + ctrl_z + "\nb", {"a\r"}},
      {"CtrlZBeforeCrLf", "a" + ctrl_z + "\r\nb", {"a"}},
      {"CtrlZInALaterBlock", run_of(5000) + ctrl_z + "tail\nmore", {run_of(5000)}},
      {"CtrlZFirstInTheSecondBlock", run_of(block) + ctrl_z + "x", {run_of(block)}},

      // A zero byte cuts the line's text; the next line is intact.
      {"ZeroByteMidLine", "ab\0cd\nef\n"s, {"ab", "ef"}},
      {"ZeroByteFirst", "\0x\ny"s, {"", "y"}},
      {"ZeroByteLast", "abc\0"s, {"abc"}},
      {"TwoZeroBytes", "a\0b\0c\nd"s, {"a", "d"}},
      {"ZeroByteBeforeALongTail", "a\0"s + run_of(2 * block) + "\nz", {"a", "z"}},
      {"ZeroByteInTheSecondBlock",
       run_of(block + 10) + "\0"s + "tail\nz",
       {run_of(block + 10), "z"}},
  };
  return cases;
}

std::vector<std::string> read_all(platform::input_file& file) {
  line_reader reader(file);
  std::vector<std::string> lines;
  std::string line;
  while (reader.read_line(line)) {
    lines.push_back(line);
  }
  // The end stays the end.
  EXPECT_FALSE(reader.read_line(line));
  return lines;
}

// Serves at most `piece` bytes per read, as a pipe or a slow device may.
class pieced_input final : public platform::input_file {
 public:
  pieced_input(std::string text, std::size_t piece, std::uint64_t size_hint = 0)
      : text_(std::move(text)), piece_(piece), size_hint_(size_hint) {}
  std::optional<std::size_t> read(char* buffer, std::size_t size) override {
    const std::size_t n = std::min({size, piece_, text_.size() - at_});
    std::memcpy(buffer, text_.data() + at_, n);
    at_ += n;
    return n;
  }
  std::optional<common::file_identity> identity() const override {
    return std::nullopt;
  }
  std::uint64_t size_hint() const override {
    return size_hint_;
  }
  std::size_t consumed() const {
    return at_;
  }

 private:
  std::string text_;
  std::size_t piece_;
  std::uint64_t size_hint_;
  std::size_t at_{};
};

// Short names for long lines in failure messages.
std::string describe(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) {
    out += l.size() > 40 ? "<" + std::to_string(l.size()) + " bytes>" : "\"" + l + "\"";
    out += " ";
  }
  return out;
}

class read_lines : public ::testing::TestWithParam<read_case> {};

TEST_P(read_lines, FromARealFile) {
  const read_case& c = GetParam();
  const testing::temp_tree tree;
  tree.file("morvastel.txt", c.content);
  const auto disk = platform::make_native_disk();
  const auto file = disk->open_input(tree.at("morvastel.txt").string());
  ASSERT_NE(file, nullptr);
  const std::vector<std::string> lines = read_all(*file);
  EXPECT_EQ(lines, c.lines) << describe(lines);
}

// Block edges land anywhere when reads come back short; the lines must not change.
TEST_P(read_lines, ThroughShortReads) {
  const read_case& c = GetParam();
  for (const std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{3}, block - 1}) {
    pieced_input file(c.content, piece);
    const std::vector<std::string> lines = read_all(file);
    EXPECT_EQ(lines, c.lines) << "pieces of " << piece << ": " << describe(lines);
  }
}

INSTANTIATE_TEST_SUITE_P(LineReader, read_lines, ::testing::ValuesIn(read_cases()),
                         [](const auto& test) { return std::string(test.param.name); });

// A line of megabytes makes room for what the file's size says is left; that size is only a
// hint (the file may have grown or shrunk, a pipe has none, and a huge one cannot be had), so
// whatever it says, the lines are the same.
TEST(LineReader, AFileSizeHintNeverChangesTheLines) {
  const std::size_t mib = std::size_t{1} << 20;
  const std::string text = run_of(3 * mib) + "\r\nb\n" + run_of(mib) + std::string(1, '\0') +
                           run_of(mib) + "\n" + run_of(2 * mib + 7, 'y');
  const std::vector<std::string> expected = {run_of(3 * mib), "b", run_of(mib),
                                             run_of(2 * mib + 7, 'y')};
  const std::uint64_t size = text.size();
  const std::uint64_t hints[] = {0,        size,       size / 2,
                                 size * 3, 1ULL << 62, std::numeric_limits<std::uint64_t>::max()};
  for (const std::uint64_t hint : hints) {
    for (const std::size_t piece : {std::size_t{1000}, block}) {
      pieced_input file(text, piece, hint);
      const std::vector<std::string> lines = read_all(file);
      EXPECT_EQ(lines, expected) << "hint " << hint << ", pieces of " << piece << ": "
                                 << describe(lines);
    }
  }
}

// Nothing after a Ctrl-Z is data, so the reader stops asking for more.
TEST(LineReader, ReadsNoBlockPastCtrlZ) {
  const std::string text = "a\n" + ctrl_z + run_of(3 * block);
  pieced_input file(text, 1);
  EXPECT_EQ(read_all(file), std::vector<std::string>{"a"});
  EXPECT_LE(file.consumed(), block);
}

// A failure ends the lines for good: what the reader holds of the block it was gathering is
// no line, on this call or a later one.
TEST(LineReader, NoLineComesAfterAFailedRead) {
  struct failing_case {
    std::string text;
    std::size_t fails_after;
    std::vector<std::string> lines;
  };
  // The first two fail while the reader gathers three bytes for a mark.
  const failing_case cases[] = {{"\r\n.obj\n", 2, {}}, {"a\n", 2, {}}, {"a\nb\r", 4, {"a"}}};
  for (const failing_case& c : cases) {
    testing::fake_disk disk("D");
    disk.inputs["/c"] = c.text;
    disk.input_fails_after = c.fails_after;
    const auto file = disk.open_input("/c");
    line_reader reader(*file);
    std::string line;
    std::vector<std::string> lines;
    for (int call = 0; call < 3; ++call) {
      if (reader.read_line(line)) {
        lines.push_back(line);
      }
    }
    EXPECT_TRUE(reader.failed()) << c.text;
    EXPECT_EQ(lines, c.lines) << c.text << ": " << describe(lines);
  }
}

}  // namespace
}  // namespace morvastel::config
