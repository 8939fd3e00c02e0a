// The Windows disk's root refusal: the root of a drive or a share, in every spelling a user
// or Explorer gives, and nothing below one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/disk_interface.hpp"
#include "platform/win32/volume_root.hpp"
#include "platform/win32/windows_api.hpp"
#include "support/temp_tree.hpp"
#include "walk/walker.hpp"

namespace morvastel::platform {
namespace {

TEST(Win32VolumeRoot, KnowsARootByItsFullPath) {
  struct path_case {
    const wchar_t* path;
    bool root;
  };
  const path_case cases[] = {
      {L"C:\\", true},
      {L"c:/", true},
      {L"C:", true},
      {L"\\\\?\\C:\\", true},
      {L"\\\\.\\C:\\", true},
      {L"\\\\server\\share", true},
      {L"\\\\server\\share\\", true},
      {L"//server/share/", true},
      {L"\\\\?\\UNC\\server\\share", true},
      {L"\\\\?\\UNC\\server\\share\\", true},
      {L"\\\\?\\Volume{0b1e2d3c-0000-0000-0000-100000000000}\\", true},
      {L"C:\\Windows", false},
      {L"C:\\a\\", false},
      {L"\\\\?\\C:\\tree", false},
      {L"\\\\server\\share\\dir", false},
      {L"\\\\?\\UNC\\server\\share\\dir", false},
      {L"\\\\?\\Volume{0b1e2d3c-0000-0000-0000-100000000000}\\dir", false},
  };
  for (const path_case& c : cases) {
    EXPECT_EQ(win32::is_volume_root_path(c.path), c.root) << std::wstring(c.path).size();
  }
}

// The refusal is asked of the directory that the walk would list, as the program opens it.
TEST(Win32VolumeRoot, TheDiskRefusesADriveRootInEverySpelling) {
  testing::temp_tree t;
  t.dir("sub");
  char previous[MAX_PATH + 1] = {};
  ASSERT_NE(::GetCurrentDirectoryA(sizeof previous, previous), 0U);
  // "C:" is the current directory of drive C:, here its root.
  ASSERT_NE(::SetCurrentDirectoryA("C:\\"), 0);
  struct spelling_case {
    std::string dir;
    bool root;
  };
  const std::vector<spelling_case> cases = {
      {"C:\\", true},        {"C:/", true},
      {"\\\\?\\C:\\", true}, {"C:\\windows\\..", true},
      {"C:", true},          {"C:\\windows", false},
      {t.str(), false},      {(t.root() / "sub" / "..").string(), false},
  };
  const auto disk = make_native_disk();
  for (const spelling_case& c : cases) {
    walk::walk_start start = walk::open_walk(c.dir, *disk, common::windows_syntax);
    ASSERT_NE(start.handle, disk_interface::no_dir) << c.dir;
    EXPECT_EQ(start.is_file_system_root, c.root) << c.dir;
    disk->close_dir(start.handle);
  }
  ::SetCurrentDirectoryA(previous);
}

}  // namespace
}  // namespace morvastel::platform
