#include "common/ends_with.hpp"

#include <gtest/gtest.h>

#include <string>

namespace morvastel::common {
namespace {

TEST(EndsWith, ComparesTheLastBytesExactly) {
  struct example {
    std::string path;
    std::string suffix;
    bool ends;
  };
  const example examples[] = {
      {"D\\S\\c.obj", ".obj", true},
      {"D\\S\\c.obj", "S\\c.obj", true},
      {"D\\c.obj", "S\\c.obj", false},
      {"D\\A.OBJ", ".obj", false},  // case-sensitive
      {"a", "a", true},
      {"a", "ba", false},                                     // longer than the path
      {"anything", "", true},                                 // the empty suffix ends every path
      {std::string("x\0y", 3), std::string("\0y", 2), true},  // bytes, not C strings
      {"\xE9t\xE9.obj", "\xE9.obj", true},
  };
  for (const example& e : examples) {
    EXPECT_EQ(ends_with(e.path, e.suffix), e.ends) << e.path << " / " << e.suffix;
  }
}

}  // namespace
}  // namespace morvastel::common
