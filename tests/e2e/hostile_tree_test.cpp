// The built program on trees that try to break it: strange names, links that lead out of the
// tree or round in circles, a huge directory, files that change under it, files it may not
// touch and arguments that name no directory. In every case it must print its three lines,
// stay alive, delete what is selected and nothing else.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <string>
#include <system_error>
#include <vector>

#include "support/installed_program.hpp"
#include "support/process.hpp"
#include "support/program_run.hpp"
#include "support/special_files.hpp"
#include "support/temp_tree.hpp"
#include "support/test_platform.hpp"

namespace morvastel::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Parent directories are made along the way, so "S/c.obj" needs no entry for "S".
void make_files(const temp_tree& t, const std::vector<std::string>& files) {
  for (const std::string& f : files) {
    t.file(f);
  }
}

// Uses EXPECT rather than ASSERT, so one run reports every wrong path. `stay` may name directories
// and dangling links as well as files, so `exists` has to answer for the name itself and not for
// what a link leads to.
void expect_gone_and_stay(const temp_tree& t, const std::vector<std::string>& gone,
                          const std::vector<std::string>& stay) {
  for (const std::string& f : gone) {
    EXPECT_FALSE(t.exists(f)) << "should be gone: " << f;
  }
  for (const std::string& f : stay) {
    EXPECT_TRUE(t.exists(f)) << "should stay: " << f;
  }
}

// GoogleTest builds a new fixture for each test, so configuration and tree start afresh. The
// program and its configuration live under `home`, apart from `tree`, so a run over `tree` does
// not meet them.
class HostileTree : public ::testing::Test {
 protected:
  temp_tree home;
  temp_tree tree;
  // Initialised from `home`, so it must be declared after it: members are constructed in the order
  // of declaration.
  installed_program program{home.root()};
};

// Sets the working directory for a while, and always gives the old one back.
class working_directory {
 public:
  // The old directory is stored before the change. If the change throws, the destructor does not
  // run, and there is nothing to restore.
  explicit working_directory(const fs::path& dir) : before_(fs::current_path()) {
    fs::current_path(dir);
  }
  ~working_directory() {
    // The overload with an error code does not report a failure by throwing; an exception leaving
    // a destructor would end the test program.
    std::error_code ec;
    fs::current_path(before_, ec);
  }
  // A copy would restore the directory a second time, at the wrong moment.
  working_directory(const working_directory&) = delete;
  working_directory& operator=(const working_directory&) = delete;

 private:
  fs::path before_;
};

// ---------------------------------------------------------------------------------------
// Names

struct name_case {
  const char* what;
  bool posix_only;  // names Windows cannot hold, or holds in another code page
  std::string config;
  std::vector<std::string> gone;  // files, created empty; "/" separates the tree's levels
  std::vector<std::string> stay;
};

// The near misses in `stay` matter as much as the matches. With the pattern "\g.bin" the single
// name "e\g.bin" goes, while "d/g.bin" stays, since its separator is another byte. With "\xE9.bin"
// the name "a\xE9.bin" goes, while "\xC3\xA9.bin", the UTF-8 spelling of the same letter, stays
// because the byte before the dot is A9.
const name_case name_cases[] = {
    {"spaces",
     false,
     ".obj\n",
     {"a b.obj", " lead.obj", "dir with space/x y.obj"},
     {"a b.txt", "dir with space/x y.txt", "dir with space"}},
    {"line feeds",
     true,
     ".obj\n",
     {"line\nfeed.obj", "dir\nlf/x.obj", "\n.obj"},
     {"line\nfeed.txt", "x.obj\nlooks.txt", "dir\nlf"}},
    {"backslashes are name bytes, not separators",
     true,
     ".obj\n\\g.bin\n",
     {"back\\slash.obj", "d/e\\f.obj", "e\\g.bin"},
     {"back\\slash.txt", "d/g.bin", "d"}},
    {"leading dashes",
     false,
     ".obj\n",
     {"-rf.obj", "--help.obj", "-/-.obj", "--/x.obj"},
     {"-x.txt", "-", "--"}},
    {"bytes that are not UTF-8",
     true,
     ".obj\n\xE9.bin\n",
     {"\xFF\xFE.obj", "\xC3(/\x80.obj", "a\xE9.bin"},
     {"\xFF\xFE.txt", "\xC3(", "b\xE9.bi", "\xC3\xA9.bin"}},
};

// Each row gets its own tree, but the installed program is shared, so the configuration is
// rewritten before every run.
TEST_F(HostileTree, StrangeNamesAreDeletedByTheirBytes) {
  for (const name_case& c : name_cases) {
    SCOPED_TRACE(c.what);
    if (c.posix_only && !has_posix_files) {
      continue;  // Windows holds no such names: the case does not exist there
    }
    temp_tree t;
    make_files(t, c.gone);
    for (const std::string& f : c.stay) {
      // Some entries, such as "dir with space" and "d", already exist as parents of the files made
      // above. Making a file of that name would clash with the directory.
      if (!t.exists(f)) {
        t.file(f);
      }
    }
    program.write_config(c.config);
    run_until_idle(program, t.str());
    expect_gone_and_stay(t, c.gone, c.stay);
  }
}

// The directory argument is a name of its own, given relative to the working directory, so
// that nothing stands before its first byte.
TEST_F(HostileTree, TheDirectoryArgumentIsTakenAsAName) {
  std::vector<std::string> names = {"-d", "--", "-", "--help", "with space"};
  if (has_posix_files) {
    names.emplace_back("line\nfeed");
    names.emplace_back("\xFF-not-utf8");
  }
  program.write_config(".obj\n");
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    temp_tree base;
    base.file(name + "/x.obj");
    base.file(name + "/x.txt");
    {
      const working_directory in(base.root());
      // A name that begins with "-" is an option unless "--" comes first; "-" alone is a name.
      if (name.size() > 1 && name.front() == '-') {
        child_process p = program.start({"--", name});
        finish_run(p);
      } else {
        run_until_idle(program, name);
      }
    }
    expect_gone_and_stay(base, {name + "/x.obj"}, {name + "/x.txt"});
  }
}

// ---------------------------------------------------------------------------------------
// Links

struct link_spec {
  std::string name;    // in the tree
  std::string target;  // "@out" stands for the outside tree's root
  // A hard link is a second name for the same file, so deleting it must leave the data readable
  // under the outside name.
  bool hard;
};

struct link_case {
  const char* what;
  std::vector<std::string> files;    // in the tree, created empty
  std::vector<std::string> outside;  // in a tree beside it; all of them must stay, unchanged
  std::vector<link_spec> links;
  std::string config;
  std::vector<std::string> gone;
  std::vector<std::string> stay;
};

const link_case link_cases[] = {
    {"a link to itself",
     {"a.obj"},
     {},
     {{"self.obj", "self.obj", false}},
     ".obj\n",
     {"a.obj", "self.obj"},
     {}},
    {"two links in a loop",
     {},
     {},
     {{"loop_a.obj", "loop_b", false}, {"loop_b", "loop_a.obj", false}},
     ".obj\n",
     {"loop_a.obj"},
     {"loop_b"}},
    {"links back up the tree",
     {"D/x.obj", "D/x.txt"},
     {},
     {{"D/up", "..", false}, {"D/here.obj", ".", false}},
     ".obj\n",
     {"D/x.obj", "D/here.obj"},
     {"D/up", "D/x.txt"}},
    {"a link to the file system's root",
     {},
     {},
     {{"to-root.lnk", "/", false}, {"to-root", "/", false}},
     "root.lnk\n",
     {"to-root.lnk"},
     {"to-root"}},
    {"dangling links",
     {},
     {},
     {{"dangling.obj", "missing/nothing.obj", false}, {"dangling.txt", "missing", false}},
     ".obj\n",
     {"dangling.obj"},
     {"dangling.txt"}},
    {"a link to a file outside: the link goes, the target stays",
     {},
     {"precious.obj"},
     {{"out.obj", "@out/precious.obj", false}},
     ".obj\n",
     {"out.obj"},
     {}},
    {"a hard link to a file outside: only the name in the tree goes",
     {},
     {"precious.obj"},
     {{"hard.obj", "@out/precious.obj", true}},
     ".obj\n",
     {"hard.obj"},
     {}},
    {"a keep list removes links as links",
     {"keep.txt", "junk.bin"},
     {"precious.obj", "precious.txt", "S/deep.bin"},
     {{"outdir", "@out", false}, {"outfile", "@out/precious.txt", false}},
     "!\n.txt\n",
     {"outdir", "outfile", "junk.bin"},
     {"keep.txt"}},
};

// Every row checks both sides: the tree for which names went, the outside tree for whether
// anything was reached through a link. A program that followed links could get the first right and
// still fail the second.
TEST_F(HostileTree, LinksAreNeverFollowed) {
  if (!has_posix_files) {
    GTEST_SKIP() << "symbolic and hard links as POSIX has them; Windows has its own cases below";
  }
  // The outside files get content so that one emptied or rewritten through a link is noticed, not
  // only one deleted.
  const std::string precious = "precious";
  for (const link_case& c : link_cases) {
    SCOPED_TRACE(c.what);
    temp_tree t;
    temp_tree outside;
    make_files(t, c.files);
    for (const std::string& f : c.outside) {
      outside.file(f, precious);
    }
    for (const link_spec& l : c.links) {
      std::string target = l.target;
      // Replaces the four characters "@out" with the outside root: "@out/precious.obj" becomes
      // that root followed by "/precious.obj", and a bare "@out" the root itself. Other targets
      // are passed on as written; a relative one is resolved from the link's own directory, so
      // "D/up" with ".." leads to the tree's root.
      if (target.rfind("@out", 0) == 0) {
        target = outside.str() + target.substr(4);
      }
      // A link's directory may not exist yet, since rows can have links without files.
      fs::create_directories(t.at(l.name).parent_path());
      if (l.hard) {
        // A hard link needs an existing target, which is why the outside files are written first.
        // A symbolic link does not: "loop_a.obj" is made before the "loop_b" it points to.
        fs::create_hard_link(target, t.at(l.name));
      } else {
        fs::create_symlink(target, t.at(l.name));
      }
    }
    program.write_config(c.config);
    run_until_idle(program, t.str());
    expect_gone_and_stay(t, c.gone, c.stay);
    for (const std::string& f : c.outside) {
      EXPECT_EQ(outside.read(f), precious) << "outside the tree: " << f;
    }
    EXPECT_TRUE(fs::is_directory("/"));
  }
}

// ---------------------------------------------------------------------------------------
// Size

TEST_F(HostileTree, ADirectoryOfTwoHundredThousandEntries) {
  if (running_under_wine()) {
    GTEST_SKIP() << "under wine every file made or deleted costs time in proportion to the "
                    "size of its directory: 200,000 entries would take hours";
  }
  // The largest index is 199999. The padding below allows six digits, so the count must not exceed
  // 1,000,000; beyond that the unsigned subtraction would wrap around.
  constexpr int entries = 200000;
  for (int i = 0; i < entries; ++i) {
    // Pads to six digits and alternates the extensions: 42 gives "big/f000042.obj" and 43 gives
    // "big/f000043.txt". Matching and other entries are therefore mixed all through the directory.
    const std::string number = std::to_string(i);
    tree.file("big/f" + std::string(6 - number.size(), '0') + number +
              (i % 2 == 0 ? ".obj" : ".txt"));
  }
  program.write_config(".obj\n");
  run_until_idle(program, tree.str());
  int objects = 0;
  int texts = 0;
  // One pass over the directory counts both kinds, so a failure gives two numbers instead of up to
  // 200,000 messages. The text count shows that none of the 100,000 files that do not match was
  // lost.
  for (const fs::directory_entry& e : fs::directory_iterator(tree.at("big"))) {
    const std::string ext = e.path().extension().string();
    objects += ext == ".obj" ? 1 : 0;
    texts += ext == ".txt" ? 1 : 0;
  }
  EXPECT_EQ(objects, 0);
  EXPECT_EQ(texts, entries / 2);
}

// ---------------------------------------------------------------------------------------
// Changes between the listing and the deletion

struct change_case {
  const char* what;
  std::vector<std::string> removed;     // removed, with everything below, after the listing
  std::vector<std::string> made_files;  // then made, directories on their way included
  std::vector<std::string> gone;
  std::vector<std::string> stay;
};

// The tree starts with a.obj, b.obj, S/c.obj and d.txt. In the third row the listed file "a.obj"
// has become a directory by the time of deletion: it must stay, and so must its inner.obj, which
// matches the pattern but was not there when the tree was listed. In the fourth row the listed
// path "S/c.obj" leads through a file, and that file must stay.
const change_case change_cases[] = {
    {"a file vanishes", {"a.obj"}, {}, {"b.obj", "S/c.obj"}, {"d.txt"}},
    {"a directory vanishes with its files", {"S"}, {}, {"a.obj", "b.obj"}, {"d.txt"}},
    {"a file is replaced by a directory",
     {"a.obj"},
     {"a.obj/inner.obj"},
     {"b.obj", "S/c.obj"},
     {"a.obj", "a.obj/inner.obj", "d.txt"}},
    {"a directory is replaced by a file", {"S"}, {"S"}, {"a.obj", "b.obj"}, {"S", "d.txt"}},
};

// The order of steps is the whole test. The program lists the tree and prints its first line, then
// waits for the configuration, because the FIFO has no data yet. The test changes the tree in that
// gap and only then writes the pattern, so the deletion works from a listing that is out of date.
TEST_F(HostileTree, FilesThatChangeBeforeTheDeletionAreHandledSafely) {
  if (!has_posix_files) {
    GTEST_SKIP() << "a FIFO holds the configuration phase until the tree has changed";
  }
  for (const change_case& c : change_cases) {
    SCOPED_TRACE(c.what);
    temp_tree t;
    make_files(t, {"a.obj", "b.obj", "S/c.obj", "d.txt"});
    // Creating a FIFO fails if the name is taken, and from the second row on the previous FIFO is
    // still there.
    fs::remove(program.config_path());
    ASSERT_TRUE(make_fifo(program.config_path()));
    child_process p = program.start({t.str()});
    // The first line is the signal to go on. Changes made before it could still be seen by the
    // listing, and the row would then test nothing.
    ASSERT_TRUE(p.read_until(newline, line_timeout)) << p.out();
    for (const std::string& f : c.removed) {
      // Removal has to come before creation: "a.obj/inner.obj" cannot be made while "a.obj" is a
      // file.
      fs::remove_all(t.at(f));
    }
    make_files(t, c.made_files);
    // This releases the program. The time limit matters because a FIFO cannot be opened for
    // writing, in the usual blocking way, until someone reads from it; a program that had ended
    // early would leave the test hanging.
    ASSERT_TRUE(write_to_fifo(program.config_path(), ".obj\n", line_timeout)) << p.out();
    finish_run(p);
    expect_gone_and_stay(t, c.gone, c.stay);
  }
}

// ---------------------------------------------------------------------------------------
// What the program may not touch

TEST_F(HostileTree, ADirectoryThatCannotBeReadIsPassedOver) {
  if (!has_posix_files) {
    GTEST_SKIP() << "permission bits as POSIX has them";
  }
  if (running_as_root()) {
    GTEST_SKIP() << "running as root, whom permission bits do not keep out of a directory";
  }
  struct mode_case {
    const char* config;
    std::vector<std::string> gone;
  };
  // The second mode deletes everything but .txt files, so "c.bin" goes too. Both files in "locked"
  // would be selected in that mode if the program could see them.
  const mode_case modes[] = {
      {".obj\n", {"a.obj", "S/b.obj"}},
      {"!\n.txt\n", {"a.obj", "S/b.obj", "c.bin"}},
  };
  for (const mode_case& m : modes) {
    SCOPED_TRACE(m.config);
    temp_tree t;
    make_files(t, {"a.obj", "S/b.obj", "c.bin", "d.txt", "locked/x.obj", "locked/y.bin"});
    // Done after the files are made, since nothing can be created in a directory without
    // permissions.
    fs::permissions(t.at("locked"), fs::perms::none);
    program.write_config(m.config);
    run_until_idle(program, t.str());
    // Restored before the checks, because the test itself could not look inside "locked"
    // otherwise.
    fs::permissions(t.at("locked"), fs::perms::owner_all);
    expect_gone_and_stay(t, m.gone, {"d.txt", "locked", "locked/x.obj", "locked/y.bin"});
  }
}

// Places the file that refuses between others that must go, so that a program giving up at the
// first failure would leave some of them behind.
TEST_F(HostileTree, AFileThatCannotBeDeletedStaysAndTheRestGoes) {
  tree.file("a.obj");
  tree.file("stuck.obj");
  tree.file("z.obj");
  tree.file("keep.txt");
  std::string stuck = "stuck.obj";
  // Named and kept to the end of the test: the protection has to hold during the run. As a local
  // it is destroyed before the fixture's `tree`.
  const undeletable_file guard(tree.at(stuck), undeletable_file::means::immutable_flag);
  if (!guard.active()) {
    if (!has_posix_files) {
      GTEST_SKIP()
          << "Windows' own means are tried in OnWindowsAFileItRefusesToDeleteStaysSilently";
    }
    // Checked before the fallback, because root may delete from a directory whatever its
    // permission bits say.
    if (running_as_root()) {
      GTEST_SKIP() << "the file system refuses the immutable attribute, and permission bits "
                      "do not stop root";
    }
    // The other means: a file in a directory without write permission.
    stuck = "ro/stuck.obj";
    tree.file(stuck);
    // Removing a name needs write permission on its directory, not on the file. Read and execute
    // permission remain, so the program can still list the file and select it.
    fs::permissions(tree.at("ro"), fs::perms::owner_read | fs::perms::owner_exec);
  }
  program.write_config(".obj\n");
  run_until_idle(program, tree.str());
  // Checks whichever file was protected, "stuck.obj" or "ro/stuck.obj".
  EXPECT_TRUE(tree.exists(stuck));
  expect_gone_and_stay(tree, {"a.obj", "z.obj"}, {"keep.txt"});
}

// ---------------------------------------------------------------------------------------
// Arguments and configurations that are not what they should be

enum class thing { file, nothing, fifo, dangling_link };

struct argument_case {
  const char* what;
  const char* argument;  // relative to the tree
  // Tells the loop what it has to create. Nothing is needed for `file`, since a.obj is there from
  // the start, nor for `nothing`.
  thing made;
};

const argument_case argument_cases[] = {
    {"a file", "a.obj", thing::file},
    {"a file, with a separator after it", "a.obj/", thing::file},
    {"a path through a file", "a.obj/sub", thing::file},
    {"nothing", "missing", thing::nothing},
    {"a FIFO", "fifo.obj", thing::fifo},
    {"a dangling link", "dangling.obj", thing::dangling_link},
};

TEST_F(HostileTree, ADirectoryArgumentThatNamesNoDirectoryDeletesNothing) {
  tree.file("a.obj");
  tree.file("b.obj");
  program.write_config(".obj\n");
  for (const argument_case& c : argument_cases) {
    SCOPED_TRACE(c.what);
    if (c.made == thing::fifo) {
      if (!make_fifo(tree.at(c.argument))) {
        continue;  // no FIFOs on this platform
      }
    } else if (c.made == thing::dangling_link) {
      if (!has_posix_files) {
        continue;  // links are made differently there, and have cases of their own
      }
      fs::create_symlink(tree.at("missing"), tree.at(c.argument));
    }
    std::string argument = tree.str() + native_separator + c.argument;
    if (argument.back() == '/') {
      argument.back() = native_separator;
    }
    // Said at once, in the system's words, with nothing announced: a mistyped DIR must not
    // look like a run that found nothing to do.
    child_process p = program.start({argument});
    const auto status = p.wait_exit(line_timeout);
    ASSERT_TRUE(status.has_value()) << "still running";
    EXPECT_EQ(*status, 1);
    EXPECT_EQ(p.out(), "");
    const std::string said = "morvastel: " + argument + ": ";
    EXPECT_EQ(p.err().substr(0, said.size()), said) << p.err();
    EXPECT_EQ(count_of(p.err(), newline), 1) << p.err();
    EXPECT_TRUE(tree.exists("a.obj"));
    EXPECT_TRUE(tree.exists("b.obj"));
    if (c.made != thing::file && c.made != thing::nothing) {
      EXPECT_TRUE(tree.exists(c.argument));
    }
  }
}

// Both kinds of unusable configuration must lead to the same message as a missing file, and to no
// deletion.
TEST_F(HostileTree, AConfigurationThatIsNoReadableFileIsMissing) {
  enum class config_kind { directory, unreadable };
  for (const config_kind kind : {config_kind::directory, config_kind::unreadable}) {
    SCOPED_TRACE(kind == config_kind::directory ? "a directory" : "an unreadable file");
    if (kind == config_kind::unreadable && (!has_posix_files || running_as_root())) {
      continue;  // permission bits as POSIX has them, which do not stop root
    }
    temp_tree t;
    t.file("a.obj");
    t.file("S/b.txt");
    // `remove_all` rather than `remove`: it copes with a file, a directory or nothing at all, and
    // the round before may have left a directory here.
    fs::remove_all(program.config_path());
    if (kind == config_kind::directory) {
      // Linux opens a directory read-only without complaint: only the check of what was
      // opened keeps it from being read as an empty configuration.
      fs::create_directory(program.config_path());
    } else {
      // Written while the path is still writable, then locked. The content would select a.obj, so
      // its survival below shows that nothing was read.
      program.write_config(".obj\n");
      fs::permissions(program.config_path(), fs::perms::none);
    }
    // The message is the same for both kinds: it starts with a carriage return, names the full
    // path and ends with the platform's newline.
    run_until_idle(program, t.str(),
                   "\runable to find " + program.config_path().string() + newline);
    EXPECT_TRUE(t.exists("a.obj"));
    EXPECT_TRUE(t.exists("S/b.txt"));
    // Gives the permissions back so that the path can be handled normally again.
    fs::permissions(program.config_path(), fs::perms::owner_all);
  }
}

// ---------------------------------------------------------------------------------------
// Windows: what its file system refuses

TEST_F(HostileTree, OnWindowsAFileItRefusesToDeleteStaysSilently) {
  if (!on_windows) {
    GTEST_SKIP() << "read-only attributes and open files stop a deletion on Windows only";
  }
  struct refusal {
    const char* what;
    undeletable_file::means how;
  };
  const refusal refusals[] = {
      {"a read-only file", undeletable_file::means::read_only_attribute},
      {"a file held open by another process", undeletable_file::means::held_open},
  };
  program.write_config(".obj\n");
  for (const refusal& r : refusals) {
    SCOPED_TRACE(r.what);
    temp_tree t;
    make_files(t, {"a.obj", "refused.obj", "S/b.obj", "keep.txt"});
    {
      // The inner scope keeps the protection up for the whole run and ends it before `t` is
      // destroyed; Windows may refuse to remove a file that is still held open.
      const undeletable_file guard(t.at("refused.obj"), r.how);
      // Without the protection "refused.obj" would simply be deleted, and the failure would
      // wrongly point at the program.
      ASSERT_TRUE(guard.active());
      run_until_idle(program, t.str());
    }
    expect_gone_and_stay(t, {"a.obj", "S/b.obj"}, {"refused.obj", "keep.txt"});
  }
}

// The expectation differs from the POSIX rows: there a selected link is removed as a link, here
// both junctions stay in both modes. What must hold in both places is that the files behind the
// link are untouched.
TEST_F(HostileTree, OnWindowsADirectoryLinkToOutsideIsNotFollowed) {
  if (!on_windows) {
    GTEST_SKIP() << "junctions are Windows' own; POSIX links have their cases above";
  }
  temp_tree outside;
  outside.file("precious.obj", "precious");
  outside.file("S/deep.obj", "precious");
  tree.file("own.obj");
  // Two names, so that one matches ".obj" and the other does not.
  if (!make_directory_junction(tree.at("junction.obj"), outside.root()) ||
      !make_directory_junction(tree.at("J"), outside.root())) {
    GTEST_SKIP() << "this system makes no directory junction or directory link";
  }
  // With ".obj" only "junction.obj" is selected by name; with the keep list "J" is selected too,
  // as neither name ends in ".txt". Both rounds use the same tree, which works because the
  // junctions are expected to survive the first.
  for (const char* config : {".obj\n", "!\n.txt\n"}) {
    SCOPED_TRACE(config);
    program.write_config(config);
    run_until_idle(program, tree.str());
    EXPECT_TRUE(tree.exists("junction.obj"));
    EXPECT_TRUE(tree.exists("J"));
    EXPECT_EQ(outside.read("precious.obj"), "precious");
    EXPECT_EQ(outside.read("S/deep.obj"), "precious");
  }
  // Shows that the program did delete something. Without this, one that did nothing at all would
  // pass every check in the loop.
  EXPECT_FALSE(tree.exists("own.obj"));
}

}  // namespace
}  // namespace morvastel::testing
