// The POSIX disk: deletion relative to directory descriptors, and what it refuses to follow.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "platform/disk_interface.hpp"
#include "support/temp_tree.hpp"

namespace morvastel::platform {
namespace {

namespace fs = std::filesystem;
using testing::temp_tree;

// Deletes `relative` below the tree's root the way the deletion pass hands it over.
void delete_below(disk_interface& disk, const std::string& root, const std::string& relative) {
  const std::string path = root + "/" + relative;
  const std::size_t name_offset = path.rfind('/') + 1;
  disk.delete_file(path, root.size(), name_offset);
}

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
  for (const char* name : {"a.obj", "dir.obj", "link.obj", "missing.obj"}) {
    delete_below(*disk, t.str(), name);
  }
  EXPECT_FALSE(t.exists("a.obj"));
  EXPECT_TRUE(t.exists("dir.obj"));
  EXPECT_FALSE(t.exists("link.obj"));
  EXPECT_EQ(outside.read("target.obj"), "data");
}

TEST(PosixDisk, FollowsTheDirectoriesOfAPostOrderList) {
  temp_tree t;
  const char* files[] = {"A/B/x", "A/B/C/y", "A/B/w", "A/v", "Z/u", "A/B/again", "top"};
  for (const char* f : files) {
    t.file(f);
  }
  const auto disk = make_native_disk();
  for (const char* f : files) {
    delete_below(*disk, t.str(), f);
  }
  for (const char* f : files) {
    EXPECT_FALSE(t.exists(f)) << f;
  }
  EXPECT_TRUE(t.exists("A/B/C"));
}

TEST(PosixDisk, NamesThatOnlyShareAPrefixAreDifferentDirectories) {
  temp_tree t;
  t.file("ab/x");
  t.file("a/x");
  t.file("abc/x");
  const auto disk = make_native_disk();
  for (const char* f : {"ab/x", "a/x", "abc/x"}) {
    delete_below(*disk, t.str(), f);
  }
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
  delete_below(*disk, t.str(), "S/own.obj");  // the chain now holds S open
  fs::rename(t.at("S"), t.at("S_moved"));
  fs::create_directory_symlink(outside.at("S"), t.at("S"));
  // Both the held directory and a fresh open must notice that S is no longer S.
  delete_below(*disk, t.str(), "S/victim.obj");
  const auto fresh = make_native_disk();
  delete_below(*fresh, t.str(), "S/victim.obj");
  EXPECT_TRUE(outside.exists("S/victim.obj"));
}

TEST(PosixDisk, TheStartItselfMayBeALink) {
  temp_tree t;
  t.file("real/x.obj");
  fs::create_directory_symlink(t.at("real"), t.at("alias"));
  const auto disk = make_native_disk();
  delete_below(*disk, t.at("alias").string(), "x.obj");
  EXPECT_FALSE(t.exists("real/x.obj"));
}

TEST(PosixDisk, HoldsOneDescriptorPerLevelAtMost) {
  temp_tree t;
  for (int i = 0; i < 200; ++i) {
    t.file("d" + std::to_string(i) + "/e/f.obj");
  }
  const auto disk = make_native_disk();
  const std::size_t before = open_descriptors();
  for (int i = 0; i < 200; ++i) {
    delete_below(*disk, t.str(), "d" + std::to_string(i) + "/e/f.obj");
  }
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
  const std::string root = t.str();
  const auto at = [&](const std::string& name) {
    const std::string path = root + "/" + name;
    return disk->identity_at(path, root.size(), root.size() + 1);
  };
  ASSERT_TRUE(at("file").has_value());
  EXPECT_EQ(at("file"), at("hard"));
  EXPECT_NE(at("file"), at("link"));
  EXPECT_EQ(disk->identity_of(t.at("link").string()), at("file"));  // followed on purpose
  EXPECT_FALSE(at("missing").has_value());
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
  EXPECT_EQ(std::string(buffer, file->read(buffer, sizeof buffer)), "line\n");
  EXPECT_EQ(file->read(buffer, sizeof buffer), 0U);
  const std::string root = t.str();
  EXPECT_EQ(file->identity(), disk->identity_at(root + "/conf", root.size(), root.size() + 1));
}

TEST(PosixDisk, KindsComeFromTheListingAndTheQueryAlike) {
  temp_tree t;
  t.file("f");
  t.dir("d");
  fs::create_directory_symlink(t.at("d"), t.at("l"));
  const auto disk = make_native_disk();
  const std::string root = t.str();
  const auto dir = disk->open_dir(disk_interface::no_dir, root, root);
  ASSERT_NE(dir, disk_interface::no_dir);
  dir_listing listing;
  disk->read_dir(dir, root, listing);
  std::map<std::string, entry_kind> listed;
  for (const auto& item : listing.items) {
    listed[std::string(listing.name(item))] = item.kind;
  }
  EXPECT_EQ(listed.size(), 5U);  // f, d, l, ".", ".."
  for (const auto& [name, kind] : std::map<std::string, entry_kind>{
           {"f", entry_kind::other}, {"d", entry_kind::directory}, {"l", entry_kind::link}}) {
    EXPECT_EQ(disk->query_kind(dir, std::string(root).append("/").append(name), name), kind)
        << name;
    if (listed[name] != entry_kind::unknown) {
      EXPECT_EQ(listed[name], kind) << name;
    }
  }
  EXPECT_EQ(disk->query_kind(dir, root + "/missing", "missing"), entry_kind::other);
  EXPECT_EQ(disk->open_dir(dir, root + "/l", "l"), disk_interface::no_dir);
  disk->close_dir(dir);
}

}  // namespace
}  // namespace morvastel::platform
