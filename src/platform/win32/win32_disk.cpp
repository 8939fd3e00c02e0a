// The Windows layer, bottom up; this file maps the disk interface onto it.
// - windows_api, ntdll, owned_handle: the API, the ntdll calls (looked up once), a handle
//   that closes itself; host_traits: the one place that tells wine from Windows.
// - code_page, exact_path, volume_root: names and paths as the wide calls take them.
// - find_files, identity_queries, held_dir: listings, identities, directories held open.
// - held_walk_dirs, listing_statuses, listed_id_trust: the directories the walk has open,
//   what their listings told for the preview, whether the ids they gave are to be trusted.
// - held_listed_dirs, dir_chain, name_twins, delete_below, deletion_status, chain_deletion:
//   the deletion, relative to directories held from the start down, and its forecast.
// - config_input, path_links: the configuration file; the links on a path.
// - console, command_line, code_page, win32_system: the program's console and arguments.
// Windows itself refuses to delete a file held open without delete sharing (the
// configuration) and the running image.
#include <string>
#include <string_view>
#include <vector>

#include "platform/disk_interface.hpp"
#include "platform/win32/chain_deletion.hpp"
#include "platform/win32/code_page.hpp"
#include "platform/win32/config_input.hpp"
#include "platform/win32/find_files.hpp"
#include "platform/win32/held_walk_dirs.hpp"
#include "platform/win32/host_traits.hpp"
#include "platform/win32/identity_queries.hpp"
#include "platform/win32/listed_id_trust.hpp"
#include "platform/win32/listing_statuses.hpp"
#include "platform/win32/path_links.hpp"
#include "platform/win32/volume_root.hpp"
#include "platform/win32/windows_api.hpp"

namespace morvastel::platform {
namespace {

using win32::dir_address;

// The system's own words for an error code, without the full stop and line end that the
// message table gives them.
std::string system_message(DWORD error) {
  char text[512];
  DWORD n = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                             error, 0, text, sizeof text, nullptr);
  while (n > 0 &&
         (text[n - 1] == '\r' || text[n - 1] == '\n' || text[n - 1] == '.' || text[n - 1] == ' ')) {
    --n;
  }
  return n == 0 ? "error " + std::to_string(error) : std::string(text, n);
}

// The volume that the list's root lies on, where the walk recorded it.
std::optional<std::uint32_t> root_volume(const common::file_list& list) {
  const std::optional<common::dir_identity>& root = list.dir(common::file_list::root_dir).identity;
  return root ? std::optional(static_cast<std::uint32_t>(root->id.device)) : std::nullopt;
}

class win32_disk final : public disk_interface {
 public:
  explicit win32_disk(disk_options options) : options_(options) {}

  opened_dir open_dir(dir_handle parent, std::string_view name, std::string_view native) override {
    const win32::held_walk_dir* above = dirs_.find(parent);
    std::wstring wide;
    if (above == nullptr || !wide_of_listed(name, native, wide)) {
      return {};
    }
    dir_address address = above->address.below(wide);
    const std::wstring* exact_or_plain = address.path();
    if (exact_or_plain == nullptr) {
      return {};  // a name that nothing reaches as listed: the directory counts as empty
    }
    win32::held_dir held = win32::open_dir_below(
        *exact_or_plain, static_cast<std::uint32_t>(above->dir.id.id.device), std::nullopt, host_);
    const dir_handle dir = dirs_.add({std::move(held), std::move(address)});
    return {dir, identify(dir), false};
  }

  opened_start open_start(const common::file_list& list) override {
    std::wstring root;
    if (!win32::widen(list.root(), root)) {
      deletion_.start(list.serial(), {}, {});
      return {no_dir, system_message(ERROR_NO_UNICODE_TRANSLATION), std::nullopt, false};
    }
    ::SetLastError(ERROR_SUCCESS);
    win32::held_dir held = win32::open_start_dir(root, std::nullopt, host_);
    std::string failure;
    if (!held.handle.valid()) {
      // A file opens, and then is no directory: no call has failed.
      const DWORD error = ::GetLastError();
      failure = system_message(error == ERROR_SUCCESS ? ERROR_DIRECTORY : error);
    }
    listed_ids_ = held.handle.valid() ? win32::listed_id_trust_of(held.handle.get(), finder_, host_)
                                      : common::listed_ids::unreliable;
    deletion_.start(list.serial(), win32::duplicate(held.handle), dir_address::of_start(root));
    const dir_handle dir = dirs_.add({std::move(held), deletion_.start_address(), true});
    if (dir == no_dir) {
      return {no_dir, std::move(failure), std::nullopt, false};
    }
    return {dir, "", identify(dir), is_file_system_root(dir)};
  }

  void read_dir(dir_handle dir, dir_listing& out) override {
    const win32::held_walk_dir* d = dirs_.find(dir);
    const std::wstring* path = d == nullptr ? nullptr : d->address.path();
    if (path == nullptr) {
      return;
    }
    const std::uint64_t index = d->dir.id.id.inode;
    if (!options_.forecast_only) {
      finder_.list(d->dir.handle.get(), *path, out);
      deletion_.note_listing(index, out);
      return;
    }
    files_.clear();  // kept for its buffer, read only here
    finder_.list(d->dir.handle.get(), *path, out, &files_);
    statuses_.note(index, d->address, files_);
  }

  void close_dir(dir_handle dir) override {
    win32::held_walk_dir d = dirs_.remove(dir);
    // The deletion may take it up where it deletes (dir_chain.hpp); the start it holds.
    if (d.dir.handle.valid() && !d.is_start) {
      deletion_.hold_listed(d.dir.id.id.inode, std::move(d.dir.handle));
    }
  }

  entry_kind query_kind(dir_handle parent, std::string_view name) override {
    const win32::held_walk_dir* above = dirs_.find(parent);
    std::wstring wide;
    std::wstring path;
    if (above == nullptr || !win32::widen(name, wide) || !above->address.path_of(wide, path)) {
      return entry_kind::other;
    }
    return win32::kind_of_attributes(::GetFileAttributesW(path.c_str()));
  }

  void delete_file(const common::file_list& list, const common::file_entry& entry) override {
    deletion_.delete_file(list, entry);
  }

  std::optional<common::file_identity> identity_at(const common::file_list& list,
                                                   const common::file_entry& entry) override {
    // Below the list's root, on its volume.
    const std::optional<std::wstring> path = deletion_.path_of(list, entry);
    return path ? win32::identity_of_path(*path, false, root_volume(list)) : std::nullopt;
  }

  void status_for_deletion(const common::file_list& list,
                           std::span<const common::file_entry* const> entries,
                           std::span<deletion_status> out) override {
    for (std::size_t i = 0; i < entries.size(); ++i) {
      out[i] = deletion_.status_of(list, *entries[i], statuses_, listed_ids_);
    }
  }

  std::optional<common::file_identity> identity_of(const std::string& path) override {
    std::wstring wide;
    return win32::widen_path(path, wide) ? win32::identity_of_path(wide, true) : std::nullopt;
  }

  std::vector<common::file_identity> links_on_path(const std::string& path) override {
    std::wstring wide;
    return win32::widen_path(path, wide) ? win32::reparse_points_on_path(wide)
                                         : std::vector<common::file_identity>{};
  }

  std::unique_ptr<input_file> open_input(const std::string& path) override {
    std::wstring wide;
    // The preview does not hold a file it reads from deletion (config_input.hpp).
    const auto hold =
        options_.forecast_only ? win32::config_hold::shared : win32::config_hold::from_deletion;
    return win32::widen_path(path, wide) ? win32::open_config_input(wide, hold) : nullptr;
  }

 private:
  std::optional<common::dir_identity> identify(dir_handle dir) const {
    const win32::held_walk_dir* d = dirs_.find(dir);
    if (d == nullptr) {
      return std::nullopt;
    }
    common::dir_identity id = d->dir.id;
    id.ids = listed_ids_;
    return id;
  }

  bool is_file_system_root(dir_handle dir) const {
    const win32::held_walk_dir* d = dirs_.find(dir);
    const std::wstring* spelled = d == nullptr ? nullptr : d->address.path();
    return spelled != nullptr && win32::is_volume_root(d->dir.handle.get(), *spelled);
  }

  // The wide name of a listed name: its native name where the listing gave one.
  static bool wide_of_listed(std::string_view name, std::string_view native, std::wstring& out) {
    if (!native.empty()) {
      out = win32::wide_of_native(native);
      return true;
    }
    return win32::widen(name, out);
  }

  disk_options options_;
  const win32::host_traits& host_{win32::this_host()};
  win32::dir_finder finder_;
  win32::held_walk_dirs dirs_;
  common::listed_ids listed_ids_{common::listed_ids::unreliable};
  std::vector<win32::listed_file> files_;
  win32::listing_statuses statuses_;
  win32::chain_deletion deletion_{host_};
};

}  // namespace

std::unique_ptr<disk_interface> make_native_disk(disk_options options) {
  return std::make_unique<win32_disk>(options);
}

}  // namespace morvastel::platform
