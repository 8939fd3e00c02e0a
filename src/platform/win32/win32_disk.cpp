// The Windows file system through the wide calls. Windows lists, opens and deletes by path, so
// the paths must not lead elsewhere than where the walk saw them:
// - each name is reached by its own wide name, never by the bytes the selection matches,
//   which the code page may write only approximately (code_page.hpp);
// - each name is reached as it was listed: by the plain path while Win32 path parsing leaves
//   every name on the way as it is and the path stays within MAX_PATH, by the exact ("\\?\")
//   form from the first name it would change or where the path grows longer, and not at all
//   where no form reaches it (exact_path.hpp);
// - every directory that is listed, and every directory that holds deleted entries, is held
//   open from the start down without delete sharing while it is used, so that it cannot be
//   renamed or replaced, and is checked to be a directory and no reparse point (held_dir.hpp,
//   dir_chain.hpp).
// Windows itself refuses to delete a file held open without delete sharing (the
// configuration) and the running image.
#include <array>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/disk_interface.hpp"
#include "platform/win32/code_page.hpp"
#include "platform/win32/config_input.hpp"
#include "platform/win32/delete_below.hpp"
#include "platform/win32/deletion_status.hpp"
#include "platform/win32/dir_chain.hpp"
#include "platform/win32/exact_path.hpp"
#include "platform/win32/find_files.hpp"
#include "platform/win32/held_dir.hpp"
#include "platform/win32/name_twins.hpp"
#include "platform/win32/path_links.hpp"
#include "platform/win32/under_wine.hpp"
#include "platform/win32/volume_root.hpp"
#include "platform/win32/windows_api.hpp"

namespace morvastel::platform {
namespace {

using win32::dir_address;
using win32::owned_handle;

owned_handle duplicate(const owned_handle& h) {
  HANDLE copy = INVALID_HANDLE_VALUE;
  if (!h.valid() || ::DuplicateHandle(::GetCurrentProcess(), h.get(), ::GetCurrentProcess(), &copy,
                                      0, FALSE, DUPLICATE_SAME_ACCESS) == 0) {
    return {};
  }
  return owned_handle(copy);
}

// The status query: a query that fails answers `other`.
entry_kind kind_of_attributes(DWORD attributes) {
  return attributes == INVALID_FILE_ATTRIBUTES ? entry_kind::other
                                               : win32::kind_from_attributes(attributes);
}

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

class win32_disk final : public disk_interface {
 public:
  explicit win32_disk(disk_options options) : options_(options) {}

  opened_dir open_dir(dir_handle parent, std::string_view name, std::string_view native) override {
    const listed_dir* above = find(parent);
    if (above == nullptr) {
      return {};
    }
    if (!native.empty()) {
      name_ = win32::wide_of_native(native);
    } else if (!win32::widen(name, name_)) {
      return {};
    }
    dir_address address = above->address.below(name_);
    const std::wstring* exact_or_plain = address.path();
    if (exact_or_plain == nullptr) {
      return {};  // a name that nothing reaches as listed: the directory counts as empty
    }
    win32::held_dir held = win32::open_held_dir(
        *exact_or_plain, false, std::nullopt, static_cast<std::uint32_t>(above->dir.id.id.device));
    const dir_handle dir = add(std::move(held), std::move(address));
    return {dir, identify(dir), false};
  }

  opened_start open_start(const common::file_list& list) override {
    start_ = win32::held_start{};
    start_.serial = list.serial();
    std::wstring root;
    if (!win32::widen(list.root(), root)) {
      return {no_dir, system_message(ERROR_NO_UNICODE_TRANSLATION), std::nullopt, false};
    }
    ::SetLastError(ERROR_SUCCESS);
    win32::held_dir held = win32::open_held_dir(root, true, std::nullopt);
    std::string failure;
    if (!held.handle.valid()) {
      // A file opens, and then is no directory: no call has failed.
      const DWORD error = ::GetLastError();
      failure = system_message(error == ERROR_SUCCESS ? ERROR_DIRECTORY : error);
    }
    trust_ids_of(held);
    start_.handle = duplicate(held.handle);
    start_.address = dir_address::of_start(root);
    kept_.clear();  // of another walk
    const dir_handle dir = add(std::move(held), start_.address, true);
    if (dir == no_dir) {
      return {no_dir, std::move(failure), std::nullopt, false};
    }
    return {dir, "", identify(dir), is_file_system_root(dir)};
  }

  std::optional<common::dir_identity> identify(dir_handle dir) const {
    const listed_dir* d = find(dir);
    if (d == nullptr) {
      return std::nullopt;
    }
    common::dir_identity id = d->dir.id;
    id.ids = listed_ids_;
    return id;
  }

  bool is_file_system_root(dir_handle dir) const {
    const listed_dir* d = find(dir);
    const std::wstring* spelled = d == nullptr ? nullptr : d->address.path();
    return spelled != nullptr && win32::is_volume_root(d->dir.handle.get(), *spelled);
  }

  void read_dir(dir_handle dir, dir_listing& out) override {
    if (const listed_dir* d = find(dir)) {
      if (const std::wstring* path = d->address.path()) {
        if (!options_.forecast_only) {
          finder_.list(d->dir.handle.get(), *path, out);
          twins_.note_listing(d->dir.id.id.inode, out);
          return;
        }
        files_.clear();
        finder_.list(d->dir.handle.get(), *path, out, &files_);
        for (const win32::listed_file& f : files_) {
          const bool reachable = d->address.reaches(f.form, f.name_size);
          const auto [at, added] = listed_.try_emplace(
              {d->dir.id.id.inode, f.id}, listed_status{f.bytes, f.attributes, reachable});
          // Hard links in one directory share the id, but not how their names are reached:
          // those are asked by path.
          at->second.by_path = !added && (at->second.by_path || at->second.reachable != reachable);
        }
      }
    }
  }

  void close_dir(dir_handle dir) override {
    if (const listed_dir* d = find(dir)) {
      // The deletion may take it up where it deletes (dir_chain.hpp); the start it holds.
      if (!d->is_start) {
        kept_.keep(d->dir.id.id.inode, std::move(open_[static_cast<std::size_t>(dir)].dir.handle));
      }
      open_[static_cast<std::size_t>(dir)] = listed_dir{};
      free_.push_back(dir);
    }
  }

  entry_kind query_kind(dir_handle parent, std::string_view name) override {
    const listed_dir* above = find(parent);
    if (above == nullptr || !win32::widen(name, name_) || !above->address.path_of(name_, path_)) {
      return entry_kind::other;
    }
    return kind_of_attributes(::GetFileAttributesW(path_.c_str()));
  }

  void delete_file(const common::file_list& list, const common::file_entry& entry) override {
    // Relative to the held directory, by the entry's own name: where no path reaches that
    // name as listed, nor does anything else.
    const std::optional<win32::dir_chain::reached> dir = chain_.reach_held(list, entry.dir());
    if (!dir || !win32::wide_name(list, entry.name(), name_) ||
        !dir->address->reaches(win32::form_of_name(name_), name_.size())) {
      return;
    }
    const std::optional<common::dir_identity>& listed = list.dir(entry.dir()).identity;
    if (listed && !twins_.may_open_another(listed->id.inode, entry.name())) {
      win32::delete_below_unchecked(dir->handle, name_);
      return;
    }
    win32::delete_below(dir->handle, name_, trusted_id(list, entry));
  }

  std::optional<common::file_identity> identity_at(const common::file_list& list,
                                                   const common::file_entry& entry) override {
    const std::wstring* path = path_of(list, entry);
    if (path == nullptr) {
      return std::nullopt;
    }
    // Below the list's root, on its volume.
    const std::optional<common::dir_identity>& root =
        list.dir(common::file_list::root_dir).identity;
    return win32::identity_of_path(
        *path, false,
        root ? std::optional(static_cast<std::uint32_t>(root->id.device)) : std::nullopt);
  }

  void status_for_deletion(const common::file_list& list,
                           std::span<const common::file_entry* const> entries,
                           std::span<deletion_status> out) override {
    const std::optional<common::dir_identity>& root =
        list.dir(common::file_list::root_dir).identity;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const common::file_entry& entry = *entries[i];
      out[i] = deletion_status{};
      // What the walk's listing of the directory told of the entry, moments ago, is what an
      // attributes query would tell now, without opening its directories once more; a
      // directory listed by path told nothing.
      const std::optional<common::dir_identity>& dir = list.dir(entry.dir()).identity;
      const auto found = entry.id() == 0 || !dir || !root
                             ? listed_.end()
                             : listed_.find({dir->id.inode, entry.id()});
      if (found != listed_.end() && !found->second.by_path) {
        const listed_status& listed = found->second;
        if (!listed.reachable) {
          out[i].why = obstacle::unreachable;
          continue;
        }
        out[i] = win32::deletion_status_from(listed.attributes, listed.bytes);
        if (listed_ids_ != common::listed_ids::unreliable) {
          out[i].identity = common::file_identity{root->id.device, entry.id()};
        }
      } else if (const std::wstring* path = path_of(list, entry)) {
        out[i] = win32::deletion_status_of(*path);
      } else {
        out[i].why = obstacle::unreachable;
      }
      // What no attribute tells: whether another process holds the file open without sharing
      // its deletion. Only an open says, one per file.
      if (out[i].why == obstacle::none) {
        out[i].why = open_for_deletion(list, entry);
      }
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
  // A directory the walk has open: held, and where its names are reached.
  struct listed_dir {
    win32::held_dir dir;
    dir_address address;
    bool is_start{};
  };

  dir_handle add(win32::held_dir held, dir_address address, bool is_start = false) {
    if (!held.handle.valid()) {
      return no_dir;
    }
    listed_dir d{std::move(held), std::move(address), is_start};
    if (free_.empty()) {
      open_.push_back(std::move(d));
      return static_cast<dir_handle>(open_.size() - 1);
    }
    const dir_handle slot = free_.back();
    free_.pop_back();
    open_[static_cast<std::size_t>(slot)] = std::move(d);
    return slot;
  }

  const listed_dir* find(dir_handle dir) const {
    if (dir < 0 || static_cast<std::size_t>(dir) >= open_.size() ||
        !open_[static_cast<std::size_t>(dir)].dir.handle.valid()) {
      return nullptr;
    }
    return &open_[static_cast<std::size_t>(dir)];
  }

  // Whether the ids the walk's listings give are the files' own: listed through the handles,
  // on a file system with stable ids. FAT makes them up and a share's may change. Under wine
  // every volume says "NTFS", whatever the host's file system: there the ids are the host's
  // inode numbers, which wine takes for each entry it lists from a status query of its own
  // name (on a FUSE FAT too, whose listing numbers differ), so an open of the entry would
  // report the very same number; it lists none (0) for an entry on another device than its
  // directory, which the guard then asks about.
  void trust_ids_of(const win32::held_dir& start) {
    listed_ids_ = common::listed_ids::unreliable;
    if (!start.handle.valid() || !finder_.probe(start.handle.get())) {
      return;
    }
    if (win32::under_wine()) {
      listed_ids_ = common::listed_ids::as_queried;
      return;
    }
    std::array<wchar_t, MAX_PATH + 1> file_system{};
    if (::GetVolumeInformationByHandleW(start.handle.get(), nullptr, 0, nullptr, nullptr, nullptr,
                                        file_system.data(),
                                        static_cast<DWORD>(file_system.size())) != 0 &&
        std::wstring_view(file_system.data()) == L"NTFS") {
      listed_ids_ = common::listed_ids::reliable;
    }
  }

  // The id the listing gave `entry`, where its directory's listing gives the files' own ids;
  // 0 where the deletion must ask the directory for the name instead.
  static std::uint64_t trusted_id(const common::file_list& list, const common::file_entry& entry) {
    const std::optional<common::dir_identity>& dir = list.dir(entry.dir()).identity;
    return dir && dir->ids != common::listed_ids::unreliable ? entry.id() : 0;
  }

  // The path by which the entry is reached while the chain holds its directories; nullptr
  // where a directory on the way failed its check or no path reaches the entry as listed.
  const std::wstring* path_of(const common::file_list& list, const common::file_entry& entry) {
    const dir_address* dir = chain_.reach(list, entry.dir());
    if (dir == nullptr || !win32::wide_name(list, entry.name(), name_) ||
        !dir->path_of(name_, path_)) {
      return nullptr;
    }
    return &path_;
  }

  // Whether the entry opens for deletion now, reached as delete_file reaches it: relative to
  // its held directory.
  obstacle open_for_deletion(const common::file_list& list, const common::file_entry& entry) {
    const std::optional<win32::dir_chain::reached> dir = chain_.reach_held(list, entry.dir());
    if (!dir) {
      return obstacle::gone;  // its directory, or one above, is no longer the listed one
    }
    if (!win32::wide_name(list, entry.name(), name_) ||
        !dir->address->reaches(win32::form_of_name(name_), name_.size())) {
      return obstacle::unreachable;
    }
    return win32::deletion_open_below(dir->handle, name_);
  }

  // A file as a listing found it: which directory's listing, and the file's id there.
  struct listed_key {
    std::uint64_t dir;
    std::uint64_t id;
    friend bool operator==(const listed_key&, const listed_key&) = default;
  };
  struct listed_key_hash {
    std::size_t operator()(const listed_key& k) const {
      return std::hash<std::uint64_t>{}(k.id * 0x9E3779B97F4A7C15ULL ^ k.dir);
    }
  };
  struct listed_status {
    std::uint64_t bytes;
    std::uint32_t attributes;
    bool reachable;  // some path reaches the name as listed
    bool by_path{};  // two names in one directory, one reached and one not
  };

  disk_options options_;
  // Which listed names need the deletion's check that a name opened its own file.
  win32::name_twins twins_;
  std::vector<win32::listed_file> files_;  // kept for its buffer
  std::unordered_map<listed_key, listed_status, listed_key_hash> listed_;
  win32::dir_finder finder_;
  common::listed_ids listed_ids_{common::listed_ids::unreliable};
  std::vector<listed_dir> open_;  // dir_handle is an index into this
  std::vector<dir_handle> free_;
  win32::held_start start_;
  win32::kept_dirs kept_;
  win32::dir_chain chain_{start_, kept_};
  std::wstring name_;  // kept for their buffers
  std::wstring path_;
};

}  // namespace

std::unique_ptr<disk_interface> make_native_disk(disk_options options) {
  return std::make_unique<win32_disk>(options);
}

}  // namespace morvastel::platform
