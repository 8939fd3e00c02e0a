// The built preview against the built cleaner: on the same trees, the preview prints exactly
// the paths that the cleaner then deletes, and deletes nothing itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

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
using path_set = std::set<std::string>;

// Every file and link below `root`, spelled as the programs spell them: the root as given,
// then the names with the platform's separator.
void files_below(const fs::path& dir, const std::string& spelled, path_set& out) {
  for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
    std::string path = spelled;
    if (native_syntax.needs_separator_after(path)) {
      path.push_back(native_separator);
    }
    path += e.path().filename().string();
    if (e.is_directory() && !e.is_symlink()) {
      files_below(e.path(), path, out);
    } else {
      out.insert(path);
    }
  }
}

path_set files_of(const std::string& root) {
  path_set out;
  files_below(root, root, out);
  return out;
}

// The paths in the preview's output, each ended by `end`.
path_set printed(const std::string& out, const std::string& end) {
  path_set paths;
  std::size_t from = 0;
  for (std::size_t at; (at = out.find(end, from)) != std::string::npos; from = at + end.size()) {
    const bool fresh = paths.insert(out.substr(from, at - from)).second;
    EXPECT_TRUE(fresh) << "printed twice: " << out.substr(from, at - from);
  }
  EXPECT_EQ(from, out.size()) << "the output does not end with its separator";
  return paths;
}

// Both programs and their configuration in `home`, as a user installs them side by side.
struct installed_pair {
  installed_program cleaner;
  std::string preview;

  installed_pair(const fs::path& home, const std::string& config)
      : cleaner(home),
        preview((home / (on_windows ? "morvastel-preview.exe" : "morvastel-preview")).string()) {
    fs::copy_file(preview_under_test(), preview, fs::copy_options::overwrite_existing);
    cleaner.write_config(config);
  }
};

// Runs the preview and then the cleaner on `root`; the preview's paths must be what the
// cleaner deleted. The preview's standard error goes to `err` where it is given.
void expect_preview_matches_cleaner(const installed_pair& programs, const std::string& root,
                                    bool null_ends, std::string* err = nullptr) {
  const path_set before = files_of(root);
  std::vector<std::string> args{programs.preview};
  if (null_ends) {
    args.emplace_back("--null");
  }
  args.push_back(root);
  child_process p(programs.preview, args);
  const std::optional<int> status = p.wait_exit(line_timeout);
  ASSERT_EQ(status, 0) << p.err();
  EXPECT_EQ(files_of(root), before) << "the preview changed the tree";
  const path_set shown = printed(p.out(), null_ends ? std::string(1, '\0') : newline);
  EXPECT_EQ(p.err().rfind("morvastel-preview: ", 0), 0U) << p.err();
  if (err != nullptr) {
    *err = p.err();
  }

  run_until_idle(programs.cleaner, root);
  const path_set after = files_of(root);
  path_set deleted;
  for (const std::string& path : before) {
    if (!after.contains(path)) {
      deleted.insert(path);
    }
  }
  EXPECT_EQ(shown, deleted);
  EXPECT_FALSE(deleted.empty()) << "a case that deletes nothing shows nothing";
}

TEST(PreviewAgainstCleaner, ThePrintedPathsAreTheDeletedOnes) {
  struct tree_case {
    const char* name;
    const char* config;
    bool null_ends;
    bool posix_only;
    std::function<void(const temp_tree& t)> make;
  };
  const auto sources_and_outputs = [](const temp_tree& t) {
    for (const char* f : {"a.obj", "a.cpp", "Makefile", "notes.txt", "S/b.obj", "S/b.h",
                          "S/T/c.pdb", "S/T/readme.txt", "x.C"}) {
      t.file(f, "data");
    }
    t.dir("empty.obj");
    t.dir("S/empty");
  };
  const tree_case cases[] = {
      {"a delete list", ".obj\n.pdb\n", false, false, sources_and_outputs},
      {"a keep list", "!\n.txt\n", false, false, sources_and_outputs},
      {"names with blanks", ".obj\n", true, false,
       [](const temp_tree& t) {
         t.file(" lead.obj");
         t.file("in between.obj");
         t.file("dir with blank/x.obj");
         t.file("keep.txt");
       }},
      {"names with line feeds", ".obj\n", true, true,
       [](const temp_tree& t) {
         t.file("line\nfeed.obj");
         t.file("dir\nx/y.obj");
         t.file("keep\n.txt");
       }},
      // Enough for the status queries to spread over all the threads they take.
      {"thousands of files in a few directories", "!\n.txt\n", false, false,
       [](const temp_tree& t) {
         for (int i = 0; i < 4200; ++i) {
           t.file("d" + std::to_string(i % 7) + "/f" + std::to_string(i) +
                  (i % 5 == 0 ? ".txt" : ".obj"));
         }
       }},
      {"a checkout", "!\n.txt\n", false, false,
       [](const temp_tree& t) {
         for (const char* f : {"a.obj", "notes.txt", ".git/HEAD", ".git/objects/ab/cd", "sub/.git",
                               "sub/b.obj", "lib/.svn/entries"}) {
           t.file(f);
         }
       }},
      {"links are removed as links", "!\n.txt\n", false, true,
       [](const temp_tree& t) {
         t.file("real/kept.txt");
         t.file("real/gone.obj");
         fs::create_directory_symlink(t.at("real"), t.at("dir_link"));
         fs::create_symlink(t.at("real/kept.txt"), t.at("file_link.txt"));
         fs::create_symlink(t.at("missing"), t.at("dangling"));
       }},
  };
  for (const tree_case& c : cases) {
    if (c.posix_only && !has_posix_files) {
      continue;
    }
    SCOPED_TRACE(c.name);
    temp_tree home;
    temp_tree tree;
    c.make(tree);
    const installed_pair programs(home.root(), c.config);
    expect_preview_matches_cleaner(programs, tree.str(), c.null_ends);
  }
}

// Installed inside the tree, neither program nor the configuration is printed or deleted,
// under any name.
TEST(PreviewAgainstCleaner, TheProgramsInTheTreeAreNeitherShownNorDeleted) {
  for (const char* config : {"!\n", "!\n.obj\n"}) {
    SCOPED_TRACE(config);
    temp_tree tree;
    tree.file("junk.bin");
    tree.file("S/junk.obj");
    tree.dir("bin");
    const installed_pair programs(tree.at("bin"), config);
    // Hard links, on Windows too: there the cleaner's image and its held configuration cannot
    // be deleted under any name, and the preview must not show them; a hard link of the
    // preview is known by the file number its listing gives, as on POSIX.
    fs::create_hard_link(programs.preview, tree.at("alias_of_preview"));
    fs::create_hard_link(programs.cleaner.path(), tree.at("alias_of_cleaner"));
    fs::create_hard_link(programs.cleaner.config_path(), tree.at("alias_of_config"));
    expect_preview_matches_cleaner(programs, tree.str(), false);
    EXPECT_TRUE(fs::exists(programs.preview));
    EXPECT_TRUE(fs::exists(programs.cleaner.path()));
    EXPECT_TRUE(fs::exists(programs.cleaner.config_path()));
    for (const char* alias : {"alias_of_preview", "alias_of_cleaner", "alias_of_config"}) {
      EXPECT_TRUE(tree.exists(alias)) << alias;
    }
  }
}

// The README's workflow inside the tree: try a configuration kept in the tree with a preview
// renamed, then copy it over the cleaner's and clean. The preview shows the file it tried and
// itself, as the cleaner then deletes both.
TEST(PreviewAgainstCleaner, ATriedConfigurationAndARenamedPreviewAreShown) {
  temp_tree tree;
  tree.file("junk.bin");
  tree.file("keep.txt");
  const std::string tried_text = "!\nkeep.txt\n";
  tree.file("try.txt", tried_text);
  tree.dir("bin");
  const installed_pair programs(tree.at("bin"), "");
  const std::string renamed = tree.at(on_windows ? "bin/mvp.exe" : "bin/mvp").string();
  fs::rename(programs.preview, renamed);
  const std::string tried = tree.at("try.txt").string();

  const path_set before = files_of(tree.str());
  child_process p(renamed, {renamed, "--config", tried, tree.str()});
  ASSERT_EQ(p.wait_exit(line_timeout), 0) << p.err();
  const path_set shown = printed(p.out(), newline);
  EXPECT_TRUE(shown.contains(tried));
  EXPECT_TRUE(shown.contains(renamed));

  programs.cleaner.write_config(tried_text);  // the tried file put in place
  run_until_idle(programs.cleaner, tree.str());
  const path_set after = files_of(tree.str());
  path_set deleted;
  for (const std::string& path : before) {
    if (!after.contains(path)) {
      deleted.insert(path);
    }
  }
  EXPECT_EQ(shown, deleted);
  EXPECT_TRUE(fs::exists(programs.cleaner.path()));
  EXPECT_TRUE(fs::exists(programs.cleaner.config_path()));
}

// A name in another letter case than its suffix, as Visual C++ wrote "STDAFX.OBJ", is neither
// shown nor deleted by the delete list ".obj", nor kept by the keep list ".txt": the preview
// names one such file and how many there are.
TEST(PreviewAgainstCleaner, ASuffixInAnotherLetterCaseIsSaid) {
  struct case_case {
    const char* config;
    const char* slip;
  };
  for (const case_case c :
       {case_case{".obj\n", "STDAFX.OBJ"}, case_case{"!\n.txt\n", "README.TXT"}}) {
    SCOPED_TRACE(c.config);
    temp_tree home;
    temp_tree tree;
    for (const char* f : {"a.obj", "STDAFX.OBJ", "notes.txt", "README.TXT"}) {
      tree.file(f, "data");
    }
    const installed_pair programs(home.root(), c.config);
    std::string err;
    expect_preview_matches_cleaner(programs, tree.str(), false, &err);
    const std::string said =
        "morvastel-preview: 1 files end with a listed suffix in another "
        "letter case, such as " +
        tree.at(c.slip).string() + "; suffixes match letter case exactly" + newline;
    EXPECT_EQ(err.rfind(said, 0), 0U) << err;
  }
}

// On a tree of "a.obj" and `kept`, a file that the cleaner cannot remove, with the delete list
// ".obj": the preview shows a.obj alone and names `reason` in its summary, and the cleaner
// then deletes a.obj and leaves `kept`.
void expect_left_out(const temp_tree& tree, const std::string& kept, const std::string& reason) {
  temp_tree home;
  const installed_pair programs(home.root(), ".obj\n");
  child_process p(programs.preview, {programs.preview, tree.str()});
  ASSERT_EQ(p.wait_exit(line_timeout), 0) << p.err();
  EXPECT_EQ(printed(p.out(), newline), path_set{tree.at("a.obj").string()});
  EXPECT_NE(p.err().find("; " + reason), std::string::npos) << p.err();
  run_until_idle(programs.cleaner, tree.str());
  EXPECT_FALSE(tree.exists("a.obj"));
  EXPECT_TRUE(tree.exists(kept));
}

// Unmounts what a test bind-mounted, also when the test fails.
class bind_mount {
 public:
  bind_mount(const fs::path& source, const fs::path& target) : target_(target.string()) {
    active_ =
        std::system(
            ("mount --bind '" + source.string() + "' '" + target_ + "' >/dev/null 2>&1").c_str()) ==
        0;
  }
  ~bind_mount() {
    if (active_) {
      (void)std::system(("umount -l '" + target_ + "' >/dev/null 2>&1").c_str());
    }
  }
  bind_mount(const bind_mount&) = delete;
  bind_mount& operator=(const bind_mount&) = delete;
  bool active() const {
    return active_;
  }

 private:
  std::string target_;
  bool active_{};
};

// A file mounted over a tree file (the same file system, so the same device): the cleaner's
// removal fails as busy, so the preview does not show it and says why.
TEST(PreviewAgainstCleaner, AMountPointIsNotShown) {
  if (!has_posix_files || !running_as_root()) {
    GTEST_SKIP() << "bind mounts need root on POSIX";
  }
  temp_tree tree;
  temp_tree outside;
  tree.file("a.obj", "data");
  tree.file("covered.obj", "under");
  outside.file("over.obj", "over the tree's file");
  const bind_mount mount(outside.at("over.obj"), tree.at("covered.obj"));
  if (!mount.active()) {
    GTEST_SKIP() << "mount --bind is refused here";
  }
  expect_left_out(tree, "covered.obj", "1 in use");
  EXPECT_TRUE(outside.exists("over.obj"));
}

// A file the system keeps (immutable on Linux, read-only on Windows) is not shown, nor on
// Windows one that another process holds open without sharing its deletion, as a debugger
// holds its ".pdb": the cleaner passes them over.
TEST(PreviewAgainstCleaner, AFileTheSystemKeepsIsNotShown) {
  struct keep_case {
    undeletable_file::means how;
    const char* reason;
    bool windows;
  };
  const keep_case cases[] = {
      {undeletable_file::means::immutable_flag, "1 read-only", false},
      {undeletable_file::means::read_only_attribute, "1 read-only", true},
      {undeletable_file::means::held_open, "1 in use", true},
  };
  for (const keep_case& c : cases) {
    if (c.windows != on_windows) {
      continue;
    }
    SCOPED_TRACE(c.reason);
    temp_tree tree;
    tree.file("a.obj", "data");
    tree.file("stuck.obj", "data");
    const undeletable_file stuck(tree.at("stuck.obj"), c.how);
    if (!stuck.active()) {
      GTEST_SKIP() << "the file system or the user cannot make a file undeletable";
    }
    expect_left_out(tree, "stuck.obj", c.reason);
  }
}

// Runs `command` through the shell, quietly; true where it worked.
bool shell(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// What the kernel refuses to unlink whatever the file's own flags: an entry of an append-only
// or an immutable directory (which the directory's flags decide), an active swap file.
TEST(PreviewAgainstCleaner, WhatTheKernelRefusesToUnlinkIsNotShown) {
  if (!has_posix_files || !running_as_root()) {
    GTEST_SKIP() << "chattr and swapon need root on POSIX";
  }
  struct kept_case {
    const char* name;
    const char* kept;
    const char* reason;
    std::string set;    // run with KEPT replaced by the kept file's path
    std::string unset;  // the same, to undo it
  };
  const kept_case cases[] = {
      {"an append-only directory", "A/x.obj", "1 read-only", "chattr +a \"$(dirname KEPT)\"",
       "chattr -a \"$(dirname KEPT)\""},
      {"an immutable directory", "B/y.obj", "1 read-only", "chattr +i \"$(dirname KEPT)\"",
       "chattr -i \"$(dirname KEPT)\""},
      {"an active swap file", "swap.obj", "1 in use",
       "dd if=/dev/zero of=KEPT bs=1M count=1 && chmod 600 KEPT && mkswap KEPT && swapon KEPT",
       "swapoff KEPT"},
  };
  for (const kept_case& c : cases) {
    SCOPED_TRACE(c.name);
    temp_tree tree;
    tree.file("a.obj", "data");
    tree.file(c.kept, "data");
    const auto with_kept = [&](std::string command) {
      for (std::size_t at; (at = command.find("KEPT")) != std::string::npos;) {
        command.replace(at, 4, tree.at(c.kept).string());
      }
      return command;
    };
    if (!shell(with_kept(c.set))) {
      // swapon refuses tmpfs and overlays, chattr some file systems.
      (void)shell(with_kept(c.unset));
      std::cout << "skipped " << c.name << ": the file system here refuses it\n";
      continue;
    }
    struct undo {
      std::string command;
      ~undo() {
        (void)shell(command);
      }
    } const undo_after{with_kept(c.unset)};
    expect_left_out(tree, c.kept, c.reason);
  }
}

// An ordinary user's preview of a tree it may read but not change, and of a sticky directory
// that holds another user's file: the cleaner, run by that user, would delete none of them.
TEST(PreviewAgainstCleaner, WhatTheUserMayNotRemoveIsNotShown) {
  const std::string setpriv = "/usr/bin/setpriv";
  if (!has_posix_files || !running_as_root() || !fs::exists(setpriv)) {
    GTEST_SKIP() << "needs root and setpriv, to run the preview as another user";
  }
  temp_tree home;
  temp_tree tree;
  tree.file("theirs/a.obj");
  tree.file("theirs/sub/b.obj");
  tree.file("unsearchable/c.obj");
  tree.dir("sticky");
  tree.file("sticky/theirs.obj");
  const installed_pair programs(home.root(), ".obj\n");
  const auto readable = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                        fs::perms::others_read | fs::perms::others_exec;
  for (const fs::path& p : {home.root(), home.at("morvastel.txt"), tree.root(), tree.at("theirs"),
                            tree.at("theirs/sub")}) {
    fs::permissions(p, readable);
  }
  fs::permissions(programs.preview, readable);
  // Readable and writable by all, but searched by its owner only (0766): its entries can be
  // listed but not removed, nor asked about.
  fs::permissions(tree.at("unsearchable"), fs::perms::owner_all | fs::perms::group_read |
                                               fs::perms::group_write | fs::perms::others_read |
                                               fs::perms::others_write);
  fs::permissions(tree.at("sticky"), fs::perms::all | fs::perms::sticky_bit);
  // The user's own file in the sticky directory, which it may remove.
  ASSERT_EQ(std::system(("setpriv --reuid=65534 --regid=65534 --clear-groups touch " +
                         tree.at("sticky/mine.obj").string())
                            .c_str()),
            0);
  child_process p(setpriv, {setpriv, "--reuid=65534", "--regid=65534", "--clear-groups",
                            programs.preview, tree.str()});
  ASSERT_EQ(p.wait_exit(line_timeout), 0) << p.err();
  EXPECT_EQ(printed(p.out(), newline), path_set{tree.at("sticky/mine.obj").string()});
  EXPECT_NE(p.err().find("; 4 not permitted\n"), std::string::npos) << p.err();
}

// On Windows a link to a directory is listed as a link, and the file deletion fails on it.
TEST(PreviewAgainstCleaner, OnWindowsALinkToADirectoryIsNotShown) {
  if (!on_windows) {
    GTEST_SKIP() << "POSIX removes a link to a directory as any link";
  }
  temp_tree tree;
  temp_tree outside;
  outside.file("kept.obj", "data");
  tree.file("a.obj", "data");
  if (!make_directory_junction(tree.at("dirlink.obj"), outside.root())) {
    GTEST_SKIP() << "no junction or directory link can be made here";
  }
  expect_left_out(tree, "dirlink.obj", "1 links to directories");
  EXPECT_TRUE(outside.exists("kept.obj"));
}

// Makes `levels` directories one inside the other below `root`, each holding "f.obj": a path
// too long to be written whole, so each level is made from the one above.
void make_chain(const fs::path& root, int levels) {
  const fs::path before = fs::current_path();
  fs::current_path(root);
  for (int i = 0; i < levels; ++i) {
    fs::create_directory("d");
    fs::current_path("d");
    std::ofstream("f.obj") << "";
  }
  fs::current_path(before);
}

// Under a low limit on open files (prlimit, as a shell's ulimit sets it) the preview checks
// every file it lists, and lists what the cleaner under the same limit deletes. Where the walk
// cannot open a directory for lack of descriptors, both programs name it on standard error and
// the preview fails; the cleaner goes on with what it listed.
TEST(PreviewAgainstCleaner, UnderALowOpenFileLimitTheListIsWhatTheCleanerDeletes) {
  const std::string prlimit = "/usr/bin/prlimit";
  if (!has_posix_files || !fs::exists(prlimit)) {
    GTEST_SKIP() << "needs POSIX and prlimit, to run the programs under a limit on open files";
  }
  struct limit_case {
    const char* name;
    int limit;
    bool walk_cut;  // the walk meets a directory it cannot open
    std::function<void(const temp_tree& t)> make;
  };
  const auto side_by_side = [](int count) {
    return [count](const temp_tree& t) {
      for (int i = 0; i < count; ++i) {
        t.file("d" + std::to_string(i) + "/f.obj");
      }
    };
  };
  const limit_case cases[] = {
      {"100 directories under 64", 64, false, side_by_side(100)},
      {"1,100 directories under the common 1024", 1024, false, side_by_side(1100)},
      {"a chain of 30 under 48", 48, false, [](const temp_tree& t) { make_chain(t.root(), 30); }},
      {"a chain of 120 under 64", 64, true, [](const temp_tree& t) { make_chain(t.root(), 120); }},
  };
  for (const limit_case& c : cases) {
    SCOPED_TRACE(c.name);
    temp_tree home;
    temp_tree tree;
    c.make(tree);
    const installed_pair programs(home.root(), ".obj\n");
    const std::string limit = "--nofile=" + std::to_string(c.limit) + ":" + std::to_string(c.limit);
    const path_set before = files_of(tree.str());
    child_process p(prlimit, {prlimit, limit, programs.preview, tree.str()});
    ASSERT_EQ(p.wait_exit(line_timeout), c.walk_cut ? 1 : 0) << p.err();
    const path_set shown = printed(p.out(), newline);
    const std::string unopened = ": not listed: too many open files\n";
    if (c.walk_cut) {
      EXPECT_EQ(p.err().rfind("morvastel-preview: " + tree.str() + "/d/d/", 0), 0U) << p.err();
      EXPECT_NE(p.err().find(unopened), std::string::npos) << p.err();
      EXPECT_NE(p.err().find("; 1 not checked, 1 directories not opened (too many open files)\n"),
                std::string::npos)
          << p.err();
    } else {
      EXPECT_EQ(shown, before) << "a file left unchecked: " << p.err();
      EXPECT_EQ(p.err().find(unopened), std::string::npos) << p.err();
    }

    child_process cleaner(prlimit, {prlimit, limit, programs.cleaner.path(), tree.str()});
    ASSERT_TRUE(cleaner.read_until(newline, line_timeout, 3)) << cleaner.out() << cleaner.err();
    cleaner.read_for(300ms);
    cleaner.kill();
    EXPECT_TRUE(std::regex_match(cleaner.out(), timing_lines())) << cleaner.out();
    EXPECT_EQ(cleaner.err().find(unopened) != std::string::npos, c.walk_cut) << cleaner.err();
    const path_set after = files_of(tree.str());
    path_set deleted;
    std::set_difference(before.begin(), before.end(), after.begin(), after.end(),
                        std::inserter(deleted, deleted.end()));
    EXPECT_EQ(shown, deleted);
    EXPECT_FALSE(deleted.empty());
  }
}

TEST(PreviewAgainstCleaner, ATreeDeeperThanAnyFullPathIsShownWhole) {
  if (!has_posix_files) {
    GTEST_SKIP() << "paths past the Windows path length cannot be listed there";
  }
  temp_tree home;
  temp_tree tree;
  // 200 levels of 30-byte names: paths of about 6,200 bytes, past PATH_MAX.
  const std::string level(29, 'd');
  const fs::path before = fs::current_path();
  fs::current_path(tree.root());
  for (int i = 0; i < 200; ++i) {
    fs::create_directory(level);
    fs::current_path(level);
    std::ofstream("out.obj") << "";
    std::ofstream("in.txt") << "";
  }
  fs::current_path(before);
  const installed_pair programs(home.root(), ".obj\n");
  child_process p(programs.preview, {programs.preview, tree.str()});
  ASSERT_EQ(p.wait_exit(line_timeout), 0) << p.err();
  const path_set shown = printed(p.out(), newline);
  EXPECT_EQ(shown.size(), 200U);
  std::string deepest = tree.str();
  for (int i = 0; i < 200; ++i) {
    deepest += "/" + level;
  }
  EXPECT_EQ(shown.count(deepest + "/out.obj"), 1U);
  run_until_idle(programs.cleaner, tree.str());
  fs::current_path(tree.root());
  for (int i = 0; i < 200; ++i) {
    fs::current_path(level);
  }
  EXPECT_FALSE(fs::exists("out.obj"));
  EXPECT_TRUE(fs::exists("in.txt"));
  fs::current_path(before);
}

TEST(PreviewProgram, OptionsAndErrorsAsTheUserSeesThem) {
  temp_tree home;
  temp_tree tree;
  tree.file("a.obj");
  temp_tree elsewhere;
  elsewhere.file("try.txt", ".obj\n");
  const std::string preview = (home.at("morvastel-preview")).string() + (on_windows ? ".exe" : "");
  fs::copy_file(preview_under_test(), preview);
  struct run_case {
    std::vector<std::string> args;
    int status;
    bool out_empty;
    std::string err_start;
  };
  const std::string missing = (home.at("morvastel.txt")).string();
  const run_case cases[] = {
      {{tree.str()}, 1, true, "unable to find " + missing + newline},
      {{"--config", elsewhere.at("try.txt").string(), tree.str()},
       0,
       false,
       "morvastel-preview: 1 of 1"},
      {{"--help"}, 0, false, ""},
      {{"--version"}, 0, false, ""},
      {{}, 2, true, "morvastel-preview: no DIR given"},
      {{"--what", tree.str()}, 2, true, "morvastel-preview: unknown option --what"},
  };
  for (const run_case& c : cases) {
    std::vector<std::string> args{preview};
    args.insert(args.end(), c.args.begin(), c.args.end());
    child_process p(preview, args);
    EXPECT_EQ(p.wait_exit(line_timeout), c.status) << args.back();
    EXPECT_EQ(p.out().empty(), c.out_empty) << args.back() << ": " << p.out();
    EXPECT_EQ(p.err().rfind(c.err_start, 0), 0U) << args.back() << ": " << p.err();
  }
  EXPECT_TRUE(tree.exists("a.obj"));
}

// The warnings as a user gets them: from the built preview, on standard error, each with the
// file and its line, and none with --quiet.
TEST(PreviewProgram, WarnsAboutTheConfigurationsLines) {
  temp_tree home;
  temp_tree tree;
  tree.file("a.obj");
  const installed_pair programs(home.root(), ".pdb\r\n*.obj\r\n// fine\r\n.res\r\n");
  const std::string config = programs.cleaner.config_path().string();
  const std::string expected = "morvastel-preview: " + config +
                               ": line 2: \"*.obj\" is a literal suffix; did you mean \".obj\"?" +
                               newline + "morvastel-preview: " + config +
                               ": line 4: \".res\" is a protected suffix and is ignored" + newline;
  child_process p(programs.preview, {programs.preview, tree.str()});
  EXPECT_EQ(p.wait_exit(line_timeout), 0);
  EXPECT_EQ(p.out(), "");
  EXPECT_EQ(p.err().substr(0, expected.size()), expected);
  EXPECT_EQ(count_of(p.err(), newline), 3) << p.err();  // and the summary

  child_process quiet(programs.preview, {programs.preview, "-q", tree.str()});
  EXPECT_EQ(quiet.wait_exit(line_timeout), 0);
  EXPECT_EQ(quiet.err(), "");

  // Saved as "Unicode" by Notepad: read decoded, which the preview says, and the keep list
  // keeps what it lists.
  programs.cleaner.write_config("\xFF\xFE" + utf16le_bytes(u"!\r\n.obj\r\n"));
  child_process unicode(programs.preview, {programs.preview, tree.str()});
  EXPECT_EQ(unicode.wait_exit(line_timeout), 0);
  EXPECT_EQ(unicode.out(), "");
  EXPECT_EQ(
      unicode.err().rfind("morvastel-preview: " + config +
                              ": line 1: the file was read as UTF-16, little-endian" + newline,
                          0),
      0U)
      << unicode.err();
  EXPECT_EQ(count_of(unicode.err(), newline), 2) << unicode.err();  // and the summary
}

// The lines of `text` after the line `command`, up to the first that `stop` says ends them.
std::vector<std::string> lines_after(const std::string& text, const std::string& command,
                                     const std::function<bool(const std::string&)>& stop) {
  std::vector<std::string> lines;
  std::size_t at = text.find("\n" + command + "\n");
  if (at == std::string::npos) {
    ADD_FAILURE() << "the README has no line " << command;
    return lines;
  }
  at += command.size() + 2;
  for (std::size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
    const std::string line = text.substr(at, end - at);
    if (stop(line)) {
      break;
    }
    lines.push_back(line.substr(std::min<std::size_t>(4, line.size())));  // the indent
  }
  return lines;
}

std::string read_whole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << "no " << path;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string readme_text() {
  return read_whole(native_path_of(MORVASTEL_SOURCE_DIR) + (on_windows ? "\\" : "/") + "README.md");
}

bool command_or_end(const std::string& line) {
  return line.rfind("    ", 0) != 0 || line.rfind("    $ ", 0) == 0;
}

// The README's worked example: the tree it describes (names and sizes), made below `tree`
// as "atlas".
void make_worked_example(const std::string& readme, const temp_tree& tree) {
  const std::vector<std::string> tree_lines = lines_after(
      readme, "    $ cd ~/src/atlas && find . -type f -printf '%s %p\\n'", command_or_end);
  ASSERT_FALSE(tree_lines.empty());
  for (const std::string& line : tree_lines) {
    const std::size_t space = line.find(" ./");
    ASSERT_NE(space, std::string::npos) << line;
    tree.file("atlas/" + line.substr(space + 3),
              std::string(std::stoul(line.substr(0, space)), 'x'));
  }
}

// What a program printed, one path a line below `tree`'s "atlas", as the README writes them.
path_set shown_below_atlas(const temp_tree& tree, const std::string& out) {
  path_set shown;
  const std::string prefix = tree.at("atlas").string() + native_separator;
  for (std::string path : printed(out, newline)) {
    EXPECT_EQ(path.rfind(prefix, 0), 0U) << path;
    path.erase(0, std::min(prefix.size(), path.size()));
    std::replace(path.begin(), path.end(), '\\', '/');
    shown.insert(path);
  }
  return shown;
}

// The README's two previews of its worked example, with the sample and with the keep list it
// shows, run on the tree that the example describes: the same paths (as a set: a real
// directory lists in the file system's order) and the same summary line.
TEST(PreviewProgram, TheReadmesExamplesAreWhatItPrints) {
  const std::string readme = readme_text();
  struct example {
    const char* name;
    std::string command;
    std::string config;  // empty: the one the README shows after "$ cat ~/try.txt"
  };
  const example examples[] = {
      {"the sample", "    $ ~/src/morvastel/build/release/morvastel-preview build",
       read_whole(native_path_of(MORVASTEL_SAMPLE_CONFIG))},
      {"a keep list tried",
       "    $ cd ~/src/atlas && ~/src/morvastel/build/release/morvastel-preview --config "
       "~/try.txt build",
       ""},
  };
  for (const example& e : examples) {
    SCOPED_TRACE(e.name);
    const std::vector<std::string> output = lines_after(readme, e.command, command_or_end);
    ASSERT_GE(output.size(), 2U);
    std::string config = e.config;
    if (config.empty()) {
      for (const std::string& line : lines_after(readme, "    $ cat ~/try.txt", command_or_end)) {
        config += line + "\n";
      }
    }
    temp_tree home;
    temp_tree tree;
    make_worked_example(readme, tree);
    home.file("try.txt", config);
    const installed_pair programs(home.root(), "");
    child_process p(programs.preview, {programs.preview, "--config", home.at("try.txt").string(),
                                       tree.at("atlas/build").string()});
    ASSERT_EQ(p.wait_exit(line_timeout), 0) << p.err();
    EXPECT_EQ(shown_below_atlas(tree, p.out()), path_set(output.begin(), output.end() - 1));
    EXPECT_EQ(p.err(), output.back() + newline);
  }
}

// The worked example's clean, with the sample: what `find` shows afterwards is what is left.
TEST(PreviewProgram, TheReadmesCleanLeavesWhatItShows) {
  const std::string readme = readme_text();
  const std::vector<std::string> left = lines_after(readme, "    $ find . -type f", command_or_end);
  ASSERT_FALSE(left.empty());
  temp_tree home;
  temp_tree tree;
  make_worked_example(readme, tree);
  const installed_pair programs(home.root(), read_whole(native_path_of(MORVASTEL_SAMPLE_CONFIG)));
  child_process p = programs.cleaner.start({tree.at("atlas/build").string()});
  ASSERT_TRUE(p.read_until(newline, line_timeout, 3)) << p.out() << p.err();
  p.kill();
  path_set documented;
  for (const std::string& line : left) {
    documented.insert(line.substr(2));  // "./"
  }
  path_set there;
  for (const auto& f : fs::recursive_directory_iterator(tree.at("atlas"))) {
    if (f.is_regular_file()) {
      std::string path = fs::relative(f.path(), tree.at("atlas")).generic_string();
      there.insert(path);
    }
  }
  EXPECT_EQ(there, documented);
}

// The README's starting keep list for a CMake project built in its source tree, on such a
// tree: the project stays, what the build made goes.
TEST(PreviewProgram, TheReadmesCMakeKeepListKeepsTheProject) {
  const std::string readme = readme_text();
  const std::string intro = "list for a CMake project built in its own source tree:\n\n";
  const std::size_t at = readme.find(intro);
  ASSERT_NE(at, std::string::npos) << "no CMake keep list in the README";
  std::string config;
  std::istringstream block(readme.substr(at + intro.size()));
  for (std::string line; std::getline(block, line) && line.rfind("      ", 0) == 0;) {
    config += line.substr(6) + "\n";
  }
  ASSERT_NE(config.find("!\n"), std::string::npos) << config;
  temp_tree home;
  temp_tree tree;
  const std::vector<std::string> project = {"CMakeLists.txt",   "src/CMakeLists.txt", "src/main.cc",
                                            "src/util.cxx",     "src/util.hh",        "src/a.hpp",
                                            "cmake/Find.cmake", "tools/gen.py",       "config.h.in",
                                            "README.md",        ".git/HEAD"};
  const std::vector<std::string> made = {"CMakeCache.txt", "src/CMakeFiles/app.dir/main.cc.o",
                                         "app", "a.out", "src/libutil.a"};
  for (const auto& list : {project, made}) {
    for (const std::string& f : list) {
      tree.file(f);
    }
  }
  home.file("keep.txt", config);
  const installed_pair programs(home.root(), "");
  child_process p(programs.preview,
                  {programs.preview, "--config", home.at("keep.txt").string(), tree.str()});
  ASSERT_EQ(p.wait_exit(line_timeout), 0) << p.err();
  path_set shown;
  for (std::string path : printed(p.out(), newline)) {
    path.erase(0, tree.str().size() + 1);
    std::replace(path.begin(), path.end(), '\\', '/');
    shown.insert(path);
  }
  EXPECT_EQ(shown, path_set(made.begin(), made.end()));
}

// A preview whose list cannot be written, all of it, has failed: a script that saves the list
// to review it must not take a cut one for the whole.
TEST(PreviewProgram, OutputThatCannotBeWrittenIsAFailure) {
  const std::string full_device = native_path_of("/dev/full");
  // Under wine the device is the host's, which the Windows side cannot look at.
  if (!on_windows && !fs::exists(full_device)) {
    GTEST_SKIP() << "no /dev/full on this machine";
  }
  temp_tree home;
  temp_tree tree;
  for (int i = 0; i < 50; ++i) {
    tree.file("out" + std::to_string(i) + ".obj");
  }
  tree.file("a.txt");
  const installed_pair programs(home.root(), ".obj\n");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{tree.str()}, {"--help"}, {"--version"}}) {
    std::vector<std::string> line{programs.preview};
    line.insert(line.end(), args.begin(), args.end());
    child_process p(programs.preview, line, full_device);
    EXPECT_EQ(p.wait_exit(line_timeout), 1) << args.front();
    const std::string start = "morvastel-preview: standard output: ";
    EXPECT_EQ(p.err().rfind(start, 0), 0U) << args.front() << ": " << p.err();
    EXPECT_GT(p.err().size(), start.size() + newline.size()) << "no reason given";
    EXPECT_EQ(count_of(p.err(), newline), 1) << p.err();
  }
  EXPECT_TRUE(tree.exists("out0.obj"));
}

// The cleaner lists nothing in silence where DIR cannot be listed; the preview says why.
TEST(PreviewProgram, ADirThatCannotBeListedIsAnError) {
  temp_tree home;
  temp_tree tree;
  tree.file("file.obj");
  tree.dir("locked");
  tree.file("locked/x.obj");
  const installed_pair programs(home.root(), ".obj\n");
  struct dir_case {
    std::string dir;
    const char* reason;  // POSIX's words; Windows has its own
    bool needs_permissions;
  };
  const dir_case cases[] = {
      {tree.at("missing").string(), "No such file or directory", false},
      {tree.at("file.obj").string(), "Not a directory", false},
      {tree.at("locked").string(), "Permission denied", true},
  };
  const bool permissions_hold = has_posix_files && !running_as_root();
  for (const dir_case& c : cases) {
    if (c.needs_permissions && !permissions_hold) {
      continue;
    }
    if (c.needs_permissions) {
      fs::permissions(c.dir, fs::perms::none);
    }
    child_process p(programs.preview, {programs.preview, c.dir});
    EXPECT_EQ(p.wait_exit(line_timeout), 1) << c.dir;
    EXPECT_EQ(p.out(), "") << c.dir;
    const std::string start = "morvastel-preview: " + c.dir + ": ";
    if (on_windows) {
      EXPECT_EQ(p.err().rfind(start, 0), 0U) << p.err();
      EXPECT_GT(p.err().size(), start.size() + newline.size()) << "no reason given";
    } else {
      const std::string said = start + c.reason;
      EXPECT_EQ(p.err(), said + newline);
    }
    if (c.needs_permissions) {
      fs::permissions(c.dir, fs::perms::owner_all);
    }
  }
}

}  // namespace
}  // namespace morvastel::testing
