#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/file_list.hpp"
#include "platform/disk_interface.hpp"
#include "platform/win32/dir_chain.hpp"
#include "platform/win32/held_listed_dirs.hpp"
#include "platform/win32/host_traits.hpp"
#include "platform/win32/listing_statuses.hpp"
#include "platform/win32/name_twins.hpp"

namespace morvastel::platform::win32 {

// The deletion of a list's entries and the questions asked of them before it: each entry
// reached relative to its directory as the deletion's chain holds it (dir_chain.hpp), by its
// own wide name; where no path reaches that name as listed, nor does anything else.
class chain_deletion {
 public:
  explicit chain_deletion(const host_traits& host) : chain_(start_, listed_, host) {}
  chain_deletion(const chain_deletion&) = delete;
  chain_deletion& operator=(const chain_deletion&) = delete;

  // A walk starts at `address`, held open as `start` (which the deletion holds on to), as the
  // list `serial` will record it. What the last walk held on to is let go.
  void start(std::uint64_t serial, owned_handle start, dir_address address);
  const dir_address& start_address() const {
    return start_.address;
  }
  // The walk is done with the directory `index` after listing it: the deletion may take it up.
  void hold_listed(std::uint64_t index, owned_handle dir) {
    listed_.keep(index, std::move(dir));
  }
  // Notes the names the directory `index` listed (name_twins.hpp).
  void note_listing(std::uint64_t index, const dir_listing& listing) {
    twins_.note_listing(index, listing);
  }

  // Deletes `entry` of `list`, where it is still the listed file.
  void delete_file(const common::file_list& list, const common::file_entry& entry);
  // What the deletion of `entry` would meet now: from `statuses` where the walk's listing
  // told of it (the ids it gives are trusted as `ids` says), otherwise from its path; then
  // whether it opens for deletion.
  deletion_status status_of(const common::file_list& list, const common::file_entry& entry,
                            const listing_statuses& statuses, common::listed_ids ids);
  // The path by which `entry` is reached while the chain holds its directories; nothing where
  // a directory on the way failed its check or no path reaches the entry as listed.
  std::optional<std::wstring> path_of(const common::file_list& list,
                                      const common::file_entry& entry);

 private:
  // Whether `entry` opens for deletion now, reached as delete_file reaches it.
  obstacle open_for_deletion(const common::file_list& list, const common::file_entry& entry);

  held_start start_;
  held_listed_dirs listed_;
  dir_chain chain_;
  // Which listed names need the deletion's check that a name opened its own file.
  name_twins twins_;
};

}  // namespace morvastel::platform::win32
