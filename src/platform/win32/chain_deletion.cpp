#include "platform/win32/chain_deletion.hpp"

#include "platform/win32/code_page.hpp"
#include "platform/win32/delete_below.hpp"
#include "platform/win32/deletion_status.hpp"
#include "platform/win32/listed_id_trust.hpp"

namespace morvastel::platform::win32 {
namespace {

// The wide name of `entry`, where the path of its directory at `dir` reaches it as listed.
std::optional<std::wstring> reached_name(const common::file_list& list,
                                         const common::file_entry& entry, const dir_address& dir) {
  std::wstring name;
  if (!wide_name(list, entry.name(), name) || !dir.has_path_for(form_of_name(name), name.size())) {
    return std::nullopt;
  }
  return name;
}

}  // namespace

void chain_deletion::start(std::uint64_t serial, owned_handle start, dir_address address) {
  start_ = held_start{serial, std::move(start), std::move(address)};
  listed_.clear();  // of another walk
}

void chain_deletion::delete_file(const common::file_list& list, const common::file_entry& entry) {
  const std::optional<dir_chain::held_place> dir = chain_.hold(list, entry.dir());
  const std::optional<std::wstring> name =
      dir ? reached_name(list, entry, *dir->address) : std::nullopt;
  if (!name) {
    return;
  }
  const std::optional<common::dir_identity>& listed = list.dir(entry.dir()).identity;
  if (listed && !twins_.may_open_another(listed->id.inode, entry.name())) {
    delete_below_unchecked(dir->handle, *name);
    return;
  }
  delete_below(dir->handle, *name, trusted_id(list, entry));
}

deletion_status chain_deletion::status_of(const common::file_list& list,
                                          const common::file_entry& entry,
                                          const listing_statuses& statuses,
                                          common::listed_ids ids) {
  const std::optional<common::dir_identity>& root = list.dir(common::file_list::root_dir).identity;
  const std::optional<common::dir_identity>& dir = list.dir(entry.dir()).identity;
  deletion_status out;
  // A directory listed by path told nothing.
  const std::optional<listing_statuses::status> listed =
      entry.id() == 0 || !dir || !root ? std::nullopt : statuses.find(dir->id.inode, entry.id());
  if (listed) {
    if (!listed->reachable) {
      out.why = obstacle::unreachable;
      return out;
    }
    out = deletion_status_from(listed->attributes, listed->bytes);
    if (ids != common::listed_ids::unreliable) {
      out.identity = common::file_identity{root->id.device, entry.id()};
    }
  } else if (const std::optional<std::wstring> path = path_of(list, entry)) {
    out = deletion_status_of(*path);
  } else {
    out.why = obstacle::unreachable;
  }
  // What no attribute tells: whether another process holds the file open without sharing its
  // deletion. Only an open says, one per file.
  if (out.why == obstacle::none) {
    out.why = open_for_deletion(list, entry);
  }
  return out;
}

std::optional<std::wstring> chain_deletion::path_of(const common::file_list& list,
                                                    const common::file_entry& entry) {
  const std::optional<dir_chain::held_place> dir = chain_.hold(list, entry.dir());
  std::wstring name;
  std::wstring path;
  if (!dir || !wide_name(list, entry.name(), name) || !dir->address->path_of(name, path)) {
    return std::nullopt;
  }
  return path;
}

obstacle chain_deletion::open_for_deletion(const common::file_list& list,
                                           const common::file_entry& entry) {
  const std::optional<dir_chain::held_place> dir = chain_.hold(list, entry.dir());
  if (!dir) {
    return obstacle::gone;  // its directory, or one above, is no longer the listed one
  }
  const std::optional<std::wstring> name = reached_name(list, entry, *dir->address);
  if (!name) {
    return obstacle::unreachable;
  }
  return deletion_open_below(dir->handle, *name);
}

}  // namespace morvastel::platform::win32
