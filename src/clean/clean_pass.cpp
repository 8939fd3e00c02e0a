#include "clean/clean_pass.hpp"

#include <algorithm>

#include "common/ends_with.hpp"
#include "config/parser.hpp"

namespace morvastel::clean {
namespace {

bool ends_with_any(std::string_view path, const common::pattern_list& patterns) {
  return std::any_of(patterns.begin(), patterns.end(), [&](const common::pattern_entry& p) {
    return common::ends_with(path, p.suffix);
  });
}

// Hands one selected path to the deletion unless it is a source or the program's own file.
class remover {
 public:
  remover(const common::file_list& files, const guarded_files& guarded,
          platform::disk_interface& disk)
      : root_size_(files.root().size()), guarded_(guarded), disk_(disk) {}

  void remove(const common::file_entry& entry) {
    if (config::is_protected(entry.path()) || is_guarded(entry)) {
      return;
    }
    disk_.delete_file(entry.path(), root_size_, entry.name_offset());
  }

 private:
  // The listing's file ids find the few candidates for free; only those are asked about.
  bool is_guarded(const common::file_entry& entry) {
    const bool candidate = std::any_of(guarded_.begin(), guarded_.end(),
                                       [&](const auto& g) { return g.inode == entry.id(); });
    if (!candidate) {
      return false;
    }
    const auto now = disk_.identity_at(entry.path(), root_size_, entry.name_offset());
    // Where the file cannot be asked about, keeping it is the safe answer.
    return !now || std::find(guarded_.begin(), guarded_.end(), *now) != guarded_.end();
  }

  std::size_t root_size_;
  const guarded_files& guarded_;
  platform::disk_interface& disk_;
};

// KEEP_LISTED: a path that ends with no pattern goes.
void delete_unless_kept(const common::file_entry& entry, const common::pattern_list& patterns,
                        remover& r) {
  if (!ends_with_any(entry.path(), patterns)) {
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
      if (ends_with_any(entry.path(), patterns)) {
        r.remove(entry);
      }
    } else {
      delete_unless_kept(entry, patterns, r);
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
