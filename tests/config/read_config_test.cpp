// Reading the configuration file: what reaches the parser, how the reading ended, and the
// file that stays open afterwards.
#include "config/read_config.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "support/fake_disk.hpp"
#include "support/temp_tree.hpp"
#include "support/test_platform.hpp"

namespace morvastel::config {
namespace {

using testing::fake_disk;

// Keeps the order of the list, so the result can be compared directly with an expectation written
// newest first.
std::vector<std::string> suffixes(const configuration& config) {
  std::vector<std::string> out;
  for (const common::pattern_entry& p : config.patterns) {
    out.push_back(p.suffix);
  }
  return out;
}

TEST(ReadConfiguration, SaysHowTheReadingEnded) {
  struct ending_case {
    const char* name;
    std::optional<std::string> text;  // none: no such file
    std::optional<std::size_t> fails_after;
    std::vector<std::string> patterns;  // newest first
    read_status status;
    common::deletion_mode mode;
    bool runs_out_of_memory;  // the read after the text throws
    bool incomplete;
  };
  const ending_case cases[] = {
      {"every line read",
       "// outputs\n.obj\n!\r\n.tmp\n\n.cpp\n.pdb",
       std::nullopt,
       {".pdb", ".tmp", ".obj"},
       read_status::read,
       common::KEEP_LISTED,
       false,
       false},
      {"no file",
       std::nullopt,
       std::nullopt,
       {},
       read_status::not_found,
       common::DELETE_LISTED,
       false,
       false},
      {"memory runs out on the last line",
       "!\n.obj\n.t",
       std::nullopt,
       {".obj"},
       read_status::out_of_memory,
       common::KEEP_LISTED,
       true,
       true},
      // The line the failure cut off never reaches the parser.
      {"a read fails halfway",
       ".obj\n.tmp\n.log\n",
       7,
       {".obj"},
       read_status::read_failed,
       common::DELETE_LISTED,
       false,
       true},
      {"a read fails at once",
       ".obj\n",
       0,
       {},
       read_status::read_failed,
       common::DELETE_LISTED,
       false,
       true},
      // Notepad's "Unicode": read as bytes, the "!" would switch and every other line would
      // be empty, a keep list that keeps nothing.
      {"UTF-16 without a mark",
       std::string("!\0\r\0\n\0.\0k\0e\0e\0p\0\r\0\n\0", 20),
       std::nullopt,
       {".keep"},
       read_status::read,
       common::KEEP_LISTED,
       false,
       false},
      // Read as bytes, each line would be cut at its first zero byte: nothing to delete.
      {"UTF-16 with a big-endian mark",
       std::string("\xFE\xFF\0.\0o\0b\0j\0\n", 12),
       std::nullopt,
       {".obj"},
       read_status::read,
       common::DELETE_LISTED,
       false,
       false},
      // What is not exactly UTF-16 is not guessed at: the lines before it are no whole file.
      {"UTF-16 with an odd byte at the end",
       std::string("\xFF\xFE!\0\n\0.\0k\0\n\0x", 13),
       std::nullopt,
       {".k"},
       read_status::read_failed,
       common::KEEP_LISTED,
       false,
       true},
  };
  for (const ending_case& c : cases) {
    fake_disk disk("D");
    if (c.text) {
      disk.inputs["/opt/bin/morvastel.txt"] = *c.text;
    }
    disk.input_runs_out_of_memory = c.runs_out_of_memory;
    disk.input_fails_after = c.fails_after;
    configuration config;
    const config_read r = read_configuration("/opt/bin/morvastel.txt", disk, config);
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_EQ(r.incomplete(), c.incomplete) << c.name;
    EXPECT_EQ(r.file != nullptr, c.text.has_value()) << c.name;
    EXPECT_EQ(suffixes(config), c.patterns) << c.name;
    EXPECT_EQ(config.deletion_mode, c.mode) << c.name;
    EXPECT_EQ(disk.calls, (std::vector<testing::recorded_call>{
                              {testing::call_kind::opened_input, "/opt/bin/morvastel.txt"}}))
        << c.name;
  }
}

TEST(ReadConfiguration, TheRealFileStaysOpenInTheResult) {
  testing::temp_tree tree;
  tree.file("morvastel.txt", ".obj\n");
  const std::string path = tree.at("morvastel.txt").string();
  const auto disk = platform::make_native_disk();
  configuration config;
  const config_read r = read_configuration(path, *disk, config);
  ASSERT_NE(r.file, nullptr);
  EXPECT_EQ(r.status, read_status::read);
  EXPECT_EQ(suffixes(config), std::vector<std::string>{".obj"});

  // Bytes added to the file later are read through the handle left open, just past what was
  // read.
  {
    // Binary mode keeps the line feed a single byte. In text mode Windows would write "\r\n", and
    // the read below would return 6 bytes instead of 5.
    std::ofstream more(path, std::ios::binary | std::ios::app);
    more << ".tmp\n";
  }
  char buffer[16] = {};
  // The first five bytes, ".obj\n", were consumed by the parser, so this read starts at offset 5
  // and returns the five new ones although the buffer has room for 16.
  EXPECT_EQ(r.file->read(buffer, sizeof buffer), std::optional<std::size_t>{5});
  EXPECT_EQ(std::string(buffer, 5), ".tmp\n");
  // An identity may be unavailable; it is compared only when the handle gives one.
  if (const auto id = r.file->identity()) {
    EXPECT_EQ(disk->identity_of(path), id);
  }
}

TEST(ReadConfiguration, ADirectoryInPlaceOfTheFileIsNotFound) {
  testing::temp_tree tree;
  tree.dir("morvastel.txt");
  const auto disk = platform::make_native_disk();
  configuration config;
  const config_read r = read_configuration(tree.at("morvastel.txt").string(), *disk, config);
  EXPECT_EQ(r.status, read_status::not_found);
  EXPECT_EQ(r.file, nullptr);
}

}  // namespace
}  // namespace morvastel::config
