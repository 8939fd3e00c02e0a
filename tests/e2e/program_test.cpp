// The built program, started as a user starts it, on real trees.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "clean/version_control.hpp"
#include "common/protected_suffixes.hpp"
#include "support/installed_program.hpp"
#include "support/process.hpp"
#include "support/program_run.hpp"
#include "support/special_files.hpp"
#include "support/temp_tree.hpp"
#include "support/test_platform.hpp"
#include "support/utf16_bytes.hpp"

namespace morvastel::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Runs the built program as a child process on throwaway trees, then checks its output, its exit
// status and which files survive. A typical test fills a tree, writes the configuration, starts
// the program and looks at the disk once the run has settled. After cleaning, the program stays
// alive instead of exiting, so the tests wait for its third line of output, or use run_until_idle,
// rather than wait for an exit. Only the usage case ends by itself. The fixture keeps the
// installed program apart from the tree it cleans; tests that need another layout build their own.
class Program : public ::testing::Test {
 protected:
  // Must stay declared before `program`: members are initialized in declaration order, and
  // `program` is installed into this directory.
  temp_tree home;
  temp_tree tree;
  installed_program program{home.root()};

  std::string in_tree(const std::string& relative) const {
    return tree.at(relative).string();
  }
};

TEST_F(Program, PrintsTheListingLineThenStaysAliveAndSilent) {
  tree.file("a.obj");
  program.write_config(".obj\n");
  child_process p = program.start({tree.str()});
  ASSERT_TRUE(p.read_until(newline, line_timeout)) << p.out();
  // The carriage return makes the timing overwrite the progress text on a terminal, so both belong
  // to one line here. A search anchored only at the start is used because later lines may already
  // have been read.
  EXPECT_TRUE(std::regex_search(
      p.out(), std::regex("^liste des fichiers\\.\\.\\.\rliste des fichiers : \\d+ ms" + newline)))
      << p.out();
  ASSERT_TRUE(p.read_until(newline, line_timeout, 3)) << p.out();
  // Keeps collecting after the third line, so that a fourth one arriving late would raise the
  // count checked below.
  p.read_for(500ms);
  EXPECT_TRUE(p.alive());
  EXPECT_EQ(count_of(p.out(), newline), 3);
  EXPECT_TRUE(std::regex_match(p.out(), timing_lines())) << p.out();
  p.kill();
  EXPECT_FALSE(p.alive());
}

TEST_F(Program, WithoutADirectoryItPrintsUsageAndExits) {
  struct usage_case {
    std::vector<std::string> args;
    std::string problem;
  };
  for (const usage_case& c : {usage_case{{}, "no DIR given"}, usage_case{{""}, "DIR is empty"}}) {
    child_process p = program.start(c.args);
    const auto status = p.wait_exit(line_timeout);
    ASSERT_TRUE(status.has_value()) << "still running";
    EXPECT_EQ(*status, 2);
    EXPECT_EQ(p.out(), "");
    EXPECT_EQ(p.err().substr(0, p.err().find(newline)), "morvastel: " + c.problem);
    EXPECT_NE(p.err().find("usage: morvastel [--] DIR" + newline), std::string::npos) << p.err();
  }
}

TEST_F(Program, AMissingConfigurationIsReportedAndNothingIsDeleted) {
  tree.file("a.obj");
  tree.file("S/b.obj");
  // No configuration was written, so the message about it is passed as extra expected output. It
  // starts with a carriage return, not on a line of its own.
  run_until_idle(program, tree.str(),
                 "\runable to find " + program.config_path().string() + newline);
  EXPECT_TRUE(tree.exists("a.obj"));
  EXPECT_TRUE(tree.exists("S/b.obj"));
}

// The first run after a build: no configuration yet, but its sample beside it. The error
// console names both; the phases run as without a sample, and nothing is deleted.
TEST_F(Program, AMissingConfigurationNamesTheSampleBesideIt) {
  tree.file("a.obj");
  const fs::path config = program.config_path();
  fs::path sample = config;
  sample += ".sample";
  { std::ofstream(sample) << ".obj\n"; }
  child_process p = program.start({tree.str()});
  ASSERT_TRUE(p.read_until(newline, line_timeout, 4)) << p.out() << p.err();
  p.read_for(300ms);
  p.kill();
  EXPECT_TRUE(
      std::regex_match(p.out(), timing_lines("\runable to find " + config.string() + newline)))
      << p.out();
  EXPECT_EQ(p.err(),
            "morvastel: to start, copy " + sample.string() + " to " + config.string() + newline);
  EXPECT_TRUE(tree.exists("a.obj"));
}

// Someone who hoped for a dry run (-n), or a script that passed two folders: nothing is
// cleaned. --help and --version answer and exit.
TEST_F(Program, ArgumentsBeyondOneDirDeleteNothing) {
  tree.file("a.obj");
  tree.file("keep.txt");
  program.write_config(".obj\n");
  struct line_case {
    std::vector<std::string> args;
    int status;
    std::string out_starts;
  };
  const line_case cases[] = {
      {{tree.str(), "-n"}, 2, ""},
      {{"-n", tree.str()}, 2, ""},
      {{tree.str(), tree.at("keep.txt").string()}, 2, ""},
      {{tree.str(), "--help"}, 0, "usage: morvastel [--] DIR" + newline},
      {{"--version"}, 0, "morvastel "},
  };
  for (const line_case& c : cases) {
    SCOPED_TRACE(c.args.back());
    child_process p = program.start(c.args);
    const auto status = p.wait_exit(line_timeout);
    ASSERT_TRUE(status.has_value()) << "still running";
    EXPECT_EQ(*status, c.status);
    EXPECT_EQ(p.out().substr(0, c.out_starts.size()), c.out_starts) << p.out();
    if (c.status == 2) {
      EXPECT_EQ(p.out(), "");
      EXPECT_NE(p.err().find("usage: morvastel [--] DIR"), std::string::npos) << p.err();
    }
    EXPECT_TRUE(tree.exists("a.obj"));
    EXPECT_TRUE(tree.exists("keep.txt"));
  }
}

// One configuration run on one small tree. A path left out of both `gone` and `stay` is not
// checked, so a new case should list every path it cares about.
struct deletion_case {
  const char* name;
  std::vector<std::string> files;  // created empty, "/" between names
  std::string config;
  std::vector<std::string> gone;
  std::vector<std::string> stay;
};

// Must stay above deletion_cases, whose initializer uses it: objects in one source file are
// initialized in the order they are written.
const std::string sep(1, native_separator);

const deletion_case deletion_cases[] = {
    {"listed outputs go",
     {"a.obj", "b.txt", "b.cpp", "S/c.obj"},
     ".obj\n",
     {"a.obj", "S/c.obj"},
     {"b.txt", "b.cpp", "S"}},
    {"all but the kept go, sources stay",
     {"a.obj", "b.txt", "b.cpp", "S/c.obj", "S/d.h"},
     "// keep the objects\n!\n.obj\n",
     {"b.txt"},
     {"a.obj", "b.cpp", "S/c.obj", "S/d.h", "S"}},
    {"a keep list written before the switch keeps too",
     {"a.obj", "b.txt", "c.tmp"},
     ".obj\n!\n.tmp\n",
     {"b.txt"},
     {"a.obj", "c.tmp"}},
    // In two directories: Windows keeps no "A.OBJ" and "a.obj" side by side.
    {"case matters", {"A.OBJ", "S/a.obj"}, ".obj\n", {"S/a.obj"}, {"A.OBJ"}},
    {"a pattern with a separator constrains the directory",
     {"S/c.obj", "c.obj"},
     "S" + sep + "c.obj\n",
     {"S/c.obj"},
     {"c.obj"}},
    {"a path two patterns select goes once",
     {"x.obj", "y.txt"},
     ".obj\nx.obj\nobj\n",
     {"x.obj"},
     {"y.txt"}},
    {"a pattern ending a source deletes no source",
     {"zc", "foo.c", "x.cpp", "Makefile"},
     "c\np\ne\n",
     {"zc"},
     {"foo.c", "x.cpp", "Makefile"}},
    {"a blank line selects nothing",
     {"a.obj", "b.txt"},
     "\n   \n\t\r\n.obj\n",
     {"a.obj"},
     {"b.txt"}},
    {"a keep list after a byte-order mark still switches",
     {"a.obj", "b.txt"},
     "\xEF\xBB\xBF!\r\n.obj\r\n",
     {"b.txt"},
     {"a.obj"}},
    // A line added in another code page ("echo ... >>" in cmd) spoils none of the others.
    {"a keep list after a byte-order mark switches whatever follows",
     {"a.keep", "b.obj"},
     "\xEF\xBB\xBF!\r\n.keep\r\n// caf\xE9\r\n",
     {"b.obj"},
     {"a.keep"}},
    {"a keep list in UTF-16 without a mark keeps what it lists",
     {"a.keep", "b.obj", "c.cpp"},
     utf16le_bytes(u"!\r\n.keep\r\n"),
     {"b.obj"},
     {"a.keep", "c.cpp"}},
    {"a delete list in UTF-16 with its mark deletes what it lists",
     {"a.obj", "b.txt"},
     "\xFF\xFE" + utf16le_bytes(u".obj\r\n"),
     {"a.obj"},
     {"b.txt"}},
    {"an empty directory stays", {"empty_obj/"}, "obj\n", {}, {"empty_obj"}},
    {"a keep list on a checkout keeps its repositories",
     {"a.obj", "notes.txt", ".git/HEAD", ".git/objects/ab/cdef", "sub/.git", "sub/b.obj",
      "vendor/lib/.GIT/packed-refs", "h/.hg/store/data", "c/CVS/Entries"},
     "!\n.txt\n",
     {"a.obj", "sub/b.obj"},
     {"notes.txt", ".git/HEAD", ".git/objects/ab/cdef", "sub/.git", "vendor/lib/.GIT/packed-refs",
      "h/.hg/store/data", "c/CVS/Entries"}},
    {"a delete list whose suffixes end repository files",
     {".git/HEAD", ".git/config", ".svn/pristine/x.idx", "out/HEAD", "out/y.idx"},
     "HEAD\nconfig\n.idx\n",
     {"out/HEAD", "out/y.idx"},
     {".git/HEAD", ".git/config", ".svn/pristine/x.idx"}},
};

TEST_F(Program, DeletesWhatTheModeAndPatternsSelect) {
  for (const deletion_case& c : deletion_cases) {
    SCOPED_TRACE(c.name);
    // A fresh tree for each case, so that survivors of one case cannot affect the next. The
    // installed program is shared, and its configuration is rewritten every time.
    temp_tree t;
    for (const std::string& f : c.files) {
      // A trailing "/" asks for an empty directory instead of a file. The names must not be empty,
      // since back() needs a character.
      if (f.back() == '/') {
        t.dir(f);
      } else {
        t.file(f);
      }
    }
    program.write_config(c.config);
    run_until_idle(program, t.str());
    for (const std::string& f : c.gone) {
      EXPECT_FALSE(t.exists(f)) << f << " should be gone";
    }
    for (const std::string& f : c.stay) {
      EXPECT_TRUE(t.exists(f)) << f << " should stay";
    }
  }
}

// A real repository, as git leaves it: after a keep list that keeps nothing, its history is
// whole and says which files went.
TEST_F(Program, AGitCheckoutKeepsItsHistory) {
  if (on_windows) {
    GTEST_SKIP() << "git runs on the build machine, not under wine; the table's checkout cases "
                    "run there";
  }
  if (std::system("git --version >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "no git on this machine";
  }
  tree.file("src/main.cpp");
  tree.file("build/main.o");
  tree.file("notes.md");
  const std::string git = "git -C '" + tree.str() + "' -c user.name=t -c user.email=t@t ";
  ASSERT_EQ(std::system((git + "init -q && " + git + "add -A && " + git + "commit -q -m one && " +
                         git + "gc -q")
                            .c_str()),
            0);
  program.write_config("!\n");
  run_until_idle(program, tree.str());
  EXPECT_TRUE(tree.exists("src/main.cpp"));
  EXPECT_FALSE(tree.exists("build/main.o"));
  EXPECT_EQ(std::system((git + "fsck --no-dangling --no-progress 2>&1").c_str()), 0);
  EXPECT_EQ(std::system((git + "log -q --oneline >/dev/null").c_str()), 0);
  EXPECT_EQ(
      std::system((git + "checkout -q -- . && test -f '" + tree.str() + "/notes.md'").c_str()), 0);
}

// Half a unit at its end: the file is no exact UTF-16, and no guess at it may delete.
TEST_F(Program, AUtf16ConfigurationThatDoesNotDecodeDeletesNothing) {
  tree.file("a.obj");
  tree.file("b.txt");
  program.write_config(utf16le_bytes(u"!\r\n.txt\r\n") + "x");
  child_process p = program.start({tree.str()});
  const std::optional<int> status = p.wait_exit(line_timeout);
  ASSERT_TRUE(status.has_value()) << p.out();
  EXPECT_EQ(*status, 1);
  EXPECT_NE(p.out().find("\runable to read " + program.config_path().string() + newline),
            std::string::npos)
      << p.out();
  EXPECT_TRUE(tree.exists("a.obj"));
  EXPECT_TRUE(tree.exists("b.txt"));
}

TEST_F(Program, TheArgumentFormsAllWork) {
  // The directory is given once as it is and once with a trailing separator; files at the top and
  // one level down must go both times.
  for (const std::string& suffix : {std::string(), sep}) {
    temp_tree t;
    t.file("S/x.obj");
    t.file("y.obj");
    program.write_config(".obj\n");
    run_until_idle(program, t.str() + suffix);
    EXPECT_FALSE(t.exists("S/x.obj")) << suffix;
    EXPECT_FALSE(t.exists("y.obj")) << suffix;
  }
}

TEST(ProgramInTree, NeitherTheProgramNorItsConfigurationIsDeleted) {
  temp_tree tree;
  tree.file("junk.bin");
  tree.file("bin/other.exe");
  tree.dir("bin");
  // Installed inside the tree being cleaned, unlike in the fixture. bin/other.exe shows that
  // merely lying beside the program protects nothing.
  installed_program program(tree.at("bin"));
  // Keep nothing: everything else in the tree goes.
  program.write_config("!\n");
  // A hard link is a second name for the same file. These two names differ from the paths of the
  // program and its configuration, so they survive only if the file itself is recognized.
  if (has_posix_files) {
    fs::create_hard_link(program.path(), tree.at("alias_of_program"));
    fs::create_hard_link(program.config_path(), tree.at("alias_of_config"));
  }
  run_until_idle(program, tree.str());
  EXPECT_TRUE(fs::exists(program.path()));
  EXPECT_TRUE(fs::exists(program.config_path()));
  EXPECT_FALSE(tree.exists("junk.bin"));
  EXPECT_FALSE(tree.exists("bin/other.exe"));
  if (has_posix_files) {
    EXPECT_TRUE(tree.exists("alias_of_program"));
    EXPECT_TRUE(tree.exists("alias_of_config"));
  }
}

TEST_F(Program, ALinkToADirectoryOutsideIsRemovedAsALinkOnly) {
  if (!has_posix_files) {
    GTEST_SKIP() << "symbolic links as POSIX has them";
  }
  temp_tree outside;
  outside.file("precious.obj");
  outside.file("precious.txt");
  // This link matches the pattern by its own name, so the link goes and its target stays.
  // kept_link does not match, and precious.obj behind it does: it survives only if links are not
  // walked into.
  fs::create_directory_symlink(outside.root(), tree.at("out.obj"));
  fs::create_directory_symlink(outside.root(), tree.at("kept_link"));
  tree.file("own.obj");
  program.write_config(".obj\n");
  run_until_idle(program, tree.str());
  EXPECT_FALSE(tree.exists("out.obj"));
  EXPECT_TRUE(tree.exists("kept_link"));
  EXPECT_FALSE(tree.exists("own.obj"));
  EXPECT_TRUE(outside.exists("precious.obj"));
  EXPECT_TRUE(outside.exists("precious.txt"));
}

TEST_F(Program, ADirectorySwappedForALinkDuringTheConfigurationIsNotFollowed) {
  if (!has_posix_files) {
    GTEST_SKIP() << "FIFOs and symbolic links as POSIX has them";
  }
  temp_tree outside;
  outside.file("S/victim.obj");
  tree.file("S/c.obj");
  tree.file("S/T/d.obj");
  tree.file("a.obj");
  // The configuration phase waits on the FIFO until the test has swapped the directory.
  ASSERT_TRUE(make_fifo(program.config_path()));
  child_process p = program.start({tree.str()});
  // The first line ends the listing, so S has been seen as a real directory before it is swapped.
  ASSERT_TRUE(p.read_until(newline, line_timeout)) << p.out();
  // Moved rather than deleted, so that the test can later check that the original files were not
  // reached at their new place either.
  fs::rename(tree.at("S"), home.at("S_moved"));
  fs::create_directory_symlink(outside.at("S"), tree.at("S"));
  // Opening a FIFO for reading blocks until a writer opens it, so this write is what lets the
  // program go on, now with the link in place.
  ASSERT_TRUE(write_to_fifo(program.config_path(), ".obj\n", line_timeout));
  ASSERT_TRUE(p.read_until(newline, line_timeout, 3)) << p.out();
  p.kill();
  EXPECT_TRUE(outside.exists("S/victim.obj"));
  EXPECT_TRUE(home.exists("S_moved/c.obj"));
  EXPECT_TRUE(home.exists("S_moved/T/d.obj"));
  // Shows that the cleaning did run; without it the three checks above would also pass for a
  // program that deleted nothing.
  EXPECT_FALSE(tree.exists("a.obj"));
}

// `morvastel DIR | head -n 1`: the output only reports, and the cleaning goes on without it,
// the wait at the end included.
TEST_F(Program, OutputThatCannotBeWrittenNeverStopsTheCleaning) {
  tree.file("a.obj");
  tree.file("S/b.obj");
  tree.file("keep.txt");
  program.write_config(".obj\n");
  child_process p = program.start({tree.str()});
  // With the reading end closed there are no lines to wait for, so the loop below watches the tree
  // instead. It stops early if the program dies, rather than sitting out the whole timeout.
  p.close_output();
  const auto deadline = std::chrono::steady_clock::now() + line_timeout;
  while ((tree.exists("a.obj") || tree.exists("S/b.obj")) && p.alive() &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_FALSE(tree.exists("a.obj"));
  EXPECT_FALSE(tree.exists("S/b.obj"));
  EXPECT_TRUE(tree.exists("keep.txt"));
  // Leaves time to get past the last deletion and the remaining writes, so that an exit caused by
  // a failed write would show.
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(p.alive()) << "the program ended instead of waiting";
}

TEST_F(Program, AFileDeeperThanAnyFullPathCanReachIsDeleted) {
  if (!has_posix_files) {
    GTEST_SKIP() << "wine reaches no path past the host's PATH_MAX; Win32Names cleans a tree "
                    "1,000 characters deep";
  }
  // 300 levels of 30-byte names: paths of about 9,300 bytes, more than twice PATH_MAX.
  const std::string level(29, 'd');
  // Made step by step relative to each level: the full path is too long for the kernel.
  const fs::path before = fs::current_path();
  // The current directory belongs to the whole process, so it is saved first and put back after
  // each descent.
  fs::current_path(tree.root());
  for (int i = 0; i < 300; ++i) {
    fs::create_directory(level);
    fs::current_path(level);
  }
  { std::ofstream("bottom.obj") << ""; }
  { std::ofstream("bottom.txt") << ""; }
  fs::current_path(before);
  program.write_config(".obj\n");
  run_until_idle(program, tree.str());
  fs::current_path(tree.root());
  // Goes down again one level at a time, because a check by full path would fail on its length
  // whether or not the file existed.
  for (int i = 0; i < 300; ++i) {
    fs::current_path(level);
  }
  // EXPECT, not ASSERT: an early return here would skip the restore below and leave later tests
  // running in the deep directory.
  EXPECT_FALSE(fs::exists("bottom.obj"));
  EXPECT_TRUE(fs::exists("bottom.txt"));
  fs::current_path(before);
}

// The program where the build put it, with the sample configuration the build put beside it
// (under wine its path is on drive Z:).
TEST(BuiltProgram, DeletesBuildOutputsByTheSampleBesideIt) {
  temp_tree tree;
  for (const char* f : {"a.obj", "S/b.pdb", "S/c.ilk", "main.cpp", "notes.txt"}) {
    tree.file(f);
  }
  const std::string program = program_under_test();
  // Started in place, not from an installed copy, so it finds the configuration lying beside the
  // build. The argument list given here includes the program's own name as its first element.
  child_process p(program, {program, tree.str()});
  ASSERT_TRUE(p.read_until(newline, line_timeout, 3)) << p.out();
  p.read_for(300ms);
  EXPECT_TRUE(std::regex_match(p.out(), timing_lines())) << p.out();
  EXPECT_TRUE(p.alive());
  p.kill();
  EXPECT_FALSE(tree.exists("a.obj"));
  EXPECT_FALSE(tree.exists("S/b.pdb"));
  EXPECT_FALSE(tree.exists("S/c.ilk"));
  EXPECT_TRUE(tree.exists("main.cpp"));
  EXPECT_TRUE(tree.exists("notes.txt"));
}

// The sample as it is shipped, beside the program.
std::string shipped_sample() {
  std::ifstream sample(native_path_of(MORVASTEL_SAMPLE_CONFIG), std::ios::binary);
  EXPECT_TRUE(sample) << MORVASTEL_SAMPLE_CONFIG;
  return std::string(std::istreambuf_iterator<char>(sample), {});
}

// Writes each file of both lists, cleans the tree with `config` and checks that exactly the
// first list went.
void expect_clean(const installed_program& program, const temp_tree& tree,
                  const std::string& config, const std::vector<std::string>& outputs,
                  const std::vector<std::string>& kept) {
  for (const std::vector<std::string>* files : {&outputs, &kept}) {
    for (const std::string& f : *files) {
      tree.file(f);
    }
  }
  program.write_config(config);
  run_until_idle(program, tree.str());
  for (const std::string& f : outputs) {
    EXPECT_FALSE(tree.exists(f)) << f;
  }
  for (const std::string& f : kept) {
    EXPECT_TRUE(tree.exists(f)) << f;
  }
}

// What compilers and Visual C++ leave behind goes; sources, the workspace and its options,
// what it does not name, and what its commented-out block for make and CMake trees leaves to
// the user stay.
TEST_F(Program, TheSampleDeletesBuildOutputsAndKeepsTheProject) {
  const std::vector<std::string> outputs = {
      "a.obj", "b.o", "S/c.pdb", "S/c.ilk", "S/c.idb", "S/x.pch", "S/x.gch", "S/c.sbr", "S/c.bsc",
      // gcc's and clang's coverage notes and counts.
      "cov/x.gcno", "cov/x.gcda",
      // The Visual C++ 6 IDE and the resource editor.
      "vc6/atlas.ncb", "vc6/atlas.plg", "vc6/atlas.aps",
      // IntelliSense, MSBuild's tracking logs, incremental link-time code generation.
      "ipch/atlas-1/atlas-2.ipch", "Debug/atlas.tlog/CL.read.1.tlog", "Release/atlas.iobj",
      "Release/atlas.ipdb"};
  const std::vector<std::string> kept = {"main.cpp",        "notes.txt",     "vc6/atlas.rc",
                                         "vc6/atlas.dsw",   "vc6/atlas.dsp", "vc6/atlas.opt",
                                         "Debug/atlas.exe", "make/main.d",   "lib/libz.a",
                                         "lib/libz.so",     "a.out",         "CMakeCache.txt"};
  expect_clean(program, tree, shipped_sample(), outputs, kept);
}

// The block for make and CMake trees taken in as its comment says: without its /* and */
// lines, and on Windows with \ for /. Its lines of explanation stay comments, and its
// anchored names select the name alone.
TEST_F(Program, TheSamplesMakeBlockWithoutItsMarkersDeletesWhatItNames) {
  std::istringstream lines(shipped_sample());
  std::string config;
  bool in_block = false;
  bool found = false;
  std::string opening;
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    if (line == "/*") {
      opening = line;  // held until the next line tells which block it opens
      continue;
    }
    if (!opening.empty()) {
      in_block = line.rfind("// Make and CMake trees", 0) == 0;
      found = found || in_block;
      if (!in_block) {
        config += opening + "\n";
      }
      opening.clear();
    }
    if (in_block && line == "*/") {
      in_block = false;
      continue;
    }
    if (in_block && on_windows && line.rfind("//", 0) != 0) {
      std::replace(line.begin(), line.end(), '/', '\\');
    }
    config += line + "\n";
  }
  ASSERT_TRUE(found) << "no block for make and CMake trees";
  ASSERT_FALSE(in_block) << "its block is not closed";
  expect_clean(
      program, tree, config,
      {"a.out", "sub/a.out", "CMakeCache.txt", "build/CMakeCache.txt", "make/main.d", "lib/libz.a",
       "lib/libz.so", "a.obj"},
      {"data.out", "sub/xa.out", "MyCMakeCache.txt", "main.cpp", "notes.txt", "lib/libz.so.1"});
}

// The sample's opening comment names the protected suffixes, every one and no other, in the
// order the program tries them.
TEST(Sample, ItsOpeningCommentNamesTheProtectedSuffixes) {
  std::istringstream sample(shipped_sample());
  std::string comment;
  for (std::string line; std::getline(sample, line) && line.rfind("//", 0) == 0;) {
    comment += line.substr(2) + " ";
  }
  const std::string intro = "fourteen suffixes:";
  const std::size_t from = comment.find(intro);
  ASSERT_NE(from, std::string::npos) << comment;
  std::istringstream words(comment.substr(from + intro.size()));
  std::vector<std::string> named;
  for (std::string word; words >> word && named.size() < common::protected_suffixes.size();) {
    named.push_back(word);
  }
  ASSERT_FALSE(named.empty());
  ASSERT_EQ(named.back().back(), '.') << "the list ends the sentence";
  named.back().pop_back();
  EXPECT_EQ(named, std::vector<std::string>(common::protected_suffixes.begin(),
                                            common::protected_suffixes.end()));
  // The words of the comment, without the commas and stops after them.
  std::vector<std::string> words_said;
  std::istringstream said(comment);
  for (std::string word; said >> word;) {
    while (!word.empty() && (word.back() == ',' || word.back() == '.' || word.back() == ':')) {
      word.pop_back();
    }
    words_said.push_back(word);
  }
  for (const std::string_view folder : clean::version_control_dirs) {
    EXPECT_NE(std::find(words_said.begin(), words_said.end(), folder), words_said.end())
        << folder << " in " << comment;
  }
}

// Started through the search path, the program knows itself by its bare name only: it looks
// beside its real location, not in the current directory, and names that place.
TEST_F(Program, ByItsBareNameItLooksBesideItsRealLocation) {
  tree.file("a.obj");
  temp_tree elsewhere;
  // A decoy: if the program read the configuration in the current directory, a.obj would be
  // deleted.
  elsewhere.file("morvastel.txt", ".obj\n");
  const fs::path before = fs::current_path();
  fs::current_path(elsewhere.root());
  // The file to run and the name the program is told are given separately, which imitates a start
  // through the search path. The current directory is changed only around this call, so that the
  // child starts in `elsewhere`.
  child_process p(program.path(), {fs::path(program.path()).filename().string(), tree.str()});
  fs::current_path(before);
  // Four lines instead of three: the message about the missing configuration adds one.
  ASSERT_TRUE(p.read_until(newline, line_timeout, 4)) << p.out();
  EXPECT_TRUE(std::regex_match(
      p.out(), timing_lines("\runable to find " + program.config_path().string() + newline)))
      << p.out();
  p.kill();
  EXPECT_TRUE(tree.exists("a.obj"));
}

}  // namespace
}  // namespace morvastel::testing
