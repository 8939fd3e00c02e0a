// Which listed names the Windows deletion checks before it deletes: those that could open
// another file once they are gone.
#include "platform/win32/name_twins.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace morvastel::platform::win32 {
namespace {

dir_listing listing_of(const std::vector<std::string>& names) {
  dir_listing listing;
  listing.add(".", entry_kind::directory, 1);
  listing.add("..", entry_kind::directory, 0);
  for (const std::string& n : names) {
    listing.add(n, entry_kind::other, 7);
  }
  return listing;
}

TEST(NameTwins, OnlyANameThatCouldOpenAnotherIsChecked) {
  struct twin_case {
    const char* what;
    std::vector<std::string> listed;
    std::string name;
    bool checked;
  };
  const twin_case cases[] = {
      {"a name alone in its letters", {"data.obj", "main.obj"}, "data.obj", false},
      {"a case twin beside it", {"DATA.OBJ", "data.obj", "x.obj"}, "DATA.OBJ", true},
      {"and the twin itself", {"DATA.OBJ", "data.obj", "x.obj"}, "data.obj", true},
      {"but not the others of its directory", {"DATA.OBJ", "data.obj", "x.obj"}, "x.obj", false},
      {"a name shaped as a short name",
       {"IMPO~250.TXT", "important-notes.txt"},
       "IMPO~250.TXT",
       true},
      {"any tilde", {"backup~"}, "backup~", true},
      {"a directory with a name beyond ASCII: every name",
       {"S.obj", "\xC5\xBF.obj", "t.obj"},
       "t.obj",
       true},
  };
  for (const twin_case& c : cases) {
    SCOPED_TRACE(c.what);
    name_twins twins;
    twins.note_listing(42, listing_of(c.listed));
    twins.note_listing(43, listing_of({"other.obj"}));
    EXPECT_EQ(twins.may_open_another(42, c.name), c.checked);
  }
}

// Twins are of one directory: the same name in letters of another case elsewhere is no twin.
TEST(NameTwins, TwinsAreOfOneDirectory) {
  name_twins twins;
  twins.note_listing(1, listing_of({"DATA.OBJ"}));
  twins.note_listing(2, listing_of({"data.obj"}));
  EXPECT_FALSE(twins.may_open_another(1, "DATA.OBJ"));
  EXPECT_FALSE(twins.may_open_another(2, "data.obj"));
}

// A name the code page cannot write is listed with its native name: beyond ASCII.
TEST(NameTwins, ANativeNameChecksItsWholeDirectory) {
  dir_listing listing = listing_of({"a.obj"});
  listing.add("?.obj", entry_kind::other, 8, "\x41\x04");
  name_twins twins;
  twins.note_listing(5, listing);
  EXPECT_TRUE(twins.may_open_another(5, "a.obj"));
}

}  // namespace
}  // namespace morvastel::platform::win32
