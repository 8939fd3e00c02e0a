// What the walk's listings told of each file, as the preview's status questions find it: by
// directory and id, and never where two names of one file in a directory are reached
// differently.
#include <gtest/gtest.h>

#include <vector>

#include "platform/win32/listing_statuses.hpp"

namespace morvastel::platform::win32 {
namespace {

listed_file file(std::uint64_t id, std::uint64_t bytes, name_form form) {
  return {id, bytes, FILE_ATTRIBUTE_ARCHIVE, form, 5};
}

TEST(Win32ListingStatuses, EachFileIsFoundByItsDirectoryAndIdUnlessItsNamesDiffer) {
  const dir_address dir = dir_address::of_start(L"C:\\tree");
  listing_statuses statuses;
  statuses.note(
      1, dir,
      std::vector<listed_file>{file(10, 3, name_form::plain), file(11, 4, name_form::unreachable),
                               // Hard links: reached alike, and then not.
                               file(12, 5, name_form::plain), file(12, 5, name_form::exact),
                               file(13, 6, name_form::plain), file(13, 6, name_form::unreachable)});
  statuses.note(2, dir, std::vector<listed_file>{file(10, 7, name_form::plain)});
  struct row {
    std::uint64_t dir;
    std::uint64_t id;
    bool found;
    std::uint64_t bytes;
    bool reachable;
  };
  for (const row& r :
       {row{1, 10, true, 3, true}, row{1, 11, true, 4, false}, row{1, 12, true, 5, true},
        row{1, 13, false, 0, false}, row{2, 10, true, 7, true}, row{2, 11, false, 0, false},
        row{3, 10, false, 0, false}}) {
    SCOPED_TRACE(std::to_string(r.dir) + "/" + std::to_string(r.id));
    const std::optional<listing_statuses::status> s = statuses.find(r.dir, r.id);
    ASSERT_EQ(s.has_value(), r.found);
    if (s) {
      EXPECT_EQ(s->bytes, r.bytes);
      EXPECT_EQ(s->reachable, r.reachable);
      EXPECT_EQ(s->attributes, std::uint32_t{FILE_ATTRIBUTE_ARCHIVE});
    }
  }
}

}  // namespace
}  // namespace morvastel::platform::win32
