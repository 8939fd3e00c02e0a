// The POSIX disk: deletion relative to directory descriptors, what it refuses to follow, and
// what it says keeps a file from the deletion.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/disk_interface.hpp"
#include "support/path_list.hpp"
#include "support/scoped_mount.hpp"
#include "support/temp_tree.hpp"
#include "walk/walker.hpp"

namespace morvastel::platform {
namespace {

namespace fs = std::filesystem;
using testing::temp_tree;

using testing::delete_all;
using testing::list_below;

std::size_t open_descriptors() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd")) {
    ++n;
  }
  return n;
}

TEST(PosixDisk, DeletesFilesAndLinksButNoDirectory) {
  temp_tree outside;
  outside.file("target.obj", "data");
  temp_tree t;
  t.file("a.obj");
  t.dir("dir.obj");
  fs::create_symlink(outside.at("target.obj"), t.at("link.obj"));
  const auto disk = make_native_disk();
  delete_all(*disk, list_below(t.str(), {"a.obj", "dir.obj", "link.obj", "missing.obj"}));
  EXPECT_FALSE(t.exists("a.obj"));
  EXPECT_TRUE(t.exists("dir.obj"));
  EXPECT_FALSE(t.exists("link.obj"));
  EXPECT_EQ(outside.read("target.obj"), "data");
}

TEST(PosixDisk, NamesThatOnlyShareAPrefixAreDifferentDirectories) {
  temp_tree t;
  t.file("ab/x");
  t.file("a/x");
  t.file("abc/x");
  const auto disk = make_native_disk();
  delete_all(*disk, list_below(t.str(), {"ab/x", "a/x", "abc/x"}));
  EXPECT_FALSE(t.exists("ab/x"));
  EXPECT_FALSE(t.exists("a/x"));
  EXPECT_FALSE(t.exists("abc/x"));
}

TEST(PosixDisk, NeverDeletesThroughALinkBelowTheStart) {
  temp_tree outside;
  outside.file("S/victim.obj");
  temp_tree t;
  t.file("S/own.obj");
  const auto disk = make_native_disk();
  const common::file_list list = list_below(t.str(), {"S/own.obj", "S/victim.obj"});
  disk->delete_file(list, list.entries()[0]);  // the chain now holds S open
  EXPECT_FALSE(t.exists("S/own.obj"));
  fs::rename(t.at("S"), t.at("S_moved"));
  fs::create_directory_symlink(outside.at("S"), t.at("S"));
  // Both the held directory and a fresh open must notice that S is no longer S.
  disk->delete_file(list, list.entries()[1]);
  const auto fresh = make_native_disk();
  fresh->delete_file(list, list.entries()[1]);
  EXPECT_TRUE(outside.exists("S/victim.obj"));
}

TEST(PosixDisk, TheStartItselfMayBeALink) {
  temp_tree t;
  t.file("real/x.obj");
  fs::create_directory_symlink(t.at("real"), t.at("alias"));
  const auto disk = make_native_disk();
  delete_all(*disk, list_below(t.at("alias").string(), {"x.obj"}));
  EXPECT_FALSE(t.exists("real/x.obj"));
}

TEST(PosixDisk, HoldsOneDescriptorPerLevelAtMost) {
  temp_tree t;
  for (int i = 0; i < 200; ++i) {
    t.file("d" + std::to_string(i) + "/e/f.obj");
  }
  std::vector<std::string> files;
  files.reserve(200);
  for (int i = 0; i < 200; ++i) {
    files.push_back("d" + std::to_string(i) + "/e/f.obj");
  }
  const common::file_list list = list_below(t.str(), files);
  const auto disk = make_native_disk();
  const std::size_t before = open_descriptors();
  delete_all(*disk, list);
  // The start, d<i> and e: three levels held, whatever was deleted before.
  EXPECT_LE(open_descriptors(), before + 3);
  EXPECT_FALSE(t.exists("d199/e/f.obj"));
}

TEST(PosixDisk, IdentityIsTheNamesOwnNotItsTargets) {
  temp_tree t;
  t.file("file");
  fs::create_symlink(t.at("file"), t.at("link"));
  fs::create_hard_link(t.at("file"), t.at("hard"));
  const auto disk = make_native_disk();
  const common::file_list list = list_below(t.str(), {"file", "hard", "link", "missing"});
  const auto at = [&](const std::string& name) {
    for (const common::file_entry& e : list.entries()) {
      if (e.name() == name) {
        return disk->identity_at(list, e);
      }
    }
    throw std::logic_error(name + " is not listed");
  };
  ASSERT_TRUE(at("file").has_value());
  EXPECT_EQ(at("file"), at("hard"));
  EXPECT_NE(at("file"), at("link"));
  EXPECT_EQ(disk->identity_of(t.at("link").string()), at("file"));  // followed on purpose
  EXPECT_FALSE(at("missing").has_value());
}

// "/" in any spelling is the root; other mount points are not, nor is what lies below "/".
TEST(PosixDisk, KnowsTheRootOfTheFileSystemInAnySpelling) {
  temp_tree t;
  t.dir("sub");
  struct root_case {
    std::string path;
    bool root;
  };
  const root_case cases[] = {
      {"/", true},        {"//", true},    {"/.", true},     {"/tmp/..", true},
      {"/proc/..", true}, {"/tmp", false}, {t.str(), false}, {t.at("sub/..").string(), false},
      {"/proc", false},  // a mount point of its own
  };
  const auto disk = make_native_disk();
  for (const root_case& c : cases) {
    walk::walk_start start = walk::open_walk(c.path, *disk, common::posix_syntax);
    ASSERT_NE(start.handle, disk_interface::no_dir) << c.path;
    EXPECT_EQ(start.is_file_system_root, c.root) << c.path;
    disk->close_dir(start.handle);
  }
}

// What the walk records of a directory is checked again, birth time included, before
// anything is deleted in it or below it; where it recorded nothing, nothing below is checked
// and nothing goes. The status query says the same of what lies there.
TEST(PosixDisk, DeletesNothingBelowADirectoryNotTheOneRecorded) {
  struct record_case {
    const char* name;
    std::function<void(std::optional<common::dir_identity>&)> change;
  };
  const record_case cases[] = {
      {"born at another time", [](std::optional<common::dir_identity>& s) { s->birth += 1; }},
      {"of unknown identity", [](std::optional<common::dir_identity>& s) { s.reset(); }},
  };
  for (const record_case& c : cases) {
    SCOPED_TRACE(c.name);
    temp_tree t;
    t.file("S/a.obj");
    t.file("S/U/c.obj");
    t.file("b.obj");
    const auto disk = make_native_disk({.forecast_only = true});
    common::file_list list =
        walk::build_file_list(walk::open_walk(t.str(), *disk, common::posix_syntax), *disk);
    ASSERT_EQ(list.dir_name(1), "S");
    std::optional<common::dir_identity> s = list.dir(1).identity;
    ASSERT_TRUE(s.has_value());
    c.change(s);
    list.set_identity(1, s);
    std::vector<const common::file_entry*> entries;
    for (const common::file_entry& e : list.entries()) {
      entries.push_back(&e);
    }
    std::vector<deletion_status> now(entries.size());
    disk->status_for_deletion(list, entries, now);
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const bool below_s = entries[i]->dir() != common::file_list::root_dir;
      EXPECT_EQ(now[i].why == obstacle::gone, below_s) << list.path_of(*entries[i]);
    }
    delete_all(*disk, list);
    EXPECT_TRUE(t.exists("S/a.obj"));
    EXPECT_TRUE(t.exists("S/U/c.obj"));
    EXPECT_FALSE(t.exists("b.obj"));
  }
}

TEST(PosixDisk, TheConfigurationMustBeAReadableFile) {
  temp_tree t;
  t.file("conf", "line\n");
  t.dir("dir");
  const auto disk = make_native_disk();
  EXPECT_EQ(disk->open_input(t.at("dir").string()), nullptr);
  EXPECT_EQ(disk->open_input(t.at("missing").string()), nullptr);
  const auto file = disk->open_input(t.at("conf").string());
  ASSERT_NE(file, nullptr);
  char buffer[16];
  EXPECT_EQ(std::string(buffer, file->read(buffer, sizeof buffer).value_or(0)), "line\n");
  EXPECT_EQ(file->read(buffer, sizeof buffer), std::optional<std::size_t>{0});
  const common::file_list list = list_below(t.str(), {"conf"});
  EXPECT_EQ(file->identity(), disk->identity_at(list, list.entries()[0]));
}

TEST(PosixDisk, AFailedReadIsNoEndOfTheFile) {
  // Opens like any file, and every read of its first page fails (nothing is mapped there).
  const auto disk = make_native_disk();
  const auto file = disk->open_input("/proc/self/mem");
  if (file == nullptr) {
    GTEST_SKIP() << "no /proc/self/mem here";
  }
  char buffer[16];
  EXPECT_EQ(file->read(buffer, sizeof buffer), std::nullopt);
}

TEST(PosixDisk, KindsComeFromTheListingAndTheQueryAlike) {
  temp_tree t;
  t.file("f");
  t.dir("d");
  fs::create_directory_symlink(t.at("d"), t.at("l"));
  const auto disk = make_native_disk();
  const std::string root = t.str();
  const auto dir = walk::open_walk(root, *disk, common::posix_syntax).handle;
  ASSERT_NE(dir, disk_interface::no_dir);
  dir_listing listing;
  disk->read_dir(dir, listing);
  std::map<std::string, entry_kind> listed;
  for (const auto& item : listing.items) {
    listed[std::string(listing.name(item))] = item.kind;
  }
  EXPECT_EQ(listed.size(), 5U);  // f, d, l, ".", ".."
  for (const auto& [name, kind] : std::map<std::string, entry_kind>{
           {"f", entry_kind::other}, {"d", entry_kind::directory}, {"l", entry_kind::link}}) {
    EXPECT_EQ(disk->query_kind(dir, name), kind) << name;
    if (listed[name] != entry_kind::unknown) {
      EXPECT_EQ(listed[name], kind) << name;
    }
  }
  EXPECT_EQ(disk->query_kind(dir, "missing"), entry_kind::other);
  EXPECT_EQ(disk->open_dir(dir, "l", {}).dir, disk_interface::no_dir);
  disk->close_dir(dir);
}

// What status_for_deletion says of every file entry of the walk's list of `t`, by path below
// the root.
std::map<std::string, deletion_status> statuses_of(disk_interface& disk, const temp_tree& t) {
  const common::file_list list =
      walk::build_file_list(walk::open_walk(t.str(), disk, common::posix_syntax), disk);
  std::vector<const common::file_entry*> files;
  for (const common::file_entry& e : list.entries()) {
    if (!e.is_directory()) {
      files.push_back(&e);
    }
  }
  std::vector<deletion_status> out(files.size());
  disk.status_for_deletion(list, files, out);
  std::map<std::string, deletion_status> by_path;
  for (std::size_t i = 0; i < files.size(); ++i) {
    by_path[list.path_of(*files[i]).substr(t.str().size() + 1)] = out[i];
  }
  return by_path;
}

// Each file's own identity and size, also past the count at which the queries are spread
// over threads, and in directories whose entries the list interleaves with a subdirectory's.
TEST(PosixDisk, StatusForDeletionGivesEachEntrysOwnIdentityAndSize) {
  temp_tree t;
  for (int i = 0; i < 3000; ++i) {
    t.file("many/f" + std::to_string(i), std::string(static_cast<std::size_t>(i % 7), 'x'));
  }
  t.file("a/x", "12345");
  t.file("a/sub/y", "1");
  t.file("a/z", "123");
  const auto disk = make_native_disk();
  const auto statuses = statuses_of(*disk, t);
  ASSERT_EQ(statuses.size(), 3003U);
  for (const auto& [path, status] : statuses) {
    struct stat st {};
    ASSERT_EQ(::lstat(t.at(path).c_str(), &st), 0) << path;
    EXPECT_EQ(status.why, obstacle::none) << path;
    EXPECT_EQ(status.bytes, static_cast<std::uint64_t>(st.st_size)) << path;
    ASSERT_TRUE(status.identity) << path;
    EXPECT_EQ(status.identity->inode, static_cast<std::uint64_t>(st.st_ino)) << path;
  }
}

// What keeps the deletion from removing a file, as the running user meets it.
TEST(PosixDisk, StatusForDeletionSaysWhatKeepsAFile) {
  const bool root = ::geteuid() == 0;
  temp_tree t;
  temp_tree outside;
  t.file("plain.obj", "data");
  t.file("covered.obj", "under");
  t.file("locked/x.obj");
  t.file("frozen/y.obj");
  // Directories of the same device asked about before and after the read-only bind mount,
  // whatever order the file system lists them in.
  for (const char* d : {"d0", "d1", "d2", "d3", "d4"}) {
    t.file(std::string(d) + "/f.obj");
  }
  outside.file("over.obj", "over");
  struct expected {
    const char* path;
    obstacle why;
    bool applies;  // whether this machine and user can make the case
  };
  const testing::scoped_mount covered(outside.at("over.obj").c_str(), t.at("covered.obj"), nullptr,
                                      MS_BIND);
  const bool mounted = covered.active();
  testing::scoped_mount frozen_mount(t.at("frozen").c_str(), t.at("frozen"), nullptr, MS_BIND);
  const bool frozen = frozen_mount.active() && frozen_mount.remount(MS_BIND | MS_RDONLY);
  if (!root) {
    fs::permissions(t.at("locked"), fs::perms::owner_read | fs::perms::owner_exec);
  }
  const expected cases[] = {
      {"plain.obj", obstacle::none, true},
      {"covered.obj", obstacle::in_use, mounted},
      {"locked/x.obj", root ? obstacle::none : obstacle::not_permitted, true},
      {"frozen/y.obj", obstacle::read_only, frozen},
      {"d0/f.obj", obstacle::none, true},
      {"d4/f.obj", obstacle::none, true},
  };
  const auto disk = make_native_disk();
  const auto statuses = statuses_of(*disk, t);
  for (const expected& c : cases) {
    if (c.applies) {
      EXPECT_EQ(statuses.at(c.path).why, c.why) << c.path;
    }
  }
  fs::permissions(t.at("locked"), fs::perms::owner_all);
}

// An entry removed since the listing is gone, and said so rather than guessed at.
TEST(PosixDisk, StatusForDeletionOfAnEntryGoneSinceTheListing) {
  temp_tree t;
  t.file("a.obj");
  const auto disk = make_native_disk();
  const common::file_list list =
      walk::build_file_list(walk::open_walk(t.str(), *disk, common::posix_syntax), *disk);
  fs::remove(t.at("a.obj"));
  const common::file_entry* entry = &list.entries().front();
  deletion_status out;
  disk->status_for_deletion(list, {&entry, 1}, {&out, 1});
  EXPECT_EQ(out.why, obstacle::gone);
}

// A path of `levels` directories, each named `name`, ending with a separator.
std::string nested(std::size_t levels, const std::string& name = "p") {
  std::string path;
  for (std::size_t i = 0; i < levels; ++i) {
    path += name + "/";
  }
  return path;
}

// Deep enough below the start for the walk to hold its directories for the deletion.
const std::string deep = nested(8);

// The walk holds its directories on for the deletion, which takes one up only where its name
// still leads to that very directory: a directory put in the place of a listed one since the
// walk, or a link to the listed one, is no way down, held or not.
TEST(PosixDisk, AHeldDirectoryIsTakenOnlyWhereItsNameStillLeadsToIt) {
  struct swap_case {
    const char* name;
    std::function<void(const temp_tree& t)> swap;
  };
  const swap_case cases[] = {
      {"another directory in its place",
       [](const temp_tree& t) {
         fs::rename(t.at(deep + "S"), t.at(deep + "S_moved"));
         t.file(deep + "S/a.obj", "new");
       }},
      {"a link to it in its place",
       [](const temp_tree& t) {
         fs::rename(t.at(deep + "S"), t.at(deep + "S_moved"));
         fs::create_directory_symlink(t.at(deep + "S_moved"), t.at(deep + "S"));
       }},
  };
  for (const swap_case& c : cases) {
    SCOPED_TRACE(c.name);
    temp_tree t;
    t.file(deep + "S/a.obj", "old");
    t.file(deep + "S/U/b.obj", "old");
    const auto disk = make_native_disk();
    const common::file_list list =
        walk::build_file_list(walk::open_walk(t.str(), *disk, common::posix_syntax), *disk);
    c.swap(t);
    for (const common::file_entry& e : list.entries()) {
      if (!e.is_directory()) {
        disk->delete_file(list, e);
      }
    }
    EXPECT_TRUE(t.exists(deep + "S/a.obj"));
    EXPECT_TRUE(t.exists(deep + "S_moved/a.obj"));
    EXPECT_TRUE(t.exists(deep + "S_moved/U/b.obj"));
  }
}

// Sets the limit on open files of the process for as long as it lives.
class scoped_file_limit {
 public:
  explicit scoped_file_limit(rlim_t limit) {
    ::getrlimit(RLIMIT_NOFILE, &before_);
    struct rlimit lowered = before_;
    lowered.rlim_cur = limit;
    set_ = ::setrlimit(RLIMIT_NOFILE, &lowered) == 0;
  }
  ~scoped_file_limit() {
    ::setrlimit(RLIMIT_NOFILE, &before_);
  }
  scoped_file_limit(const scoped_file_limit&) = delete;
  scoped_file_limit& operator=(const scoped_file_limit&) = delete;

  bool set() const {
    return set_;
  }

 private:
  struct rlimit before_ {};
  bool set_{};
};

// What the walk holds on for the deletion gives way where descriptors run out: two trees, each
// of side-by-side directories and a chain that fits under the limit only once the held ones
// are let go, whichever the walk meets first. Every directory is listed, every file is
// checked, and every file goes.
TEST(PosixDisk, HeldDirectoriesGiveWayToTheWalkUnderALowLimit) {
  temp_tree t;
  constexpr std::size_t side_by_side = 40;
  constexpr std::size_t chain = 90;
  for (const char* tree : {"A", "B"}) {
    for (std::size_t i = 0; i < side_by_side; ++i) {
      t.file(deep + tree + "/d" + std::to_string(i) + "/f.obj");
    }
    for (std::size_t i = 1; i <= chain; ++i) {
      t.file(deep + tree + "/" + nested(i, "c") + "f.obj");
    }
  }
  const std::size_t files = 2 * (side_by_side + chain);
  const scoped_file_limit limit(open_descriptors() + 8 + chain + 12);
  ASSERT_TRUE(limit.set());
  {
    const auto disk = make_native_disk();
    const auto statuses = statuses_of(*disk, t);
    ASSERT_EQ(statuses.size(), files);
    for (const auto& [path, status] : statuses) {
      EXPECT_EQ(status.why, obstacle::none) << path;
    }
  }
  const auto disk = make_native_disk();
  const common::file_list list =
      walk::build_file_list(walk::open_walk(t.str(), *disk, common::posix_syntax), *disk);
  EXPECT_TRUE(list.unopened().empty());
  delete_all(*disk, list);
  std::size_t left = 0;
  for (const auto& e : fs::recursive_directory_iterator(t.root())) {
    left += e.is_directory() ? 0U : 1U;
  }
  EXPECT_EQ(left, 0U);
}

}  // namespace
}  // namespace morvastel::platform
