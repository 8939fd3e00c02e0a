// The faster listing call against the classic one: the same names, order and kinds.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/win32/code_page.hpp"
#include "platform/win32/find_files.hpp"
#include "platform/win32/held_dir.hpp"
#include "platform/win32/host_traits.hpp"
#include "support/exact_files_win32.hpp"
#include "support/special_files.hpp"

namespace morvastel::platform::win32 {
namespace {

using testing::exact_tree;

using listed = std::vector<std::pair<std::string, entry_kind>>;

// The find calls give no file ids; the listing through the handle gives each entry's.
listed names_of(const dir_listing& listing, bool with_ids = false) {
  listed out;
  for (const dir_listing::item& i : listing.items) {
    // An entry's id must be set exactly when the listing came through a handle. The id is checked
    // here and left out of the result, so listings from both sources can be compared as equal.
    EXPECT_EQ(i.id != 0, with_ids) << listing.name(i);
    out.emplace_back(listing.name(i), i.kind);
  }
  return out;
}

std::wstring wide(const std::string& path) {
  std::wstring out;
  EXPECT_TRUE(widen(path, out)) << path;
  return out;
}

listed find_with(const std::string& dir, find_call call) {
  dir_listing listing;
  EXPECT_EQ(find_names(wide(dir), call, listing), find_result::listed) << dir;
  return names_of(listing);
}

TEST(Win32Find, BothCallsListTheSameNamesInTheSameOrder) {
  exact_tree t;
  for (int i = 0; i < 300; ++i) {
    t.file("f" + std::to_string(i * 7919 % 1009) + (i % 3 == 0 ? ".obj" : ".txt"));
  }
  t.file("a long name that has no short form.obj");
  t.file("S/inside");
  t.dir("empty");
  t.file("hidden");
  ASSERT_NE(::SetFileAttributesA(t.at("hidden").string().c_str(), FILE_ATTRIBUTE_HIDDEN), 0);
  testing::make_exact_file(t.at("a.cpp."));
  testing::make_exact_dir(t.at("S."));
  testing::make_exact_file(t.at("S.") / "inside.");
  const bool has_link = testing::run_on_host(
      "ln -s '" + testing::host_path_of(t.at("S")) + "' '" + testing::host_path_of(t.at("L")) + "'",
      std::chrono::seconds(30));

  const std::string exact_root = std::string(R"(\\?\)") + t.str();
  for (const std::string& dir :
       {t.str(), t.str() + "\\", exact_root, exact_root + "\\S.", t.at("empty").string()}) {
    SCOPED_TRACE(dir);
    const listed fast = find_with(dir, find_call::basic_large_fetch);
    EXPECT_EQ(fast, find_with(dir, find_call::classic));
    EXPECT_GE(fast.size(), 2U);  // "." and ".." at least
    const held_dir held = open_start_dir(wide(dir), std::nullopt, this_host());
    ASSERT_TRUE(held.handle.valid());
    dir_listing listing;
    EXPECT_EQ(list_handle(held.handle.get(), listing), find_result::listed);
    EXPECT_EQ(names_of(listing, true), fast);
    // Listed again through the same handle: from the start, not where the last one ended.
    listing.clear();
    dir_finder finder;
    EXPECT_TRUE(finder.probe(held.handle.get()));
    finder.list(held.handle.get(), wide(dir), listing);
    EXPECT_EQ(names_of(listing, true), fast);
  }
  const listed top = find_with(t.str(), find_call::basic_large_fetch);
  EXPECT_EQ(top.size(), 2U + 300U + 6U + (has_link ? 1U : 0U));
  const auto kind_of = [&](const std::string& name) {
    for (const auto& [n, kind] : top) {
      if (n == name) {
        return kind;
      }
    }
    ADD_FAILURE() << name << " is not listed";
    return entry_kind::unknown;
  };
  EXPECT_EQ(kind_of("S"), entry_kind::directory);
  EXPECT_EQ(kind_of("S."), entry_kind::directory);
  EXPECT_EQ(kind_of("a.cpp."), entry_kind::other);
  EXPECT_EQ(kind_of("hidden"), entry_kind::other);
  if (has_link) {
    EXPECT_EQ(kind_of("L"), entry_kind::link);
  }
}

TEST(Win32Find, WhatCannotBeListedGivesNothingWithEitherCall) {
  exact_tree t;
  t.file("plain");
  for (const find_call call : {find_call::basic_large_fetch, find_call::classic}) {
    // A plain file and a missing path must both report failure, unlike the empty directory above,
    // which is listed with its two dot entries.
    for (const std::string& dir : {t.at("plain").string(), t.at("missing").string()}) {
      dir_listing listing;
      EXPECT_EQ(find_names(wide(dir), call, listing), find_result::failed) << dir;
      EXPECT_TRUE(listing.items.empty());
    }
  }
}

}  // namespace
}  // namespace morvastel::platform::win32
