#include "common/file_list.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace morvastel::common {
namespace {

TEST(FileList, KeepsEveryPathIntactAsTheListGrows) {
  file_list list("R");
  std::vector<std::string> expected;
  expected.reserve(60001);
  // Enough bytes for several storage blocks, and one path larger than a block by itself.
  for (int i = 0; i < 60000; ++i) {
    expected.push_back("R/dir" + std::to_string(i % 97) + "/file" + std::to_string(i) + ".obj");
  }
  expected.insert(expected.begin() + 30000, "R/" + std::string(3 << 20, 'x'));
  for (const std::string& p : expected) {
    list.add(p, p.rfind('/') + 1, p.size() % 2 == 0, p.size());
  }
  ASSERT_EQ(list.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const file_entry& e = list.entries()[i];
    ASSERT_EQ(e.path(), expected[i]);
    EXPECT_EQ(e.name(), expected[i].substr(expected[i].rfind('/') + 1));
    EXPECT_EQ(e.has_children(), expected[i].size() % 2 == 0);
    EXPECT_EQ(e.id(), expected[i].size());
  }
}

}  // namespace
}  // namespace morvastel::common
