// Which names Win32 path parsing changes, and the paths that reach them as they were listed.
#include <gtest/gtest.h>

#include <string>

#include "platform/win32/exact_path.hpp"
#include "platform/win32/windows_api.hpp"

namespace morvastel::platform::win32 {
namespace {

struct name_case {
  const wchar_t* name;
  name_form form;
};

// The names Windows and wine were seen to change, and their look-alikes that they leave.
const name_case name_cases[] = {
    {L"a.cpp", name_form::plain},
    {L".hidden", name_form::plain},
    {L" lead", name_form::plain},
    {L"a b", name_form::plain},
    {L"..x", name_form::plain},
    {L"x.y.z", name_form::plain},
    {L"a.cpp.", name_form::exact},
    {L"b.h ", name_form::exact},
    {L"c..", name_form::exact},
    {L"d. .", name_form::exact},
    {L"...", name_form::exact},
    {L"S.", name_form::exact},
    // Device names, with any extension, in any case, with blanks before the extension.
    {L"CON", name_form::exact},
    {L"con.txt", name_form::exact},
    {L"nul.tar.gz", name_form::exact},
    {L"Nul .txt", name_form::exact},
    {L"PRN", name_form::exact},
    {L"aux.h", name_form::exact},
    {L"COM1", name_form::exact},
    {L"com0.obj", name_form::exact},
    {L"LPT9", name_form::exact},
    {L"COM\u00B9", name_form::exact},  // superscript one
    {L"lpt\u00B2.x", name_form::exact},
    {L"LPT\u00B3", name_form::exact},
    {L"CONIN$", name_form::exact},
    {L"conout$.log", name_form::exact},
    {L"COM10", name_form::plain},
    {L"COM", name_form::plain},
    {L"CONSOLE", name_form::plain},
    {L"xcon", name_form::plain},
    {L"  con", name_form::plain},
    {L"CON\u00B9", name_form::plain},
    {L"con_x.txt", name_form::plain},
    // Characters Windows forbids in names.
    {L"a:b", name_form::unreachable},
    {L"a*b", name_form::unreachable},
    {L"a?b", name_form::unreachable},
    {L"??.obj", name_form::unreachable},
    {L"a\"b", name_form::unreachable},
    {L"a<b", name_form::unreachable},
    {L"a>b", name_form::unreachable},
    {L"a|b", name_form::unreachable},
    {L"a/b.obj", name_form::unreachable},
    {L"..\\victim", name_form::unreachable},
    {L"a\x01"
     L"b",
     name_form::unreachable},
    {L"tab\t", name_form::unreachable},
    {L"a.cpp:stream", name_form::unreachable},
    {L".", name_form::unreachable},
    {L"..", name_form::unreachable},
    {L"", name_form::unreachable},
    // Characters outside ASCII, look-alikes of forbidden ones included: only the wide name
    // reaches them, and it reaches them as they are.
    {L"\u00E9t\u00E9.obj", name_form::plain},
    {L"\u0444\u0430\u0439\u043B.obj", name_form::plain},
    {L"..\uFF3Cvictim", name_form::plain},
    {L"a\uFF0Fb.obj", name_form::plain},
    {L"\uFF38.CPP", name_form::plain},
    {L"\uFF0E\uFF0E", name_form::plain},
    {L"\U0001F600.obj", name_form::plain},
    {L"\u8868", name_form::plain},
    {L"\u8868.", name_form::exact},
};

TEST(Win32ExactPath, WhichNamesPathParsingChanges) {
  for (const name_case& c : name_cases) {
    EXPECT_EQ(form_of_name(c.name), c.form) << testing::PrintToString(std::wstring(c.name));
  }
}

TEST(Win32ExactPath, TheExactFormOfADirectory) {
  struct form_case {
    std::wstring dir;
    std::optional<std::wstring> exact;
  };
  const form_case cases[] = {
      {LR"(Z:\tmp\T\)", LR"(\\?\Z:\tmp\T\)"},
      {L"Z:/tmp/T/", LR"(\\?\Z:\tmp\T\)"},
      {LR"(Z:\tmp\x\..\T\)", LR"(\\?\Z:\tmp\T\)"},
      {LR"(Z:\)", LR"(\\?\Z:\)"},
      {LR"(\\server\share\T\)", LR"(\\?\UNC\server\share\T\)"},
      {LR"(\\?\Z:\tmp\x\..\T.\)", LR"(\\?\Z:\tmp\x\..\T.\)"},  // already exact: left as it is
      {LR"(\\.\Z:\tmp\T\)", std::nullopt},
      {L"//?/Z:/tmp/T/", std::nullopt},
      {LR"(\\.\CON)", std::nullopt},
  };
  for (const form_case& c : cases) {
    EXPECT_EQ(exact_form_of(c.dir), c.exact) << testing::PrintToString(c.dir);
  }
  // Relative to the working directory, as every call would take it.
  const std::optional<std::wstring> here = exact_form_of(L".\\");
  ASSERT_TRUE(here.has_value());
  EXPECT_EQ(here->substr(0, 4), LR"(\\?\)");
  EXPECT_EQ(here->back(), L'\\');
}

TEST(Win32ExactPath, EveryNameBelowTheFirstChangedOneIsReachedExactly) {
  const dir_address start = dir_address::of_start(LR"(Z:\tmp\T)");
  ASSERT_NE(start.path(), nullptr);
  EXPECT_EQ(*start.path(), LR"(Z:\tmp\T)");
  std::wstring path;
  ASSERT_TRUE(start.path_of(L"a.obj", path));
  EXPECT_EQ(path, LR"(Z:\tmp\T\a.obj)");
  ASSERT_TRUE(start.path_of(L"a.cpp.", path));
  EXPECT_EQ(path, LR"(\\?\Z:\tmp\T\a.cpp.)");
  EXPECT_FALSE(start.path_of(L"a:b", path));

  const dir_address plain = start.below(L"S");
  EXPECT_EQ(*plain.path(), LR"(Z:\tmp\T\S)");
  const dir_address dotted = plain.below(L"S.");
  EXPECT_EQ(*dotted.path(), LR"(\\?\Z:\tmp\T\S\S.)");
  const dir_address deeper = dotted.below(L"U");
  EXPECT_EQ(*deeper.path(), LR"(\\?\Z:\tmp\T\S\S.\U)");
  ASSERT_TRUE(deeper.path_of(L"x.obj", path));
  EXPECT_EQ(path, LR"(\\?\Z:\tmp\T\S\S.\U\x.obj)");
  const dir_address lost = deeper.below(L"a|b");
  EXPECT_EQ(lost.path(), nullptr);
  EXPECT_EQ(lost.below(L"c").path(), nullptr);
  EXPECT_FALSE(lost.path_of(L"c", path));
}

TEST(Win32ExactPath, APathThatWouldPassThePathLimitTakesTheExactForm) {
  const dir_address start = dir_address::of_start(LR"(Z:\tmp\T)");
  dir_address at = start;
  std::wstring plain = LR"(Z:\tmp\T)";
  // Plain while the exact form, with a name after it, stays within MAX_PATH.
  while (plain.size() + 4 + 1 + 40 + 1 < MAX_PATH) {
    at = at.below(std::wstring(20, L'd'));
    plain += L'\\' + std::wstring(20, L'd');
  }
  std::wstring path;
  ASSERT_TRUE(at.path_of(L"x", path));
  EXPECT_EQ(path, plain + L"\\x");
  ASSERT_TRUE(at.path_of(std::wstring(MAX_PATH, L'f'), path));
  EXPECT_EQ(path, LR"(\\?\)" + plain + L'\\' + std::wstring(MAX_PATH, L'f'));
  for (int i = 0; i < 10; ++i) {
    at = at.below(std::wstring(20, L'e'));
    plain += L'\\' + std::wstring(20, L'e');
  }
  ASSERT_NE(at.path(), nullptr);
  EXPECT_EQ(*at.path(), LR"(\\?\)" + plain);
  ASSERT_TRUE(at.path_of(L"x", path));
  EXPECT_EQ(path, LR"(\\?\)" + plain + L"\\x");
  // Without an exact form a long path reaches nothing.
  dir_address device_path = dir_address::of_start(LR"(\\.\Z:\tmp\T)");
  for (int i = 0; i < 20; ++i) {
    device_path = device_path.below(std::wstring(20, L'd'));
  }
  EXPECT_EQ(device_path.path(), nullptr);
  EXPECT_FALSE(device_path.path_of(L"x", path));
}

// What a listing tells of a name's reach, from its form and length alone, is what composing
// its path finds.
TEST(Win32ExactPath, AListedNamesReachIsWhatItsPathFinds) {
  const dir_address start = dir_address::of_start(LR"(Z:\tmp\T)");
  dir_address long_plain = start;
  while (long_plain.path() != nullptr && long_plain.path()->size() < MAX_PATH - 40) {
    long_plain = long_plain.below(std::wstring(20, L'd'));
  }
  dir_address device_path = dir_address::of_start(LR"(\\.\Z:\tmp\T)");
  for (int i = 0; i < 20; ++i) {
    device_path = device_path.below(std::wstring(20, L'd'));
  }
  const dir_address places[] = {
      start,      start.below(L"S."), start.below(L"a|b"),
      long_plain, device_path,        dir_address::of_start(LR"(\\.\Z:\tmp)")};
  const std::wstring names[] = {
      L"a.obj", L"a.cpp.", L"a:b", L"CON", std::wstring(30, L'n'), std::wstring(MAX_PATH, L'f')};
  int reached = 0;
  for (const dir_address& at : places) {
    for (const std::wstring& name : names) {
      std::wstring path;
      const bool found = at.path_of(name, path);
      reached += found ? 1 : 0;
      EXPECT_EQ(at.has_path_for(form_of_name(name), name.size()), found)
          << testing::PrintToString(at.path() ? *at.path() : std::wstring(L"(nothing)")) << " "
          << testing::PrintToString(name);
    }
  }
  EXPECT_GT(reached, 0);  // the table reaches some names and misses others
  EXPECT_LT(reached, 36);
}

TEST(Win32ExactPath, TheListsOwnSpellingOfTheStartStays) {
  // The paths go on from the start as the user wrote it, separator and all.
  for (const std::wstring root : {LR"(Z:\tmp\T\)", L"Z:/tmp/T/", L"Z:/tmp/T"}) {
    const dir_address start = dir_address::of_start(root);
    std::wstring path;
    ASSERT_TRUE(start.path_of(L"a", path));
    EXPECT_EQ(path, root + (root.back() == L'/' || root.back() == L'\\' ? L"a" : L"\\a"));
    ASSERT_TRUE(start.path_of(L"a.", path));
    EXPECT_EQ(path, LR"(\\?\Z:\tmp\T\a.)");
  }
  // A start without an exact form: only plain names are reached.
  const dir_address device_path = dir_address::of_start(LR"(\\.\Z:\tmp\T)");
  std::wstring path;
  EXPECT_TRUE(device_path.path_of(L"a.obj", path));
  EXPECT_FALSE(device_path.path_of(L"a.cpp.", path));
  EXPECT_EQ(device_path.below(L"S.").path(), nullptr);
  // An exact start is its own exact form.
  const dir_address exact = dir_address::of_start(LR"(\\?\Z:\tmp\T)");
  ASSERT_TRUE(exact.path_of(L"a.cpp.", path));
  EXPECT_EQ(path, LR"(\\?\Z:\tmp\T\a.cpp.)");
}

TEST(Win32ExactPath, ADriveAloneIsItsCurrentDirectory) {
  // "Q:x" is x in drive Q's current directory; "Q:\x" would be x in its root.
  EXPECT_FALSE(needs_separator_after(L"Q:"));
  EXPECT_TRUE(needs_separator_after(L"Q:x"));
  EXPECT_FALSE(needs_separator_after(LR"(Q:\)"));
  EXPECT_TRUE(needs_separator_after(L"1:"));
  EXPECT_EQ(with_separator(L"Q:"), L"Q:");
  EXPECT_EQ(with_separator(L"Q:x"), LR"(Q:x\)");
  const dir_address start = dir_address::of_start(L"Z:");
  std::wstring path;
  ASSERT_TRUE(start.path_of(L"a.obj", path));
  EXPECT_EQ(path, L"Z:a.obj");
  EXPECT_EQ(*start.below(L"S").path(), L"Z:S");
  // The exact form is the drive's current directory, not its root.
  ASSERT_TRUE(start.path_of(L"a.", path));
  EXPECT_EQ(path, with_separator(*exact_form_of(L"Z:")) + L"a.");
  EXPECT_NE(path, LR"(\\?\Z:\a.)");
}

}  // namespace
}  // namespace morvastel::platform::win32
