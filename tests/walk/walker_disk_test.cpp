// The walk over the real file system, against the order the platform itself lists in.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/path_syntax.hpp"
#include "platform/disk_interface.hpp"
#include "support/describe_list.hpp"
#include "support/temp_tree.hpp"
#include "support/test_platform.hpp"
#include "walk/walker.hpp"

namespace morvastel::walk {
namespace {

using testing::describe;
namespace fs = std::filesystem;
using testing::native_syntax;
using testing::temp_tree;

// The list the walk must give, from the platform's own listing order: each directory's
// entries as the directory iterator returns them, contents before their directory.
bool expected_below(const fs::path& dir, const std::string& prefix, std::vector<std::string>& out) {
  // Tells the caller whether the directory had an entry, which decides the " +" mark on its own
  // line.
  bool any = false;
  for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
    any = true;
    std::string path = prefix;
    common::append_name(path, e.path().filename().string(), native_syntax);
    // is_directory follows links, so the second test is what keeps a link to a directory a plain
    // entry and the recursion out of loops.
    if (e.is_directory() && !e.is_symlink()) {
      // The recursion appends the contents first, and only then is the directory itself pushed.
      const bool children = expected_below(e.path(), path, out);
      out.push_back(path + (children ? " +" : ""));
    } else {
      out.push_back(path);
    }
  }
  return any;
}

std::vector<std::string> expected_list(const fs::path& dir, const std::string& prefix) {
  std::vector<std::string> out;
  expected_below(dir, prefix, out);
  return out;
}

std::vector<std::string> walk(const std::string& dir) {
  const auto disk = platform::make_native_disk();
  return describe(build_file_list(open_walk(dir, *disk, native_syntax), *disk));
}

// Enough names that the platform's order is unlikely to be the alphabet's.
void make_mixed_tree(const temp_tree& t) {
  // 97 is a prime that does not divide 7919, so the 40 names are distinct; they begin f0, f62,
  // f27, f89.
  for (int i = 0; i < 40; ++i) {
    t.file("f" + std::to_string(i * 7919 % 97) + ".obj");
  }
  t.file("B/x.obj");
  t.file("B/y.cpp");
  t.file("B/C/deep.txt");
  t.dir("E");
  t.file(testing::names_may_end_with_dot ? "..." : "...x");
  t.file(".hidden");
  t.file(".dir/inside");
}

TEST(WalkerOnDisk, MatchesThePlatformsListingOrder) {
  temp_tree t;
  make_mixed_tree(t);
  const std::vector<std::string> expected = expected_list(t.root(), t.str());
  // The 40 numbered files, 5 entries for B (x.obj, y.cpp, C/deep.txt, C and B itself), E, the
  // dotted name, .hidden, and .dir with its file: 40 + 5 + 1 + 1 + 1 + 2 = 50. The fixed count
  // catches a fault that the expected list and the walk might share, such as both being empty.
  ASSERT_EQ(expected.size(), 50U);
  EXPECT_EQ(walk(t.str()), expected);
}

TEST(WalkerOnDisk, ATrailingSeparatorIsNotDoubled) {
  temp_tree t;
  make_mixed_tree(t);
  const std::string with_separator = t.str() + native_syntax.separator;
  // The expected prefix has no trailing separator, so a doubled one in the walk's paths would show
  // as a difference.
  EXPECT_EQ(walk(with_separator), expected_list(t.root(), t.str()));
}

TEST(WalkerOnDisk, TheCurrentDirectoryGivesDotPrefixedPaths) {
  temp_tree t;
  t.file("a");
  t.file("S/b");
  const fs::path before = fs::current_path();
  fs::current_path(t.root());
  const std::vector<std::string> got = walk(".");
  // The current directory belongs to the whole process, so it is put back before the checks and
  // before the tree is removed. The expected list can still be built afterwards because it reads
  // through the absolute root and uses "." only as the prefix.
  fs::current_path(before);
  EXPECT_EQ(got, expected_list(t.root(), "."));
  const std::string sep(1, native_syntax.separator);
  EXPECT_NE(std::find(got.begin(), got.end(), "." + sep + "S" + sep + "b"), got.end());
}

TEST(WalkerOnDisk, EmptyDirectoriesAndTheStartItself) {
  temp_tree t;
  t.dir("empty");
  t.dir("outer/inner_empty");
  const std::string sep(1, native_syntax.separator);
  const std::vector<std::string> got = walk(t.str());
  // The three are empty, outer/inner_empty and outer. Only outer carries the mark, as an empty
  // directory counts as a child of its parent; the start is not an entry of its own list.
  EXPECT_EQ(got.size(), 3U);
  EXPECT_NE(std::find(got.begin(), got.end(), t.str() + sep + "empty"), got.end());
  EXPECT_NE(std::find(got.begin(), got.end(), t.str() + sep + "outer +"), got.end());
  EXPECT_EQ(std::find(got.begin(), got.end(), t.str()), got.end());
}

TEST(WalkerOnDisk, AStartThatIsAFileOrNothingGivesNothing) {
  temp_tree t;
  t.file("plain");
  EXPECT_TRUE(walk(t.at("plain").string()).empty());
  EXPECT_TRUE(walk(t.at("missing").string()).empty());
}

TEST(WalkerOnDisk, LinksAreListedAndNeverFollowed) {
  if (!testing::has_posix_files) {
    GTEST_SKIP() << "symbolic links as POSIX has them";
  }
  temp_tree outside;
  outside.file("precious.obj");
  temp_tree t;
  t.file("own.obj");
  fs::create_directory_symlink(outside.root(), t.at("to_outside"));
  fs::create_directory_symlink(t.root(), t.at("loop"));
  // This target is relative to the link's own directory, so it leads to the parent of the test
  // tree.
  fs::create_directory_symlink("..", t.at("up"));
  fs::create_symlink(t.at("missing"), t.at("dangling"));
  const std::vector<std::string> got = walk(t.str());
  EXPECT_EQ(got, expected_list(t.root(), t.str()));
  // The file and the four links, each listed once. A followed link would add entries, bring in
  // precious.obj or put a " +" on the link.
  EXPECT_EQ(got.size(), 5U);
  for (const std::string& path : got) {
    EXPECT_EQ(path.find("precious"), std::string::npos) << path;
    EXPECT_EQ(path.find(" +"), std::string::npos) << path;
  }
}

TEST(WalkerOnDisk, AStartGivenThroughALinkIsFollowed) {
  if (!testing::has_posix_files) {
    GTEST_SKIP() << "symbolic links as POSIX has them";
  }
  temp_tree t;
  t.file("real/a.obj");
  fs::create_directory_symlink(t.at("real"), t.at("alias"));
  // The start is the one place where a link is followed, and the paths keep the name it was given
  // by: alias/a.obj, not real/a.obj.
  EXPECT_EQ(walk(t.at("alias").string()), (std::vector<std::string>{t.at("alias/a.obj").string()}));
}

TEST(WalkerOnDisk, AnUnreadableDirectoryIsListedWithoutChildren) {
  if (!testing::has_posix_files) {
    GTEST_SKIP() << "POSIX permission bits";
  }
  temp_tree t;
  t.file("locked/inside.obj");
  fs::permissions(t.at("locked"), fs::perms::none);
  // With skip_permission_denied an unreadable directory yields the end iterator at once. Anything
  // else means that this user can read it in spite of the missing bits, and the case cannot be set
  // up.
  if (fs::directory_iterator(t.at("locked"), fs::directory_options::skip_permission_denied) !=
      fs::directory_iterator()) {
    GTEST_SKIP() << "permissions do not bind this user (root)";
  }
  // No " +" is expected although a file lies inside: the walk could not see it. The tree's
  // destructor gives the permissions back so that the directory can be removed.
  EXPECT_EQ(walk(t.str()), (std::vector<std::string>{t.at("locked").string()}));
}

}  // namespace
}  // namespace morvastel::walk
