// A held directory is checked against the identity the walk recorded: the same volume and file
// index, and the same time of making where the host keeps one. Each check runs with Windows'
// traits and with wine's, so that the Windows branches run under wine too.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "platform/win32/held_dir.hpp"
#include "platform/win32/host_traits.hpp"
#include "support/exact_files_win32.hpp"
#include "support/special_files.hpp"

namespace morvastel::platform::win32 {
namespace {

struct named_host {
  const char* name;
  host_traits traits;
};
constexpr named_host hosts[] = {{"windows", windows_host}, {"wine", wine_host}};

std::uint32_t volume_of(const held_dir& d) {
  return static_cast<std::uint32_t>(d.id.id.device);
}

TEST(Win32HeldDir, OnlyTheRecordedDirectoryIsHeldAgain) {
  testing::exact_tree t;
  t.dir("S");
  t.file("f");
  const std::wstring path = t.at("S").wstring();
  for (const named_host& host : hosts) {
    SCOPED_TRACE(host.name);
    const held_dir start = open_start_dir(t.root().wstring(), std::nullopt, host.traits);
    ASSERT_TRUE(start.handle.valid());
    const std::uint32_t volume = volume_of(start);
    const held_dir first = open_dir_below(path, volume, std::nullopt, host.traits);
    ASSERT_TRUE(first.handle.valid());
    EXPECT_EQ(first.id.id, open_start_dir(path, std::nullopt, host.traits).id.id);
    EXPECT_TRUE(open_dir_below(path, volume, first.id, host.traits).handle.valid());
    // A directory made again under the same file index: another time of making.
    common::dir_identity remade = first.id;
    remade.birth += 1;
    EXPECT_FALSE(open_dir_below(path, volume, remade, host.traits).handle.valid());
    common::dir_identity other = first.id;
    other.id.inode += 1;
    EXPECT_FALSE(open_dir_below(path, volume, other, host.traits).handle.valid());
    // Where the creation time is no birth, none is recorded, so a change to the directory's
    // entries cannot refuse it.
    EXPECT_EQ(first.id.birth == 0, !host.traits.creation_time_is_birth);
    // No directory: neither as the start nor below it.
    EXPECT_FALSE(
        open_dir_below(t.at("f").wstring(), volume, std::nullopt, host.traits).handle.valid());
    EXPECT_FALSE(open_start_dir(t.at("f").wstring(), std::nullopt, host.traits).handle.valid());
    // The start is checked as well.
    common::dir_identity remade_start = start.id;
    remade_start.birth += 1;
    EXPECT_FALSE(open_start_dir(t.root().wstring(), remade_start, host.traits).handle.valid());
    EXPECT_TRUE(open_start_dir(t.root().wstring(), start.id, host.traits).handle.valid());
  }
}

TEST(Win32HeldDir, WhereTheOpenMayFollowALinkThePathIsAskedToo) {
  testing::exact_tree t;
  t.dir("S");
  if (!testing::running_under_wine() || testing::host_path_of(t.root()).empty()) {
    GTEST_SKIP() << "the host's links are made by the host's shell, under wine";
  }
  ASSERT_TRUE(testing::run_on_host(
      "ln -s '" + testing::host_path_of(t.at("S")) + "' '" + testing::host_path_of(t.at("L")) + "'",
      std::chrono::seconds(30)));
  const held_dir start = open_start_dir(t.root().wstring(), std::nullopt, this_host());
  ASSERT_TRUE(start.handle.valid());
  // Wine opens the target of the link, a directory: only its path shows the link.
  EXPECT_FALSE(open_dir_below(t.at("L").wstring(), volume_of(start), std::nullopt, wine_host)
                   .handle.valid());
  EXPECT_TRUE(open_dir_below(t.at("S").wstring(), volume_of(start), std::nullopt, wine_host)
                  .handle.valid());
  // The start follows links: the user named it.
  EXPECT_TRUE(open_start_dir(t.at("L").wstring(), std::nullopt, this_host()).handle.valid());
}

}  // namespace
}  // namespace morvastel::platform::win32
