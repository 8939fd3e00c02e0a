/*
 * These tests build file_list objects and compare the paths composed from them with plain strings.
 * Directories go in first, because add_dir returns the number that add, add_dir_entry and a deeper
 * add_dir take as the parent. Entries come back in the order they were added, so a test can match
 * them by position. The suffix test uses ends_with on the composed path as its reference.
 */
#include "common/file_list.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/ends_with.hpp"
#include "support/describe_list.hpp"
#include "support/path_list.hpp"

namespace morvastel::common {
namespace {

TEST(FileList, KeepsEveryNameIntactAsTheListGrows) {
  file_list list("R", posix_syntax);
  std::vector<std::uint32_t> dirs;
  dirs.reserve(97);
  for (int d = 0; d < 97; ++d) {
    dirs.push_back(list.add_dir(file_list::root_dir, "dir" + std::to_string(d)));
  }
  // Filled in step with the list, so expected[i] is the path of entry i: 60000 numbered files plus
  // the one long name.
  std::vector<std::string> expected;
  expected.reserve(60001);
  // Enough bytes for several storage blocks, and one name larger than a block by itself.
  for (int i = 0; i < 60000; ++i) {
    expected.push_back("R/dir" + std::to_string(i % 97) + "/file" + std::to_string(i) + ".obj");
    list.add(dirs[static_cast<std::size_t>(i % 97)], "file" + std::to_string(i) + ".obj",
             i % 2 == 0, static_cast<std::uint64_t>(i));
    // The long name goes in right after file30000, so it takes index 30001 and every later file
    // sits one place past its number. Names added both before and after it are then checked.
    if (i == 30000) {
      expected.push_back("R/" + std::string(3 << 20, 'x'));
      list.add(file_list::root_dir, std::string(3 << 20, 'x'), false, 7);
    }
  }
  // An assertion that stops the test, since the loop below indexes the entries by the size of
  // expected.
  ASSERT_EQ(list.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const file_entry& e = list.entries()[i];
    ASSERT_EQ(list.path_of(e), expected[i]);
    // The platform hands names to the system as C strings.
    ASSERT_EQ(e.c_name()[e.name().size()], '\0');
  }
  // Entries 0 and 1 come before the long name, so index and file number still agree: 0 is even and
  // was added with true, 1 is odd and was added with false.
  EXPECT_TRUE(list.entries()[0].has_children());
  EXPECT_FALSE(list.entries()[1].has_children());
  EXPECT_EQ(list.entries()[1].id(), 1U);
}

TEST(FileList, ADirectoryEntryTakesItsRecordsNameAndParent) {
  file_list list("R", posix_syntax);
  const std::uint32_t a = list.add_dir(file_list::root_dir, "a");
  const std::uint32_t b = list.add_dir(a, "b");
  list.add(b, "x.obj", false, 1);
  // Only the directory's number is passed: the name "b" and the parent "a" must come from what
  // add_dir recorded. The directories are added after the file inside them, and the list keeps
  // that order.
  list.add_dir_entry(b, true, 2);
  list.add_dir_entry(a, true, 3);
  EXPECT_EQ(testing::describe(list), (std::vector<std::string>{"R/a/b/x.obj", "R/a/b +", "R/a +"}));
  EXPECT_EQ(list.dir(b).depth, 2U);
  EXPECT_EQ(list.dir_path(b), "R/a/b");
  EXPECT_EQ(list.dir_path(file_list::root_dir), "R");
  // Entry 1 is "b", one byte long, so index 1 is its terminator: a name taken from a directory
  // record must end in a zero byte too.
  EXPECT_EQ(list.entries()[1].c_name()[1], '\0');
}

// Paths are composed from names: the separator goes in exactly where the walk puts it.
TEST(FileList, ComposesPathsAsTheWalkJoinsThem) {
  struct example {
    const char* root;
    path_syntax syntax;
    const char* expected;
  };
  // The root and "S" are joined by one rule and "S" and "x" by the same rule again, so "C:" gives
  // "C:S\x": nothing after the drive, a backslash after "S". An empty root still gets a separator,
  // giving "/S/x".
  const example examples[] = {
      {"D", posix_syntax, "D/S/x"},         {"D/", posix_syntax, "D/S/x"},
      {"/", posix_syntax, "/S/x"},          {"D\\", posix_syntax, "D\\/S/x"},
      {"C:\\", windows_syntax, "C:\\S\\x"}, {"C:", windows_syntax, "C:S\\x"},
      {"D/", windows_syntax, "D/S\\x"},     {"", posix_syntax, "/S/x"},
  };
  for (const example& e : examples) {
    file_list list(e.root, e.syntax);
    list.add(list.add_dir(file_list::root_dir, "S"), "x", false, 0);
    EXPECT_EQ(list.path_of(list.entries()[0]), e.expected) << e.root;
  }
}

// path_ends_with reads the path backwards through the directories without composing it; it
// must agree with a plain compare against the composed path for every suffix and near miss.
TEST(FileList, PathEndsWithAgreesWithTheComposedPath) {
  struct tree {
    const char* root;
    path_syntax syntax;
    std::vector<testing::listed_path> paths;
  };
  const tree trees[] = {
      {"D", posix_syntax, {{"D/a.obj"}, {"D/src/obj/x.obj"}, {"D/src/obj", true}, {"D/b"}}},
      {"D/", posix_syntax, {{"D/a/b/c/d.o"}, {"D/e"}}},
      {"/", posix_syntax, {{"/x/y.obj"}, {"/z"}}},
      {"C:\\", windows_syntax, {{"C:\\out\\deep\\f.pdb"}, {"C:\\g"}}},
      {"C:", windows_syntax, {{"C:out\\f.pdb"}}},
      {"t\\", posix_syntax, {{"t\\/obj/a\\b"}}},
  };
  for (const tree& t : trees) {
    const file_list list = testing::list_of(t.root, t.paths, t.syntax);
    for (const file_entry& e : list.entries()) {
      const std::string path = list.path_of(e);
      std::vector<std::string> suffixes;
      // Runs from the empty suffix to the whole path, both included. At the last step the prefixed
      // variants are one byte longer than the path, so the backward walk has to stop at the root.
      for (std::size_t n = 0; n <= path.size(); ++n) {
        const std::string suffix = path.substr(path.size() - n);
        suffixes.push_back(suffix);
        suffixes.push_back("q" + suffix);  // one byte too many
        // Not always a miss: for "D/b" and the suffix "b" this gives "/b", which does end the
        // path. Here the walk must supply a separator that no name holds.
        suffixes.push_back("/" + suffix);
        suffixes.push_back("\\" + suffix);
        if (!suffix.empty()) {
          std::string changed = suffix;
          // The new first byte always differs from the old one, so this variant has the right
          // length and fails only at its first byte: "/b" becomes "\b", and "b" becomes "/". The
          // empty suffix is skipped because it has no front.
          changed.front() = changed.front() == '/' ? '\\' : '/';
          suffixes.push_back(changed);
        }
      }
      for (const std::string& s : suffixes) {
        ASSERT_EQ(list.path_ends_with(e, s), ends_with(path, s)) << path << " / " << s;
      }
    }
  }
}

}  // namespace
}  // namespace morvastel::common
