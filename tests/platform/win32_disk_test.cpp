// The Win32 disk and system calls on the real (wine's) file system.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/disk_interface.hpp"
#include "platform/system.hpp"
#include "support/exact_files_win32.hpp"
#include "support/path_list.hpp"
#include "support/special_files.hpp"
#include "support/temp_tree.hpp"
#include "walk/walker.hpp"

namespace morvastel::platform {
namespace {

namespace fs = std::filesystem;
using testing::delete_all;
using testing::list_below;
using testing::temp_tree;

// Opens the directory the way the walk does, reads it whole and returns each name with its kind,
// "." and ".." included, while checking the listed file ids on the way. The handle goes on to
// read_dir and close_dir unchecked, so a path that cannot be opened takes the same route and has
// to come out as an empty map. It is closed before the entries are looked up by path.
std::map<std::string, entry_kind> listing_of(disk_interface& disk, const std::string& path) {
  const disk_interface::dir_handle dir = walk::open_walk(path, disk, common::windows_syntax).handle;
  dir_listing listing;
  disk.read_dir(dir, listing);
  disk.close_dir(dir);
  std::map<std::string, entry_kind> names;
  for (const dir_listing::item& i : listing.items) {
    // Each entry with its own file id.
    const std::string name(listing.name(i));
    if (name != "." && name != "..") {
      std::string entry = path;
      // A path that already ends in a separator gets a second one here, as in "T\\a"; Win32 takes
      // the run as a single separator.
      entry.append("\\").append(name);
      const auto id = disk.identity_of(entry);
      // The lookup by full path is the independent source the listed id is held against.
      // has_value() has to come first, since an entry that cannot be identified has no inode to
      // read.
      EXPECT_TRUE(id.has_value() && i.id == id->inode) << name;
    }
    // emplace leaves an existing key alone and reports false, so a name listed twice shows up
    // here; plain assignment into the map would hide it.
    const bool fresh = names.emplace(std::string(listing.name(i)), i.kind).second;
    EXPECT_TRUE(fresh) << "listed twice: " << listing.name(i);
  }
  return names;
}

// This really attempts the deletion: a false result means the file is now gone. Any failure counts
// as a refusal, a missing file's included.
bool delete_refused(const fs::path& file) {
  return ::DeleteFileA(file.string().c_str()) == 0;
}

// Comparing whole maps makes an additional name fail as surely as a missing one. The hidden
// attribute and a leading dot must neither drop a file nor change its kind.
TEST(Win32Disk, ListsEveryNameWithTheKindItsAttributesGive) {
  temp_tree t;
  t.file("a.obj");
  t.file(".dotted");
  t.file("hidden");
  t.file("B/inside");
  ASSERT_NE(::SetFileAttributesA(t.at("hidden").string().c_str(), FILE_ATTRIBUTE_HIDDEN), 0);
  const auto disk = make_native_disk();
  const std::map<std::string, entry_kind> expected = {
      {".", entry_kind::directory},   {"..", entry_kind::directory}, {"a.obj", entry_kind::other},
      {".dotted", entry_kind::other}, {"hidden", entry_kind::other}, {"B", entry_kind::directory},
  };
  EXPECT_EQ(listing_of(*disk, t.str()), expected);
}

TEST(Win32Disk, EveryFormOfTheDirectoryListsTheSame) {
  temp_tree t;
  t.file("x");
  t.file("S/y");
  const auto disk = make_native_disk();
  const auto plain = listing_of(*disk, t.str());
  // ".", "..", "x" and "S". The count also keeps the comparisons below from passing on listings
  // that are all empty.
  ASSERT_EQ(plain.size(), 4U);
  EXPECT_EQ(listing_of(*disk, t.str() + "\\"), plain);
  EXPECT_EQ(listing_of(*disk, t.str() + "/"), plain);
  const auto below = listing_of(*disk, t.at("S").string());
  // Makes sure that S was really listed before the form with mixed separators is compared with it.
  EXPECT_EQ(below.count("y"), 1U);
  EXPECT_EQ(listing_of(*disk, t.str() + "/S"), below);
}

// Three ways to fail: the path is a file, its last name is missing, or its parent is missing too.
TEST(Win32Disk, AListingThatCannotBeOpenedGivesNothing) {
  temp_tree t;
  t.file("plain");
  const auto disk = make_native_disk();
  EXPECT_TRUE(listing_of(*disk, t.at("plain").string()).empty());
  EXPECT_TRUE(listing_of(*disk, t.at("missing").string()).empty());
  EXPECT_TRUE(listing_of(*disk, t.at("missing/deeper").string()).empty());
}

TEST(Win32Disk, TheStatusQueryTellsDirectoriesFromTheRest) {
  temp_tree t;
  t.file("f");
  t.dir("d");
  const auto disk = make_native_disk();
  const disk_interface::dir_handle start =
      walk::open_walk(t.str(), *disk, common::windows_syntax).handle;
  ASSERT_NE(start, disk_interface::no_dir);
  EXPECT_EQ(disk->query_kind(start, "d"), entry_kind::directory);
  EXPECT_EQ(disk->query_kind(start, "f"), entry_kind::other);
  // A missing name is answered like a file, so this query cannot tell whether an entry exists.
  EXPECT_EQ(disk->query_kind(start, "missing"), entry_kind::other);
  disk->close_dir(start);
}

TEST(Win32Disk, DeletesFilesOnlyAndPassesOverTheRestSilently) {
  temp_tree t;
  t.file("a.obj");
  t.dir("dir.obj");
  t.file("read_only.obj");
  const std::string read_only = t.at("read_only.obj").string();
  // Windows refuses to delete a file with this attribute. It is taken off at the end, so that the
  // file is an ordinary one again when the tree goes.
  ASSERT_NE(::SetFileAttributesA(read_only.c_str(), FILE_ATTRIBUTE_READONLY), 0);
  const auto disk = make_native_disk();
  delete_all(*disk, list_below(t.str(), {"a.obj", "dir.obj", "read_only.obj", "missing.obj"}));
  EXPECT_FALSE(t.exists("a.obj"));
  EXPECT_TRUE(t.exists("dir.obj"));
  EXPECT_TRUE(t.exists("read_only.obj"));
  ::SetFileAttributesA(read_only.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(Win32Disk, IdentitiesAreTheFilesOwnWhateverTheirName) {
  temp_tree t;
  t.file("a");
  t.file("b");
  t.dir("d");
  ASSERT_NE(::CreateHardLinkA(t.at("hard").string().c_str(), t.at("a").string().c_str(), nullptr),
            0);
  const auto disk = make_native_disk();
  const common::file_list list = list_below(t.str(), {"a", "b", "hard", "missing"});
  const auto at = [&](std::size_t i) { return disk->identity_at(list, list.entries()[i]); };
  ASSERT_TRUE(at(0).has_value());
  EXPECT_EQ(at(0), disk->identity_of(t.at("a").string()));
  EXPECT_EQ(at(2), at(0));
  EXPECT_NE(at(1), at(0));
  EXPECT_EQ(at(3), std::nullopt);
  EXPECT_EQ(disk->identity_of(t.at("missing").string()), std::nullopt);
  const std::string d = t.at("d").string();
  const walk::walk_start start = walk::open_walk(d, *disk, common::windows_syntax);
  const auto listed = start.list.dir(common::file_list::root_dir).identity;
  disk->close_dir(start.handle);
  ASSERT_TRUE(listed.has_value());
  EXPECT_EQ(listed->id, disk->identity_of(d));
  // The listing's ids are trusted on NTFS; under wine they are what a status query of each
  // name gives, over a host file system that may number a file by its spelling.
  EXPECT_EQ(listed->ids, testing::running_under_wine() ? common::listed_ids::as_queried
                                                       : common::listed_ids::reliable);
  // The held configuration is the file its path names, hard links included.
  const auto input = disk->open_input(t.at("a").string());
  ASSERT_NE(input, nullptr);
  EXPECT_EQ(input->identity(), at(0));
}

// The reparse points on the way to a file, a directory link and a link to a link, each as the
// link itself: what the program guards of the path it was started by and its configuration's.
TEST(Win32Disk, EveryReparsePointOnAPathIsMet) {
  temp_tree t;
  t.file("real/conf.data", "!\n");
  t.dir("bin");
  // A link needs the developer mode or the privilege to make it. Wine makes none: its call
  // answers success, and what it leaves is no reparse point.
  const auto link = [&](const char* at, const char* target, DWORD flags) {
    constexpr DWORD unprivileged = 0x2;  // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
    const std::string path = t.at(at).string();
    const bool made = ::CreateSymbolicLinkA(path.c_str(), target, flags | unprivileged) != 0 ||
                      ::CreateSymbolicLinkA(path.c_str(), target, flags) != 0;
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    return made && attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  };
  if (!link("bin/morvastel.txt", "..\\mid-conf", 0) || !link("mid-conf", "real\\conf.data", 0) ||
      !link("linked", "bin", SYMBOLIC_LINK_FLAG_DIRECTORY)) {
    GTEST_SKIP() << "this system makes no reparse points (wine cannot): error " << ::GetLastError();
  }
  const auto disk = make_native_disk();
  // Each link itself, as the deletion would reach it.
  const common::file_list links = list_below(t.str(), {"linked", "bin/morvastel.txt", "mid-conf"});
  const auto own = [&](std::size_t i) { return *disk->identity_at(links, links.entries()[i]); };
  EXPECT_EQ(disk->links_on_path(t.at("linked/morvastel.txt").string()),
            (std::vector<common::file_identity>{own(0), own(1), own(2)}));
  EXPECT_EQ(disk->links_on_path(t.at("real/conf.data").string()),
            std::vector<common::file_identity>{});
}

// The preview's disk answers from the walk's own listing what the other asks of each file by
// its path: both must say the same of every kind of entry, and the listing which file it is.
TEST(Win32Disk, TheListingTellsTheStatusThatAQueryOfEachFileWould) {
  testing::exact_tree t;
  t.file("sized.obj", "12345");
  t.file("read_only.obj", "x");
  t.file("S/deeper.obj", "abc");
  testing::make_exact_file(t.at("dotted.obj."), "ab");  // reached by its exact form only
  const std::string read_only = t.at("read_only.obj").string();
  ASSERT_NE(::SetFileAttributesA(read_only.c_str(), FILE_ATTRIBUTE_READONLY), 0);
  ASSERT_NE(::CreateHardLinkA(t.at("hard.obj").string().c_str(), t.at("sized.obj").string().c_str(),
                              nullptr),
            0);
  const bool junction = testing::make_directory_junction(t.at("J.obj"), t.at("S"));
  struct expected_status {
    obstacle why;
    std::uint64_t bytes;
  };
  std::map<std::string, expected_status> expected = {
      {"sized.obj", {obstacle::none, 5}},          {"hard.obj", {obstacle::none, 5}},
      {"read_only.obj", {obstacle::read_only, 1}}, {"deeper.obj", {obstacle::none, 3}},
      {"dotted.obj.", {obstacle::none, 2}},
  };
  if (junction) {
    expected["J.obj"] = {obstacle::directory_link, 0};
  }
  for (const bool from_listing : {true, false}) {
    SCOPED_TRACE(from_listing ? "from the listing" : "by path");
    const auto disk = make_native_disk({.forecast_only = from_listing});
    const common::file_list list =
        walk::build_file_list(walk::open_walk(t.str(), *disk, common::windows_syntax), *disk);
    std::vector<const common::file_entry*> files;
    for (const common::file_entry& e : list.entries()) {
      if (!e.is_directory()) {
        files.push_back(&e);
      }
    }
    std::vector<deletion_status> out(files.size());
    disk->status_for_deletion(list, files, out);
    std::map<std::string, deletion_status> said;
    for (std::size_t i = 0; i < files.size(); ++i) {
      said[std::string(files[i]->name())] = out[i];
    }
    ASSERT_EQ(said.size(), expected.size());
    for (const auto& [name, status] : expected) {
      ASSERT_EQ(said.count(name), 1U) << name;
      EXPECT_EQ(said[name].why, status.why) << name;
      if (status.why != obstacle::directory_link) {
        EXPECT_EQ(said[name].bytes, status.bytes) << name;
      }
    }
    if (from_listing) {
      const auto sized = disk->identity_of(t.at("sized.obj").string());
      ASSERT_TRUE(sized.has_value());
      EXPECT_EQ(said["sized.obj"].identity, sized);
      EXPECT_EQ(said["hard.obj"].identity, sized);
      EXPECT_NE(said["deeper.obj"].identity, sized);
    }
  }
  ::SetFileAttributesA(read_only.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(Win32Disk, TheInputIsReadByteForByte) {
  temp_tree t;
  // Line ends and Ctrl-Z stay: text mode is the line reader's job, on every platform.
  std::string text = "a\r\nb\rc\x1a tail\n";
  // With the 13 bytes before them this makes 10013, more than two buffers of 4096, so the text has
  // to be put together from several reads.
  text += std::string(10000, 'x');
  t.file("morvastel.txt", text);
  const auto disk = make_native_disk();
  const auto input = disk->open_input(t.at("morvastel.txt").string());
  ASSERT_NE(input, nullptr);
  std::string got;
  char buffer[4096];
  // value_or(0) ends the loop on a failed read as well as at the end; the comparison with the
  // whole text then catches a read that failed early.
  for (std::size_t n; (n = input->read(buffer, sizeof buffer).value_or(0)) != 0;) {
    got.append(buffer, n);
  }
  EXPECT_EQ(got, text);
  // Reading again at the end gives zero bytes, not nullopt, which stands for a failed read.
  EXPECT_EQ(input->read(buffer, sizeof buffer), std::optional<std::size_t>{0});
}

TEST(Win32Disk, NoInputWhereNoFileCanBeRead) {
  temp_tree t;
  t.dir("morvastel.txt");
  const auto disk = make_native_disk();
  EXPECT_EQ(disk->open_input(t.at("morvastel.txt").string()), nullptr);
  EXPECT_EQ(disk->open_input(t.at("missing.txt").string()), nullptr);
}

// What the configuration may be on the host: only a directory is refused.
TEST(Win32Disk, AConfigurationThatOpensIsReadUnlessItIsADirectory) {
  testing::exact_tree t;
  t.dir("dir");
  const std::string host = testing::host_path_of(t.root());
  if (!testing::running_under_wine() || host.empty()) {
    GTEST_SKIP() << "the host's links are made by the host's shell, under wine";
  }
  ASSERT_TRUE(testing::run_on_host("ln -s '" + host + "/dir' '" + host + "/dir.txt'",
                                   std::chrono::seconds(30)));
  // A device of its own, as /dev/null is: wine opens it, but can query neither the handle nor
  // the path. Made where the host lets this user make devices.
  if (!testing::run_on_host("mknod '" + host + "/null.txt' c 1 3", std::chrono::seconds(30))) {
    GTEST_SKIP() << "the host does not let this user make a device";
  }
  const auto disk = make_native_disk();
  const auto null = disk->open_input(t.at("null.txt").string());
  ASSERT_NE(null, nullptr);
  char buffer[16];
  // The device reads as an empty file: zero bytes and no error.
  EXPECT_EQ(null->read(buffer, sizeof buffer), std::optional<std::size_t>{0});
  EXPECT_EQ(null->size_hint(), 0U);
  EXPECT_EQ(disk->open_input(t.at("dir.txt").string()), nullptr);
}

TEST(Win32Disk, AFailedReadIsNoEndOfTheFile) {
  testing::exact_tree t;
  const std::string host = testing::host_path_of(t.root());
  if (!testing::running_under_wine() || host.empty()) {
    GTEST_SKIP() << "the host's links are made by the host's shell, under wine";
  }
  // Opens like any file, and every read of its first page fails (nothing is mapped there).
  ASSERT_TRUE(testing::run_on_host("ln -s /proc/self/mem '" + host + "/mem.txt'",
                                   std::chrono::seconds(30)));
  const auto disk = make_native_disk();
  const auto file = disk->open_input(t.at("mem.txt").string());
  ASSERT_NE(file, nullptr);
  char buffer[16];
  // nullopt rather than 0, so that a caller can tell a broken read from an empty configuration.
  EXPECT_EQ(file->read(buffer, sizeof buffer), std::nullopt);
}

TEST(Win32Disk, TheHeldInputCannotBeDeletedOrRenamedButStaysWritable) {
  temp_tree t;
  t.file("morvastel.txt", ".obj\n");
  const fs::path file = t.at("morvastel.txt");
  const auto disk = make_native_disk();
  {
    const auto input = disk->open_input(file.string());
    ASSERT_NE(input, nullptr);
    // delete_all reports nothing, so the refusal shows only in the file still being there.
    delete_all(*disk, list_below(t.str(), {"morvastel.txt"}));
    EXPECT_TRUE(t.exists("morvastel.txt"));
    EXPECT_TRUE(delete_refused(file));
    EXPECT_EQ(::MoveFileA(file.string().c_str(), t.at("moved.txt").string().c_str()), 0);
    // An editor may still open it to write while the program holds it.
    const HANDLE writer =
        ::CreateFileA(file.string().c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(writer, INVALID_HANDLE_VALUE);
    // The writer does not share deletion, so left open it would itself make the deletion after
    // this block fail.
    if (writer != INVALID_HANDLE_VALUE) {
      ::CloseHandle(writer);
    }
  }
  // The input was released at the end of the block, and the same call that was refused above now
  // removes the file.
  EXPECT_FALSE(delete_refused(file));
  EXPECT_FALSE(t.exists("morvastel.txt"));
}

TEST(Win32System, TheExecutablePathIsTheRunningProgramsFullPath) {
  const std::string path = executable_path();
  // Longer than a bare root such as "C:\", and long enough for the substr below, which throws when
  // it starts past the end.
  ASSERT_GT(path.size(), 3U);
  EXPECT_EQ(path.substr(1, 2), ":\\") << path;
  EXPECT_EQ(fs::path(path).filename().string(), "morvastel_tests.exe") << path;
  EXPECT_TRUE(fs::is_regular_file(path)) << path;
}

TEST(Win32System, TheTickFollowsTheSystemsMillisecondCount) {
  const std::uint32_t before = tick_ms();
  ::Sleep(100);
  const std::uint32_t after = tick_ms();
  // Wrap-around arithmetic, as the stopwatch does it; the bounds leave room for a busy host.
  const std::uint32_t elapsed = after - before;
  // Unsigned subtraction survives the wrap: from 0xFFFFFFF0 to 0x00000054 is 0x64, or 100 ms. The
  // lower bound is under the 100 slept because the system's count advances in coarse steps.
  EXPECT_GE(elapsed, 80U);
  EXPECT_LT(elapsed, 10000U);
  // The system's count is read after tick_ms, so the difference is small if both are the same
  // count; a count behind it would wrap to a huge value and fail.
  EXPECT_LE(static_cast<std::uint32_t>(::GetTickCount()) - after, 10000U);
}

}  // namespace
}  // namespace morvastel::platform
