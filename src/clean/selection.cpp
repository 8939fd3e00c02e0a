#include "clean/selection.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>

#include "clean/version_control.hpp"
#include "common/protected_suffixes.hpp"

namespace morvastel::clean {
namespace {

// The protected suffixes in lower case, in the same order: no longer than the longest.
constexpr std::size_t lowered_tail_size = 8;
struct lowered_suffix {
  std::array<char, lowered_tail_size> bytes{};
  std::size_t size{};
};
// Built at compile time. Index i here matches index i of the protected suffixes, which
// is_protected relies on when it falls back to the original spelling.
constexpr auto lowered_protected_suffixes = [] {
  std::array<lowered_suffix, common::protected_suffixes.size()> lowered{};
  for (std::size_t i = 0; i < lowered.size(); ++i) {
    const std::string_view s = common::protected_suffixes[i];
    if (s.size() > lowered_tail_size) {
      throw "a protected suffix is longer than the lowered tail";  // fails the constant
    }
    for (std::size_t k = 0; k < s.size(); ++k) {
      lowered[i].bytes[k] = common::ascii_lower(s[k]);
    }
    lowered[i].size = s.size();
  }
  return lowered;
}();

}  // namespace

selection::selection(const common::file_list& files, const common::pattern_list& patterns,
                     common::deletion_mode mode, const guarded_files& guarded,
                     platform::disk_interface& disk)
    : files_(files),
      patterns_(patterns),
      mode_(mode),
      guarded_(guarded),
      disk_(disk),
      in_version_control_(files.dir_count(), false) {
  // A directory comes after its parent, so one pass in index order sees the parent's answer
  // first. The root stays out: it is the directory the user named.
  for (std::uint32_t d = 1; d < files.dir_count(); ++d) {
    in_version_control_[d] =
        in_version_control_[files.dir(d).parent] || is_version_control_dir(files.dir_name(d));
  }
}

verdict selection::judge(const common::file_entry& entry) {
  if (entry.has_children() || entry.is_directory()) {
    return verdict::not_offered;
  }
  const bool matched = ends_with_any_pattern(entry);
  if (mode_ == common::DELETE_LISTED ? !matched : matched) {
    return verdict::not_selected;
  }
  if (is_version_control(entry)) {
    return verdict::kept_for_version_control;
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

bool selection::is_version_control(const common::file_entry& entry) const {
  return in_version_control_[entry.dir()] || is_version_control_link(entry.name());
}

bool selection::is_protected(const common::file_entry& entry) const {
  const auto& suffixes = common::protected_suffixes;
  if (mode_ == common::DELETE_LISTED) {
    return std::any_of(suffixes.begin(), suffixes.end(), [&](std::string_view suffix) {
      return files_.path_ends_with(entry, suffix);
    });
  }
  // A keep list asks this of nearly every entry: the name's end is put in lower case once, and
  // each suffix, in lower case already, is compared with it as bytes.
  const std::string_view name = entry.name();
  // The minimum keeps the start of the range inside a short name: "a.c" gives 3 bytes,
  // "longname.cpp" its last 8, "name.cpp".
  const std::size_t n = std::min(name.size(), lowered_tail_size);
  std::array<char, lowered_tail_size> tail{};
  std::transform(name.end() - static_cast<std::ptrdiff_t>(n), name.end(), tail.begin(),
                 common::ascii_lower);
  const std::string_view lowered(tail.data(), n);
  for (std::size_t i = 0; i < suffixes.size(); ++i) {
    const std::string_view suffix(lowered_protected_suffixes[i].bytes.data(),
                                  lowered_protected_suffixes[i].size);
    // No suffix exceeds 8 bytes, so one longer than n is longer than the whole name; a match would
    // have to reach into the directory part, which the tail lacks.
    if (suffix.size() <= n
            ? common::ends_with(lowered, suffix)
            : files_.path_ends_with(entry, suffixes[i], common::letter_case::ignored)) {
      return true;
    }
  }
  return false;
}

bool selection::is_guarded(const common::file_entry& entry) {
  if (has_guarded_number(entry)) {
    return true;
  }
  const bool named = has_guarded_name(entry);
  switch (trust_in_number(entry)) {
    case common::listed_ids::reliable:
      return named && disk_says_guarded(entry);
    case common::listed_ids::as_queried:
      return named;
    case common::listed_ids::unreliable:
      return named || disk_says_guarded(entry);
  }
  return true;  // a trust not known here keeps the entry
}

bool selection::has_guarded_number(const common::file_entry& entry) const {
  const std::vector<common::file_identity>& ids = guarded_.identities;
  return entry.id() != 0 &&
         std::any_of(ids.begin(), ids.end(),
                     [&](const common::file_identity& g) { return g.inode == entry.id(); });
}

bool selection::has_guarded_name(const common::file_entry& entry) const {
  return std::any_of(guarded_.names.begin(), guarded_.names.end(), [&](const std::string& name) {
    return same_name_ignoring_case(name, entry.name());
  });
}

common::listed_ids selection::trust_in_number(const common::file_entry& entry) const {
  // A listing that gave no number for the entry is no better than one that makes them up.
  const std::optional<common::dir_identity>& dir = files_.dir(entry.dir()).identity;
  return dir && entry.id() != 0 ? dir->ids : common::listed_ids::unreliable;
}

bool selection::disk_says_guarded(const common::file_entry& entry) {
  const std::vector<common::file_identity>& ids = guarded_.identities;
  // With no identity to compare the answer with, the question is not asked. A guarded name
  // then keeps its entry on any listing: none of the guarded files could be identified, so
  // nothing tells that this is not one of them. Another name cannot be a guarded file's.
  if (ids.empty()) {
    return has_guarded_name(entry);
  }
  const auto now = disk_.identity_at(files_, entry);
  // Where the file cannot be asked about, keeping it is the safe answer.
  return !now || std::find(ids.begin(), ids.end(), *now) != ids.end();
}

}  // namespace morvastel::clean
