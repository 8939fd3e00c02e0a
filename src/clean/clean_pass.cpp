#include "clean/clean_pass.hpp"

#include <algorithm>

#include "config/parser.hpp"

namespace morvastel::clean {
namespace {

bool same_name(std::string_view a, std::string_view b) {
  const auto lower = [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [&](char x, char y) { return lower(x) == lower(y); });
}

bool ends_with_any(const common::file_list& files, const common::file_entry& entry,
                   const common::pattern_list& patterns) {
  return std::any_of(patterns.begin(), patterns.end(), [&](const common::pattern_entry& p) {
    return files.path_ends_with(entry, p.suffix);
  });
}

// Hands one selected path to the deletion unless it is a source or the program's own file.
class remover {
 public:
  remover(const common::file_list& files, const guarded_files& guarded,
          platform::disk_interface& disk)
      : files_(files), guarded_(guarded), disk_(disk) {}

  void remove(const common::file_entry& entry) {
    if (is_protected(entry) || is_guarded(entry)) {
      return;
    }
    disk_.delete_file(files_, entry);
  }

 private:
  bool is_guarded(const common::file_entry& entry) {
    const std::vector<common::file_identity>& ids = guarded_.identities;
    if (ids.empty() || !may_be_guarded(entry)) {
      return false;
    }
    const auto now = disk_.identity_at(files_, entry);
    // Where the file cannot be asked about, keeping it is the safe answer.
    return !now || std::find(ids.begin(), ids.end(), *now) != ids.end();
  }

  // Whether `entry` must be asked about: the listing finds the few candidates for free where
  // its ids can be trusted, and a name finds a guarded file whatever its listing says.
  bool may_be_guarded(const common::file_entry& entry) const {
    const std::optional<common::dir_identity>& dir = files_.dir(entry.dir()).identity;
    if (!dir || !dir->listed_ids_reliable) {
      return true;
    }
    const std::vector<common::file_identity>& ids = guarded_.identities;
    return std::any_of(ids.begin(), ids.end(),
                       [&](const common::file_identity& g) { return g.inode == entry.id(); }) ||
           std::any_of(guarded_.names.begin(), guarded_.names.end(),
                       [&](const std::string& name) { return same_name(name, entry.name()); });
  }

  bool is_protected(const common::file_entry& entry) const {
    const auto suffixes = config::protected_suffixes();
    return std::any_of(suffixes.begin(), suffixes.end(), [&](std::string_view suffix) {
      return files_.path_ends_with(entry, suffix);
    });
  }

  const common::file_list& files_;
  const guarded_files& guarded_;
  platform::disk_interface& disk_;
};

// KEEP_LISTED: a path that ends with no pattern goes.
void delete_unless_kept(const common::file_list& files, const common::file_entry& entry,
                        const common::pattern_list& patterns, remover& r) {
  if (!ends_with_any(files, entry, patterns)) {
    r.remove(entry);
  }
}

}  // namespace

void delete_selected(const common::file_list& files, const common::pattern_list& patterns,
                     common::deletion_mode mode, const guarded_files& guarded,
                     platform::disk_interface& disk) {
  remover r(files, guarded, disk);
  for (const common::file_entry& entry : files.entries()) {
    if (entry.has_children()) {
      continue;
    }
    if (mode == common::DELETE_LISTED) {
      if (ends_with_any(files, entry, patterns)) {
        r.remove(entry);
      }
    } else {
      delete_unless_kept(files, entry, patterns, r);
    }
  }
}

void run_clean_phase(const common::file_list& files, const common::pattern_list& patterns,
                     common::deletion_mode mode, const guarded_files& guarded,
                     platform::disk_interface& disk, common::console& out, run::tick_source ticks) {
  run::run_phase(out, ticks, run::clean_texts,
                 [&] { delete_selected(files, patterns, mode, guarded, disk); });
}

}  // namespace morvastel::clean
