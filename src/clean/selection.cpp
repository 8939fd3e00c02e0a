#include "clean/selection.hpp"

#include <algorithm>
#include <optional>

#include "common/protected_suffixes.hpp"

namespace morvastel::clean {
namespace {

bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && common::ends_with_ignoring_case(a, b);
}

}  // namespace

verdict selection::judge(const common::file_entry& entry) {
  if (entry.has_children() || entry.is_directory()) {
    return verdict::not_offered;
  }
  const bool matched = ends_with_any_pattern(entry);
  if (mode_ == common::DELETE_LISTED ? !matched : matched) {
    return verdict::not_selected;
  }
  if (is_protected(entry)) {
    return verdict::kept_as_protected;
  }
  if (is_guarded(entry)) {
    return verdict::kept_as_guarded;
  }
  return verdict::selected;
}

bool selection::ends_with_any_pattern(const common::file_entry& entry) const {
  return std::any_of(patterns_.begin(), patterns_.end(), [&](const common::pattern_entry& p) {
    return files_.path_ends_with(entry, p.suffix);
  });
}

bool selection::is_protected(const common::file_entry& entry) const {
  const common::letter_case how =
      mode_ == common::KEEP_LISTED ? common::letter_case::ignored : common::letter_case::exact;
  const auto& suffixes = common::protected_suffixes;
  return std::any_of(suffixes.begin(), suffixes.end(), [&](std::string_view suffix) {
    return files_.path_ends_with(entry, suffix, how);
  });
}

bool selection::is_guarded(const common::file_entry& entry) {
  const std::vector<common::file_identity>& ids = guarded_.identities;
  if (entry.id() != 0 && std::any_of(ids.begin(), ids.end(), [&](const common::file_identity& g) {
        return g.inode == entry.id();
      })) {
    return true;
  }
  const bool named =
      std::any_of(guarded_.names.begin(), guarded_.names.end(),
                  [&](const std::string& name) { return same_name(name, entry.name()); });
  const std::optional<common::dir_identity>& dir = files_.dir(entry.dir()).identity;
  const bool numbers_trusted = dir && dir->listed_ids_reliable;
  if (!numbers_trusted && named) {
    return true;
  }
  if (ids.empty() || (numbers_trusted && !named)) {
    return false;
  }
  const auto now = disk_.identity_at(files_, entry);
  // Where the file cannot be asked about, keeping it is the safe answer.
  return !now || std::find(ids.begin(), ids.end(), *now) != ids.end();
}

}  // namespace morvastel::clean
