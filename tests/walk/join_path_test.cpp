/*
 * Checks how a directory and a name are joined under both path syntaxes: first the whole result
 * from a table, then the offset that append_name returns while it extends a string in place.
 */
#include "walk/join_path.hpp"

#include <gtest/gtest.h>

namespace morvastel::walk {
namespace {

TEST(JoinPath, AddsTheSeparatorOnlyWhereTheDirectoryLacksOne) {
  struct example {
    const char* dir;
    const char* name;
    common::path_syntax syntax;
    const char* joined;
  };
  // An added separator is the syntax's own, while those already in the directory stay as they are:
  // under the Windows syntax D/B and x give D/B\x, but D/ and a give D/a.
  const example examples[] = {
      {"D", "a", common::posix_syntax, "D/a"},
      {"D/", "a", common::posix_syntax, "D/a"},
      // A backslash is an ordinary byte of a POSIX name.
      {"D\\", "a", common::posix_syntax, "D\\/a"},
      {".", "a", common::posix_syntax, "./a"},
      {"/", "a", common::posix_syntax, "/a"},
      {"D", "a", common::windows_syntax, "D\\a"},
      {"D\\", "a", common::windows_syntax, "D\\a"},
      {"D/", "a", common::windows_syntax, "D/a"},
      {"D/B", "x", common::windows_syntax, "D/B\\x"},
      {"C:\\", "a", common::windows_syntax, "C:\\a"},
      {".", "a", common::windows_syntax, ".\\a"},
  };
  for (const example& e : examples) {
    EXPECT_EQ(join_path(e.dir, e.name, e.syntax), e.joined) << e.dir << " + " << e.name;
  }
}

TEST(JoinPath, AppendNameReportsWhereTheNameStarts) {
  std::string path = "D";
  EXPECT_EQ(append_name(path, "name", common::posix_syntax), 2U);
  EXPECT_EQ(path, "D/name");
  // The path is now D/name, 6 characters long, so the separator goes to index 6 and the name
  // starts at 7.
  EXPECT_EQ(append_name(path, "x", common::posix_syntax), 7U);
  EXPECT_EQ(path.substr(7), "x");
}

}  // namespace
}  // namespace morvastel::walk
