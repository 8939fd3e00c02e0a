#include "common/path_syntax.hpp"

#include <gtest/gtest.h>

#include <string>

namespace morvastel::common {
namespace {

TEST(AppendName, AddsTheSeparatorOnlyWhereTheDirectoryLacksOne) {
  struct example {
    const char* dir;
    const char* name;
    common::path_syntax syntax;
    const char* joined;
  };
  const example examples[] = {
      {"D", "a", posix_syntax, "D/a"},
      {"D/", "a", posix_syntax, "D/a"},
      // A backslash is an ordinary byte of a POSIX name.
      {"D\\", "a", posix_syntax, "D\\/a"},
      {".", "a", posix_syntax, "./a"},
      {"/", "a", posix_syntax, "/a"},
      {"D", "a", windows_syntax, "D\\a"},
      {"D\\", "a", windows_syntax, "D\\a"},
      {"D/", "a", windows_syntax, "D/a"},
      {"D/B", "x", windows_syntax, "D/B\\x"},
      {"C:\\", "a", windows_syntax, "C:\\a"},
      {".", "a", windows_syntax, ".\\a"},
  };
  for (const example& e : examples) {
    std::string path = e.dir;
    append_name(path, e.name, e.syntax);
    EXPECT_EQ(path, e.joined) << e.dir << " + " << e.name;
  }
}

TEST(AppendName, ReportsWhereTheNameStarts) {
  std::string path = "D";
  EXPECT_EQ(append_name(path, "name", posix_syntax), 2U);
  EXPECT_EQ(path, "D/name");
  EXPECT_EQ(append_name(path, "x", posix_syntax), 7U);
  EXPECT_EQ(path.substr(7), "x");
}

TEST(LastName, IsWhatFollowsTheLastSeparator) {
  struct example {
    const char* path;
    path_syntax syntax;
    const char* name;
  };
  const example examples[] = {
      {"/opt/bin/morvastel", posix_syntax, "morvastel"},
      {"morvastel", posix_syntax, "morvastel"},
      {"bin/", posix_syntax, ""},
      {"C:\\tools\\clean.exe", windows_syntax, "clean.exe"},
      {"tools\\sub/clean.exe", windows_syntax, "clean.exe"},
      {"tools/sub\\clean.exe", windows_syntax, "clean.exe"},
      {"a\\b", posix_syntax, "a\\b"},  // a backslash is part of a POSIX name
      {"", posix_syntax, ""},
  };
  for (const example& e : examples) {
    EXPECT_EQ(last_name(e.path, e.syntax), e.name) << e.path;
  }
}

}  // namespace
}  // namespace morvastel::common
