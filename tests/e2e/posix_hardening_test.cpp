// The Linux program attacked: file systems whose listings mislead, other ways of starting it,
// a tree changed while the configuration holds the run, and failures from the outside.
#include <elf.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "support/installed_program.hpp"
#include "support/process.hpp"
#include "support/program_run.hpp"
#include "support/scoped_mount.hpp"
#include "support/special_files.hpp"
#include "support/temp_tree.hpp"
#include "support/test_platform.hpp"

namespace morvastel::testing {
namespace {

namespace fs = std::filesystem;

// The interpreter that an ELF program names for itself; empty where it names none.
std::string interpreter_of(const std::string& program) {
  std::ifstream in(program, std::ios::binary);
  Elf64_Ehdr header{};
  in.read(reinterpret_cast<char*>(&header), sizeof header);
  if (!in || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
      header.e_ident[EI_CLASS] != ELFCLASS64) {
    return {};
  }
  for (std::uint64_t i = 0; i < header.e_phnum; ++i) {
    Elf64_Phdr segment{};
    in.seekg(static_cast<std::streamoff>(header.e_phoff + i * header.e_phentsize));
    in.read(reinterpret_cast<char*>(&segment), sizeof segment);
    if (in && segment.p_type == PT_INTERP) {
      std::string path(segment.p_filesz, '\0');
      in.seekg(static_cast<std::streamoff>(segment.p_offset));
      in.read(path.data(), static_cast<std::streamsize>(path.size()));
      const std::size_t end = path.find('\0');  // the name ends with a zero byte
      if (end != std::string::npos) {
        path.resize(end);
      }
      return path;
    }
  }
  return {};
}

// The program and its configuration inside the tree it cleans, with a keep list that keeps
// nothing: whatever the guard misses is deleted.
class ProgramInItsTree : public ::testing::Test {
 protected:
  temp_tree base;

  // `tree` must exist; the program goes to tree/bin with its configuration.
  static installed_program install_in(const fs::path& tree) {
    fs::create_directories(tree / "bin");
    installed_program program(tree / "bin");
    program.write_config("!\n");
    std::ofstream(tree / "junk.obj") << "x";
    return program;
  }

  static void expect_only_the_guarded_left(const fs::path& tree) {
    EXPECT_TRUE(fs::exists(tree / "bin" / "morvastel"));
    EXPECT_TRUE(fs::exists(tree / "bin" / "morvastel.txt"));
    EXPECT_FALSE(fs::exists(tree / "junk.obj"));
  }
};

TEST_F(ProgramInItsTree, StartedThroughTheDynamicLoaderItKeepsItself) {
  const fs::path tree = base.at("tree");
  const installed_program program = install_in(tree);
  const std::string loader = interpreter_of(program.path());
  if (loader.empty()) {
    GTEST_SKIP() << "the program names no dynamic loader";
  }
  // The loader is then the running image; the command line still names the program.
  child_process p(loader, {loader, program.path(), tree.string()});
  finish_run(p);
  expect_only_the_guarded_left(tree);
}

// An overlay over layers on different file systems, after a copy-up: its listing gives the
// upper layer's inodes, and a status query the lower layer's.
TEST_F(ProgramInItsTree, OnAnOverlayAfterACopyUpItKeepsItself) {
  base.dir("lower");
  base.dir("upper");
  base.dir("work");
  base.dir("tree");
  const scoped_mount lower("tmpfs", base.at("lower"), "tmpfs", 0);
  if (!lower.active()) {
    GTEST_SKIP() << "no mount allowed here (" << lower.why() << ")";
  }
  install_in(base.at("lower"));
  const scoped_mount overlay("overlay", base.at("tree"), "overlay", 0,
                             "lowerdir=" + base.at("lower").string() +
                                 ",upperdir=" + base.at("upper").string() +
                                 ",workdir=" + base.at("work").string());
  if (!overlay.active()) {
    GTEST_SKIP() << "no overlay file system here (" << overlay.why() << ")";
  }
  const fs::path tree = base.at("tree");
  const std::string program = (tree / "bin" / "morvastel").string();
  // Any change copies a file up; these change nothing but their times.
  fs::last_write_time(program, fs::file_time_type::clock::now());
  fs::last_write_time(tree / "bin" / "morvastel.txt", fs::file_time_type::clock::now());
  child_process p(program, {program, tree.string()});
  finish_run(p);
  expect_only_the_guarded_left(tree);
}

// The program's path given to another file while the configuration holds the run: the
// running program, listed under another name too, is the one to keep, not whatever its path
// names by the time of the deletion.
TEST_F(ProgramInItsTree, ItsPathReplacedDuringTheRunItKeepsTheRunningOne) {
  const fs::path tree = base.at("tree");
  fs::create_directories(tree / "bin");
  const installed_program program(tree / "bin");
  fs::create_hard_link(program.path(), tree / "bin" / "alias");
  std::ofstream(tree / "junk.obj") << "x";
  ASSERT_TRUE(make_fifo(program.config_path()));
  child_process p = program.start({tree.string()});
  ASSERT_TRUE(p.read_until(newline, line_timeout)) << p.out();
  fs::remove(program.path());
  std::ofstream(program.path()) << "another file";
  ASSERT_TRUE(write_to_fifo(program.config_path(), "!\n", line_timeout));
  finish_run(p);
  EXPECT_TRUE(fs::exists(tree / "bin" / "alias"));
  EXPECT_TRUE(fs::exists(program.config_path()));
  EXPECT_FALSE(fs::exists(tree / "junk.obj"));
}

// Starts the program on base/T with a delete list for .obj, lets `swap` change the tree while
// the configuration holds the run, and lets the run finish.
void run_swapped(const temp_tree& base, const std::function<void()>& swap) {
  temp_tree home;
  installed_program program(home.root());
  ASSERT_TRUE(make_fifo(program.config_path()));
  child_process p = program.start({base.at("T").string()});
  ASSERT_TRUE(p.read_until(newline, line_timeout)) << p.out();
  swap();
  ASSERT_TRUE(write_to_fifo(program.config_path(), ".obj\n", line_timeout));
  ASSERT_TRUE(p.read_until(newline, line_timeout, 3)) << p.out();
  p.kill();
}

// The tree as listed is T; while the configuration holds the run, part of it is swapped for
// a place outside that holds the same names. Nothing of that place may go.
TEST(TreeSwappedDuringTheRun, NothingOutsideWhatWasListedIsDeleted) {
  struct swap_case {
    const char* name;
    std::function<void(const temp_tree& base)> swap;
  };
  const swap_case cases[] = {
      {"the argument replaced by a link",
       [](const temp_tree& base) {
         fs::rename(base.at("T"), base.at("T_moved"));
         fs::create_directory_symlink(base.at("outside"), base.at("T"));
       }},
      {"the argument replaced by another directory",
       [](const temp_tree& base) {
         fs::rename(base.at("T"), base.at("T_moved"));
         fs::rename(base.at("outside"), base.at("T"));
         fs::create_directory_symlink(base.at("T"), base.at("outside"));
       }},
      {"a subdirectory replaced by one moved in from outside",
       [](const temp_tree& base) {
         fs::rename(base.at("T/S"), base.at("S_moved"));
         fs::rename(base.at("outside/S"), base.at("T/S"));
         fs::create_directory_symlink(base.at("T/S"), base.at("outside/S"));
       }},
  };
  for (const swap_case& c : cases) {
    SCOPED_TRACE(c.name);
    temp_tree base;
    for (const char* f : {"T/a.obj", "T/S/c.obj", "T/S/U/d.obj", "outside/a.obj", "outside/S/c.obj",
                          "outside/S/U/d.obj"}) {
      base.file(f, "data");
    }
    run_swapped(base, [&] { c.swap(base); });
    for (const char* f : {"a.obj", "S/c.obj", "S/U/d.obj"}) {
      EXPECT_EQ(base.read(std::string("outside/") + f), "data") << f;
    }
  }
}

TEST(TreeSwappedDuringTheRun, NothingIsDeletedInADirectoryMountedOverAListedOne) {
  temp_tree base;
  for (const char* f : {"T/S/c.obj", "T/a.obj", "outside/c.obj"}) {
    base.file(f, "data");
  }
  std::optional<scoped_mount> over;
  run_swapped(base,
              [&] { over.emplace(base.at("outside").c_str(), base.at("T/S"), nullptr, MS_BIND); });
  ASSERT_TRUE(over.has_value());
  if (!over->active()) {
    GTEST_SKIP() << "no mount allowed here (" << over->why() << ")";
  }
  EXPECT_EQ(base.read("outside/c.obj"), "data");
  EXPECT_FALSE(base.exists("T/a.obj"));
}

// The same deep below the start, where the cleaner holds the directories it listed from the
// listing to the deletion: a held directory is no way down once its name leads elsewhere,
// neither to what now lies there nor to itself where it was moved.
TEST(TreeSwappedDuringTheRun, DeepBelowTheStartNothingOutsideWhatWasListedIsDeleted) {
  const std::string deep = "T/p/p/p/p/p/p/p/p/p/";
  struct swap_case {
    const char* name;
    // Makes the swap; false where it cannot be made here.
    std::function<bool(const temp_tree& base, std::optional<scoped_mount>& over)> swap;
    std::string outside_now;  // where the directory from outside lies after the swap
    std::string listed_now;   // where the listed one lies, where it can be read
  };
  const swap_case cases[] = {
      {"replaced by one moved in from outside",
       [&](const temp_tree& base, std::optional<scoped_mount>&) {
         fs::rename(base.at(deep + "S"), base.at("S_moved"));
         fs::rename(base.at("outside/S"), base.at(deep + "S"));
         return true;
       },
       deep + "S", "S_moved"},
      {"replaced by a link to outside",
       [&](const temp_tree& base, std::optional<scoped_mount>&) {
         fs::rename(base.at(deep + "S"), base.at("S_moved"));
         fs::create_directory_symlink(base.at("outside/S"), base.at(deep + "S"));
         return true;
       },
       "outside/S", "S_moved"},
      {"mounted over from outside",
       [&](const temp_tree& base, std::optional<scoped_mount>& over) {
         over.emplace(base.at("outside/S").c_str(), base.at(deep + "S"), nullptr, MS_BIND);
         return over->active();
       },
       "outside/S", ""},
  };
  for (const swap_case& c : cases) {
    SCOPED_TRACE(c.name);
    temp_tree base;
    for (const std::string& f :
         {deep + "a.obj", deep + "S/c.obj", deep + "S/U/d.obj", std::string("outside/S/c.obj"),
          std::string("outside/S/U/d.obj")}) {
      base.file(f, "data");
    }
    std::optional<scoped_mount> over;
    bool swapped = false;
    run_swapped(base, [&] { swapped = c.swap(base, over); });
    if (!swapped) {
      continue;  // no mount allowed here
    }
    for (const char* f : {"/c.obj", "/U/d.obj"}) {
      EXPECT_EQ(base.read(c.outside_now + f), "data") << f;
      if (!c.listed_now.empty()) {
        EXPECT_EQ(base.read(c.listed_now + f), "data") << f;
      }
    }
    EXPECT_FALSE(base.exists(deep + "a.obj"));
  }
}

// Sets environment variables for the programs the test starts, and restores them.
class scoped_environment {
 public:
  scoped_environment() = default;
  scoped_environment(const scoped_environment&) = delete;
  scoped_environment& operator=(const scoped_environment&) = delete;
  ~scoped_environment() {
    // The last set first, so that a variable set twice gets its first old value back.
    std::for_each(saved_.rbegin(), saved_.rend(), [](const auto& saved) {
      if (saved.second) {
        ::setenv(saved.first.c_str(), saved.second->c_str(), 1);
      } else {
        ::unsetenv(saved.first.c_str());
      }
    });
  }
  void set(const std::string& name, const std::string& value) {
    const char* old = std::getenv(name.c_str());
    saved_.emplace_back(name, old == nullptr ? std::nullopt : std::optional<std::string>(old));
    ::setenv(name.c_str(), value.c_str(), 1);
  }
  std::string get(const std::string& name) const {
    const char* value = std::getenv(name.c_str());
    return value == nullptr ? std::string() : value;
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Makes the programs started from now on refuse statx with `statx_errno`, and fstat of a
// directory with `dir_fstat_errno` where it is not 0; the first refusal makes `mark`.
void refuse_status_queries(scoped_environment& env, int statx_errno, int dir_fstat_errno,
                           const fs::path& mark) {
  env.set("LD_PRELOAD", MORVASTEL_STATUS_REFUSAL_SHIM);
  // The sanitizers' runtime wants to come first; it works as well after the shim.
  const std::string asan = env.get("ASAN_OPTIONS");
  env.set("ASAN_OPTIONS", (asan.empty() ? "" : asan + ":") + "verify_asan_link_order=0");
  env.set("MORVASTEL_SHIM_STATX_ERRNO", std::to_string(statx_errno));
  env.set("MORVASTEL_SHIM_DIR_FSTAT_ERRNO", std::to_string(dir_fstat_errno));
  env.set("MORVASTEL_SHIM_MARK", mark.string());
}

// A sandbox's filter may refuse statx with any error. The cleaner must then still know each
// directory it listed, by the plain status query: a directory swapped in while the
// configuration holds the run keeps its files. Where no directory can be told at all, the
// start neither, both programs refuse it. The preview, on the tree as listed, shows what the
// cleaner would delete.
TEST(StatusQueriesRefused, NoDirectoryIsEnteredUnchecked) {
  struct refusal_case {
    const char* name;
    int statx_errno;
    int dir_fstat_errno;  // 0: fstat answers
    bool start_known;     // false: both programs refuse the start
  };
  const refusal_case cases[] = {
      {"statx refused with EACCES", EACCES, 0, true},
      {"statx refused with EINVAL", EINVAL, 0, true},
      {"statx refused with EPERM", EPERM, 0, true},
      // No directory's identity to be had, the start's neither: it might be "/".
      {"statx and fstat of directories refused", EACCES, EACCES, false},
  };
  for (const refusal_case& c : cases) {
    SCOPED_TRACE(c.name);
    temp_tree base;
    for (const char* f : {"T/a.obj", "T/S/b.obj", "T/keep.txt", "out/S/b.obj"}) {
      base.file(f, "data");
    }
    temp_tree home;
    installed_program program(home.root());
    const std::string preview = (home.root() / "morvastel-preview").string();
    fs::copy_file(preview_under_test(), preview);
    program.write_config(".obj\n");
    scoped_environment env;
    const fs::path mark = home.at("refused");
    refuse_status_queries(env, c.statx_errno, c.dir_fstat_errno, mark);

    // Relative paths, so that the printed ones do not depend on where the tree is.
    const fs::path here = fs::current_path();
    fs::current_path(base.root());
    child_process shown(preview, {preview, "T"});
    const std::optional<int> status = shown.wait_exit(line_timeout);
    fs::current_path(here);
    if (!fs::exists(mark)) {
      GTEST_SKIP() << "the programs do not load a preloaded library (a static build)";
    }
    EXPECT_EQ(base.read("T/a.obj"), "data") << "the preview deleted";
    if (!c.start_known) {
      EXPECT_EQ(status, 2);
      EXPECT_EQ(shown.err(), "morvastel-preview: refusing to clean the root of a file system: T\n");
      child_process cleaner = program.start({base.at("T").string()});
      EXPECT_EQ(cleaner.wait_exit(line_timeout), 2);
      EXPECT_EQ(base.read("T/a.obj"), "data");
      continue;
    }
    ASSERT_EQ(status, 0) << shown.err();
    EXPECT_EQ(shown.out(), "T/S/b.obj\nT/a.obj\n");
    EXPECT_EQ(shown.err(),
              "morvastel-preview: 2 of 3 listed files would be deleted, 8 B (delete list)\n");

    run_swapped(base, [&] {
      fs::rename(base.at("T/S"), base.at("T/S.listed"));
      fs::rename(base.at("out/S"), base.at("T/S"));
    });
    EXPECT_EQ(base.read("T/S/b.obj"), "data") << "a file never listed was deleted";
    EXPECT_EQ(base.read("T/S.listed/b.obj"), "data");
    EXPECT_FALSE(base.exists("T/a.obj"));
  }
}

// A file bind-mounted over a tree file from the same file system keeps the device and the
// inode, and the cleaner's removal fails as busy. Before Linux 5.8 statx cannot say it is a
// mount's root (before 4.11 there is no statx): the mount ids of the file and its directory
// tell it, or where the file system names no file by handle, the kernel's mount table. Where
// nothing tells, the preview says so.
TEST(MountPointsOnOlderKernels, AFileMountedFromTheSameFileSystemIsNotShown) {
  struct kernel_case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> shim;
    bool told;  // false: nothing tells the mount, which the summary says
  };
  const std::string no_handles = std::to_string(EOPNOTSUPP);
  const std::string no_statx = std::to_string(ENOSYS);
  const kernel_case cases[] = {
      {"no mount-root attribute", {{"MORVASTEL_SHIM_NO_MOUNT_ROOT", "1"}}, true},
      {"no mount-root attribute, no file handles",
       {{"MORVASTEL_SHIM_NO_MOUNT_ROOT", "1"}, {"MORVASTEL_SHIM_HANDLE_ERRNO", no_handles}},
       true},
      {"no statx", {{"MORVASTEL_SHIM_STATX_ERRNO", no_statx}}, true},
      {"no statx, no file handles",
       {{"MORVASTEL_SHIM_STATX_ERRNO", no_statx}, {"MORVASTEL_SHIM_HANDLE_ERRNO", no_handles}},
       true},
      {"no mount-root attribute, no file handles, no mount table",
       {{"MORVASTEL_SHIM_NO_MOUNT_ROOT", "1"},
        {"MORVASTEL_SHIM_HANDLE_ERRNO", no_handles},
        {"MORVASTEL_SHIM_REFUSED_OPEN", "/proc/self/mountinfo"}},
       false},
  };
  for (const kernel_case& c : cases) {
    SCOPED_TRACE(c.name);
    temp_tree base;
    base.file("T/a.obj", "data");
    base.file("T/covered.obj", "under");
    base.file("over.dat", "over the tree's file");
    const scoped_mount mount(base.at("over.dat").c_str(), base.at("T/covered.obj"), nullptr,
                             MS_BIND);
    if (!mount.active()) {
      GTEST_SKIP() << "no bind mount allowed here (" << mount.why() << ")";
    }
    temp_tree home;
    installed_program program(home.root());
    const std::string preview = (home.root() / "morvastel-preview").string();
    fs::copy_file(preview_under_test(), preview);
    program.write_config(".obj\n");
    scoped_environment env;
    const fs::path mark = home.at("refused");
    refuse_status_queries(env, 0, 0, mark);
    for (const auto& [name, value] : c.shim) {
      env.set(name, value);
    }
    const fs::path here = fs::current_path();
    fs::current_path(base.root());
    child_process shown(preview, {preview, "T"});
    const std::optional<int> status = shown.wait_exit(line_timeout);
    fs::current_path(here);
    if (!fs::exists(mark)) {
      GTEST_SKIP() << "the programs do not load a preloaded library (a static build)";
    }
    ASSERT_EQ(status, 0) << shown.err();
    if (!c.told) {
      // Listed, as the summary owns: in the listing's order.
      const std::string& out = shown.out();
      EXPECT_TRUE(out == "T/covered.obj\nT/a.obj\n" || out == "T/a.obj\nT/covered.obj\n") << out;
      EXPECT_NE(shown.err().find("; mount points could not be told\n"), std::string::npos)
          << shown.err();
      continue;
    }
    EXPECT_EQ(shown.out(), "T/a.obj\n");
    EXPECT_NE(shown.err().find("; 1 in use\n"), std::string::npos) << shown.err();
    run_until_idle(program, base.at("T").string());
    EXPECT_FALSE(base.exists("T/a.obj"));
    EXPECT_TRUE(base.exists("T/covered.obj"));
  }
}

// Only what was listed as a file goes: a file or a link put where a listed (empty) directory
// was is a stranger, and stays, as does what the link leads to.
TEST(TreeSwappedDuringTheRun, AFileOrALinkPutWhereADirectoryWasStays) {
  struct replace_case {
    const char* name;
    std::function<void(const temp_tree& base)> replace;
  };
  const replace_case cases[] = {
      {"a file", [](const temp_tree& base) { base.file("T/E.obj", "new data"); }},
      {"a link to a file outside",
       [](const temp_tree& base) {
         fs::create_symlink(base.at("outside/victim"), base.at("T/E.obj"));
       }},
  };
  for (const replace_case& c : cases) {
    SCOPED_TRACE(c.name);
    temp_tree base;
    base.file("T/a.obj", "data");
    base.file("outside/victim", "data");
    base.dir("T/E.obj");
    run_swapped(base, [&] {
      fs::remove(base.at("T/E.obj"));
      c.replace(base);
    });
    EXPECT_FALSE(base.exists("T/a.obj"));
    EXPECT_TRUE(fs::exists(fs::symlink_status(base.at("T/E.obj"))));
    EXPECT_EQ(base.read("outside/victim"), "data");
  }
}

// Runs `command` through the shell, its output out of the test's way; true where it worked.
bool shell(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// A file system made in an image file and mounted for the test's time by `mount_command`
// (with IMAGE and MOUNT in it replaced); `active()` says whether it worked.
class image_mount {
 public:
  image_mount(const temp_tree& base, const std::string& make_command,
              const std::string& mount_command)
      : image_(base.at("image").string()), target_(base.at("mnt").string()) {
    fs::create_directories(target_);
    if (!shell("truncate -s 64M " + image_) || !shell(replaced(make_command))) {
      why_ = "cannot make the image (" + make_command + ")";
      return;
    }
    active_ = shell(replaced(mount_command));
    if (!active_) {
      why_ = "cannot mount it (" + mount_command + ")";
    }
  }
  ~image_mount() {
    if (active_) {
      shell("fusermount3 -u " + target_ + " || umount -l " + target_);
    }
    if (!loop_.empty()) {
      shell("losetup -d " + loop_);
    }
  }
  image_mount(const image_mount&) = delete;
  image_mount& operator=(const image_mount&) = delete;

  bool active() const {
    return active_;
  }
  const std::string& why() const {
    return why_;
  }
  fs::path at(const std::string& relative) const {
    return fs::path(target_) / relative;
  }

 private:
  std::string replaced(std::string command) {
    for (const auto& [key, value] :
         {std::pair<std::string, std::string>{"IMAGE", image_}, {"MOUNT", target_}}) {
      for (std::size_t at; (at = command.find(key)) != std::string::npos;) {
        command.replace(at, key.size(), value);
      }
    }
    if (command.find("LOOP") != std::string::npos) {
      std::FILE* out = ::popen(("losetup -f --show " + image_ + " 2>/dev/null").c_str(), "r");
      char line[256] = {};
      if (out != nullptr && std::fgets(line, sizeof line, out) != nullptr) {
        loop_ = line;
        loop_.erase(loop_.find_last_not_of('\n') + 1);
      }
      if (out != nullptr) {
        ::pclose(out);
      }
      command.replace(command.find("LOOP"), 4, loop_);
    }
    return command;
  }

  std::string image_;
  std::string target_;
  std::string loop_;
  bool active_{};
  std::string why_;
};

void copy_bytes(const std::string& from, const fs::path& to) {
  std::ifstream in(from, std::ios::binary);
  std::ofstream out(to, std::ios::binary);
  out << in.rdbuf();
  ASSERT_TRUE(out.good()) << to;
}

// On ext4 a directory removed and made again often gets the old one's inode number: only the
// time it was made tells the new one from the listed one, whose files alone may go.
TEST(TreeSwappedDuringTheRun, ADirectoryMadeAgainUnderTheSameNumberIsLeftAlone) {
  temp_tree base;
  const image_mount ext4(base, "mkfs.ext4 -q -F IMAGE", "mount -o loop IMAGE MOUNT");
  if (!ext4.active()) {
    GTEST_SKIP() << ext4.why();
  }
  temp_tree home;
  installed_program program(home.root());
  ASSERT_TRUE(make_fifo(program.config_path()));
  const fs::path tree = ext4.at("T");
  fs::create_directories(tree / "P" / "S");
  std::ofstream(tree / "P" / "S" / "a.obj") << "old";
  std::ofstream(tree / "P" / "b.obj") << "old";
  struct stat before {};
  ASSERT_EQ(::stat((tree / "P" / "S").c_str(), &before), 0);
  child_process p = program.start({tree.string()});
  ASSERT_TRUE(p.read_until(newline, line_timeout)) << p.out();
  fs::remove_all(tree / "P" / "S");
  fs::create_directory(tree / "P" / "S");
  std::ofstream(tree / "P" / "S" / "a.obj") << "new";
  struct stat after {};
  ASSERT_EQ(::stat((tree / "P" / "S").c_str(), &after), 0);
  ASSERT_TRUE(write_to_fifo(program.config_path(), ".obj\n", line_timeout));
  ASSERT_TRUE(p.read_until(newline, line_timeout, 3)) << p.out();
  p.kill();
  if (after.st_ino != before.st_ino) {
    GTEST_SKIP() << "the file system gave the new directory another number";
  }
  EXPECT_TRUE(fs::exists(tree / "P" / "S" / "a.obj"));
  EXPECT_FALSE(fs::exists(tree / "P" / "b.obj"));
}

// The program, its companion and its configuration on file systems whose numbers lie: FUSE
// numbers a FAT or exFAT file by the spelling it was reached by, and a bindfs mirror shows
// the same numbers on a device of its own. A keep list that keeps nothing deletes whatever
// the guard misses.
TEST_F(ProgramInItsTree, OnFatThroughFuseItKeepsItsFilesWhateverTheSpelling) {
  struct fat_case {
    const char* name;
    const char* make;
    const char* mount;
  };
  const fat_case cases[] = {
      {"FAT through fusefat", "mkfs.fat IMAGE", "fusefat -o rw+ IMAGE MOUNT"},
      {"exFAT through exfat-fuse", "mkfs.exfat IMAGE", "mount.exfat-fuse LOOP MOUNT"},
  };
  int mounted = 0;
  std::string why;
  for (const fat_case& c : cases) {
    SCOPED_TRACE(c.name);
    temp_tree scratch;
    const image_mount fat(scratch, c.make, c.mount);
    if (!fat.active()) {
      why += fat.why() + "; ";
      continue;
    }
    ++mounted;
    const fs::path tree = fat.at("");
    // FAT keeps no modes, so the copy is by bytes: fs::copy_file fails on setting them.
    fs::create_directories(tree / "bin");
    copy_bytes(program_under_test(), tree / "bin" / "morvastel");
    copy_bytes(native_path_of(MORVASTEL_PREVIEW_PROGRAM), tree / "bin" / "morvastel-preview");
    std::ofstream(tree / "bin" / "morvastel.txt") << "!\n";
    std::ofstream(tree / "junk.obj") << "x";
    // Started by another spelling of its path: its own numbers are not the listing's.
    const std::string spelled = (tree / "BIN" / "MORVASTEL").string();
    child_process p(spelled, {spelled, tree.string()});
    finish_run(p);
    expect_only_the_guarded_left(tree);
    EXPECT_TRUE(fs::exists(tree / "bin" / "morvastel-preview"));
  }
  if (mounted == 0) {
    GTEST_SKIP() << why;
  }
}

TEST_F(ProgramInItsTree, AMirrorOfItsFolderInTheTreeIsKept) {
  temp_tree home;
  installed_program program(home.root());
  program.write_config("!\n");
  fs::copy_file(native_path_of(MORVASTEL_PREVIEW_PROGRAM), home.at("morvastel-preview"));
  const fs::path tree = base.at("tree");
  fs::create_directories(tree / "mirror");
  std::ofstream(tree / "junk.obj") << "x";
  if (!shell("bindfs " + home.str() + " " + (tree / "mirror").string())) {
    GTEST_SKIP() << "no bindfs mount here";
  }
  child_process p = program.start({tree.string()});
  finish_run(p);
  shell("fusermount3 -u " + (tree / "mirror").string());
  for (const char* f : {"morvastel", "morvastel-preview", "morvastel.txt"}) {
    EXPECT_TRUE(home.exists(f)) << f;
  }
  EXPECT_FALSE(fs::exists(tree / "junk.obj"));
}

// The configuration found through a link beside the program: the link is the program's too,
// and without it the next run would find no configuration.
TEST_F(ProgramInItsTree, ALinkItFindsItsConfigurationByIsKept) {
  temp_tree outside;
  outside.file("conf.txt", "!\n");
  const fs::path tree = base.at("tree");
  fs::create_directories(tree / "bin");
  const installed_program program(tree / "bin");
  fs::create_symlink(outside.at("conf.txt"), program.config_path());
  std::ofstream(tree / "junk.obj") << "x";
  child_process p = program.start({tree.string()});
  finish_run(p);
  EXPECT_TRUE(fs::is_symlink(program.config_path()));
  EXPECT_EQ(outside.read("conf.txt"), "!\n");
  EXPECT_FALSE(fs::exists(tree / "junk.obj"));
}

// Links on the way to the program or its configuration, not only at the end of the path: each
// of them is needed by the next run, and a keep list that keeps nothing must leave them all.
TEST_F(ProgramInItsTree, EveryLinkOnTheWayToItsFilesIsKept) {
  struct chain_case {
    const char* name;
    // Where the program, its configuration and the links are, relative to the tree; the
    // program is started as tree/bin/morvastel.
    const char* program;
    const char* config;
    std::vector<std::pair<const char*, const char*>> links;  // link, what it holds
  };
  const chain_case cases[] = {
      {"the configuration through a link to a link",
       "bin/morvastel",
       "real/conf.data",
       {{"bin/morvastel.txt", "../mid-conf"}, {"mid-conf", "real/conf.data"}}},
      {"the program through a link to a link",
       "real/morvastel",
       "bin/morvastel.txt",
       {{"bin/morvastel", "../mid-prog"}, {"mid-prog", "real/morvastel"}}},
      {"the program's directory a link", "real/morvastel", "real/morvastel.txt", {{"bin", "real"}}},
  };
  for (const chain_case& c : cases) {
    SCOPED_TRACE(c.name);
    temp_tree tree;
    fs::create_directories(tree.at(c.program).parent_path());
    fs::copy_file(native_path_of(MORVASTEL_PROGRAM), tree.at(c.program));
    tree.file(c.config, "!\n");
    tree.file("junk.obj", "x");
    for (const auto& [link, target] : c.links) {
      fs::create_directories(tree.at(link).parent_path());
      fs::create_symlink(target, tree.at(link));
    }
    const std::string started = tree.at("bin/morvastel").string();
    child_process p(started, {started, tree.str()});
    finish_run(p);
    for (const auto& [link, target] : c.links) {
      EXPECT_TRUE(fs::is_symlink(tree.at(link))) << link;
    }
    EXPECT_TRUE(tree.exists(c.program));
    EXPECT_EQ(tree.read(c.config), "!\n");
    EXPECT_FALSE(tree.exists("junk.obj"));
  }
}

// "/" in any spelling, by either program: refused before anything is listed. Should the
// refusal ever fail, the configuration is a FIFO that nobody writes, so the run stops in its
// configuration phase with nothing deleted, and the test sees the listing's announcement.
// Where the start's identity cannot be had (statx and fstat of directories refused), it may
// be the root as well as not: both programs refuse it then.
TEST(RootOfTheFileSystem, BothProgramsRefuseItInAnySpelling) {
  for (const bool refused : {false, true}) {
    SCOPED_TRACE(refused ? "status queries of directories refused" : "status queries answered");
    temp_tree home;
    installed_program program(home.root());
    ASSERT_TRUE(make_fifo(program.config_path()));
    const std::string preview = home.at("morvastel-preview").string();
    fs::copy_file(native_path_of(MORVASTEL_PREVIEW_PROGRAM), preview);
    scoped_environment env;
    if (refused) {
      refuse_status_queries(env, EACCES, EACCES, home.at("refused"));
    }
    for (const char* dir : {"/", "//", "/tmp/..", "/."}) {
      SCOPED_TRACE(dir);
      child_process cleaner = program.start({dir});
      const std::optional<int> status = cleaner.wait_exit(std::chrono::seconds(10));
      if (!status) {
        cleaner.kill();
      }
      if (refused && !fs::exists(home.at("refused"))) {
        GTEST_SKIP() << "the programs do not load a preloaded library (a static build)";
      }
      ASSERT_TRUE(status.has_value()) << cleaner.out();
      EXPECT_EQ(*status, 2);
      EXPECT_EQ(cleaner.out(), "");
      EXPECT_EQ(cleaner.err(), std::string("morvastel: refusing to clean the root of a file "
                                           "system: ") +
                                   dir + "\n");
      child_process p(preview, {preview, dir});
      const std::optional<int> preview_status = p.wait_exit(std::chrono::seconds(10));
      if (!preview_status) {
        p.kill();
      }
      ASSERT_TRUE(preview_status.has_value());
      EXPECT_EQ(*preview_status, 2);
      EXPECT_EQ(p.out(), "");
      EXPECT_EQ(p.err(), std::string("morvastel-preview: refusing to clean the root of a file "
                                     "system: ") +
                             dir + "\n");
    }
  }
}

// A read that fails halfway would leave a keep list without its end: the program says so,
// deletes nothing and exits.
TEST(ConfigurationThatFails, AReadErrorStopsTheRunBeforeTheDeletion) {
  temp_tree home;
  temp_tree tree;
  tree.file("a.obj");
  installed_program program(home.root());
  // Opens like a file; its first page is never mapped, so every read of it fails.
  fs::create_symlink("/proc/self/mem", program.config_path());
  child_process p = program.start({tree.str()});
  const std::optional<int> status = p.wait_exit(line_timeout);
  ASSERT_TRUE(status.has_value()) << p.out();
  EXPECT_EQ(*status, 1);
  EXPECT_TRUE(tree.exists("a.obj"));
  const std::string duration = "(\\d+ sec )?\\d+ ms\n";
  EXPECT_TRUE(std::regex_match(
      p.out(),
      std::regex("liste des fichiers\\.\\.\\.\rliste des fichiers : " + duration +
                 "parsing du fichier conf\\.\\.\\.\runable to read " +
                 program.config_path().string() + "\n\rparsing du fichier conf : " + duration)))
      << p.out();
  EXPECT_EQ(p.err(), "");
}

// Every allocation from the Nth on fails, for each N until the run needs no more than N - 1:
// the program says so in one line and exits with status 1, and deletes nothing before the
// deletion phase.
TEST(MemoryRunningOut, AtAnyAllocationTheProgramSaysSoAndExits) {
  temp_tree home;
  installed_program program(home.root(), native_path_of(MORVASTEL_FAILING_NEW_PROGRAM));
  program.write_config("// outputs\n.obj\n");
  int failures = 0;
  for (int n = 1; n < 5000; ++n) {
    SCOPED_TRACE("allocations fail from the " + std::to_string(n) + "th on");
    temp_tree tree;
    tree.file("a.obj");
    tree.file("S/b.obj");
    tree.file("keep.txt");
    ::setenv("MORVASTEL_FAIL_NEW_FROM", std::to_string(n).c_str(), 1);
    child_process p = program.start({tree.str()});
    ::unsetenv("MORVASTEL_FAIL_NEW_FROM");
    // The third timing line ends with the third " ms": once it is out, nothing that can fail
    // is left before the wait. Anything short of it ends in an exit.
    if (p.read_until(" ms\n", line_timeout, 3)) {
      // The run needed fewer allocations: it did its work and waits.
      finish_run(p);
      EXPECT_FALSE(tree.exists("a.obj"));
      break;
    }
    const std::optional<int> status = p.wait_exit(line_timeout);
    ASSERT_TRUE(status.has_value()) << "neither its third line nor an exit: " << p.out();
    ++failures;
    EXPECT_EQ(*status, 1) << p.out() << p.err();
    const bool in_reader = p.out().find("add_to_line : error malloc\n") != std::string::npos;
    if (in_reader) {
      EXPECT_EQ(p.err(), "");
    } else {
      EXPECT_EQ(p.err(), "morvastel: out of memory, nothing more is deleted\n");
      // The line feed ends the announcement on standard output, where it stands.
      EXPECT_TRUE(p.out().empty() || p.out().back() == '\n') << p.out();
      // And only there: before the first announcement there is no line to end.
      EXPECT_TRUE(p.out().empty() || p.out().front() != '\n') << p.out();
    }
    if (p.out().find("morvastel...") == std::string::npos) {
      EXPECT_TRUE(tree.exists("a.obj")) << p.out();
      EXPECT_TRUE(tree.exists("S/b.obj")) << p.out();
    }
    EXPECT_TRUE(tree.exists("keep.txt"));
  }
  EXPECT_GT(failures, 0) << "the allocation hook never failed an allocation";
}

// A root without /proc, as a container's or a chroot's often is: the two programs in
// /tools/bin with the libraries they load, a tree /tools/x to clean and a directory
// /elsewhere to start from. The programs' own configuration keeps x/a.keep only; the one in
// /elsewhere keeps nothing, and must never be read.
class ProgramWithoutProc : public ::testing::Test {
 protected:
  std::unique_ptr<temp_tree> root;

  void SetUp() override {
    fresh_root();
  }

  void fresh_root() {
    root = std::make_unique<temp_tree>();
    root->file("tools/bin/morvastel.txt", "!\n.keep\n");
    root->file("tools/x/a.obj", "x");
    root->file("tools/x/a.keep", "x");
    root->file("elsewhere/morvastel.txt", "!\n");
    fs::create_symlink("../tools/bin/morvastel", root->at("elsewhere/lnk"));
    for (const auto& [built, name] : {std::pair{MORVASTEL_PROGRAM, "morvastel"},
                                      std::pair{MORVASTEL_PREVIEW_PROGRAM, "morvastel-preview"}}) {
      fs::copy_file(built, root->at("tools/bin") / name);
      copy_libraries_of(built);
    }
  }

  // What a dynamic build loads, at the same paths inside the root; nothing for a static one.
  void copy_libraries_of(const std::string& program) const {
    FILE* ldd = ::popen(("ldd " + program + " 2>/dev/null").c_str(), "r");
    ASSERT_NE(ldd, nullptr);
    std::string listed;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, ldd)) > 0;) {
      listed.append(buffer, n);
    }
    ::pclose(ldd);
    const std::regex library("(/[^ \t\n]+)");
    for (std::sregex_iterator it(listed.begin(), listed.end(), library), end; it != end; ++it) {
      const fs::path inside = root->root() / fs::path((*it)[1].str()).relative_path();
      fs::create_directories(inside.parent_path());
      fs::copy_file((*it)[1].str(), inside, fs::copy_options::skip_existing);
    }
  }

  // Starts `program` in the root from `dir`: through the search path `search`, or from its
  // descriptor where `search` is "-".
  std::unique_ptr<child_process> start(const char* dir, const char* search, const char* program,
                                       const char* arg0) const {
    return std::make_unique<child_process>(
        MORVASTEL_IN_ROOT,
        std::vector<std::string>{"in_root", root->str(), dir, search, program, arg0, "/tools"});
  }

  // Only a privileged user may change the root.
  static bool no_root_here(const child_process& p) {
    return p.err().starts_with("in_root: cannot change the root");
  }
};

// Started by its bare name through the search path, by a relative path, or through a link
// beside where it starts, with argv[0] its bare name: the program finds itself by the path
// the kernel executed, keeps itself, the preview and its configuration, and reads that one.
TEST_F(ProgramWithoutProc, TheCleanerKnowsItselfByThePathItWasExecutedBy) {
  struct start_case {
    const char* dir;
    const char* search;
    const char* program;
  };
  const start_case cases[] = {
      {"/tools/bin", "/tools/bin", "morvastel"},
      {"/elsewhere", "/tools/bin", "morvastel"},
      {"/tools", "", "bin/morvastel"},
      {"/elsewhere", "", "./lnk"},
  };
  for (const start_case& c : cases) {
    SCOPED_TRACE(std::string(c.dir) + " " + c.program);
    fresh_root();
    std::unique_ptr<child_process> p = start(c.dir, c.search, c.program, "morvastel");
    const bool finished = p->read_until(" ms\n", line_timeout, 3);
    if (no_root_here(*p)) {
      GTEST_SKIP() << p->err();
    }
    ASSERT_TRUE(finished) << p->out() << p->err();
    p->kill();
    for (const char* f : {"tools/bin/morvastel", "tools/bin/morvastel-preview",
                          "tools/bin/morvastel.txt", "tools/x/a.keep", "elsewhere/lnk"}) {
      EXPECT_TRUE(fs::exists(fs::symlink_status(root->at(f)))) << f;
    }
    EXPECT_FALSE(root->exists("tools/x/a.obj"));
  }
}

TEST_F(ProgramWithoutProc, ThePreviewByItsBareNameListsNeitherProgram) {
  std::unique_ptr<child_process> p =
      start("/elsewhere", "/tools/bin", "morvastel-preview", "morvastel-preview");
  // A sanitized build cannot end cleanly without /proc (its leak check reads it, and it reads
  // its options from there too): the exit status says nothing here, the list does.
  const std::optional<int> status = p->wait_exit(line_timeout);
  if (no_root_here(*p)) {
    GTEST_SKIP() << p->err();
  }
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(p->out(), "/tools/x/a.obj\n");
  EXPECT_NE(p->err().find("morvastel-preview: 1 of 5 listed files would be deleted"),
            std::string::npos)
      << p->err();
}

// After fexecve the kernel executed /dev/fd/N, a name that leads nowhere without /proc: both
// programs say they cannot tell where they are and exit before anything is listed.
TEST_F(ProgramWithoutProc, StartedFromADescriptorBothProgramsRefuseToRun) {
  for (const char* program : {"morvastel", "morvastel-preview"}) {
    SCOPED_TRACE(program);
    fresh_root();
    const std::string path = std::string("/tools/bin/") + program;
    std::unique_ptr<child_process> p = start("/tools", "-", path.c_str(), path.c_str());
    const std::optional<int> status = p->wait_exit(std::chrono::seconds(20));
    if (no_root_here(*p)) {
      GTEST_SKIP() << p->err();
    }
    ASSERT_EQ(status, 1) << p->out();  // a sanitized build's failing leak check says 1 too
    EXPECT_EQ(p->out(), "");
    EXPECT_NE(p->err().find(std::string(program) + ": cannot tell where this program lies"),
              std::string::npos)
        << p->err();
    EXPECT_TRUE(root->exists("tools/x/a.obj"));
  }
}

}  // namespace
}  // namespace morvastel::testing
