// Names that Win32 path parsing would change, or that no path reaches as they were listed, on
// the real (wine's) file system: each is listed, descended into and deleted as itself.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/disk_interface.hpp"
#include "support/describe_list.hpp"
#include "support/exact_files_win32.hpp"
#include "support/path_list.hpp"
#include "support/special_files.hpp"
#include "walk/walker.hpp"

namespace morvastel::platform {
namespace {

namespace fs = std::filesystem;
using testing::delete_all;
using testing::exact_tree;
using testing::exists_exactly;
using testing::list_below;
using testing::make_exact_dir;
using testing::make_exact_file;

// Makes each file, and the directories on its way, by its exact name.
void make_exactly(const exact_tree& t, const std::vector<std::string>& files) {
  for (const std::string& f : files) {
    fs::path at = t.root();
    std::size_t from = 0;
    for (std::size_t slash; (slash = f.find('/', from)) != std::string::npos; from = slash + 1) {
      at /= f.substr(from, slash - from);
      if (!exists_exactly(at)) {
        make_exact_dir(at);
      }
    }
    make_exact_file(at / f.substr(from));
  }
}

bool exists_below(const exact_tree& t, const std::string& relative) {
  return exists_exactly(t.root() / fs::path(relative).make_preferred());
}

// Each selected name beside the name that parsing would make of it, which must stay.
struct changed_name {
  const char* listed;
  const char* parsed;
};

const changed_name changed_names[] = {
    {"a.cpp.", "a.cpp"},     {"b.h ", "b.h"},           {"c..", "c"},
    {"d. .", "d"},           {"S./in.obj", "S/in.obj"}, {"S./U./deep.", "S/U/deep"},
    {"T /x.obj", "T/x.obj"}, {"CON", "other"},          {"nul.txt", "other"},
    {"COM1.obj", "other"},   {"conin$", "other"},       {"LPT1/x.obj", "other"},
    {"...", "other"},
};

TEST(Win32Names, ANameParsingWouldChangeIsDeletedAsListedAndItsSiblingStays) {
  exact_tree t;
  for (const changed_name& n : changed_names) {
    make_exactly(t, {n.listed});
    if (!exists_below(t, n.parsed)) {
      make_exactly(t, {n.parsed});
    }
  }
  std::vector<std::string> listed;
  for (const changed_name& n : changed_names) {
    listed.emplace_back(n.listed);
  }
  const auto disk = make_native_disk();
  const common::file_list list = list_below(t.str(), listed);
  // Asked about as they are deleted: each is a file of its own.
  for (std::size_t i = 0; i < 2; ++i) {
    const auto listed_id = disk->identity_at(list, list.entries()[i]);
    ASSERT_TRUE(listed_id.has_value()) << changed_names[i].listed;
    EXPECT_NE(listed_id, disk->identity_of(t.at(changed_names[i].parsed).string()));
  }
  delete_all(*disk, list);
  for (const changed_name& n : changed_names) {
    EXPECT_FALSE(exists_below(t, n.listed)) << "should be gone: [" << n.listed << "]";
    EXPECT_TRUE(exists_below(t, n.parsed)) << "should stay: [" << n.parsed << "]";
  }
  EXPECT_TRUE(fs::is_directory(t.root()));
}

TEST(Win32Names, ADirectoryWhoseNameParsingWouldChangeListsItsOwnEntries) {
  exact_tree t;
  make_exactly(t, {"S/x", "S./y", "S /z", "S../w", "S./U./v", "CON/u", "a.cpp", "a.cpp."});
  const auto disk = make_native_disk();
  std::vector<std::string> got = testing::describe(
      walk::build_file_list(walk::open_walk(t.str(), *disk, common::windows_syntax), *disk));
  std::vector<std::string> expected;
  for (const char* p : {"S\\x", "S +", "S.\\y", "S.\\U.\\v", "S.\\U. +", "S. +", "S \\z", "S  +",
                        "S..\\w", "S.. +", "CON\\u", "CON +", "a.cpp", "a.cpp."}) {
    expected.push_back(t.str() + "\\" + p);
  }
  std::sort(got.begin(), got.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(got, expected);
}

TEST(Win32Names, ALookAlikeOfASeparatorIsReachedAsItselfAndNothingBeside) {
  // Names that the ANSI listing gave with a separator in them, from characters the code page
  // lacks: deleted by those names, they would reach files beside the tree. Listed wide, they
  // are reached by their own names.
  exact_tree base;
  base.file("victim", "precious");
  base.file("victim2", "precious");
  base.dir("T");
  const fs::path tree = base.at("T");
  make_exact_file(tree / L"..\uFF3Cvictim");
  make_exact_file(tree / L"..\uFF0Fvictim2");
  make_exact_dir(tree / L"..\uFF3CS");
  make_exact_file(tree / L"..\uFF3CS" / L"in.obj");
  // Names with characters Windows forbids, which only another system makes.
  const std::string host = testing::host_path_of(tree);
  const bool host_names = testing::run_on_host("cd '" + host + "' && touch 'a:b' 'a*b' 'a|b' 'a<b'",
                                               std::chrono::seconds(30));

  const auto disk = make_native_disk();
  const common::file_list list =
      walk::build_file_list(walk::open_walk(tree.string(), *disk, common::windows_syntax), *disk);
  std::vector<std::string> names;
  for (const common::file_entry& e : list.entries()) {
    names.emplace_back(e.name());
  }
  // No best-fit: no listed name holds a separator it did not have.
  EXPECT_EQ(std::find(names.begin(), names.end(), "..\\victim"), names.end());
  EXPECT_EQ(std::find(names.begin(), names.end(), "../victim2"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), "in.obj"), names.end());
  delete_all(*disk, list);
  EXPECT_EQ(base.read("victim"), "precious");
  EXPECT_EQ(base.read("victim2"), "precious");
  EXPECT_FALSE(exists_exactly(tree / L"..\uFF3Cvictim"));
  EXPECT_FALSE(exists_exactly(tree / L"..\uFF0Fvictim2"));
  EXPECT_FALSE(exists_exactly(tree / L"..\uFF3CS" / L"in.obj"));
  EXPECT_TRUE(exists_exactly(tree / L"..\uFF3CS"));
  if (!host_names) {
    GTEST_SKIP() << "no host to make names Windows forbids";
  }
  for (const char* name : {"a:b", "a*b", "a|b", "a<b"}) {
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    EXPECT_TRUE(
        testing::run_on_host("test -e '" + host + "/" + name + "'", std::chrono::seconds(30)))
        << name << " should stay";
  }
}

// The argument is the user's spelling: it names what Windows reads it as, with the separator
// that the list's paths go on with, and the listing, the hold and the deletion all agree.
TEST(Win32Names, TheArgumentIsTheDirectoryWindowsReadsItAs) {
  struct argument_case {
    const char* argument;
    bool exact;  // given in the exact form
    const char* cleaned;
  };
  const argument_case cases[] = {
      {"S", false, "S"},    {"S ", false, "S "},  // a blank inside a path is kept
      {"S.", false, "S"},  // a dot at the end of a directory's name is dropped, inside a path too
      {"S.\\", false, "S"}, {"S.", true, "S."},
  };
  const std::vector<std::string> dirs = {"S", "S ", "S."};
  for (const argument_case& c : cases) {
    SCOPED_TRACE(c.argument);
    exact_tree t;
    for (const std::string& d : dirs) {
      make_exactly(t, {d + "/in.obj", d + "/U./deep.obj"});
    }
    const std::string root = (c.exact ? R"(\\?\)" : "") + t.str() + "\\" + c.argument;
    const auto disk = make_native_disk();
    delete_all(*disk,
               walk::build_file_list(walk::open_walk(root, *disk, common::windows_syntax), *disk));
    for (const std::string& d : dirs) {
      const bool cleaned = d == c.cleaned;
      EXPECT_EQ(exists_below(t, d + "/in.obj"), !cleaned) << "[" << d << "]";
      EXPECT_EQ(exists_below(t, d + "/U./deep.obj"), !cleaned) << "[" << d << "]";
    }
  }
}

TEST(Win32Names, PathsUpToThePathLimitAndPastItAreDeleted) {
  exact_tree t;
  // A file whose path is the longest the calls take as it is, and one that only the exact
  // form reaches.
  std::string dir = t.str();
  std::string relative;
  while (dir.size() < MAX_PATH - 40) {
    dir += "\\dddddddddd";
    relative += "dddddddddd/";
  }
  const std::size_t room = MAX_PATH - 1 - dir.size() - 1;
  const std::string fits = relative + std::string(room, 'f');
  const std::string too_long = relative + std::string(room + 40, 'g');
  t.file(fits);
  make_exactly(t, {too_long});
  ASSERT_EQ(t.at(fits).string().size(), std::size_t{MAX_PATH - 1});
  const auto disk = make_native_disk();
  delete_all(*disk, list_below(t.str(), {fits, too_long}));
  EXPECT_FALSE(exists_below(t, fits));
  EXPECT_FALSE(exists_below(t, too_long));
}

TEST(Win32Names, ATreeAThousandCharactersDeepIsCleanedToTheBottom) {
  exact_tree t;
  // Under wine the host's PATH_MAX (4,096 bytes) bounds the depth: a thousand characters
  // stays well within it.
  std::string relative;
  std::vector<std::string> files;
  while (t.str().size() + relative.size() < 1000) {
    relative += "level-" + std::to_string(files.size()) + "/";
    files.push_back(relative + "f.obj");
  }
  make_exactly(t, files);
  ASSERT_GE((t.root() / fs::path(files.back()).make_preferred()).string().size(), 1000U);
  const auto disk = make_native_disk();
  const common::file_list list =
      walk::build_file_list(walk::open_walk(t.str(), *disk, common::windows_syntax), *disk);
  std::size_t listed_files = 0;
  for (const common::file_entry& e : list.entries()) {
    listed_files += e.name() == "f.obj" ? 1U : 0U;
  }
  EXPECT_EQ(listed_files, files.size());
  delete_all(*disk, list);
  for (const std::string& f : files) {
    EXPECT_FALSE(exists_below(t, f)) << f.size();
  }
  EXPECT_TRUE(exists_exactly(t.root() / fs::path(relative).make_preferred()));
}

TEST(Win32Names, ADriveAloneNamesItsCurrentDirectoryNotItsRoot) {
  // Drive Q: of the test's own, whose root is `drive`.
  exact_tree drive;
  drive.file("top.obj", "precious");
  drive.file("tree/x.obj");
  drive.file("tree/sub/y.obj");
  const std::string link = "$WINEPREFIX/dosdevices/q:";
  if (!testing::run_on_host("ln -sfn '" + testing::host_path_of(drive.root()) + "' " + link,
                            std::chrono::seconds(30))) {
    GTEST_SKIP() << "no host to map a drive letter";
  }
  struct unmap {
    std::string link;
    ~unmap() {
      testing::run_on_host("rm -f " + link, std::chrono::seconds(30));
    }
  } const unmapped{link};
  ASSERT_NE(::GetFileAttributesW(L"Q:\\tree\\x.obj"), INVALID_FILE_ATTRIBUTES);
  const fs::path before = fs::current_path();
  ASSERT_NE(::SetCurrentDirectoryW(L"Q:\\tree"), 0);
  const auto disk = make_native_disk();
  const common::file_list list =
      walk::build_file_list(walk::open_walk("Q:", *disk, common::windows_syntax), *disk);
  std::vector<std::string> paths;
  for (const common::file_entry& e : list.entries()) {
    paths.push_back(list.path_of(e));
  }
  std::sort(paths.begin(), paths.end());
  EXPECT_EQ(paths, (std::vector<std::string>{"Q:sub", "Q:sub\\y.obj", "Q:x.obj"}));
  delete_all(*disk, list);
  ::SetCurrentDirectoryW(before.c_str());
  EXPECT_FALSE(drive.exists("tree/x.obj"));
  EXPECT_FALSE(drive.exists("tree/sub/y.obj"));
  EXPECT_EQ(drive.read("top.obj"), "precious");
}

}  // namespace
}  // namespace morvastel::platform
