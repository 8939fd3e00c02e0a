// Resolving a path through its links, component by component, over a table of entries.
#include "common/link_walk.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace morvastel::common {
namespace {

using answer = link_answer<char>;

// The entries of a small disk: each path is a link to the text given, or (where the text is
// "=") any other entry; a link whose text is empty cannot be read.
struct entries {
  std::map<std::string, std::string> at;

  answer operator()(const std::string& path) const {
    const auto it = at.find(path);
    if (it == at.end()) {
      return {};
    }
    if (it->second == "=") {
      return {answer::kind::other};
    }
    return {answer::kind::link, file_identity{1, std::hash<std::string>{}(path)}, it->second};
  }
};

std::vector<file_identity> ids_of(const std::vector<std::string>& links) {
  std::vector<file_identity> ids;
  ids.reserve(links.size());
  for (const std::string& l : links) {
    ids.push_back(file_identity{1, std::hash<std::string>{}(l)});
  }
  return ids;
}

TEST(LinkWalk, MeetsEveryLinkOnTheWayAndResolvesThroughThem) {
  struct walk_case {
    const char* name;
    std::map<std::string, std::string> disk;
    const char* path;
    std::vector<std::string> links;
    const char* resolved;  // "" where it does not resolve
  };
  const walk_case cases[] = {
      {"no link", {{"a", "="}, {"a/b", "="}}, "a/b", {}, "a/b"},
      {"a link to a link, relative to each one's directory",
       {{"t", "="},
        {"t/bin", "="},
        {"t/bin/m.txt", "../mid"},
        {"t/mid", "real/conf"},
        {"t/real", "="},
        {"t/real/conf", "="}},
       "t/bin/m.txt",
       {"t/bin/m.txt", "t/mid"},
       "t/real/conf"},
      {"a linked directory on the way",
       {{"t", "="}, {"t/bin", "real"}, {"t/real", "="}, {"t/real/m", "="}},
       "t/bin/m",
       {"t/bin"},
       "t/real/m"},
      {"an absolute target starts again at the root",
       {{"/x", "="}, {"/x/l", "/y/f"}, {"/y", "="}, {"/y/f", "="}},
       "/x/l",
       {"/x/l"},
       "/y/f"},
      {"dots and doubled separators",
       {{"a", "="}, {"a/b", "="}, {"c", "="}},
       "./a//b/../../c",
       {},
       "c"},
      {"the root's parent is the root", {{"/a", "="}}, "/../a", {}, "/a"},
      {"a link that cannot be read stops the walk", {{"a", ""}, {"b", "="}}, "a/b", {"a"}, ""},
      {"a missing component stops the walk", {{"l", "gone"}}, "l/x", {"l"}, ""},
  };
  for (const walk_case& c : cases) {
    entries disk{c.disk};
    const link_walk<char> walk = walk_links(std::string_view(c.path), posix_syntax, disk);
    EXPECT_EQ(walk.links, ids_of(c.links)) << c.name;
    EXPECT_EQ(walk.resolved, c.resolved) << c.name;
  }
}

// "x/../../a" climbs out of "x" and then above the start: the walk asks for "../a".
TEST(LinkWalk, ClimbsAboveARelativeStart) {
  entries disk{{{"x", "="}, {"../a", "="}}};
  EXPECT_EQ(walk_links(std::string_view("x/../../a"), posix_syntax, disk).resolved, "../a");
}

// A loop is followed as far as the system would, one link more than that ends it.
TEST(LinkWalk, GivesUpAfterAsManyLinksAsLinuxFollows) {
  entries disk{{{"a", "b"}, {"b", "a"}}};
  const link_walk<char> walk = walk_links(std::string_view("a"), posix_syntax, disk);
  EXPECT_EQ(walk.links.size(), static_cast<std::size_t>(most_links) + 1);
  EXPECT_EQ(walk.resolved, "");
}

TEST(LinkWalk, WindowsRootsAreKeptWhole) {
  struct root_case {
    const char* path;
    std::size_t root;
  };
  const root_case cases[] = {
      {"C:\\x", 3},
      {"C:x", 2},
      {"\\x", 1},
      {"x\\y", 0},
      {"\\\\srv\\share\\x", 12},
      {"\\\\?\\C:\\x", 7},
      {"\\\\?\\UNC\\srv\\share\\x", 18},
      {"//srv/share", 11},
  };
  for (const root_case& c : cases) {
    EXPECT_EQ(root_size(std::string_view(c.path), windows_syntax), c.root) << c.path;
  }
  EXPECT_EQ(root_size(std::string_view("C:\\x"), posix_syntax), 0U);
  // A junction's target names its drive: the walk starts again at that root.
  entries disk{
      {{"C:\\t", "="}, {"C:\\t\\bin", "D:\\real"}, {"D:\\real", "="}, {"D:\\real\\m.exe", "="}}};
  const link_walk<char> walk =
      walk_links(std::string_view("C:\\t\\bin\\m.exe"), windows_syntax, disk);
  EXPECT_EQ(walk.links, ids_of({"C:\\t\\bin"}));
  EXPECT_EQ(walk.resolved, "D:\\real\\m.exe");
}

}  // namespace
}  // namespace morvastel::common
