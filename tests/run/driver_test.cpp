// The driver over an in-memory disk: the order of the phases and what each hands on.
#include "run/driver.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "run/program_options.hpp"
#include "support/fake_disk.hpp"
#include "support/program_harness.hpp"
#include "version.hpp"

namespace morvastel::run {
namespace {

using testing::fake_disk;

const std::string three_lines =
    "liste des fichiers...\rliste des fichiers : 0 ms\n"
    "parsing du fichier conf...\rparsing du fichier conf : 0 ms\n"
    "morvastel...\rmorvastel : 0 ms\n";

struct harness : testing::program_harness {
  explicit harness(std::string root = "D")
      : program_harness("/opt/bin/morvastel", std::move(root)) {}

  program_result run(const std::vector<std::string>& args) {
    return run_program(args, services);
  }

  // `rest` after the program's own path, on a tree whose one file a configuration selects.
  program_result run_on_a_selected_file(const std::vector<std::string>& rest) {
    disk.add_file("a.obj");
    disk.inputs["/opt/bin/morvastel.txt"] = ".obj\n";
    std::vector<std::string> args{"/opt/bin/morvastel"};
    args.insert(args.end(), rest.begin(), rest.end());
    return run(args);
  }
};

// A command line the cleaner cannot take as one DIR to clean deletes nothing: an option hoped
// for ("-n" for a dry run), a second DIR, or none.
TEST(Driver, ACommandLineThatIsNotOneDirIsAUsageError) {
  struct usage_case {
    std::vector<std::string> args;  // after the program's own path
    std::string problem;
  };
  const usage_case cases[] = {
      {{}, "no DIR given"},
      {{""}, "DIR is empty"},
      {{"D", "-n"}, "unknown option -n"},
      {{"-n", "D"}, "unknown option -n"},
      {{"--null", "D"}, "unknown option --null"},
      {{"--config", "x", "D"}, "unknown option --config"},
      {{"D", "D/a.obj"}, "one DIR only"},
      {{"D", "--", "E"}, "one DIR only"},
  };
  for (const usage_case& c : cases) {
    harness h;
    const program_result r = h.run_on_a_selected_file(c.args);
    EXPECT_FALSE(r.wait) << c.problem;
    EXPECT_EQ(r.exit_status, 2) << c.problem;
    EXPECT_EQ(h.err.text(), "morvastel: " + c.problem + "\n" + std::string(cleaner_usage()));
    EXPECT_EQ(h.out.text(), "");
    EXPECT_EQ(h.disk.count(testing::call_kind::opened_start), 0U) << c.problem;
    EXPECT_TRUE(h.disk.deleted().empty()) << c.problem;
  }
}

TEST(Driver, HelpAndVersionAnswerAtOnceAndDeleteNothing) {
  struct answer_case {
    std::vector<std::string> args;
    std::string out;
  };
  const answer_case cases[] = {
      {{"--help"}, std::string(cleaner_usage())},
      {{"-h"}, std::string(cleaner_usage())},
      {{"D", "--help"}, std::string(cleaner_usage())},
      {{"--help", "-n"}, std::string(cleaner_usage())},
      {{"--version", "D"}, "morvastel " + std::string(version) + "\n"},
  };
  for (const answer_case& c : cases) {
    harness h;
    const program_result r = h.run_on_a_selected_file(c.args);
    EXPECT_FALSE(r.wait);
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(h.out.text(), c.out);
    EXPECT_EQ(h.err.text(), "");
    EXPECT_EQ(h.disk.count(testing::call_kind::opened_start), 0U);
    EXPECT_TRUE(h.disk.exists("a.obj"));
  }
  EXPECT_EQ(std::string(cleaner_usage()).substr(0, 26), "usage: morvastel [--] DIR\n");
}

// "--" ends the options: a directory whose name begins with "-" is cleaned like any other.
TEST(Driver, AfterTheOptionsEndADirMayBeginWithADash) {
  harness h("-d");
  h.disk.add_file("a.obj");
  h.disk.inputs["/opt/bin/morvastel.txt"] = ".obj\n";
  const program_result r = h.run({"/opt/bin/morvastel", "--", "-d"});
  EXPECT_TRUE(r.wait);
  EXPECT_EQ(h.disk.deleted(), (std::vector<std::string>{"-d/a.obj"}));
}

// A mistyped DIR: said at once, before anything is announced, instead of three ordinary
// timing lines over an empty list.
TEST(Driver, ADirThatCannotBeOpenedIsSaidAndNothingRuns) {
  harness h;
  h.disk.inputs["/opt/bin/morvastel.txt"] = "!\n";
  const program_result r = h.run({"/opt/bin/morvastel", "E"});  // the disk holds only D
  EXPECT_FALSE(r.wait);
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(h.out.text(), "");
  EXPECT_EQ(h.err.text(), "morvastel: E: No such file or directory\n");
  EXPECT_EQ(h.disk.count(testing::call_kind::opened_input), 0U);
}

// A drive dropped by mistake, or a script whose variable came out empty: the root of a file
// system is refused before anything is announced or listed.
TEST(Driver, TheRootOfAFileSystemIsRefusedBeforeTheListing) {
  harness h;
  h.disk.add_file("a.obj");
  h.disk.inputs["/opt/bin/morvastel.txt"] = "!\n";
  h.disk.root_is_file_system_root = true;
  const program_result r = h.run({"/opt/bin/morvastel", "D"});
  EXPECT_FALSE(r.wait);
  EXPECT_EQ(r.exit_status, 2);
  EXPECT_EQ(h.err.text(), "morvastel: refusing to clean the root of a file system: D\n");
  EXPECT_EQ(h.out.text(), "");
  EXPECT_TRUE(h.disk.exists("a.obj"));
  EXPECT_EQ(h.disk.count(testing::call_kind::listed), 0U);
  EXPECT_EQ(h.disk.count(testing::call_kind::opened_input), 0U);
}

TEST(Driver, RunsTheThreePhasesInOrderAndWaits) {
  harness h;
  h.disk.add_file("a.obj");
  h.disk.add_file("b.txt");
  h.disk.inputs["/opt/bin/morvastel.txt"] = ".obj\n";
  const program_result r = h.run({"/opt/bin/morvastel", "D"});
  EXPECT_TRUE(r.wait);
  EXPECT_NE(r.held_config, nullptr);
  EXPECT_EQ(h.out.text(), three_lines);
  EXPECT_EQ(h.err.text(), "");
  EXPECT_EQ(h.disk.deleted(), (std::vector<std::string>{"D/a.obj"}));
}

TEST(Driver, TheWholeTreeIsListedBeforeTheConfigurationIsOpened) {
  harness h;
  h.disk.add_file("S/x");
  h.run({"/opt/bin/morvastel", "D"});
  const auto& calls = h.disk.calls;
  const auto open_input =
      std::find(calls.begin(), calls.end(),
                testing::recorded_call{testing::call_kind::opened_input, "/opt/bin/morvastel.txt"});
  ASSERT_NE(open_input, calls.end());
  const testing::recorded_call closed{testing::call_kind::closed, ""};
  EXPECT_EQ(std::count(calls.begin(), open_input, closed), 2);
  EXPECT_EQ(std::count(open_input, calls.end(), closed), 0);
}

// A missing configuration deletes nothing. On a new user's first run the sample the build put
// beside it is the way to start, and the error console says so; the phase's own lines stay
// as they are either way.
TEST(Driver, AMissingConfigurationDeletesNothing) {
  for (const bool sample_beside : {false, true}) {
    SCOPED_TRACE(sample_beside ? "with the sample beside it" : "alone");
    harness h;
    h.disk.add_file("a.obj");
    if (sample_beside) {
      h.disk.inputs["/opt/bin/morvastel.txt.sample"] = ".obj\n";
    }
    const program_result r = h.run({"/opt/bin/morvastel", "D"});
    EXPECT_TRUE(r.wait);
    EXPECT_EQ(h.out.text(),
              "liste des fichiers...\rliste des fichiers : 0 ms\n"
              "parsing du fichier conf...\runable to find /opt/bin/morvastel.txt\n"
              "\rparsing du fichier conf : 0 ms\n"
              "morvastel...\rmorvastel : 0 ms\n");
    EXPECT_EQ(h.err.text(), sample_beside ? "morvastel: to start, copy "
                                            "/opt/bin/morvastel.txt.sample to "
                                            "/opt/bin/morvastel.txt\n"
                                          : "");
    EXPECT_TRUE(h.disk.deleted().empty());
  }
}

// Double-clicked, with no folder: how the program is meant to be started, after the usage.
TEST(Driver, DoubleClickedWithoutAFolderItSaysHowToStartIt) {
  for (const bool own_window : {true, false}) {
    harness h;
    h.services.window_of_its_own = own_window;
    h.services.executable_suffix = ".exe";
    EXPECT_EQ(h.run({"/opt/bin/morvastel"}).exit_status, 2);
    const std::string hint =
        "Drop a folder onto morvastel.exe to clean it, or right-click a folder once "
        "add-to-explorer.cmd has run.\n";
    EXPECT_EQ(h.err.text(), "morvastel: no DIR given\n" + std::string(cleaner_usage()) +
                                (own_window ? hint : ""));
  }
  harness given_one;  // a mistake made with an argument is no double click
  given_one.services.window_of_its_own = true;
  given_one.run({"/opt/bin/morvastel", "-n"});
  EXPECT_EQ(given_one.err.text().find("Drop a folder"), std::string::npos);
}

TEST(Driver, TheSwitchGovernsTheWholeDeletionPhase) {
  harness h;
  h.disk.add_file("a.obj");
  h.disk.add_file("b.txt");
  h.disk.add_file("S/c.obj");
  h.disk.inputs["/opt/bin/morvastel.txt"] = ".obj\n!\n";
  h.run({"/opt/bin/morvastel", "D"});
  EXPECT_EQ(h.disk.deleted(), (std::vector<std::string>{"D/b.txt"}));
}

// However the program was started, its own files in the tree survive a keep list that
// keeps nothing.
TEST(Driver, TheProgramAndItsConfigurationInTheTreeAreGuarded) {
  struct start_case {
    const char* name;
    const char* argv0;
    const char* real_executable;
  };
  const start_case cases[] = {
      {"by its path", "D/tool/morvastel", "D/tool/morvastel"},
      // The real executable is the loader then; the command line still names the program.
      {"through the dynamic loader", "D/tool/morvastel", "/lib64/ld-linux-x86-64.so.2"},
  };
  for (const start_case& c : cases) {
    harness h;
    h.disk.add_file("tool/morvastel");
    h.disk.add_file("tool/morvastel.txt");
    h.disk.add_file("tool/junk");
    h.services.real_executable = c.real_executable;
    h.disk.inputs["D/tool/morvastel.txt"] = "!\n";
    h.run({c.argv0, "D"});
    EXPECT_TRUE(h.disk.exists("tool/morvastel")) << c.name;
    EXPECT_TRUE(h.disk.exists("tool/morvastel.txt")) << c.name;
    EXPECT_FALSE(h.disk.exists("tool/junk")) << c.name;
  }
}

// The program was moved aside and another file put at its path: the running image is the one
// the platform names, not whatever the path names now.
// A program started through a link, or a configuration found through one, in the tree: the
// link is as much the program's as the file it leads to, and the next run needs it.
TEST(Driver, TheLinksItWasStartedAndConfiguredByAreGuarded) {
  harness h;
  const auto& program = h.disk.add_file("real/morvastel");
  const auto& config = h.disk.add_file("real/conf.txt");
  h.disk.add_link("tool/morvastel").target = program.id;
  h.disk.add_link("tool/morvastel.txt").target = config.id;
  h.disk.add_file("tool/junk");
  h.disk.inputs["D/tool/morvastel.txt"] = "!\n";
  h.services.real_executable = "D/real/morvastel";
  h.run({"D/tool/morvastel", "D"});
  EXPECT_TRUE(h.disk.exists("tool/morvastel"));
  EXPECT_TRUE(h.disk.exists("tool/morvastel.txt"));
  EXPECT_TRUE(h.disk.exists("real/morvastel"));
  EXPECT_FALSE(h.disk.exists("tool/junk"));
}

// Links anywhere on the way, not only at the end: a directory of the path that is a link, a
// link to a link, and the path that the search path found for a program named by its bare
// name.
TEST(Driver, EveryLinkOnTheWayToItsFilesIsGuarded) {
  struct chain_case {
    const char* name;
    const char* argv0;
    const char* started;  // the path the system executed
    std::vector<std::pair<const char*, const char*>> links;
  };
  const chain_case cases[] = {
      {"the configuration through a link to a link",
       "D/tool/morvastel",
       "",
       {{"tool/morvastel.txt", "../mid"}, {"mid", "real/morvastel.txt"}}},
      {"the program's directory a link", "D/tool/morvastel", "", {{"tool", "real"}}},
      {"by its bare name through a linked directory",
       "morvastel",
       "D/tool/morvastel",
       {{"tool", "real"}}},
  };
  for (const chain_case& c : cases) {
    harness h;
    h.disk.add_file("real/morvastel");
    h.disk.add_file("real/morvastel.txt");
    h.disk.add_file("junk");
    for (const auto& [link, text] : c.links) {
      h.disk.add_link(link).link_text = text;
    }
    h.disk.inputs["D/tool/morvastel.txt"] = "!\n";
    h.disk.inputs["D/real/morvastel.txt"] = "!\n";
    h.services.real_executable = "D/real/morvastel";
    h.services.started_path = c.started;
    h.run({c.argv0, "D"});
    for (const auto& [link, text] : c.links) {
      EXPECT_TRUE(h.disk.exists(link)) << c.name << ": " << link;
    }
    EXPECT_FALSE(h.disk.exists("junk")) << c.name;
  }
}

// Where the platform cannot tell where the program is, it could keep itself by name only
// and would read a configuration from wherever it was started: it does nothing.
TEST(Driver, AProgramThatCannotTellWhereItLiesDoesNothing) {
  harness h;
  h.disk.add_file("a.obj");
  h.disk.inputs["morvastel.txt"] = "!\n";
  h.services.real_executable.clear();
  const program_result r = h.run({"morvastel", "D"});
  EXPECT_FALSE(r.wait);
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(h.out.text(), "");
  EXPECT_EQ(h.err.text(),
            "morvastel: cannot tell where this program lies, so it could neither keep itself "
            "nor find its configuration: nothing is done\n");
  EXPECT_TRUE(h.disk.calls.empty());
}

TEST(Driver, TheRunningImageIsGuardedWhereverItsPathLeads) {
  harness h;
  const auto& running = h.disk.add_file("tool/old");
  h.disk.add_file("tool/morvastel");
  h.disk.inputs["D/tool/morvastel.txt"] = "!\n";
  h.services.real_executable = "D/tool/morvastel";
  h.services.running_image = common::file_identity{fake_disk::device, running.id};
  h.run({"D/tool/morvastel", "D"});
  EXPECT_TRUE(h.disk.exists("tool/old"));
}

TEST(Driver, TheProgramIsKnownBeforeTheListingStarts) {
  harness h;
  h.disk.add_file("a");
  h.run({"/opt/bin/morvastel", "D"});
  const auto& calls = h.disk.calls;
  const auto asked =
      std::find(calls.begin(), calls.end(),
                testing::recorded_call{testing::call_kind::followed_path, "/opt/bin/morvastel"});
  const auto listed = std::find(calls.begin(), calls.end(),
                                testing::recorded_call{testing::call_kind::opened_start, "D"});
  ASSERT_NE(asked, calls.end());
  ASSERT_NE(listed, calls.end());
  EXPECT_LT(asked, listed);
}

// A keep list cut off by a failed read would delete what its lost part keeps; a delete list
// cut off would work on a file the user never wrote; memory that runs out leaves a list or a
// configuration cut off too. Nothing is deleted, and the program ends at once.
TEST(Driver, AFailedReadOrMemoryRunningOutDeletesNothingAndExits) {
  enum class fault { config_read_fails, config_out_of_memory, listing_out_of_memory };
  struct fault_case {
    const char* config;
    fault what;
    std::string out;
    std::string err;
  };
  const std::string listed = "liste des fichiers...\rliste des fichiers : 0 ms\n";
  const std::string unreadable =
      listed +
      "parsing du fichier conf...\runable to read /opt/bin/morvastel.txt\n"
      "\rparsing du fichier conf : 0 ms\n";
  const fault_case cases[] = {
      {"!\n.keep\n.obj\n", fault::config_read_fails, unreadable, ""},
      {".obj\n.tmp\n.log\n", fault::config_read_fails, unreadable, ""},
      {"!\n.keep", fault::config_out_of_memory,
       listed + "parsing du fichier conf...add_to_line : error malloc\n"
                "\rparsing du fichier conf : 0 ms\n",
       ""},
      // The line feed ends the announcement on the stream that carries it; the message stands
      // alone on its own.
      {".obj\n", fault::listing_out_of_memory, "liste des fichiers...\n",
       "morvastel: out of memory, nothing more is deleted\n"},
  };
  for (const fault_case& c : cases) {
    SCOPED_TRACE(c.config);
    harness h;
    h.disk.add_file("a.obj");
    h.disk.add_file("b.tmp");
    h.disk.inputs["/opt/bin/morvastel.txt"] = c.config;
    switch (c.what) {
      case fault::config_read_fails:
        h.disk.input_fails_after = 5;
        break;
      case fault::config_out_of_memory:
        h.disk.input_runs_out_of_memory = true;
        break;
      case fault::listing_out_of_memory:
        h.disk.listing_runs_out_of_memory = true;
        break;
    }
    const program_result r = h.run({"/opt/bin/morvastel", "D"});
    EXPECT_FALSE(r.wait);
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(h.out.text(), c.out);
    EXPECT_EQ(h.err.text(), c.err);
    EXPECT_TRUE(h.disk.deleted().empty());
  }
}

}  // namespace
}  // namespace morvastel::run
