// The preview over an in-memory disk: it prints what the cleaner deletes on the same tree, in
// the same order, and touches nothing.
#include "run/preview.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "run/driver.hpp"
#include "run/preview_options.hpp"
#include "support/fake_disk.hpp"
#include "support/string_console.hpp"
#include "version.hpp"

namespace morvastel::run {
namespace {

using testing::fake_disk;

std::uint32_t zero_ticks() {
  return 0;
}

struct harness {
  fake_disk disk{"D"};
  testing::string_console out;
  testing::string_console err;
  program_services services{disk,          out,          err, &zero_ticks, common::posix_syntax,
                            std::string{}, std::nullopt, ""};
};

// The same tree on every fake: sources, outputs, an empty directory whose name a pattern
// ends, a link, and the programs with their configuration inside the tree.
void add_tree(fake_disk& disk) {
  for (const char* f : {"a.obj", "b.cpp", "notes.txt", "S/c.obj", "S/d.txt", "S/T/e.obj",
                        "bin/morvastel", "bin/morvastel-preview", "bin/morvastel.txt"}) {
    disk.add_file(f);
  }
  disk.add_dir("empty.obj");
  disk.add_link("link.obj");
}

std::vector<std::string> lines_of(const std::string& text, char end = '\n') {
  std::vector<std::string> lines;
  std::size_t from = 0;
  for (std::size_t at; (at = text.find(end, from)) != std::string::npos; from = at + 1) {
    lines.push_back(text.substr(from, at - from));
  }
  EXPECT_EQ(from, text.size()) << "the output does not end with its separator";
  return lines;
}

bool touches(const fake_disk& disk) {
  return disk.count(testing::call_kind::deleted) > 0;
}

TEST(Preview, PrintsWhatTheCleanerDeletesInTheSameOrder) {
  for (const char* config : {".obj\n.txt\n", "!\n.txt\n", "!\n", ".obj\n!x\n"}) {
    SCOPED_TRACE(config);
    harness cleaner;
    add_tree(cleaner.disk);
    cleaner.disk.inputs["D/bin/morvastel.txt"] = config;
    cleaner.services.real_executable = "D/bin/morvastel";
    ASSERT_TRUE(run_program({"D/bin/morvastel", "D"}, cleaner.services).wait);

    harness preview;
    add_tree(preview.disk);
    preview.disk.inputs["D/bin/morvastel.txt"] = config;
    preview.services.real_executable = "D/bin/morvastel-preview";
    EXPECT_EQ(run_preview({"D/bin/morvastel-preview", "D"}, preview.services), 0);

    // The cleaner hands an empty directory to the deletion too, which leaves it.
    std::vector<std::string> expected = cleaner.disk.deleted();
    expected.erase(std::remove(expected.begin(), expected.end(), "D/empty.obj"), expected.end());
    EXPECT_EQ(lines_of(preview.out.text()), expected);
    EXPECT_FALSE(touches(preview.disk));
    for (const char* own : {"D/bin/morvastel", "D/bin/morvastel-preview", "D/bin/morvastel.txt"}) {
      EXPECT_EQ(std::count(expected.begin(), expected.end(), own), 0) << own;
    }
  }
}

TEST(Preview, EndsWithASummaryOnStandardError) {
  struct summary_case {
    const char* config;
    const char* summary;
  };
  // The tree holds 9 files and a link (the empty directory is no file), 3 of them guarded.
  const summary_case cases[] = {
      {".obj\n",
       "4 of 10 listed files would be deleted (delete list); 0 kept only because "
       "protected\n"},
      {"!\n.obj\n",
       "2 of 10 listed files would be deleted (keep list); 1 kept only because "
       "protected\n"},
      {"p\n",
       "0 of 10 listed files would be deleted (delete list); 1 kept only because "
       "protected\n"},
  };
  for (const summary_case& c : cases) {
    harness h;
    add_tree(h.disk);
    h.disk.inputs["D/bin/morvastel.txt"] = c.config;
    EXPECT_EQ(run_preview({"D/bin/morvastel-preview", "D"}, h.services), 0) << c.config;
    EXPECT_EQ(h.err.text(), std::string("morvastel-preview: ") + c.summary) << c.config;
  }
}

TEST(Preview, NullEndsEachPathWithAZeroByte) {
  harness h;
  h.disk.add_file("line\nfeed.obj");
  h.disk.add_file("blank .obj");
  h.disk.inputs["/opt/morvastel.txt"] = ".obj\n";
  EXPECT_EQ(run_preview({"/opt/morvastel-preview", "--null", "D"}, h.services), 0);
  EXPECT_EQ(lines_of(h.out.text(), '\0'),
            (std::vector<std::string>{"D/line\nfeed.obj", "D/blank .obj"}));
}

TEST(Preview, ReadsTheConfigurationGivenInsteadOfTheOneBeside) {
  harness h;
  h.disk.add_file("a.obj");
  h.disk.add_file("b.tmp");
  h.disk.inputs["/opt/morvastel.txt"] = ".obj\n";
  h.disk.inputs["/home/u/try.txt"] = ".tmp\n";
  EXPECT_EQ(run_preview({"/opt/morvastel-preview", "--config", "/home/u/try.txt", "D"}, h.services),
            0);
  EXPECT_EQ(h.out.text(), "D/b.tmp\n");
  EXPECT_EQ(h.disk.paths_of(testing::call_kind::opened_input),
            (std::vector<std::string>{"/home/u/try.txt"}));
}

TEST(Preview, AConfigurationItCannotReadPrintsNoPath) {
  struct failure_case {
    const char* name;
    bool present;
    std::optional<std::size_t> fails_after;
    const char* message;
  };
  const failure_case cases[] = {
      {"missing", false, std::nullopt, "unable to find /opt/morvastel.txt\n"},
      {"a read fails", true, 3, "unable to read /opt/morvastel.txt\n"},
  };
  for (const failure_case& c : cases) {
    harness h;
    h.disk.add_file("a.obj");
    if (c.present) {
      h.disk.inputs["/opt/morvastel.txt"] = ".obj\n";
    }
    h.disk.input_fails_after = c.fails_after;
    EXPECT_EQ(run_preview({"/opt/morvastel-preview", "D"}, h.services), 1) << c.name;
    EXPECT_EQ(h.out.text(), "") << c.name;
    EXPECT_EQ(h.err.text(), c.message) << c.name;
  }
}

TEST(Preview, MemoryRunningOutIsOneLineAndStatusOne) {
  harness h;
  h.disk.add_file("a.obj");
  h.disk.inputs["/opt/morvastel.txt"] = ".obj\n";
  h.disk.listing_runs_out_of_memory = true;
  EXPECT_EQ(run_preview({"/opt/morvastel-preview", "D"}, h.services), 1);
  EXPECT_EQ(h.err.text(), "morvastel-preview: out of memory\n");
}

TEST(Preview, HelpVersionAndUsageErrorsTouchNoDisk) {
  struct option_case {
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err_start;
  };
  const std::string usage(preview_usage());
  const option_case cases[] = {
      {{"--help"}, 0, usage, ""},
      {{"--version"}, 0, "morvastel-preview " + std::string(version) + "\n", ""},
      {{}, 2, "", "morvastel-preview: no DIR given\n" + usage},
      {{""}, 2, "", "morvastel-preview: DIR is empty\n" + usage},
      {{"--bogus", "D"}, 2, "", "morvastel-preview: unknown option --bogus\n" + usage},
  };
  for (const option_case& c : cases) {
    harness h;
    std::vector<std::string> args{"/opt/morvastel-preview"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    EXPECT_EQ(run_preview(args, h.services), c.status) << c.out;
    EXPECT_EQ(h.out.text(), c.out);
    EXPECT_EQ(h.err.text(), c.err_start);
    EXPECT_TRUE(h.disk.calls.empty());
  }
}

// The cleaner never deletes the preview installed beside it, under any name.
TEST(Preview, RefusesTheRootOfAFileSystemAsTheCleanerDoes) {
  harness h;
  add_tree(h.disk);
  h.disk.inputs["bin/morvastel.txt"] = "!\n";
  h.disk.root_is_file_system_root = true;
  EXPECT_EQ(run_preview({"bin/morvastel-preview", "D"}, h.services), 2);
  EXPECT_EQ(h.err.text(), "morvastel-preview: refusing to clean the root of a file system: D\n");
  EXPECT_EQ(h.out.text(), "");
  EXPECT_EQ(h.disk.count(testing::call_kind::listed), 0U);
}

TEST(Preview, TheCleanerKeepsThePreviewBesideIt) {
  harness h;
  const auto& preview = h.disk.add_file("bin/morvastel-preview");
  h.disk.add_file("bin/morvastel");
  h.disk.add_file("bin/junk");
  auto& alias = h.disk.add_file("alias");
  alias.id = preview.id;  // a hard link
  h.disk.inputs["D/bin/morvastel.txt"] = "!\n";
  ASSERT_TRUE(run_program({"D/bin/morvastel", "D"}, h.services).wait);
  EXPECT_TRUE(h.disk.exists("bin/morvastel-preview"));
  EXPECT_TRUE(h.disk.exists("alias"));
  EXPECT_FALSE(h.disk.exists("bin/junk"));
}

}  // namespace
}  // namespace morvastel::run
