#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/path_syntax.hpp"
#include "platform/disk_interface.hpp"

namespace morvastel::testing {

// What the program asked of the disk, one record a call.
enum class call_kind : std::uint8_t {
  opened_start,    // open_start
  opened,          // open_dir
  listed,          // read_dir
  closed,          // close_dir
  queried_kind,    // query_kind
  deleted,         // delete_file
  asked_identity,  // identity_at: which file an entry of a list is now
  asked_status,    // status_for_deletion, once per entry
  followed_path,   // identity_of
  asked_links,     // links_on_path
  opened_input,    // open_input
};

struct recorded_call {
  call_kind kind;
  // What the call was about, as the walk would spell it: the root, then "/"-joined names (the
  // fake's own separator); empty where the call names nothing (closed, or a handle the fake
  // never gave).
  std::string path;

  friend bool operator==(const recorded_call&, const recorded_call&) = default;
};

// An in-memory file system that records every call made to it, in order, as typed records.
// It takes the same route as the real disks: a child is found under its parent's handle, and
// a deletion reaches its directory from the start down, each directory checked against the
// identity the walk recorded for it and none entered where the walk recorded none.
class fake_disk final : public platform::disk_interface {
 public:
  struct node {
    std::string name;
    platform::entry_kind kind;  // directory, link or other
    std::uint64_t id;
    std::vector<std::unique_ptr<node>> children;  // in listing order
    bool unreadable{};                            // a directory whose listing fails
    bool unidentified{};                          // opening it cannot tell which it is
    bool kind_unlisted{};                         // the listing reports `unknown` for it
    std::optional<std::uint64_t> listed_id{};     // the id its listing gives, where not `id`
    common::listed_ids listed_ids{};              // how far its listing's ids can be trusted
    platform::obstacle obstacle{};                // what would keep the deletion from removing it
    std::uint64_t size{};
    std::uint64_t birth{};                  // when a directory was made; 0: not kept
    std::optional<std::uint64_t> target{};  // the id of the file a link leads to
    // What a link holds, a path from its own directory or from the disk's root (where it
    // starts with the root's name), for links_on_path; empty: it cannot be read.
    std::string link_text{};
  };

  explicit fake_disk(std::string root, common::path_syntax syntax = common::posix_syntax);
  ~fake_disk() override;
  fake_disk(const fake_disk&) = delete;
  fake_disk& operator=(const fake_disk&) = delete;

  // Adds a path relative to the root, creating the directories on its way; names are
  // separated by "/". Returns the new node.
  node& add_file(const std::string& relative);
  node& add_dir(const std::string& relative);
  node& add_link(const std::string& relative);
  // The node at a path relative to the root; nullptr where there is none.
  node* find_node(const std::string& relative) {
    return find(relative);
  }
  // Whether a path relative to the root still exists.
  bool exists(const std::string& relative) const;

  std::vector<recorded_call> calls;           // every call, in order
  std::map<std::string, std::string> inputs;  // open_input's files by path

  // The paths of the calls of one kind, in order.
  std::vector<std::string> paths_of(call_kind kind) const;
  // How many calls of one kind were made.
  std::size_t count(call_kind kind) const;
  // The paths handed to delete_file, in order.
  std::vector<std::string> deleted() const {
    return paths_of(call_kind::deleted);
  }
  bool input_runs_out_of_memory{};  // reading past an input's text throws std::bad_alloc
  std::optional<std::size_t> input_fails_after;  // an input's reads fail past this many bytes
  bool listing_runs_out_of_memory{};             // read_dir throws std::bad_alloc
  bool root_is_file_system_root{};               // the start is "/" or a drive's root

  opened_dir open_dir(dir_handle parent, std::string_view name, std::string_view native) override;
  opened_start open_start(const common::file_list& list) override;
  void read_dir(dir_handle dir, platform::dir_listing& out) override;
  void close_dir(dir_handle dir) override;
  platform::entry_kind query_kind(dir_handle parent, std::string_view name) override;
  void delete_file(const common::file_list& list, const common::file_entry& entry) override;
  std::optional<common::file_identity> identity_at(const common::file_list& list,
                                                   const common::file_entry& entry) override;
  void status_for_deletion(const common::file_list& list,
                           std::span<const common::file_entry* const> entries,
                           std::span<platform::deletion_status> out) override;
  std::optional<common::file_identity> identity_of(const std::string& path) override;
  std::vector<common::file_identity> links_on_path(const std::string& path) override;
  std::unique_ptr<platform::input_file> open_input(const std::string& path) override;

  static constexpr std::uint64_t device = 7;

 private:
  node& add(const std::string& relative, platform::entry_kind kind);
  node* find(std::string_view relative) const;
  const node* node_at(const std::string& path) const;
  node* descend_to(const common::file_list& list, std::uint32_t dir) const;
  node* entry_node(const common::file_list& list, const common::file_entry& entry) const;
  struct open_dir_record {
    node* dir;
    std::string path;
  };
  const open_dir_record* opened(dir_handle dir) const;
  node* child(dir_handle parent, std::string_view name) const;
  std::string path_below(dir_handle parent, std::string_view name) const;
  dir_handle open(node* dir, std::string path);
  std::optional<common::dir_identity> identity_of_dir(dir_handle dir) const;
  void record(call_kind kind, std::string path = {});

  std::string root_path_;
  common::path_syntax syntax_;
  node root_;
  std::uint64_t next_id_{100};
  std::vector<open_dir_record> open_;  // handles are indexes into this
};

}  // namespace morvastel::testing
