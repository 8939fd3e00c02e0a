// The decisions that wine's traits change, each made with Windows' traits and with wine's, so
// that the Windows branches run under wine too.
#include <gtest/gtest.h>

#include <string>

#include "platform/win32/host_traits.hpp"
#include "platform/win32/listed_id_trust.hpp"

namespace morvastel::platform::win32 {
namespace {

TEST(Win32HostTraits, WhatIsNotKnownToBeWindowsKeepsWinesChecks) {
  struct row {
    host_system system;
    bool birth;
    bool follows;
    bool as_queried;
  };
  for (const row& r :
       {row{host_system::windows, true, false, false}, row{host_system::wine, false, true, true},
        row{host_system::unknown, false, true, true}}) {
    SCOPED_TRACE(static_cast<int>(r.system));
    const host_traits& traits = traits_of(r.system);
    EXPECT_EQ(traits.creation_time_is_birth, r.birth);
    EXPECT_EQ(traits.open_follows_reparse_points, r.follows);
    EXPECT_EQ(traits.listed_ids_as_queried, r.as_queried);
  }
}
TEST(Win32ListedIdTrust, IdsAreTrustedAsTheHostGivesThem) {
  using common::listed_ids;
  struct row {
    bool by_handle;
    host_traits host;
    const wchar_t* file_system;
    listed_ids expected;
    bool asks_file_system;
  };
  const row rows[] = {
      // Listed by path: no ids at all.
      {false, windows_host, L"NTFS", listed_ids::unreliable, false},
      {false, wine_host, L"NTFS", listed_ids::unreliable, false},
      // Windows: the volume's own ids, stable on NTFS alone.
      {true, windows_host, L"NTFS", listed_ids::reliable, true},
      {true, windows_host, L"FAT32", listed_ids::unreliable, true},
      {true, windows_host, L"exFAT", listed_ids::unreliable, true},
      {true, windows_host, L"", listed_ids::unreliable, true},  // the volume did not say
      // Wine: what a query of each name gives, whatever the volume says it is.
      {true, wine_host, L"NTFS", listed_ids::as_queried, false},
      {true, wine_host, L"FAT32", listed_ids::as_queried, false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE("row " + std::to_string(&r - rows));
    bool asked = false;
    EXPECT_EQ(listed_id_trust(r.by_handle, r.host,
                              [&] {
                                asked = true;
                                return r.file_system;
                              }),
              r.expected);
    EXPECT_EQ(asked, r.asks_file_system);  // each question of the volume costs under wine
  }
}

}  // namespace
}  // namespace morvastel::platform::win32
