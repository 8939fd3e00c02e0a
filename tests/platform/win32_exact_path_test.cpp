// Which names Win32 path parsing changes, and the paths that reach them as they were listed.
#include <gtest/gtest.h>

#include <string>

#include "platform/win32/exact_path.hpp"

namespace morvastel::platform::win32 {
namespace {

struct name_case {
  const char* name;
  name_form form;
};

// The names Windows and wine were seen to change, and their look-alikes that they leave.
const name_case name_cases[] = {
    {"a.cpp", name_form::plain},
    {".hidden", name_form::plain},
    {" lead", name_form::plain},
    {"a b", name_form::plain},
    {"..x", name_form::plain},
    {"x.y.z", name_form::plain},
    {"a.cpp.", name_form::exact},
    {"b.h ", name_form::exact},
    {"c..", name_form::exact},
    {"d. .", name_form::exact},
    {"...", name_form::exact},
    {"S.", name_form::exact},
    // Device names, with any extension, in any case, with blanks before the extension.
    {"CON", name_form::exact},
    {"con.txt", name_form::exact},
    {"nul.tar.gz", name_form::exact},
    {"Nul .txt", name_form::exact},
    {"PRN", name_form::exact},
    {"aux.h", name_form::exact},
    {"COM1", name_form::exact},
    {"com0.obj", name_form::exact},
    {"LPT9", name_form::exact},
    {"COM\xB9", name_form::exact},  // superscript one
    {"lpt\xB2.x", name_form::exact},
    {"LPT\xB3", name_form::exact},
    {"CONIN$", name_form::exact},
    {"conout$.log", name_form::exact},
    {"COM10", name_form::plain},
    {"COM", name_form::plain},
    {"CONSOLE", name_form::plain},
    {"xcon", name_form::plain},
    {"  con", name_form::plain},
    {"CON\xB9", name_form::plain},
    {"con_x.txt", name_form::plain},
    // Characters Windows forbids in names, and what the ANSI listing makes of characters the
    // code page lacks.
    {"a:b", name_form::unreachable},
    {"a*b", name_form::unreachable},
    {"a?b", name_form::unreachable},
    {"??.obj", name_form::unreachable},
    {"a\"b", name_form::unreachable},
    {"a<b", name_form::unreachable},
    {"a>b", name_form::unreachable},
    {"a|b", name_form::unreachable},
    {"a/b.obj", name_form::unreachable},
    {"..\\victim", name_form::unreachable},
    {"a\x01"
     "b",
     name_form::unreachable},
    {"tab\t", name_form::unreachable},
    {"a.cpp:stream", name_form::unreachable},
    {".", name_form::unreachable},
    {"..", name_form::unreachable},
    {"", name_form::unreachable},
    // Bytes of the ANSI code page that are no ASCII.
    {"\xE9t\xE9.obj", name_form::plain},
    {"\x80.obj", name_form::plain},
};

TEST(Win32ExactPath, WhichNamesPathParsingChanges) {
  for (const name_case& c : name_cases) {
    EXPECT_EQ(form_of_name(c.name, 1252), c.form) << "[" << c.name << "]";
  }
}

TEST(Win32ExactPath, TheSecondByteOfADoubleByteCharacterIsNoSeparator) {
  // "\x95\x5C" is one character of code page 932; in code page 1252 they are two, and the
  // second is a backslash.
  EXPECT_EQ(form_of_name("\x95\x5C.obj", 932), name_form::plain);
  EXPECT_EQ(form_of_name("\x95\x5C.obj", 1252), name_form::unreachable);
  EXPECT_EQ(form_of_name("\x95\x7C", 932), name_form::plain);
  // A lead byte at the very end stands alone.
  EXPECT_EQ(form_of_name("a.\x95", 932), name_form::plain);
  EXPECT_EQ(form_of_name("\x95\x5C.", 932), name_form::exact);
}

TEST(Win32ExactPath, TheExactFormOfADirectory) {
  struct form_case {
    std::string dir;
    std::optional<std::string> exact;
  };
  const form_case cases[] = {
      {R"(Z:\tmp\T\)", R"(\\?\Z:\tmp\T\)"},
      {"Z:/tmp/T/", R"(\\?\Z:\tmp\T\)"},
      {R"(Z:\tmp\x\..\T\)", R"(\\?\Z:\tmp\T\)"},
      {R"(Z:\)", R"(\\?\Z:\)"},
      {R"(\\server\share\T\)", R"(\\?\UNC\server\share\T\)"},
      {R"(\\?\Z:\tmp\x\..\T.\)", R"(\\?\Z:\tmp\x\..\T.\)"},  // already exact: left as it is
      {R"(\\.\Z:\tmp\T\)", std::nullopt},
      {"//?/Z:/tmp/T/", std::nullopt},
      {R"(\\.\CON)", std::nullopt},
  };
  for (const form_case& c : cases) {
    EXPECT_EQ(exact_form_of(c.dir), c.exact) << c.dir;
  }
  // Relative to the working directory, as every call would take it.
  const std::optional<std::string> here = exact_form_of(".\\");
  ASSERT_TRUE(here.has_value());
  EXPECT_EQ(here->substr(0, 4), R"(\\?\)");
  EXPECT_EQ(here->back(), '\\');
}

TEST(Win32ExactPath, EveryNameBelowTheFirstChangedOneIsReachedExactly) {
  const dir_address start = dir_address::of_start(R"(Z:\tmp\T)");
  ASSERT_NE(start.path(), nullptr);
  EXPECT_EQ(*start.path(), R"(Z:\tmp\T)");
  std::string path;
  ASSERT_TRUE(start.path_of("a.obj", path));
  EXPECT_EQ(path, R"(Z:\tmp\T\a.obj)");
  ASSERT_TRUE(start.path_of("a.cpp.", path));
  EXPECT_EQ(path, R"(\\?\Z:\tmp\T\a.cpp.)");
  EXPECT_FALSE(start.path_of("a:b", path));

  const dir_address plain = start.below("S");
  EXPECT_EQ(*plain.path(), R"(Z:\tmp\T\S)");
  const dir_address dotted = plain.below("S.");
  EXPECT_EQ(*dotted.path(), R"(\\?\Z:\tmp\T\S\S.)");
  const dir_address deeper = dotted.below("U");
  EXPECT_EQ(*deeper.path(), R"(\\?\Z:\tmp\T\S\S.\U)");
  ASSERT_TRUE(deeper.path_of("x.obj", path));
  EXPECT_EQ(path, R"(\\?\Z:\tmp\T\S\S.\U\x.obj)");
  const dir_address lost = deeper.below("a|b");
  EXPECT_EQ(lost.path(), nullptr);
  EXPECT_EQ(lost.below("c").path(), nullptr);
  EXPECT_FALSE(lost.path_of("c", path));
}

TEST(Win32ExactPath, TheListsOwnSpellingOfTheStartStays) {
  // The paths go on from the start as the user wrote it, separator and all.
  for (const std::string root : {R"(Z:\tmp\T\)", "Z:/tmp/T/", "Z:/tmp/T"}) {
    const dir_address start = dir_address::of_start(root);
    std::string path;
    ASSERT_TRUE(start.path_of("a", path));
    EXPECT_EQ(path, root + (root.back() == '/' || root.back() == '\\' ? "a" : "\\a")) << root;
    ASSERT_TRUE(start.path_of("a.", path));
    EXPECT_EQ(path, R"(\\?\Z:\tmp\T\a.)") << root;
  }
  // A start without an exact form: only plain names are reached.
  const dir_address device_path = dir_address::of_start(R"(\\.\Z:\tmp\T)");
  std::string path;
  EXPECT_TRUE(device_path.path_of("a.obj", path));
  EXPECT_FALSE(device_path.path_of("a.cpp.", path));
  EXPECT_EQ(device_path.below("S.").path(), nullptr);
  // An exact start is its own exact form.
  const dir_address exact = dir_address::of_start(R"(\\?\Z:\tmp\T)");
  ASSERT_TRUE(exact.path_of("a.cpp.", path));
  EXPECT_EQ(path, R"(\\?\Z:\tmp\T\a.cpp.)");
}

}  // namespace
}  // namespace morvastel::platform::win32
