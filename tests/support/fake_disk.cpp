#include "support/fake_disk.hpp"

#include <algorithm>
#include <cstring>
#include <new>

#include "common/link_walk.hpp"

namespace morvastel::testing {

using platform::entry_kind;

namespace {

// A configuration file held in memory.
class memory_input final : public platform::input_file {
 public:
  memory_input(std::string text, bool runs_out, std::optional<std::size_t> fails_after,
               std::uint64_t id)
      : text_(std::move(text)), runs_out_(runs_out), fails_after_(fails_after), id_(id) {}
  // Returns the bytes copied, 0 at the end of the text, or nullopt for a failed read. With 10
  // bytes of text, a failure after 4 and a buffer of 8, the first read gives 4 bytes and the
  // second nullopt. A limit beyond the text is never reached, so such an input ends normally.
  std::optional<std::size_t> read(char* buffer, std::size_t size) override {
    // Memory runs out only once the whole text has been handed over; an empty text throws on the
    // first read.
    if (runs_out_ && at_ == text_.size()) {
      throw std::bad_alloc();
    }
    if (fails_after_ && at_ >= *fails_after_) {
      return std::nullopt;
    }
    std::size_t n = std::min(size, text_.size() - at_);
    if (fails_after_) {
      // Cannot wrap below zero: the check above has returned if `at_` had reached the limit.
      n = std::min(n, *fails_after_ - at_);
    }
    std::memcpy(buffer, text_.data() + at_, n);
    at_ += n;
    return n;
  }
  std::optional<common::file_identity> identity() const override {
    return common::file_identity{fake_disk::device, id_};
  }

 private:
  std::string text_;
  bool runs_out_;
  std::optional<std::size_t> fails_after_;
  std::uint64_t id_;
  // Bytes handed out so far; never more than the size of `text_`, which the subtraction in `read`
  // relies on.
  std::size_t at_{};
};

}  // namespace

// The root has an empty name and id 1. Other nodes count up from 100, so their ids never meet the
// root's.
fake_disk::fake_disk(std::string root, common::path_syntax syntax)
    : root_path_(std::move(root)), syntax_(syntax), root_{"", entry_kind::directory, 1, {}} {}

// Frees the tree level by level: a chain thousands of directories deep would otherwise take
// one destructor frame per level, more than the 1 MiB stack of a Windows program holds.
fake_disk::~fake_disk() {
  std::vector<std::unique_ptr<node>> pending = std::move(root_.children);
  while (!pending.empty()) {
    std::unique_ptr<node> n = std::move(pending.back());
    pending.pop_back();
    // The children leave the node before it is destroyed at the end of the round, so no destructor
    // has a subtree left to descend into.
    for (std::unique_ptr<node>& child : n->children) {
      pending.push_back(std::move(child));
    }
  }
}

// Walks the names and makes missing directories on the way. On a new disk, "a/b/c" gives ids 100,
// 101 and 102. The reference returned survives later additions, because the vectors hold pointers
// to nodes and not the nodes themselves.
fake_disk::node& fake_disk::add(const std::string& relative, entry_kind kind) {
  node* at = &root_;
  std::size_t from = 0;
  for (;;) {
    const std::size_t slash = relative.find('/', from);
    // For the last name `slash` is npos, and the oversized count is cut to the end of the string.
    const std::string name = relative.substr(from, slash - from);
    auto it = std::find_if(at->children.begin(), at->children.end(),
                           [&](const auto& c) { return c->name == name; });
    if (slash == std::string::npos) {
      // The last name is appended even if it is there already. Lookups then return the first of
      // the two.
      at->children.push_back(std::make_unique<node>(node{name, kind, next_id_++, {}}));
      return *at->children.back();
    }
    if (it == at->children.end()) {
      at->children.push_back(
          std::make_unique<node>(node{name, entry_kind::directory, next_id_++, {}}));
      // The push may have moved the vector's storage, so the iterator is taken anew.
      it = at->children.end() - 1;
    }
    at = it->get();
    from = slash + 1;
  }
}

fake_disk::node& fake_disk::add_file(const std::string& relative) {
  return add(relative, entry_kind::other);
}
fake_disk::node& fake_disk::add_dir(const std::string& relative) {
  return add(relative, entry_kind::directory);
}
fake_disk::node& fake_disk::add_link(const std::string& relative) {
  return add(relative, entry_kind::link);
}

// Splits by the separators of `syntax_`, unlike `add`, which knows only "/". Empty names are
// skipped, so a leading or doubled separator does no harm and an empty path is the root. Links are
// not followed: a path going on below one finds nothing.
fake_disk::node* fake_disk::find(std::string_view relative) const {
  const node* at = &root_;
  std::size_t from = 0;
  while (from < relative.size()) {
    std::size_t end = from;
    while (end < relative.size() && !syntax_.is_separator(relative[end])) {
      ++end;
    }
    const std::string_view name = relative.substr(from, end - from);
    if (!name.empty()) {
      if (at->kind != entry_kind::directory) {
        return nullptr;
      }
      auto it = std::find_if(at->children.begin(), at->children.end(),
                             [&](const auto& c) { return c->name == name; });
      if (it == at->children.end()) {
        return nullptr;
      }
      at = it->get();
    }
    from = end + 1;
  }
  // The walk is const so that const queries can use it; callers such as `find_node` need a node
  // they can change.
  return const_cast<node*>(at);
}

bool fake_disk::exists(const std::string& relative) const {
  return find(relative) != nullptr;
}

void fake_disk::record(call_kind kind, std::string path) {
  calls.push_back(recorded_call{kind, std::move(path)});
}

std::vector<std::string> fake_disk::paths_of(call_kind kind) const {
  std::vector<std::string> paths;
  for (const recorded_call& c : calls) {
    if (c.kind == kind) {
      paths.push_back(c.path);
    }
  }
  return paths;
}

std::size_t fake_disk::count(call_kind kind) const {
  return static_cast<std::size_t>(std::count_if(
      calls.begin(), calls.end(), [&](const recorded_call& c) { return c.kind == kind; }));
}

// Turns a handle into its record, or nullptr if it is negative, was never given out or has been
// closed. The pointer holds only until the next open, which may move `open_`.
const fake_disk::open_dir_record* fake_disk::opened(dir_handle dir) const {
  if (dir < 0 || static_cast<std::size_t>(dir) >= open_.size() ||
      open_[static_cast<std::size_t>(dir)].dir == nullptr) {
    return nullptr;
  }
  return &open_[static_cast<std::size_t>(dir)];
}

// The entry `name` of the open directory `parent`, found under the parent as a real disk
// finds it; nullptr where the handle is not open or holds no such name.
fake_disk::node* fake_disk::child(dir_handle parent, std::string_view name) const {
  const open_dir_record* above = opened(parent);
  if (above == nullptr) {
    return nullptr;
  }
  auto it = std::find_if(above->dir->children.begin(), above->dir->children.end(),
                         [&](const auto& c) { return c->name == name; });
  return it == above->dir->children.end() ? nullptr : it->get();
}

std::string fake_disk::path_below(dir_handle parent, std::string_view name) const {
  const open_dir_record* above = opened(parent);
  if (above == nullptr) {
    return {};
  }
  std::string path = above->path;
  common::append_name(path, name, syntax_);
  return path;
}

// Each success appends a record and returns its index, so a handle is never used twice, even after
// a close. Links and other entries that are not directories give `no_dir`.
fake_disk::dir_handle fake_disk::open(node* dir, std::string path) {
  if (dir == nullptr || dir->kind != entry_kind::directory) {
    return no_dir;
  }
  open_.push_back(open_dir_record{dir, std::move(path)});
  return static_cast<dir_handle>(open_.size() - 1);
}

fake_disk::opened_dir fake_disk::open_dir(dir_handle parent, std::string_view name,
                                          std::string_view /*native*/) {
  std::string path = path_below(parent, name);
  record(call_kind::opened, path);
  const dir_handle dir = open(child(parent, name), std::move(path));
  return {dir, identity_of_dir(dir), false};
}

fake_disk::opened_start fake_disk::open_start(const common::file_list& list) {
  record(call_kind::opened_start, list.root());
  const dir_handle dir = open(list.root() == root_path_ ? &root_ : nullptr, list.root());
  if (dir == no_dir) {
    return {no_dir, "No such file or directory", std::nullopt, false};
  }
  return {dir, "", identity_of_dir(dir), root_is_file_system_root};
}

std::optional<common::dir_identity> fake_disk::identity_of_dir(dir_handle dir) const {
  const open_dir_record* d = opened(dir);
  if (d == nullptr || d->dir->unidentified) {
    return std::nullopt;
  }
  return common::dir_identity{{device, d->dir->id}, d->dir->listed_ids, d->dir->birth};
}

void fake_disk::read_dir(dir_handle dir, platform::dir_listing& out) {
  const open_dir_record* d = opened(dir);
  record(call_kind::listed, d == nullptr ? std::string() : d->path);
  // Comes before the handle is checked, so the throw happens for an invalid handle too.
  if (listing_runs_out_of_memory) {
    throw std::bad_alloc();
  }
  // A failed listing adds nothing, not even "." and "..", which an empty but readable directory
  // still gives.
  if (d == nullptr || d->dir->unreadable) {
    return;
  }
  out.add(".", entry_kind::directory, d->dir->id);
  out.add("..", entry_kind::directory, 0);
  for (const auto& c : d->dir->children) {
    // The listing may differ from the node on purpose: an unlisted kind shows as `unknown`, and
    // `query_kind` then gives the real one. Likewise `listed_id` replaces the id here, while
    // `identify_dir` keeps reporting the node's own.
    out.add(c->name, c->kind_unlisted ? entry_kind::unknown : c->kind,
            c->listed_id.value_or(c->id));
  }
}

void fake_disk::close_dir(dir_handle dir) {
  record(call_kind::closed);
  if (opened(dir) != nullptr) {
    // The slot stays, emptied, because erasing it would shift the indexes that serve as the other
    // handles.
    open_[static_cast<std::size_t>(dir)].dir = nullptr;
  }
}

entry_kind fake_disk::query_kind(dir_handle parent, std::string_view name) {
  record(call_kind::queried_kind, path_below(parent, name));
  const node* n = child(parent, name);
  // A name that is not found gives the same answer as a plain file.
  return n == nullptr ? entry_kind::other : n->kind;
}

// The directory `dir` of `list` as the real disks reach it for a deletion: from the held
// start down, name by name, each directory checked against the one the walk recorded there.
fake_disk::node* fake_disk::descend_to(const common::file_list& list, std::uint32_t dir) const {
  if (list.root() != root_path_) {
    return nullptr;
  }
  std::vector<std::uint32_t> up;
  for (std::uint32_t d = dir; d != common::file_list::root_dir; d = list.dir(d).parent) {
    up.push_back(d);
  }
  const node* at = &root_;
  for (std::size_t i = up.size(); i-- > 0;) {
    const std::string_view name = list.dir_name(up[i]);
    auto it = std::find_if(at->children.begin(), at->children.end(),
                           [&](const auto& c) { return c->name == name; });
    if (it == at->children.end() || (*it)->kind != entry_kind::directory) {
      return nullptr;
    }
    at = it->get();
    const std::optional<common::dir_identity>& recorded = list.dir(up[i]).identity;
    if (!recorded ||
        !recorded->same_directory(common::dir_identity{{device, at->id}, {}, at->birth})) {
      return nullptr;
    }
  }
  return const_cast<node*>(at);
}

fake_disk::node* fake_disk::entry_node(const common::file_list& list,
                                       const common::file_entry& entry) const {
  node* dir = descend_to(list, entry.dir());
  if (dir == nullptr) {
    return nullptr;
  }
  auto it = std::find_if(dir->children.begin(), dir->children.end(),
                         [&](const auto& c) { return c->name == entry.name(); });
  return it == dir->children.end() ? nullptr : it->get();
}

void fake_disk::delete_file(const common::file_list& list, const common::file_entry& entry) {
  const std::string path = list.path_of(entry);
  record(call_kind::deleted, path);
  node* dir = descend_to(list, entry.dir());
  if (dir == nullptr) {
    return;
  }
  auto it = std::find_if(dir->children.begin(), dir->children.end(),
                         [&](const auto& c) { return c->name == entry.name(); });
  if (it != dir->children.end() && (*it)->kind != entry_kind::directory) {
    dir->children.erase(it);  // like the platform's deletion, never a directory
  }
}

std::optional<common::file_identity> fake_disk::identity_at(const common::file_list& list,
                                                            const common::file_entry& entry) {
  record(call_kind::asked_identity, list.path_of(entry));
  // Gives the id of the entry itself; for a link that is the link, not its target.
  const node* n = entry_node(list, entry);
  if (n == nullptr) {
    return std::nullopt;
  }
  return common::file_identity{device, n->id};
}

void fake_disk::status_for_deletion(const common::file_list& list,
                                    std::span<const common::file_entry* const> entries,
                                    std::span<platform::deletion_status> out) {
  for (std::size_t i = 0; i < entries.size(); ++i) {
    record(call_kind::asked_status, list.path_of(*entries[i]));
    platform::deletion_status& status = out[i];
    // Clears what the caller's element held, so an entry that is gone carries no identity or size
    // from before. `out` needs an element for each entry.
    status = {};
    const node* n = entry_node(list, *entries[i]);
    if (n == nullptr) {
      status.why = platform::obstacle::gone;
      continue;
    }
    // An obstacle does not stop the rest: identity and size are filled in as well.
    status.why = n->obstacle;
    status.identity = common::file_identity{device, n->id};
    status.bytes = n->size;
  }
}

// The node a full path names, where it lies below the root.
const fake_disk::node* fake_disk::node_at(const std::string& path) const {
  if (path.substr(0, root_path_.size()) != root_path_) {
    return nullptr;
  }
  // With root /r, the path /r/a/b leaves "/a/b", whose leading separator `find` skips.
  return find(std::string_view(path).substr(root_path_.size()));
}

std::optional<common::file_identity> fake_disk::identity_of(const std::string& path) {
  record(call_kind::followed_path, path);
  const node* n = node_at(path);
  if (n == nullptr) {
    return std::nullopt;
  }
  // Follows a link by its `target` id, which need not belong to a node of the tree.
  // `entry_identity_of` answers for the link itself.
  return common::file_identity{device, n->target.value_or(n->id)};
}

std::vector<common::file_identity> fake_disk::links_on_path(const std::string& path) {
  record(call_kind::asked_links, path);
  using answer = common::link_answer<char>;
  // The fake's paths are relative ones that begin with its root's name.
  return common::walk_links(std::string_view(path), syntax_,
                            [&](const std::string& prefix) {
                              const node* n = node_at(prefix);
                              if (n == nullptr) {
                                return answer{};
                              }
                              if (n->kind != entry_kind::link) {
                                return answer{answer::kind::other};
                              }
                              return answer{answer::kind::link,
                                            common::file_identity{device, n->id}, n->link_text};
                            })
      .links;
}

std::unique_ptr<platform::input_file> fake_disk::open_input(const std::string& path) {
  record(call_kind::opened_input, path);
  // Only `inputs` decides whether a file opens; a node in the tree without an entry there gives
  // nullptr.
  auto it = inputs.find(path);
  if (it == inputs.end()) {
    return nullptr;
  }
  // An input that also stands in the tree is that node; one outside it has an id of its own.
  const node* in_tree = path.substr(0, root_path_.size()) == root_path_
                            ? find(std::string_view(path).substr(root_path_.size()))
                            : nullptr;
  return std::make_unique<memory_input>(it->second, input_runs_out_of_memory, input_fails_after,
                                        in_tree != nullptr ? in_tree->id : 99);
}

}  // namespace morvastel::testing
