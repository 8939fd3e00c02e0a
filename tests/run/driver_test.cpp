// The driver over an in-memory disk: the order of the phases and what each hands on.
#include "run/driver.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fake_disk.hpp"
#include "support/string_console.hpp"

namespace morvastel::run {
namespace {

using testing::fake_disk;

std::uint32_t zero_ticks() {
  return 0;
}

const std::string three_lines =
    "liste des fichiers...\rliste des fichiers : 0 ms\n"
    "parsing du fichier conf...\rparsing du fichier conf : 0 ms\n"
    "morvastel...\rmorvastel : 0 ms\n";

struct harness {
  fake_disk disk{"D"};
  testing::string_console out;
  testing::string_console err;
  program_services services{
      disk, out, err, &zero_ticks, common::posix_syntax, "/opt/bin/morvastel"};

  program_result run(const std::vector<std::string>& args) {
    return run_program(args, services);
  }
};

TEST(Driver, AMissingOrEmptyDirectoryIsAUsageError) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"/opt/bin/morvastel"},
        std::vector<std::string>{"/opt/bin/morvastel", ""}}) {
    harness h;
    const program_result r = h.run(args);
    EXPECT_FALSE(r.wait);
    EXPECT_EQ(r.exit_status, 2);
    EXPECT_EQ(h.err.text(), "usage: morvastel DIR\n");
    EXPECT_EQ(h.out.text(), "");
    EXPECT_TRUE(h.disk.calls.empty());
  }
}

TEST(Driver, RunsTheThreePhasesInOrderAndWaits) {
  harness h;
  h.disk.add_file("a.obj");
  h.disk.add_file("b.txt");
  h.disk.inputs["/opt/bin/morvastel.txt"] = ".obj\n";
  const program_result r = h.run({"/opt/bin/morvastel", "D", "ignored", "--also-ignored"});
  EXPECT_TRUE(r.wait);
  EXPECT_NE(r.held_config, nullptr);
  EXPECT_EQ(h.out.text(), three_lines);
  EXPECT_EQ(h.err.text(), "");
  EXPECT_EQ(h.disk.deleted, (std::vector<std::string>{"D/a.obj"}));
}

TEST(Driver, TheWholeTreeIsListedBeforeTheConfigurationIsOpened) {
  harness h;
  h.disk.add_file("S/x");
  h.run({"/opt/bin/morvastel", "D"});
  const auto& calls = h.disk.calls;
  const auto open_input =
      std::find(calls.begin(), calls.end(), "open_input /opt/bin/morvastel.txt");
  ASSERT_NE(open_input, calls.end());
  EXPECT_EQ(std::count(calls.begin(), open_input, "close_dir"), 2);
  EXPECT_EQ(std::count(open_input, calls.end(), "close_dir"), 0);
}

TEST(Driver, AMissingConfigurationDeletesNothing) {
  harness h;
  h.disk.add_file("a.obj");
  const program_result r = h.run({"/opt/bin/morvastel", "D"});
  EXPECT_TRUE(r.wait);
  EXPECT_EQ(h.out.text(),
            "liste des fichiers...\rliste des fichiers : 0 ms\n"
            "parsing du fichier conf...\runable to find /opt/bin/morvastel.txt\n"
            "\rparsing du fichier conf : 0 ms\n"
            "morvastel...\rmorvastel : 0 ms\n");
  EXPECT_TRUE(h.disk.deleted.empty());
}

TEST(Driver, TheSwitchGovernsTheWholeDeletionPhase) {
  harness h;
  h.disk.add_file("a.obj");
  h.disk.add_file("b.txt");
  h.disk.add_file("S/c.obj");
  h.disk.inputs["/opt/bin/morvastel.txt"] = ".obj\n!\n";
  h.run({"/opt/bin/morvastel", "D"});
  EXPECT_EQ(h.disk.deleted, (std::vector<std::string>{"D/b.txt"}));
}

TEST(Driver, TheProgramAndItsConfigurationInTheTreeAreGuarded) {
  harness h;
  h.disk.add_file("tool/morvastel");
  h.disk.add_file("tool/morvastel.txt");
  h.disk.add_file("tool/junk");
  h.services.real_executable = "D/tool/morvastel";
  h.disk.inputs["D/tool/morvastel.txt"] = "!\n";
  h.run({"D/tool/morvastel", "D"});
  for (const char* own : {"D/tool/morvastel", "D/tool/morvastel.txt"}) {
    EXPECT_EQ(std::count(h.disk.deleted.begin(), h.disk.deleted.end(), own), 0) << own;
  }
  EXPECT_NE(std::find(h.disk.deleted.begin(), h.disk.deleted.end(), "D/tool/junk"),
            h.disk.deleted.end());
}

TEST(Driver, MemoryRunningOutInTheConfigurationDeletesNothingAndExits) {
  harness h;
  h.disk.add_file("a.obj");
  h.disk.inputs["/opt/bin/morvastel.txt"] = "!\n.keep";
  h.disk.input_runs_out_of_memory = true;
  const program_result r = h.run({"/opt/bin/morvastel", "D"});
  EXPECT_FALSE(r.wait);
  EXPECT_NE(r.exit_status, 0);
  EXPECT_NE(h.out.text().find("add_to_line : error malloc\n"), std::string::npos);
  EXPECT_EQ(h.out.text().find("morvastel..."), std::string::npos);
  EXPECT_TRUE(h.disk.deleted.empty());
}

TEST(Driver, MemoryRunningOutWhileListingDeletesNothingAndExits) {
  harness h;
  h.disk.add_file("a.obj");
  h.disk.inputs["/opt/bin/morvastel.txt"] = ".obj\n";
  h.disk.listing_runs_out_of_memory = true;
  const program_result r = h.run({"/opt/bin/morvastel", "D"});
  EXPECT_FALSE(r.wait);
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(h.err.text(), "\nmorvastel: out of memory, nothing more is deleted\n");
  EXPECT_TRUE(h.disk.deleted.empty());
}

}  // namespace
}  // namespace morvastel::run
