// Links and swapped directories on the real (wine's) file system. The links are the host's
// symbolic links, made by the host's shell, which wine shows as reparse points by their
// paths but follows through a handle opened on them.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <optional>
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
using testing::host_path_of;

constexpr std::chrono::seconds host_timeout{30};

// The host's path of `relative` below the tree, quoted for its shell; it need not exist.
std::string quoted(const exact_tree& t, const std::string& relative) {
  return "'" + host_path_of(t.root()) + "/" + relative + "'";
}

common::file_list walk_of(const fs::path& dir, disk_interface& disk) {
  return walk::build_file_list(walk::open_walk(dir.string(), disk, common::windows_syntax), disk);
}

class Win32Links : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::running_under_wine() || host_path_of(base.root()).empty()) {
      GTEST_SKIP() << "the host's links are made by the host's shell, under wine";
    }
  }
  void on_host(const std::string& command) {
    ASSERT_TRUE(testing::run_on_host(command, host_timeout)) << command;
  }

  exact_tree base;
};

TEST_F(Win32Links, AHostLinkIsListedAsALinkAndNeverDescendedInto) {
  base.file("outside/precious.obj", "precious");
  base.file("outside/S/deep.obj", "precious");
  base.file("T/own.obj");
  on_host("ln -s " + quoted(base, "outside") + " " + quoted(base, "T/L") + " && ln -s " +
          quoted(base, "outside") + " " + quoted(base, "T/L.obj"));
  const auto disk = make_native_disk();
  const common::file_list list = walk_of(base.at("T"), *disk);
  const std::string t = base.at("T").string();
  std::vector<std::string> got = testing::describe(list);
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<std::string>{t + "\\L", t + "\\L.obj", t + "\\own.obj"}));
  delete_all(*disk, list);
  EXPECT_FALSE(base.exists("T/own.obj"));
  EXPECT_EQ(base.read("outside/precious.obj"), "precious");
  EXPECT_EQ(base.read("outside/S/deep.obj"), "precious");
  // A link to a file is shown by wine as the file itself, and deleting it deletes the target:
  // a fault of wine's that Windows does not have, so no case of it here.
}

TEST_F(Win32Links, TheStartItselfMayBeALink) {
  base.file("real/x.obj");
  on_host("ln -s " + quoted(base, "real") + " " + quoted(base, "alias"));
  const auto disk = make_native_disk();
  const common::file_list list = walk_of(base.at("alias"), *disk);
  EXPECT_EQ(testing::describe(list), (std::vector<std::string>{base.at("alias/x.obj").string()}));
  delete_all(*disk, list);
  EXPECT_FALSE(base.exists("real/x.obj"));
}

TEST_F(Win32Links, ALinkSwappedInBeforeADirectoryIsOpenedIsNotListed) {
  base.file("T/S/own.obj");
  base.file("outside/precious.obj");
  const auto disk = make_native_disk();
  const std::string t = base.at("T").string();
  const disk_interface::dir_handle start = walk::open_walk(t, *disk, common::windows_syntax).handle;
  ASSERT_NE(start, disk_interface::no_dir);
  on_host("mv " + quoted(base, "T/S") + " " + quoted(base, "moved") + " && ln -s " +
          quoted(base, "outside") + " " + quoted(base, "T/S"));
  EXPECT_EQ(disk->open_dir(start, "S", {}).dir, disk_interface::no_dir);
  disk->close_dir(start);
}

// What takes a listed directory's place between the listing and the deletion.
enum class stand_in { link_outside, link_to_itself, other_directory };

struct swap_case {
  const char* what;
  const char* swapped;  // below the tree
  stand_in by;
};

const swap_case swap_cases[] = {
    {"a link to outside at depth 1", "s1", stand_in::link_outside},
    {"a link to outside at depth 2", "s1/s2", stand_in::link_outside},
    // The same directory as listed, by a link: only the path shows the link.
    {"a link to the moved directory at depth 1", "s1", stand_in::link_to_itself},
    {"a link to the moved directory at depth 2", "s1/s2", stand_in::link_to_itself},
    // A real directory: only its identity shows that it is another.
    {"another directory at depth 1", "s1", stand_in::other_directory},
    {"another directory at depth 2", "s1/s2", stand_in::other_directory},
};

TEST_F(Win32Links, ADirectorySwappedBetweenTheListingAndTheDeletionIsNotEntered) {
  for (const swap_case& c : swap_cases) {
    SCOPED_TRACE(c.what);
    exact_tree t;
    for (const char* f : {"T/top.obj", "T/s1/in.obj", "T/s1/s2/in.obj", "outside/in.obj",
                          "outside/s2/in.obj", "other/in.obj", "other/s2/in.obj"}) {
      t.file(f, "precious");
    }
    const auto disk = make_native_disk();
    const common::file_list list = walk_of(t.at("T"), *disk);
    const std::string swapped = quoted(t, "T/" + std::string(c.swapped));
    std::string command = "mv " + swapped + " " + quoted(t, "moved") + " && ";
    switch (c.by) {
      case stand_in::link_outside:
        command += "ln -s " + quoted(t, "outside") + " " + swapped;
        break;
      case stand_in::link_to_itself:
        command += "ln -s " + quoted(t, "moved") + " " + swapped;
        break;
      case stand_in::other_directory:
        command += "mv " + quoted(t, "other") + " " + swapped;
        break;
    }
    on_host(command);
    delete_all(*disk, list);
    EXPECT_FALSE(t.exists("T/top.obj"));
    const bool deep = std::string(c.swapped) == "s1/s2";
    EXPECT_EQ(t.exists("T/s1/in.obj"), !deep);  // above the swap all goes as usual
    const std::string behind =
        c.by == stand_in::other_directory ? "T/" + std::string(c.swapped) : std::string("outside");
    EXPECT_TRUE(t.exists(behind + "/in.obj"));
    EXPECT_TRUE(t.exists(behind + "/s2/in.obj"));
    EXPECT_TRUE(t.exists("moved/in.obj"));
    EXPECT_TRUE(deep || t.exists("moved/s2/in.obj"));
  }
}

TEST_F(Win32Links, TheStartReplacedAfterTheListingIsNotDeletedIn) {
  // The host renames what wine would refuse to: the program holds the start.
  const std::string by_directory = "mkdir -p " + quoted(base, "T/S");
  const std::string by_link = "mkdir -p " + quoted(base, "elsewhere/S") + " && ln -s " +
                              quoted(base, "elsewhere") + " " + quoted(base, "T");
  for (const std::string& replacement : {by_directory, by_link}) {
    SCOPED_TRACE(replacement);
    base.file("T/a.obj", "listed");
    base.file("T/S/b.obj", "listed");
    const auto disk = make_native_disk();
    const common::file_list list = walk_of(base.at("T"), *disk);
    on_host("rm -rf " + quoted(base, "T_moved") + " " + quoted(base, "elsewhere") + " && mv " +
            quoted(base, "T") + " " + quoted(base, "T_moved") + " && " + replacement +
            " && echo other > " + quoted(base, "T/a.obj") + " && echo other > " +
            quoted(base, "T/S/b.obj"));
    delete_all(*disk, list);
    EXPECT_EQ(base.read("T/a.obj"), "other\n");
    EXPECT_EQ(base.read("T/S/b.obj"), "other\n");
    on_host("rm -rf " + quoted(base, "T"));
  }
}

// A host file system tells names apart by case, which Windows would not: the deletion reaches
// the very name listed, and never its twin.
TEST_F(Win32Links, ADeletionReachesTheListedNameAndNotItsCaseTwin) {
  on_host("mkdir -p " + quoted(base, "T/Sub") + " " + quoted(base, "T/sub") + " && echo a > " +
          quoted(base, "T/Sub/a.obj") + " && echo A > " + quoted(base, "T/Sub/A.obj") +
          " && echo b > " + quoted(base, "T/sub/a.obj"));
  const auto disk = make_native_disk();
  const common::file_list list = walk_of(base.at("T"), *disk);
  for (const common::file_entry& e : list.entries()) {
    if (e.name() == "A.obj") {
      disk->delete_file(list, e);
    }
  }
  // Asked of the host: a Windows look at a name that is gone finds its twin.
  const auto there = [&](const std::string& relative) {
    return testing::run_on_host("test -e " + quoted(base, relative), host_timeout);
  };
  EXPECT_TRUE(there("T/Sub/a.obj"));
  EXPECT_FALSE(there("T/Sub/A.obj"));
  EXPECT_TRUE(there("T/sub/a.obj"));
  on_host("rm -rf " + quoted(base, "T"));
}

// The short name that Windows (wine here) gives `file`'s name: a name that opens it too.
std::string short_name_of(const fs::path& file) {
  wchar_t buffer[MAX_PATH];
  const DWORD n = ::GetShortPathNameW(file.wstring().c_str(), buffer, MAX_PATH);
  return n == 0 || n >= MAX_PATH ? std::string() : fs::path(buffer).filename().string();
}

// A listed name gone from the host between the listing and the deletion: an open of the name
// then reaches the file that is its twin in case, or whose short name it is, as NTFS with
// short names does too. That file stays, whether the listing gave ids to check it by or the
// name must be asked of the directory; where the listed file is still there, it goes.
TEST_F(Win32Links, AListedNameThatIsGoneDeletesNoOtherFileInItsPlace) {
  struct case_ {
    const char* stays;  // the file that the listed name would reach once it is gone
    bool by_alias;      // the listed name is that file's short name, not its twin in case
  };
  const case_ cases[] = {
      {"data.obj", false},            // with DATA.OBJ listed
      {"important-notes.txt", true},  // with its short name listed
      {"main-window.cpp", true},      // a source, with its short name listed
  };
  for (const case_& c : cases) {
    for (const bool ids_trusted : {true, false}) {
      for (const bool listed_goes : {true, false}) {
        SCOPED_TRACE(std::string(c.stays) + (ids_trusted ? ", by id" : ", by name") +
                     (listed_goes ? ", the listed name gone" : ", the listed name there"));
        base.file(std::string("T/") + c.stays, "stays");
        base.file("T/before.obj");  // deleted first, from the same directory
        std::string listed = c.by_alias ? short_name_of(base.at(std::string("T/") + c.stays))
                                        : std::string("DATA.OBJ");
        ASSERT_FALSE(listed.empty());
        ASSERT_NE(listed, c.stays);
        on_host("echo listed > " + quoted(base, "T/" + listed));
        const auto disk = make_native_disk();
        common::file_list list = walk_of(base.at("T"), *disk);
        const common::file_entry* entry = nullptr;
        const common::file_entry* before = nullptr;
        for (const common::file_entry& e : list.entries()) {
          entry = e.name() == listed ? &e : entry;
          before = e.name() == "before.obj" ? &e : before;
        }
        ASSERT_TRUE(entry != nullptr && before != nullptr)
            << ::testing::PrintToString(testing::describe(list));
        if (!ids_trusted) {
          std::optional<common::dir_identity> id = list.dir(entry->dir()).identity;
          ASSERT_TRUE(id.has_value());
          id->ids = common::listed_ids::unreliable;
          list.set_identity(entry->dir(), id);
        }
        if (listed_goes) {
          on_host("rm " + quoted(base, "T/" + listed));
        }
        disk->delete_file(list, *before);
        disk->delete_file(list, *entry);
        EXPECT_FALSE(base.exists("T/before.obj"));
        EXPECT_EQ(base.read(std::string("T/") + c.stays), "stays");
        EXPECT_FALSE(testing::run_on_host("test -e " + quoted(base, "T/" + listed), host_timeout));
        on_host("rm -rf " + quoted(base, "T"));
      }
    }
  }
}

TEST_F(Win32Links, TheStartAndTheChainAreHeldAgainstRenaming) {
  base.file("T/S/a.obj");
  base.file("T/S/b.obj");
  const auto rename = [&](const std::string& from, const std::string& to) {
    return ::MoveFileA(base.at(from).string().c_str(), base.at(to).string().c_str()) != 0;
  };
  {
    const auto disk = make_native_disk();
    const common::file_list list = walk_of(base.at("T"), *disk);
    EXPECT_FALSE(rename("T", "T2"));
    EXPECT_FALSE(rename("T/S", "T/S2"));         // kept from its listing to the deletion
    disk->delete_file(list, list.entries()[0]);  // the chain now holds T and T\S
    EXPECT_FALSE(rename("T/S", "T/S2"));
    EXPECT_FALSE(rename("T", "T2"));
    disk->delete_file(list, list.entries()[1]);
    EXPECT_FALSE(base.exists("T/S/a.obj"));
    EXPECT_FALSE(base.exists("T/S/b.obj"));
  }
  // Let go with the disk.
  EXPECT_TRUE(rename("T/S", "T/S2"));
  EXPECT_TRUE(rename("T", "T2"));
}

}  // namespace
}  // namespace morvastel::platform
