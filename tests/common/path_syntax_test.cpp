#include "common/path_syntax.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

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
      // A drive alone is its current directory: "C:\\a" would be in its root.
      {"C:", "a", windows_syntax, "C:a"},
      {"C:x", "a", windows_syntax, "C:x\\a"},
      {"1:", "a", windows_syntax, "1:\\a"},
      {"C:", "a", posix_syntax, "C:/a"},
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

// The Windows layer joins wide paths by the rules that join the walk's narrow ones.
TEST(PathSyntax, WidePathsJoinAsNarrowOnes) {
  struct example {
    std::string_view dir;
    path_syntax syntax;
    bool needs_separator;
  };
  const example examples[] = {
      {"", windows_syntax, true},    {"D", windows_syntax, true},   {"D\\", windows_syntax, false},
      {"D/", windows_syntax, false}, {"C:", windows_syntax, false}, {"c:", windows_syntax, false},
      {"C:x", windows_syntax, true}, {"1:", windows_syntax, true},  {"C:\\", windows_syntax, false},
      {"C:", posix_syntax, true},    {"D\\", posix_syntax, true},   {"D/", posix_syntax, false},
  };
  for (const example& e : examples) {
    const std::wstring wide(e.dir.begin(), e.dir.end());
    EXPECT_EQ(e.syntax.needs_separator_after(e.dir), e.needs_separator) << e.dir;
    EXPECT_EQ(e.syntax.needs_separator_after(wide), e.needs_separator) << e.dir;
  }
  // A wide character is never the ASCII one its low byte spells: U+012F ends in "/", U+015C
  // in "\\", U+0143 in "C".
  EXPECT_FALSE(windows_syntax.is_separator(L'\u012F'));
  EXPECT_TRUE(windows_syntax.needs_separator_after(L"D\u015C"));
  EXPECT_TRUE(windows_syntax.needs_separator_after(L"\u0143:"));
}

// Code page 932's lead bytes: 0x81-0x9F and 0xE0-0xFC.
constexpr lead_bytes cp932_lead = [] {
  lead_bytes table;
  for (unsigned b = 0x81; b <= 0xFC; ++b) {
    table.lead[b] = b <= 0x9F || b >= 0xE0;
  }
  return table;
}();
constexpr path_syntax cp932_syntax{'\\', true, true, &cp932_lead};

// In a double-byte code page the second byte of a character may be 0x5C, "\\": "\x95\x5C" is
// one character. Only a byte that starts a character separates.
TEST(PathSyntax, TheSecondByteOfAPairIsNoSeparator) {
  struct example {
    std::string path;
    bool ends_with_separator;
    std::string last_name;
  };
  const example examples[] = {
      {"tree\\\x95\x5C", false, "\x95\x5C"},
      {"tree\\\x95\x5C\\", true, ""},
      {"tree\\\x95\x5C\x95\x5Cx.obj", false, "\x95\x5C\x95\x5Cx.obj"},
      {"\x83\x5C\\in.obj", false, "in.obj"},
      {"a\\\x95", false, "\x95"},       // a lead byte at the very end stands alone
      {"a\x95\\b", false, "a\x95\\b"},  // and takes the byte after it
      {"\xB1\\b", false, "b"},          // a character of one byte: half-width katakana
  };
  for (const example& e : examples) {
    EXPECT_EQ(cp932_syntax.ends_with_separator(e.path), e.ends_with_separator) << e.path;
    EXPECT_EQ(last_name(e.path, cp932_syntax), e.last_name) << e.path;
  }
  std::string dir = "tree\\\x95\x5C";
  append_name(dir, "in.obj", cp932_syntax);
  EXPECT_EQ(dir, "tree\\\x95\x5C\\in.obj");
  // Read byte by byte, the same path ends with a separator.
  EXPECT_TRUE(windows_syntax.ends_with_separator("tree\\\x95\x5C"));
}

}  // namespace
}  // namespace morvastel::common
