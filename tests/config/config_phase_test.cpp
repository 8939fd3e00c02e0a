// The configuration phase: the file found beside the program, its console lines, and what it
// hands on to the deletion pass.
#include "config/config_phase.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/fake_disk.hpp"
#include "support/string_console.hpp"
#include "support/temp_tree.hpp"
#include "support/test_platform.hpp"

namespace morvastel::config {
namespace {

using testing::fake_disk;

// Every call is 42 ms after the one before, so a phase always takes 42 ms.
std::uint32_t ticks_42_ms_apart() {
  static std::uint32_t now = 1000;
  now += 42;
  return now;
}

const std::string announce = "parsing du fichier conf...";
const std::string close_42 = "\rparsing du fichier conf : 42 ms\n";

std::vector<std::string> suffixes(const configuration& config) {
  std::vector<std::string> out;
  for (const common::pattern_entry& p : config.patterns) {
    out.push_back(p.suffix);
  }
  return out;
}

struct fake_harness {
  fake_disk disk{"D"};
  testing::string_console out;
  configuration config;

  config_phase_result run(const std::string& program, const std::string& real_executable = "",
                          common::path_syntax syntax = common::posix_syntax) {
    return run_config_phase(program, real_executable, syntax, disk, out, &ticks_42_ms_apart,
                            config);
  }
};

TEST(ConfigPhase, AMissingFileIsReportedWithItsPathAndReadsNothing) {
  fake_harness h;
  const config_phase_result r = h.run("/opt/bin/clean");
  EXPECT_EQ(h.out.text(), announce + "\runable to find /opt/bin/morvastel.txt\n" + close_42);
  EXPECT_EQ(r.file, nullptr);
  EXPECT_FALSE(r.incomplete);
  EXPECT_TRUE(h.config.patterns.empty());
  EXPECT_EQ(h.config.deletion_mode, common::DELETE_LISTED);
  EXPECT_EQ(h.disk.calls, std::vector<std::string>{"open_input /opt/bin/morvastel.txt"});
}

TEST(ConfigPhase, ABareProgramNameLooksBesideTheRealExecutable) {
  fake_harness h;
  h.run("clean", "/usr/local/bin/clean");
  EXPECT_EQ(h.out.text(), announce + "\runable to find /usr/local/bin/morvastel.txt\n" + close_42);
}

TEST(ConfigPhase, WindowsPathsKeepTheirSeparators) {
  fake_harness h;
  h.disk.inputs["C:\\tools\\morvastel.txt"] = ".obj\r\n";
  const config_phase_result r = h.run("C:\\tools\\clean.exe", "", common::windows_syntax);
  EXPECT_NE(r.file, nullptr);
  EXPECT_EQ(suffixes(h.config), std::vector<std::string>{".obj"});
  EXPECT_EQ(h.out.text(), announce + close_42);
}

TEST(ConfigPhase, ReadsEveryLineIntoTheParserAndHoldsTheFile) {
  fake_harness h;
  h.disk.inputs["/opt/bin/morvastel.txt"] = "// outputs\n.obj\n!\r\n.tmp\n\n.cpp\n.pdb";
  const config_phase_result r = h.run("/opt/bin/clean");
  EXPECT_EQ(h.out.text(), announce + close_42);
  EXPECT_NE(r.file, nullptr);
  EXPECT_FALSE(r.incomplete);
  EXPECT_EQ(h.config.deletion_mode, common::KEEP_LISTED);
  EXPECT_EQ(suffixes(h.config), (std::vector<std::string>{".pdb", ".tmp", ".obj"}));
  EXPECT_EQ(h.disk.calls, std::vector<std::string>{"open_input /opt/bin/morvastel.txt"});
}

// A partial keep list would delete what the user meant to keep: the phase says so and
// reports it, so that nothing is deleted.
TEST(ConfigPhase, MemoryRunningOutMidLineIsReported) {
  fake_harness h;
  h.disk.inputs["/opt/bin/morvastel.txt"] = "!\n.obj\n.t";
  h.disk.input_runs_out_of_memory = true;  // the read after the text throws
  const config_phase_result r = h.run("/opt/bin/clean");
  EXPECT_TRUE(r.incomplete);
  EXPECT_EQ(h.out.text(), announce + "add_to_line : error malloc\n" + close_42);
}

// The same phase over the real file system.
struct native_harness {
  testing::temp_tree tree;
  std::unique_ptr<platform::disk_interface> disk = platform::make_native_disk();
  testing::string_console out;
  configuration config;

  std::string program() const {
    return tree.str() + testing::native_separator + "clean";
  }
  std::string config_path() const {
    return tree.str() + testing::native_separator + "morvastel.txt";
  }
  config_phase_result run() {
    return run_config_phase(program(), "", testing::native_syntax, *disk, out, &ticks_42_ms_apart,
                            config);
  }
};

TEST(ConfigPhase, TheRealFileStaysOpenInTheResult) {
  native_harness h;
  h.tree.file("morvastel.txt", ".obj\n");
  const config_phase_result r = h.run();
  ASSERT_NE(r.file, nullptr);
  EXPECT_EQ(suffixes(h.config), std::vector<std::string>{".obj"});
  EXPECT_EQ(h.out.text(), announce + close_42);

  // Bytes added to the file later are read through the handle the phase left open, just past
  // what the phase read.
  {
    std::ofstream more(h.config_path(), std::ios::binary | std::ios::app);
    more << ".tmp\n";
  }
  char buffer[16] = {};
  EXPECT_EQ(r.file->read(buffer, sizeof buffer), 5u);
  EXPECT_EQ(std::string(buffer, 5), ".tmp\n");
  if (const auto id = r.file->identity()) {
    EXPECT_EQ(h.disk->identity_of(h.config_path()), id);
  }
}

TEST(ConfigPhase, ADirectoryInPlaceOfTheFileIsNotFound) {
  native_harness h;
  h.tree.dir("morvastel.txt");
  const config_phase_result r = h.run();
  EXPECT_EQ(r.file, nullptr);
  EXPECT_EQ(h.out.text(), announce + "\runable to find " + h.config_path() + "\n" + close_42);
}

}  // namespace
}  // namespace morvastel::config
