// The deletion of the platform the tests were built for, as the deletion pass drives it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/disk_interface.hpp"
#include "support/path_list.hpp"
#include "support/temp_tree.hpp"

namespace morvastel::platform {
namespace {

using testing::delete_all;
using testing::list_below;
using testing::temp_tree;

// Up and down and across: every move between directories must land in the right one.
TEST(NativeDisk, FollowsTheDirectoriesOfAPostOrderList) {
  temp_tree t;
  const std::vector<std::string> files = {"A/B/x", "A/B/C/y",   "A/B/w", "A/v",
                                          "Z/u",   "A/B/again", "top"};
  for (const std::string& f : files) {
    t.file(f);
  }
  t.file("A/B/x.keep");
  const auto disk = make_native_disk();
  delete_all(*disk, list_below(t.str(), files));
  for (const std::string& f : files) {
    EXPECT_FALSE(t.exists(f)) << f;
  }
  EXPECT_TRUE(t.exists("A/B/C"));
  EXPECT_TRUE(t.exists("A/B/x.keep"));
}

// What the disk keeps from one deletion to the next belongs to one list: another list's
// directory of the same index is another directory.
TEST(NativeDisk, ANewListIsFollowedAfresh) {
  temp_tree t;
  t.file("A/x");
  t.file("B/x");
  const auto disk = make_native_disk();
  delete_all(*disk, list_below(t.str(), {"A/x"}));
  EXPECT_FALSE(t.exists("A/x"));
  delete_all(*disk, list_below(t.str(), {"B/x"}));
  EXPECT_FALSE(t.exists("B/x"));
}

}  // namespace
}  // namespace morvastel::platform
