#pragma once

#include <cstdint>
#include <optional>

#include "common/file_identity.hpp"
#include "platform/disk_interface.hpp"

namespace morvastel::platform {

// What one status query of an entry tells.
struct entry_facts {
  common::file_identity id;
  std::uint32_t uid{};
  std::uint64_t bytes{};
  bool regular{};
  bool mount_root{};   // the kernel says it is a mount's root
  bool mount_known{};  // the kernel can say so
  bool immutable{};    // immutable or append-only
  int mount_id{-1};    // where the kernel did not say: the mount it lies on, -1 unknown
  int error{};         // why the query failed
};

// The mount that `name` in `dir` (or `dir` itself, for an empty name) lies on, where the file
// system can name its files by handle: -1 where the mount id is not to be had.
int mount_id_of(int dir, const char* name);

// One status query of entry `name` of directory `dir` into `out`, the mount it lies on too
// where `mount_ids` asks and the kernel does not say whether it is a mount's root; false where
// the query failed (`out.error` then says why).
bool query_entry(int dir, const char* name, bool mount_ids, entry_facts& out);

// Whether directory `dir` is immutable or append-only, in which case none of its entries can
// be removed; nullopt where that could not be asked for lack of descriptors. `mount_known`
// tells whether the kernel's status query says which entries are mount points.
std::optional<bool> keeps_its_entries(int dir, bool& mount_known);

// Why a status query that failed with `error` leaves the entry: only an entry that is not
// there is gone.
obstacle obstacle_of_error(int error);

}  // namespace morvastel::platform
