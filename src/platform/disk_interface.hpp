#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/file_identity.hpp"
#include "common/file_list.hpp"

namespace morvastel::platform {

// What a listing says of an entry, where it says it for free (d_type, find-data attributes).
enum class entry_kind : std::uint8_t {
  unknown,    // ask query_kind
  directory,  // a real directory: the walk descends into it
  link,       // a symbolic link or reparse point: listed, never descended into
  other,      // a file, FIFO, device, ...
};

// One directory's names, exactly as the platform listed them, "." and ".." included.
//
// A name is the bytes that the selection matches. Where those bytes do not reach the entry
// (a Windows name that the code page cannot write), the listing also gives the platform's own
// spelling of it, its native name, by which the disk reaches that entry and no other.
struct dir_listing {
  struct item {
    std::uint32_t name_offset;
    std::uint16_t name_size;  // a name is at most a few hundred bytes on every platform
    entry_kind kind;
    std::uint64_t id;  // d_ino on POSIX, 0 where the platform gives none
    std::uint32_t native_offset{};
    std::uint16_t native_size{};  // 0: the name's bytes reach the entry
  };

  std::string names;
  std::string natives;
  std::vector<item> items;

  void clear() {
    names.clear();
    natives.clear();
    items.clear();
  }
  void add(std::string_view name, entry_kind kind, std::uint64_t id, std::string_view native = {}) {
    items.push_back(item{
        static_cast<std::uint32_t>(names.size()), static_cast<std::uint16_t>(name.size()), kind, id,
        static_cast<std::uint32_t>(natives.size()), static_cast<std::uint16_t>(native.size())});
    names.append(name);
    natives.append(native);
  }
  std::string_view name(const item& i) const {
    return std::string_view(names).substr(i.name_offset, i.name_size);
  }
  // The native name; empty where the name's bytes reach the entry.
  std::string_view native_name(const item& i) const {
    return std::string_view(natives).substr(i.native_offset, i.native_size);
  }
};

// Why the deletion would leave an entry in place, as the disk tells now.
enum class obstacle : std::uint8_t {
  none,            // it can go
  gone,            // it is no longer there, or its directory is not the listed one
  in_use,          // something is mounted on it: its removal fails as busy; on Windows
                   // another process holds it open without sharing its deletion
  not_permitted,   // the user may not remove entries of its directory (no write access; a
                   // sticky directory of another owner, for a file of another owner)
  read_only,       // a read-only file system, an immutable or append-only file; on Windows a
                   // read-only file
  directory_link,  // Windows: a link to a directory, which file deletion does not remove
  unreachable,     // Windows: a name that no path reaches as it was listed
  unchecked,       // the disk could not ask about it (no descriptor to be had, a query that
                   // failed with an error other than the entry being absent or forbidden)
};

// What the disk says of an entry that the deletion would be handed.
struct deletion_status {
  obstacle why{obstacle::none};
  std::optional<common::file_identity> identity;  // which file it is, where that is known
  std::uint64_t bytes{};                          // its size
  // What could not be told of it, so that its removal might still fail: whether something is
  // mounted on it, whether it is an active swap file.
  bool mount_unknown{};
  bool swap_unknown{};
};

// The configuration file, opened once and held open until the process ends.
class input_file {
 public:
  virtual ~input_file() = default;
  // Reads up to `size` bytes: how many were read, 0 at the end of the file, nullopt when the
  // read failed. A failure is never an end: what follows it is unknown.
  virtual std::optional<std::size_t> read(char* buffer, std::size_t size) = 0;
  // Which file this is, so that it is never selected (on Windows the open handle keeps it from
  // being deleted too); nullopt where the platform cannot tell (a device).
  virtual std::optional<common::file_identity> identity() const = 0;
  // How many bytes the file held when it was opened, where the platform can tell (a regular
  // file); 0 where it cannot (a pipe). A hint for reserving memory only: the file may change.
  virtual std::uint64_t size_hint() const {
    return 0;
  }
  // Turns `text`, UTF-16 text of the file decoded into UTF-8 (whole characters), into the
  // bytes that names are matched in, in place; false where a character has no exact form
  // there. Names are matched in UTF-8 unless the platform says otherwise.
  virtual bool to_name_bytes(std::string& /*text*/) const {
    return true;
  }
};

// Everything the program asks of the file system, so that the walk, the configuration and the
// deletion pass run against an in-memory fake in the tests.
//
// Below the walk's start, every call names an entry by the handle of its directory and its
// own name, never by a path: a platform that can work relative to a directory handle does so,
// and one that cannot composes the path from what it keeps of the handle. Deletion takes the
// walk's list and one of its entries, so that such a platform needs no path at all either.
//
// Each method says what it answers where the platform fails; none throws but std::bad_alloc.
class disk_interface {
 public:
  using dir_handle = std::intptr_t;
  static constexpr dir_handle no_dir = -1;

  // What opening a directory gave.
  struct opened_dir {
    dir_handle dir{no_dir};  // no_dir where it could not be opened
    // Which directory it lists; nullopt where it was not opened or the platform cannot tell
    // (the deletion then enters it never).
    std::optional<common::dir_identity> identity;
    // Not opened only because the process already holds as many open files as it may (POSIX:
    // EMFILE, ENFILE): the directory is there, but cannot be listed now. False after any other
    // failure, and where the platform cannot tell.
    bool out_of_handles{};
  };
  // What opening the walk's start gave.
  struct opened_start {
    dir_handle dir{no_dir};  // no_dir where it could not be opened
    // Why it could not, in the system's own words ("No such file or directory", "Not a
    // directory", "Permission denied"); empty where it opened.
    std::string failure;
    std::optional<common::dir_identity> identity;  // as for opened_dir
    // Whether it is the root of a whole file system: "/" on POSIX, the root of a drive or of a
    // share on Windows, in whatever spelling it was opened; true where the platform cannot
    // tell.
    bool is_file_system_root{};
  };

  virtual ~disk_interface() = default;

  // --- The walk

  // Opens the walk's start, `list.root()`, by its path as given (links in it are the user's
  // and are followed), and keeps the directory itself until the next start is opened or the
  // disk goes, whatever is done with the returned handle: the deletion of `list` then works
  // below that same directory, even where the path names another one by then.
  virtual opened_start open_start(const common::file_list& list) = 0;
  // Opens the directory `name` inside the open directory `parent` for listing; `native` is
  // its native name where the listing gave one (dir_listing::native_name), empty otherwise. A
  // link is never opened as a directory.
  virtual opened_dir open_dir(dir_handle parent, std::string_view name,
                              std::string_view native) = 0;
  // Every name of the directory in the platform's order, appended to `out`; where it cannot
  // be read, what was read before the failure (possibly nothing).
  virtual void read_dir(dir_handle dir, dir_listing& out) = 0;
  // Closes a handle of open_start or open_dir; no_dir is ignored.
  virtual void close_dir(dir_handle dir) = 0;
  // The status query, for an entry `name` of the open directory `parent` whose kind the
  // listing did not give. Links are not followed; a query that fails answers `other`, which
  // is listed and never descended into.
  virtual entry_kind query_kind(dir_handle parent, std::string_view name) = 0;

  // --- The deletion

  // Removes the file or link that `entry` of `list` names, itself; fails, silently, on a
  // directory or where it cannot. Directories below the list's root are never entered
  // through a link, and a directory is entered only while it is still the one whose identity
  // the walk recorded: nothing is deleted below one that was replaced, nor below one whose
  // identity the walk could not learn.
  virtual void delete_file(const common::file_list& list, const common::file_entry& entry) = 0;
  // Which file `entry` names now (a link is not followed), as delete_file would reach it;
  // nullopt where it is gone, cannot be reached as delete_file would, or cannot be asked.
  virtual std::optional<common::file_identity> identity_at(const common::file_list& list,
                                                           const common::file_entry& entry) = 0;

  // --- The preview's forecast

  // For each of `entries` of `list`, given in list order, whether the deletion could remove
  // it now, which file it is and how large, into `out` (as many): from one status query of the
  // entry where the platform allows (a link is not followed) and what is known of its
  // directory; on Windows, where only an open tells whether another process holds the file
  // without sharing its deletion, one open of it too, closed untouched. Asked many at a time,
  // so that a platform can ask in parallel. Changes nothing. An entry that cannot be asked is
  // `unchecked`.
  virtual void status_for_deletion(const common::file_list& list,
                                   std::span<const common::file_entry* const> entries,
                                   std::span<deletion_status> out) = 0;

  // --- The program's own files

  // Which file `path` names, following links (for the program's own executable and the files
  // beside it); nullopt where it names none or cannot be asked.
  virtual std::optional<common::file_identity> identity_of(const std::string& path) = 0;
  // The links met on the way to what `path` names, each as the link itself, in the order met:
  // `path` is resolved component by component as the system resolves it, each link's target
  // in turn, up to 40 links as Linux follows them, its last component included. A component that
  // cannot be asked about, a link whose target cannot be read, or one link too many ends the
  // resolution there: the answer is then the links met until then, and nothing is said of
  // what lies beyond (callers guard what was met; the path no longer leads anywhere).
  virtual std::vector<common::file_identity> links_on_path(const std::string& path) = 0;

  // --- The configuration

  // Opens the configuration file read-only; nullptr when it is missing, unreadable or a
  // directory.
  virtual std::unique_ptr<input_file> open_input(const std::string& path) = 0;
};

// What a program asks of the disk beyond the walk and the deletion.
struct disk_options {
  // The disk serves a forecast and deletes nothing: a platform whose listing tells all that
  // status_for_deletion needs (Windows) keeps the listing's facts for it instead of asking each
  // entry again, and notes nothing for a deletion that will not come; the configuration is
  // held without keeping it from being deleted by the cleaner.
  bool forecast_only{};
};

// The real file system of the platform the program was built for.
std::unique_ptr<disk_interface> make_native_disk(disk_options options = {});

}  // namespace morvastel::platform
