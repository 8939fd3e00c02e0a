// A held directory is checked against the identity the walk recorded: the same volume and file
// index, and the same time of making where the volume keeps one.
#include <gtest/gtest.h>

#include <string>

#include "platform/win32/held_dir.hpp"
#include "support/exact_files_win32.hpp"

namespace morvastel::platform::win32 {
namespace {

TEST(Win32HeldDir, OnlyTheRecordedDirectoryIsHeldAgain) {
  testing::exact_tree t;
  t.dir("S");
  const std::wstring path = t.at("S").wstring();
  const held_dir first = open_held_dir(path, false, std::nullopt);
  ASSERT_TRUE(first.handle.valid());
  EXPECT_TRUE(open_held_dir(path, false, first.id).handle.valid());
  // A directory made again under the same file index: another time of making.
  common::dir_identity remade = first.id;
  remade.birth += 1;
  EXPECT_FALSE(open_held_dir(path, false, remade).handle.valid());
  common::dir_identity other = first.id;
  other.id.inode += 1;
  EXPECT_FALSE(open_held_dir(path, false, other).handle.valid());
  // The start is checked as well.
  EXPECT_TRUE(open_held_dir(t.root().wstring(), true, std::nullopt).handle.valid());
  const held_dir start = open_held_dir(t.root().wstring(), true, std::nullopt);
  common::dir_identity remade_start = start.id;
  remade_start.birth += 1;
  EXPECT_FALSE(open_held_dir(t.root().wstring(), true, remade_start).handle.valid());
}

}  // namespace
}  // namespace morvastel::platform::win32
