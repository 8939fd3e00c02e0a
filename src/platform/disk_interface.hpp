#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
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
};

// Everything the program asks of the file system, so that the walk, the configuration and the
// deletion pass run against an in-memory fake in the tests.
//
// Paths: `path` is always the full path as the walk built it. Where a call also takes the
// handle of the parent directory and the entry's `name`, a platform that can work relative to
// a directory handle does so and never resolves `path` again. Deletion takes the walk's list
// and one of its entries, so that such a platform needs no path at all.
class disk_interface {
 public:
  using dir_handle = std::intptr_t;
  static constexpr dir_handle no_dir = -1;

  virtual ~disk_interface() = default;

  // Opens a directory for listing. With `parent` == no_dir, `path` is the walk's start and is
  // used as given (links in it are the user's and are followed); below it, a link is never
  // opened as a directory. Returns no_dir where it cannot be opened.
  virtual dir_handle open_dir(dir_handle parent, const std::string& path,
                              std::string_view name) = 0;
  // As open_dir, for a listed directory with its native name (dir_listing), empty where it
  // has none. Only a platform that gives native names needs to tell it from open_dir.
  virtual dir_handle open_listed_dir(dir_handle parent, const std::string& path,
                                     std::string_view name, std::string_view /*native*/) {
    return open_dir(parent, path, name);
  }
  // Opens the walk's start, `list.root()`, as open_dir does with no parent, and keeps the
  // directory itself until the next start is opened or the disk goes, whatever is done with
  // the returned handle: the deletion of `list` then works below that same directory, even
  // where the path names another one by then.
  virtual dir_handle open_start(const common::file_list& list) = 0;
  // Which directory an open handle lists; nullopt where the platform cannot tell.
  virtual std::optional<common::dir_identity> identify_dir(dir_handle dir) = 0;
  // Every name of the directory in the platform's order; nothing where it cannot be read.
  virtual void read_dir(dir_handle dir, const std::string& path, dir_listing& out) = 0;
  virtual void close_dir(dir_handle dir) = 0;
  // The status query, for entries whose kind the listing did not give. Links are not
  // followed; a query that fails answers `other`.
  virtual entry_kind query_kind(dir_handle parent, const std::string& path,
                                std::string_view name) = 0;

  // Removes the file or link that `entry` of `list` names, itself; fails, silently, on a
  // directory or where it cannot. Directories below the list's root are never entered
  // through a link, and a directory whose identity the walk recorded is entered only while
  // it is still that directory: nothing is deleted below one that was replaced.
  virtual void delete_file(const common::file_list& list, const common::file_entry& entry) = 0;
  // Which file `entry` names now (a link is not followed), as delete_file would reach it.
  virtual std::optional<common::file_identity> identity_at(const common::file_list& list,
                                                           const common::file_entry& entry) = 0;
  // Which file `path` names, following links; for the program's own executable.
  virtual std::optional<common::file_identity> identity_of(const std::string& path) = 0;

  // Opens the configuration file read-only; nullptr when it is missing, unreadable or a
  // directory.
  virtual std::unique_ptr<input_file> open_input(const std::string& path) = 0;
};

// The real file system of the platform the program was built for.
std::unique_ptr<disk_interface> make_native_disk();

}  // namespace morvastel::platform
