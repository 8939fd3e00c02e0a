// The walk over an in-memory disk: the order of the list, and which calls reach the disk.
#include "walk/walker.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/describe_list.hpp"
#include "support/fake_disk.hpp"
#include "support/path_list.hpp"

namespace morvastel::walk {
namespace {

using testing::describe;
using testing::fake_disk;

// D lists a, B, c, E; B lists x, y; E is empty.
void add_example_tree(fake_disk& disk) {
  disk.add_file("a");
  disk.add_file("B/x");
  disk.add_file("B/y");
  disk.add_file("c");
  disk.add_dir("E");
}

TEST(Walker, ListsContentsBeforeTheirDirectoryInListingOrder) {
  struct example {
    const char* root;
    common::path_syntax syntax;
    std::vector<std::string> list;
  };
  const example examples[] = {
      {"D", common::posix_syntax, {"D/a", "D/B/x", "D/B/y", "D/B +", "D/c", "D/E"}},
      {"D/", common::posix_syntax, {"D/a", "D/B/x", "D/B/y", "D/B +", "D/c", "D/E"}},
      {".", common::posix_syntax, {"./a", "./B/x", "./B/y", "./B +", "./c", "./E"}},
      {"D", common::windows_syntax, {"D\\a", "D\\B\\x", "D\\B\\y", "D\\B +", "D\\c", "D\\E"}},
      {"D\\", common::windows_syntax, {"D\\a", "D\\B\\x", "D\\B\\y", "D\\B +", "D\\c", "D\\E"}},
      {"D/", common::windows_syntax, {"D/a", "D/B\\x", "D/B\\y", "D/B +", "D/c", "D/E"}},
  };
  for (const example& e : examples) {
    fake_disk disk(e.root, e.syntax);
    add_example_tree(disk);
    EXPECT_EQ(describe(build_file_list(open_walk(e.root, disk, e.syntax), disk)), e.list) << e.root;
  }
}

TEST(Walker, FollowsTheListingOrderNotTheAlphabet) {
  fake_disk disk("D");
  disk.add_file("z");
  disk.add_file("S/m");
  disk.add_file("S/b");
  disk.add_file("a");
  EXPECT_EQ(describe(build_file_list(open_walk("D", disk, common::posix_syntax), disk)),
            (std::vector<std::string>{"D/z", "D/S/m", "D/S/b", "D/S +", "D/a"}));
}

TEST(Walker, NestedDirectoriesComeOutInPostOrder) {
  fake_disk disk("D");
  disk.add_file("A/B/C/deep");
  disk.add_dir("A/B/empty");
  disk.add_file("A/after");
  EXPECT_EQ(describe(build_file_list(open_walk("D", disk, common::posix_syntax), disk)),
            (std::vector<std::string>{"D/A/B/C/deep", "D/A/B/C +", "D/A/B/empty", "D/A/B +",
                                      "D/A/after", "D/A +"}));
}

TEST(Walker, SkipsOnlyDotAndDotDot) {
  fake_disk disk("D");
  disk.add_file("...");
  disk.add_file(".hidden");
  disk.add_file("..x");
  disk.add_file(".d/inner");
  EXPECT_EQ(describe(build_file_list(open_walk("D", disk, common::posix_syntax), disk)),
            (std::vector<std::string>{"D/...", "D/.hidden", "D/..x", "D/.d/inner", "D/.d +"}));
}

TEST(Walker, NeverDescendsIntoALink) {
  fake_disk disk("D");
  disk.add_link("loop");
  disk.add_file("f");
  const common::file_list list = build_file_list(open_walk("D", disk, common::posix_syntax), disk);
  EXPECT_EQ(describe(list), (std::vector<std::string>{"D/loop", "D/f"}));
  EXPECT_EQ(disk.count(testing::call_kind::opened), 0U);
}

TEST(Walker, AsksForTheKindOnlyWhereTheListingDidNotGiveIt) {
  fake_disk disk("D");
  disk.add_file("known");
  disk.add_file("S/inner");
  auto& unknown_dir = disk.add_dir("U");
  unknown_dir.kind_unlisted = true;
  disk.add_file("U/x");
  disk.add_file("unknown_file").kind_unlisted = true;
  const common::file_list list = build_file_list(open_walk("D", disk, common::posix_syntax), disk);
  EXPECT_EQ(describe(list), (std::vector<std::string>{"D/known", "D/S/inner", "D/S +", "D/U/x",
                                                      "D/U +", "D/unknown_file"}));
  EXPECT_EQ(disk.paths_of(testing::call_kind::queried_kind),
            (std::vector<std::string>{"D/U", "D/unknown_file"}));
}

TEST(Walker, AnUnreadableDirectoryIsAnEntryWithoutChildren) {
  fake_disk disk("D");
  auto& locked = disk.add_dir("locked");
  disk.add_file("locked/secret");
  locked.unreadable = true;
  disk.add_file("f");
  EXPECT_EQ(describe(build_file_list(open_walk("D", disk, common::posix_syntax), disk)),
            (std::vector<std::string>{"D/locked", "D/f"}));
}

TEST(Walker, AStartThatCannotBeListedGivesAnEmptyList) {
  fake_disk disk("D");
  disk.add_file("a");
  const common::file_list list =
      build_file_list(open_walk("missing", disk, common::posix_syntax), disk);
  EXPECT_EQ(list.size(), 0U);
  EXPECT_EQ(list.root(), "missing");
}

TEST(Walker, OpensEachDirectoryRelativeToItsParentAndClosesEveryOne) {
  fake_disk disk("D");
  add_example_tree(disk);
  build_file_list(open_walk("D", disk, common::posix_syntax), disk);
  using testing::call_kind;
  EXPECT_EQ(disk.calls, (std::vector<testing::recorded_call>{
                            {call_kind::opened_start, "D"},
                            {call_kind::listed, "D"},
                            {call_kind::opened, "D/B"},
                            {call_kind::listed, "D/B"},
                            {call_kind::closed, ""},
                            {call_kind::opened, "D/E"},
                            {call_kind::listed, "D/E"},
                            {call_kind::closed, ""},
                            {call_kind::closed, ""},
                        }));
}

TEST(Walker, EntriesKnowTheirNameAndTheListingsFileId) {
  fake_disk disk("D");
  const auto& file = disk.add_file("S/file.obj");
  const common::file_list list = build_file_list(open_walk("D", disk, common::posix_syntax), disk);
  ASSERT_EQ(list.size(), 2U);
  EXPECT_EQ(list.entries()[0].name(), "file.obj");
  EXPECT_EQ(list.entries()[0].id(), file.id);
  EXPECT_EQ(list.entries()[1].name(), "S");
}

// ext4 gives a directory removed and made again the inode number the old one had: the time
// it was made is what tells them apart, and nothing below the new one is the listed tree's.
TEST(Walker, ADirectoryMadeAgainUnderTheSameNumberIsNotTheListedOne) {
  for (const bool made_again : {false, true}) {
    fake_disk disk("D");
    auto& p = disk.add_dir("P");
    auto& s = disk.add_dir("P/S");
    p.birth = 1000;
    s.birth = 2000;
    disk.add_file("P/S/a.obj");
    disk.add_file("P/b.obj");
    const common::file_list list =
        build_file_list(open_walk("D", disk, common::posix_syntax), disk);
    ASSERT_TRUE(list.dir(2).identity.has_value());
    EXPECT_EQ(list.dir(2).identity->birth, 2000U);
    if (made_again) {
      s.birth = 2001;  // the same number, made a moment later
    }
    testing::delete_all(disk, list);
    EXPECT_EQ(disk.exists("P/S/a.obj"), made_again) << made_again;
    EXPECT_FALSE(disk.exists("P/b.obj")) << made_again;
  }
}

TEST(Walker, ADeepChainNeedsNoDeepStack) {
  fake_disk disk("D");
  std::string chain;
  constexpr int depth = 10000;  // far deeper than any real build tree
  for (int i = 0; i < depth; ++i) {
    chain += "d/";
  }
  disk.add_file(chain + "leaf");
  const common::file_list list = build_file_list(open_walk("D", disk, common::posix_syntax), disk);
  ASSERT_EQ(list.size(), static_cast<std::size_t>(depth) + 1);
  EXPECT_EQ(list.path_of(list.entries().front()), "D/" + chain + "leaf");
  EXPECT_EQ(list.path_of(list.entries().back()), "D/d");
  EXPECT_TRUE(list.entries().back().has_children());
}

}  // namespace
}  // namespace morvastel::walk
