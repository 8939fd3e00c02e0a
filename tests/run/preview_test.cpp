// The preview over an in-memory disk: it prints what the cleaner deletes on the same tree, in
// the same order, and touches nothing.
#include "run/preview.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "run/driver.hpp"
#include "run/preview_summary.hpp"
#include "run/program_options.hpp"
#include "run/reading_endings.hpp"
#include "support/fake_disk.hpp"
#include "support/program_harness.hpp"
#include "version.hpp"

namespace morvastel::run {
namespace {

using testing::fake_disk;

struct harness : testing::program_harness {
  harness() : program_harness("/opt/morvastel-preview") {}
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

    const std::vector<std::string> expected = cleaner.disk.deleted();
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
      {".obj\n", "4 of 10 listed files would be deleted, 3.5 KiB (delete list)\n"},
      {"!\n.obj\n",
       "2 of 10 listed files would be deleted, 12 B (keep list); 1 kept only because protected, "
       "3 own files\n"},
      {"p\n",
       "0 of 10 listed files would be deleted, 0 B (delete list); 1 kept only because "
       "protected\n"},
  };
  for (const summary_case& c : cases) {
    harness h;
    add_tree(h.disk);
    h.disk.inputs["D/bin/morvastel.txt"] = c.config;
    h.services.real_executable = "D/bin/morvastel-preview";
    h.disk.find_node("a.obj")->size = 1024;
    h.disk.find_node("S/c.obj")->size = 2560;
    h.disk.find_node("notes.txt")->size = 5;
    h.disk.find_node("S/d.txt")->size = 7;
    EXPECT_EQ(run_preview({"D/bin/morvastel-preview", "D"}, h.services), 0) << c.config;
    EXPECT_EQ(h.err.text(), std::string("morvastel-preview: ") + c.summary) << c.config;
  }
}

// A keep list on a checkout: the repository's files are neither listed nor deleted, and the
// summary says how many were kept for that alone.
TEST(Preview, AndTheCleanerLeaveVersionControlAlone) {
  const auto make = [](harness& h) {
    for (const char* f : {"a.o", "README.txt", ".git/HEAD", ".git/config", ".git/objects/ab/cd",
                          "sub/.git", "sub/x.o", "sub/.hg/store/data", "CVS/Entries"}) {
      h.disk.add_file(f);
    }
    h.disk.inputs["/opt/bin/morvastel.txt"] = "!\n.txt\n";
  };
  harness cleaner;
  make(cleaner);
  cleaner.services.real_executable = "/opt/bin/morvastel";
  ASSERT_TRUE(run_program({"/opt/bin/morvastel", "D"}, cleaner.services).wait);
  EXPECT_EQ(cleaner.disk.deleted(), (std::vector<std::string>{"D/a.o", "D/sub/x.o"}));

  harness preview;
  make(preview);
  preview.services.real_executable = "/opt/bin/morvastel-preview";
  EXPECT_EQ(run_preview({"/opt/bin/morvastel-preview", "D"}, preview.services), 0);
  EXPECT_EQ(lines_of(preview.out.text()), cleaner.disk.deleted());
  EXPECT_EQ(preview.err.text(),
            "morvastel-preview: 2 of 9 listed files would be deleted, 0 B (keep list); 6 kept "
            "for version control\n");
}

// What the cleaner would be handed but could not remove is left out of the list, and the
// summary says why, each reason with its count; the list is what the cleaner then deletes.
TEST(Preview, LeavesOutWhatTheCleanerCannotDelete) {
  using platform::obstacle;
  const auto make = [](harness& h) {
    for (const char* f : {"a.obj", "b.obj", "mnt.obj", "ro.obj", "ro2.obj", "locked.obj",
                          "alias.obj", "bin/morvastel", "bin/morvastel.txt"}) {
      h.disk.add_file(f).size = 2048;
    }
    h.disk.find_node("mnt.obj")->obstacle = obstacle::in_use;
    h.disk.find_node("ro.obj")->obstacle = obstacle::read_only;
    h.disk.find_node("ro2.obj")->obstacle = obstacle::read_only;
    h.disk.find_node("locked.obj")->obstacle = obstacle::not_permitted;
    // A hard link of the configuration that the listing's numbers do not give away.
    h.disk.find_node("alias.obj")->id = h.disk.find_node("bin/morvastel.txt")->id;
    h.disk.find_node("alias.obj")->listed_id = 4242;
    h.disk.inputs["D/bin/morvastel.txt"] = ".obj\n";
  };
  harness h;
  make(h);
  h.services.real_executable = "D/bin/morvastel-preview";
  EXPECT_EQ(run_preview({"D/bin/morvastel-preview", "D"}, h.services), 0);
  EXPECT_EQ(h.out.text(), "D/a.obj\nD/b.obj\n");
  EXPECT_EQ(h.err.text(),
            "morvastel-preview: 2 of 9 listed files would be deleted, 4.0 KiB (delete list); "
            "2 read-only, 1 in use, 1 not permitted, 1 own files\n");
}

// The status of selected files is asked for many at a time: a list longer than one batch
// comes out whole, in list order, with what each batch left out counted once, on either side
// of the batch's end.
TEST(Preview, AListLongerThanOneBatchKeepsItsOrderAndCounts) {
  constexpr std::size_t batch = 16384;
  constexpr std::size_t files = 2 * batch + 7;
  harness h;
  std::vector<std::string> expected;
  // A few hundred files a directory, since the fake looks names up one by one.
  const auto name_of = [](std::size_t i) {
    std::string n = std::to_string(i);
    return "d" + std::to_string(i / 256) + "/f" + std::string(6 - n.size(), '0') + n + ".obj";
  };
  for (std::size_t i = 0; i < files; ++i) {
    h.disk.add_file(name_of(i)).size = 1;
  }
  h.disk.add_file("keep.txt");
  // The last entry of the first batch, the first of the second, and one in the third.
  for (const std::size_t i : {batch - 1, batch, 2 * batch + 3}) {
    h.disk.find_node(name_of(i))->obstacle = platform::obstacle::read_only;
  }
  for (std::size_t i = 0; i < files; ++i) {
    if (i != batch - 1 && i != batch && i != 2 * batch + 3) {
      expected.push_back("D/" + name_of(i));
    }
  }
  h.disk.inputs["/opt/morvastel.txt"] = ".obj\n";
  ASSERT_EQ(run_preview({"/opt/morvastel-preview", "D"}, h.services), 0);
  EXPECT_EQ(lines_of(h.out.text()), expected);
  EXPECT_EQ(h.disk.count(testing::call_kind::asked_status), files);
  EXPECT_EQ(h.err.text(), "morvastel-preview: " + std::to_string(files - 3) + " of " +
                              std::to_string(files + 1) + " listed files would be deleted, " +
                              binary_size(files - 3) + " (delete list); 3 read-only\n");
}

// A directory the walk could not tell (its identity query refused) may be swapped for any
// other by the deletion's time: the cleaner deletes nothing below it, at any depth, and the
// preview lists nothing below it either.
TEST(Preview, NothingBelowADirectoryOfUnknownIdentity) {
  const auto make = [](harness& h) {
    for (const char* f : {"a.obj", "S/c.obj", "S/T/e.obj", "bin/morvastel.txt"}) {
      h.disk.add_file(f);
    }
    h.disk.find_node("S")->unidentified = true;
    h.disk.inputs["D/bin/morvastel.txt"] = ".obj\n";
  };
  harness cleaner;
  make(cleaner);
  ASSERT_TRUE(run_program({"D/bin/morvastel", "D"}, cleaner.services).wait);
  EXPECT_FALSE(cleaner.disk.exists("a.obj"));
  EXPECT_TRUE(cleaner.disk.exists("S/c.obj"));
  EXPECT_TRUE(cleaner.disk.exists("S/T/e.obj"));

  harness preview;
  make(preview);
  EXPECT_EQ(run_preview({"D/bin/morvastel-preview", "D"}, preview.services), 0);
  EXPECT_EQ(preview.out.text(), "D/a.obj\n");
  // The guard asks about c.obj, listed where the numbers cannot be trusted, gets no answer and
  // keeps it as it would keep its own; e.obj, not asked about, is gone by the disk's word.
  EXPECT_EQ(preview.err.text(),
            "morvastel-preview: 1 of 4 listed files would be deleted, 0 B (delete list); "
            "1 own files, 1 gone\n");
}

// Each reason in its own place in the summary, whether the disk or the preview told it.
TEST(Preview, TheSummaryNamesEveryReasonInItsOrder) {
  using platform::obstacle;
  preview_tally t;
  t.listed = 70;
  t.selected = 3;
  t.bytes = 2048;
  t.mounts_unknown = true;
  t.swaps_unknown = true;
  const left_out reasons[] = {obstacle::gone,
                              obstacle::in_use,
                              obstacle::not_permitted,
                              obstacle::read_only,
                              obstacle::directory_link,
                              obstacle::unreachable,
                              obstacle::unchecked,
                              preview_reason::protected_suffix,
                              preview_reason::version_control,
                              preview_reason::own_file,
                              preview_reason::unopened_dir};
  std::size_t files = 0;
  for (const left_out& why : reasons) {
    t.leave(why, ++files);
  }
  EXPECT_EQ(t.left_for(obstacle::unreachable), 6U);
  EXPECT_EQ(summary_line(t, common::DELETE_LISTED),
            "morvastel-preview: 3 of 70 listed files would be deleted, 2.0 KiB (delete list); "
            "8 kept only because protected, 9 kept for version control, 4 read-only, 2 in use, "
            "3 not permitted, 5 links to directories, 6 unreachable, 10 own files, 1 gone, "
            "7 not checked, 11 directories not opened (too many open files); mount points could "
            "not be told; active swap files could not be told\n");
}

TEST(Preview, SizesAreInTheLargestBinaryUnit) {
  const std::pair<std::uint64_t, const char*> cases[] = {
      {0, "0 B"},
      {1023, "1023 B"},
      {1024, "1.0 KiB"},
      {1536, "1.5 KiB"},
      {1048524, "1023.9 KiB"},
      {1048575, "1.0 MiB"},
      {std::uint64_t{1288490189}, "1.2 GiB"},
      {std::uint64_t{5} << 40, "5.0 TiB"},
      {~std::uint64_t{0}, "16.0 EiB"},
  };
  for (const auto& [bytes, text] : cases) {
    EXPECT_EQ(binary_size(bytes), text) << bytes;
  }
}

// The configuration's warnings come before the list, each with the file and the line; --quiet
// drops them and the summary, never a path.
TEST(Preview, WarnsAboutTheConfigurationUnlessQuiet) {
  for (const bool quiet : {false, true}) {
    harness h;
    h.disk.add_file("a.obj");
    h.disk.add_file("b.res");
    h.disk.inputs["/opt/morvastel.txt"] = ".obj\n*.tmp\n.res\n";
    std::vector<std::string> args{"/opt/morvastel-preview", "D"};
    if (quiet) {
      args.emplace_back("-q");
    }
    EXPECT_EQ(run_preview(args, h.services), 0);
    EXPECT_EQ(h.out.text(), "D/a.obj\n");
    const std::string warnings =
        "morvastel-preview: /opt/morvastel.txt: line 2: \"*.tmp\" is a literal suffix; did you "
        "mean \".tmp\"?\n"
        "morvastel-preview: /opt/morvastel.txt: line 3: \".res\" is a protected suffix and is "
        "ignored\n";
    if (quiet) {
      EXPECT_EQ(h.err.text(), "");
    } else {
      EXPECT_EQ(h.err.text().substr(0, warnings.size()), warnings);
      EXPECT_NE(h.err.text().find("1 of 2 listed files"), std::string::npos) << h.err.text();
    }
  }
}

// What the configuration and the tree together do not do as a user may expect: one line each,
// between the list and the summary for what needs the list, and none with --quiet.
TEST(Preview, WarnsOfSuffixesInAnotherCaseAndOfAFileWithoutSuffixes) {
  const std::string slip_line =
      "morvastel-preview: 2 files end with a listed suffix in another letter case, such as "
      "D/STDAFX.OBJ; suffixes match letter case exactly\n";
  struct warning_case {
    const char* config;
    std::string out;
    std::string err_before_summary;
  };
  const warning_case cases[] = {
      {".obj\n", "D/a.obj\n", slip_line},
      {"!\n.obj\n.txt\n", "D/STDAFX.OBJ\nD/S/b.Obj\n", slip_line},
      {".pdb\n", "", ""},
      {"// nothing yet\n", "",
       "morvastel-preview: /opt/morvastel.txt: no suffixes: nothing would be deleted\n"},
      {"!\n", "D/a.obj\nD/STDAFX.OBJ\nD/notes.txt\nD/S/b.Obj\n",
       "morvastel-preview: /opt/morvastel.txt: a keep list without suffixes deletes every "
       "unprotected file\n"},
  };
  for (const warning_case& c : cases) {
    for (const bool quiet : {false, true}) {
      SCOPED_TRACE(std::string(c.config) + (quiet ? " -q" : ""));
      harness h;
      for (const char* f : {"a.obj", "STDAFX.OBJ", "notes.txt", "S/b.Obj"}) {
        h.disk.add_file(f);
      }
      h.disk.inputs["/opt/morvastel.txt"] = c.config;
      std::vector<std::string> args{"/opt/morvastel-preview", "D"};
      if (quiet) {
        args.emplace_back("-q");
      }
      EXPECT_EQ(run_preview(args, h.services), 0);
      EXPECT_EQ(h.out.text(), c.out);
      if (quiet) {
        EXPECT_EQ(h.err.text(), "");
        continue;
      }
      const std::string err = h.err.text();
      ASSERT_GE(err.size(), c.err_before_summary.size());
      EXPECT_EQ(err.substr(0, c.err_before_summary.size()), c.err_before_summary);
      const std::string summary = err.substr(c.err_before_summary.size());
      EXPECT_EQ(summary.rfind("morvastel-preview: ", 0), 0U) << err;
      EXPECT_EQ(std::count(summary.begin(), summary.end(), '\n'), 1) << err;
    }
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
      {"missing, with the sample beside it", false, std::nullopt,
       "unable to find /opt/morvastel.txt\n"
       "morvastel-preview: to start, copy /opt/morvastel.txt.sample to /opt/morvastel.txt\n"},
  };
  for (const failure_case& c : cases) {
    harness h;
    h.disk.add_file("a.obj");
    if (c.present) {
      h.disk.inputs["/opt/morvastel.txt"] = ".obj\n";
    }
    if (std::string(c.message).find(".sample") != std::string::npos) {
      h.disk.inputs["/opt/morvastel.txt.sample"] = ".obj\n";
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

// Each ending of the reading means one thing to both programs: the same words, and the
// cleaner deletes after it exactly where the preview shows a list after it.
TEST(Preview, BothProgramsTellTheReadingsEndingAlike) {
  for (const reading_ending& ending : reading_endings) {
    const auto setup = [&](harness& h) {
      h.disk.add_file("a.obj");
      if (ending.status != config::read_status::not_found) {
        h.disk.inputs["/opt/morvastel.txt"] = ".obj\n";
      }
      h.disk.input_runs_out_of_memory = ending.status == config::read_status::out_of_memory;
      if (ending.status == config::read_status::read_failed) {
        h.disk.input_fails_after = 2;
      }
    };
    const std::string said = message_of(ending, "/opt/morvastel.txt");
    harness cleaner;
    setup(cleaner);
    const program_result r = run_program({"/opt/morvastel", "D"}, cleaner.services);
    EXPECT_EQ(r.wait, ending.deletion_may_follow) << said;
    if (said.empty()) {
      EXPECT_EQ(cleaner.out.text().find("unable"), std::string::npos) << cleaner.out.text();
    } else {
      EXPECT_NE(cleaner.out.text().find(said), std::string::npos) << cleaner.out.text();
    }

    harness preview;
    setup(preview);
    const int status = run_preview({"/opt/morvastel-preview", "-q", "D"}, preview.services);
    EXPECT_EQ(status == 0, ending.preview_may_follow) << said;
    if (ending.status == config::read_status::out_of_memory) {
      EXPECT_EQ(preview.err.text(), "morvastel-preview: out of memory\n");
    } else {
      EXPECT_EQ(preview.err.text(), said.empty() ? "" : said + "\n");
    }
  }
}

// The preview keeps what the cleaner beside it keeps, and shows the rest: itself under
// another name, and the file it was told to try, which the cleaner deletes like any other.
TEST(Preview, GuardsWhatTheCleanerBesideItGuards) {
  struct guard_case {
    const char* name;
    const char* preview;                  // where the preview runs, in the tree
    std::vector<std::string> try_config;  // --config FILE, or nothing
  };
  const guard_case cases[] = {
      {"a renamed preview", "D/bin/mvp", {}},
      {"a configuration to try in the tree", "D/bin/morvastel-preview", {"--config", "D/try.txt"}},
      {"both", "D/bin/mvp", {"--config=D/try.txt"}},
  };
  for (const guard_case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto make = [](harness& h) {
      for (const char* f : {"a.obj", "try.txt", "bin/morvastel", "bin/morvastel-preview",
                            "bin/morvastel.txt", "bin/mvp", "bin/notes.txt"}) {
        h.disk.add_file(f);
      }
      // The README's workflow: what was tried is then put in place, and the cleaner runs.
      h.disk.inputs["D/try.txt"] = "!\n.obj\n";
      h.disk.inputs["D/bin/morvastel.txt"] = "!\n.obj\n";
    };
    harness cleaner;
    make(cleaner);
    cleaner.services.real_executable = "D/bin/morvastel";
    ASSERT_TRUE(run_program({"D/bin/morvastel", "D"}, cleaner.services).wait);

    harness preview;
    make(preview);
    std::vector<std::string> args{c.preview};
    args.insert(args.end(), c.try_config.begin(), c.try_config.end());
    args.emplace_back("D");
    preview.services.real_executable = c.preview;
    preview.services.running_image =
        preview.disk.identity_of(c.preview);  // the file this preview runs from
    EXPECT_EQ(run_preview(args, preview.services), 0) << preview.err.text();
    EXPECT_EQ(lines_of(preview.out.text()), cleaner.disk.deleted());
    EXPECT_EQ(cleaner.disk.deleted(),
              (std::vector<std::string>{"D/try.txt", "D/bin/mvp", "D/bin/notes.txt"}));
  }
}

// The list is the preview's result: where it could not be written whole, the preview fails,
// for --help and --version as for the list.
TEST(Preview, OutputThatCannotBeWrittenIsStatusOne) {
  for (const char* option : {"D", "--help", "--version"}) {
    harness h;
    h.disk.add_file("a.obj");
    h.disk.inputs["/opt/morvastel.txt"] = ".obj\n";
    h.out.fails_with = ENOSPC;
    EXPECT_EQ(run_preview({"/opt/morvastel-preview", "-q", option}, h.services), 1) << option;
    EXPECT_EQ(h.err.text(),
              std::string("morvastel-preview: standard output: ") + std::strerror(ENOSPC) + "\n")
        << option;
  }
  // Nothing to write is nothing that failed.
  harness h;
  h.disk.add_file("a.txt");
  h.disk.inputs["/opt/morvastel.txt"] = ".obj\n";
  h.out.fails_with = ENOSPC;
  EXPECT_EQ(run_preview({"/opt/morvastel-preview", "-q", "D"}, h.services), 0);
}

TEST(Preview, ADirThatCannotBeListedIsStatusOne) {
  harness h;
  h.disk.add_file("a.obj");
  h.disk.inputs["/opt/morvastel.txt"] = ".obj\n";
  EXPECT_EQ(run_preview({"/opt/morvastel-preview", "E"}, h.services), 1);
  EXPECT_EQ(h.out.text(), "");
  EXPECT_EQ(h.err.text(), "morvastel-preview: E: No such file or directory\n");
}

// Without its own location the preview cannot tell what the cleaner beside it keeps: it
// shows nothing rather than a list that holds the programs.
TEST(Preview, APreviewThatCannotTellWhereItLiesShowsNothing) {
  harness h;
  add_tree(h.disk);
  h.disk.inputs["morvastel.txt"] = "!\n";
  h.services.real_executable.clear();
  EXPECT_EQ(run_preview({"morvastel-preview", "D"}, h.services), 1);
  EXPECT_EQ(h.out.text(), "");
  EXPECT_EQ(h.err.text(),
            "morvastel-preview: cannot tell where this program lies, so it could neither keep "
            "itself nor find its configuration: nothing is done\n");
  EXPECT_TRUE(h.disk.calls.empty());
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
