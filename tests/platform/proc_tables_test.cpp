// The kernel's tables as the program reads them: their escapes, and the mount points by the
// directory that holds each.
#include "platform/posix/proc_tables.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace morvastel::platform {
namespace {

TEST(ProcTables, EscapedPathsAreUndone) {
  struct path_case {
    const char* field;
    const char* path;
  };
  const path_case cases[] = {
      {"/tmp/with\\040blank", "/tmp/with blank"},
      {"/a\\011tab\\012feed", "/a\ttab\nfeed"},
      {"/back\\134slash", "/back\\slash"},
      {"/not\\04", "/not\\04"},    // cut short: left as it stands
      {"/not\\089", "/not\\089"},  // no octal digits
      {"/plain", "/plain"},
  };
  for (const path_case& c : cases) {
    EXPECT_EQ(unescaped_path(c.field), c.path) << c.field;
  }
}

TEST(ProcTables, MountPointsAreFoundByTheirDirectory) {
  const mount_points points = mount_points_of(
      "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
      "40 22 0:35 / /proc rw - proc proc rw\n"
      "90 22 8:1 /src.dat /tmp/t\\040x/m.obj rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
      "91 22 8:1 /other /tmp/t\\040x/n.obj rw - ext4 /dev/sda1 rw\n"
      "short line\n");
  ASSERT_EQ(points.size(), 2U);
  EXPECT_EQ(points.at("/"), std::vector<std::string>{"proc"});
  EXPECT_EQ(points.at("/tmp/t x"), (std::vector<std::string>{"m.obj", "n.obj"}));
}

TEST(ProcTables, SwapFilesAreNamedWithoutTheHeader) {
  const std::vector<std::string> files = swap_files_of(
      "Filename\t\t\t\tType\t\tSize\t\tUsed\t\tPriority\n"
      "/dev/sda2                               partition\t8388604\t\t0\t\t-2\n"
      "/srv/build\\040tree/swap.obj            file\t\t1020\t\t0\t\t-3\n");
  EXPECT_EQ(files, (std::vector<std::string>{"/dev/sda2", "/srv/build tree/swap.obj"}));
}

}  // namespace
}  // namespace morvastel::platform
