// The POSIX file system: listings through descriptors opened relative to their parent, and
// deletion relative to the descriptor of the entry's own directory, so that no path is
// resolved twice and no link below the walk's start is ever followed. The files:
// - descriptors.hpp: the open flags, the descriptor that closes itself, the retried open;
// - dir_identity, listed_id_trust: which directory a descriptor holds, and whether its file
//   system lists the inodes that a status query reports;
// - dir_entries: a directory's listing;
// - held_listed_dirs: the walk's directories, held on after their listing for the deletion;
// - dir_chain: the deletion's way down, checked level by level against the walk's record;
// - deletion_status, deletion_check, entry_query: what keeps an entry from its deletion;
// - config_input: the configuration file; path_links: the links on a path.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/disk_interface.hpp"
#include "platform/posix/config_input.hpp"
#include "platform/posix/deletion_check.hpp"
#include "platform/posix/deletion_status.hpp"
#include "platform/posix/descriptors.hpp"
#include "platform/posix/dir_chain.hpp"
#include "platform/posix/dir_entries.hpp"
#include "platform/posix/dir_identity.hpp"
#include "platform/posix/held_listed_dirs.hpp"
#include "platform/posix/listed_id_trust.hpp"
#include "platform/posix/path_links.hpp"
#include "platform/posix/stat_identity.hpp"

namespace morvastel::platform {
namespace {

class posix_disk final : public disk_interface {
 public:
  opened_dir open_dir(dir_handle parent, std::string_view name,
                      std::string_view /*native*/) override {
    if (parent == no_dir) {
      return {};
    }
    const std::string leaf(name);
    const int fd = held_dirs_.open(
        [&] { return ::openat(static_cast<int>(parent), leaf.c_str(), dir_flags | O_NOFOLLOW); });
    if (fd < 0) {
      return {no_dir, std::nullopt, out_of_descriptors(errno)};
    }
    held_dirs_.opened(fd, static_cast<int>(parent));
    return {fd, identify(fd), false};
  }

  opened_start open_start(const common::file_list& list) override {
    held_dirs_.restart();  // of another walk
    const int dir = held_dirs_.open([&] { return ::open(list.root().c_str(), dir_flags); });
    const std::string failure = dir < 0 ? std::strerror(errno) : "";
    start_.serial = list.serial();
    start_.fd =
        owned_fd(dir < 0 ? -1 : held_dirs_.open([&] { return ::fcntl(dir, F_DUPFD_CLOEXEC, 0); }));
    if (dir < 0) {
      return {no_dir, failure, std::nullopt, false};
    }
    return {dir, "", identify(dir), is_file_system_root(dir)};
  }

  void read_dir(dir_handle dir, dir_listing& out) override {
    if (dir != no_dir) {
      read_entries(static_cast<int>(dir), out, buffer_);
    }
  }

  void close_dir(dir_handle dir) override {
    if (dir != no_dir) {
      held_dirs_.keep(static_cast<int>(dir));  // for the deletion's chain, or closed
    }
  }

  entry_kind query_kind(dir_handle parent, std::string_view name) override {
    struct stat st {};
    const std::string leaf(name);
    const bool found = parent != no_dir && ::fstatat(static_cast<int>(parent), leaf.c_str(), &st,
                                                     AT_SYMLINK_NOFOLLOW) == 0;
    return found ? kind_from_mode(st.st_mode) : entry_kind::other;
  }

  void delete_file(const common::file_list& list, const common::file_entry& entry) override {
    const int fd = chain_.descend_to(list, entry.dir());
    if (fd >= 0) {
      ::unlinkat(fd, entry.c_name(), 0);
    }
  }

  std::optional<common::file_identity> identity_at(const common::file_list& list,
                                                   const common::file_entry& entry) override {
    const int fd = chain_.descend_to(list, entry.dir());
    struct stat st {};
    if (fd < 0 || ::fstatat(fd, entry.c_name(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      return std::nullopt;
    }
    return identity_from(st);
  }

  void status_for_deletion(const common::file_list& list,
                           std::span<const common::file_entry* const> entries,
                           std::span<deletion_status> out) override {
    status_through_chain(chain_, deletion_check_, held_dirs_, list, entries, out);
  }

  std::optional<common::file_identity> identity_of(const std::string& path) override {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
      return std::nullopt;
    }
    return identity_from(st);
  }

  std::vector<common::file_identity> links_on_path(const std::string& path) override {
    return walk_posix_path(path).links;
  }

  std::unique_ptr<input_file> open_input(const std::string& path) override {
    return open_config_input(path);
  }

 private:
  std::optional<common::dir_identity> identify(int dir) {
    const std::optional<dir_status> found = status_of_directory(dir);
    if (!found) {
      return std::nullopt;
    }
    held_dirs_.note(dir, *found);
    common::dir_identity identity = found->identity;
    identity.ids = trust_.of(dir, identity.id.device);
    return identity;
  }

  bool is_file_system_root(int dir) const {
    // A start that cannot be told from the root may be the root: it is taken for one.
    const std::optional<common::dir_identity> start = identity_of_directory(dir);
    struct stat root {};
    return !start || ::stat("/", &root) != 0 || start->id == identity_from(root);
  }

  std::vector<char> buffer_ = std::vector<char>(std::size_t{64} << 10);
  held_start start_;
  held_listed_dirs held_dirs_;
  dir_chain chain_{start_, held_dirs_};
  deletion_check deletion_check_;
  listed_id_trust trust_;
};

}  // namespace

// Every option is a Windows one: a POSIX listing tells no sizes and no flags, so the status
// query asks each entry anyway, and no configuration is held from deletion.
std::unique_ptr<disk_interface> make_native_disk(disk_options /*options*/) {
  return std::make_unique<posix_disk>();
}

}  // namespace morvastel::platform
