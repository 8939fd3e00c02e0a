#pragma once

#include <cstdint>
#include <string_view>

#include "common/file_identity.hpp"
#include "common/file_list.hpp"
#include "platform/win32/find_files.hpp"
#include "platform/win32/host_traits.hpp"
#include "platform/win32/windows_api.hpp"

namespace morvastel::platform::win32 {

// Whether the ids the walk's listings give are the files' own: only where they are listed
// through the handles (`listed_by_handle`), and then as the host gives them: what a query of
// each name gives (host_traits.hpp), which the guard asks by name; otherwise the volume's own
// on a file system with stable ids, NTFS. FAT makes them up and a share's may change.
// `file_system()` names the start's file system, asked only where it decides.
template <class FileSystem>
common::listed_ids listed_id_trust(bool listed_by_handle, const host_traits& host,
                                   FileSystem&& file_system) {
  if (!listed_by_handle) {
    return common::listed_ids::unreliable;
  }
  if (host.listed_ids_as_queried) {
    return common::listed_ids::as_queried;
  }
  return std::wstring_view(file_system()) == L"NTFS" ? common::listed_ids::reliable
                                                     : common::listed_ids::unreliable;
}

// The same for the walk that starts at the directory held open as `start`, whose listings
// `finder` makes: tries the listing through its handle once (dir_finder::probe) and asks its
// volume's file system.
common::listed_ids listed_id_trust_of(HANDLE start, dir_finder& finder, const host_traits& host);

// The id the listing gave `entry`, where its directory's listing gives ids to go by; 0 where
// the deletion must ask the directory for the name instead.
std::uint64_t trusted_id(const common::file_list& list, const common::file_entry& entry);

}  // namespace morvastel::platform::win32
