#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "common/deletion_mode.hpp"
#include "platform/disk_interface.hpp"

namespace morvastel::run {

// Why the preview leaves out a file that the patterns select, beside what the disk says of it.
enum class preview_reason : std::uint8_t {
  protected_suffix,  // a source or project file
  version_control,   // in a version-control folder, or a worktree's ".git" file
  own_file,          // one of the files the cleaner guards
  unopened_dir,      // a directory that could not be opened for lack of descriptors: counted
                     // once for its unseen contents
};

// Why a file that the patterns select is not in the preview's list: what the disk says
// stands in the way of its removal (never obstacle::none), or one of the preview's own.
using left_out = std::variant<platform::obstacle, preview_reason>;
inline constexpr std::size_t left_out_reasons = 11;

// What the preview counted on its way through the list.
struct preview_tally {
  std::size_t listed{};    // entries that are no directories
  std::size_t selected{};  // printed
  std::uint64_t bytes{};   // the printed files' sizes
  // How many files each reason left out, in the order in which the summary names them.
  std::array<std::size_t, left_out_reasons> left{};
  // What the disk could not tell of some printed file, so that the cleaner may fail on it.
  bool mounts_unknown{};
  bool swaps_unknown{};

  // Counts `files` more left out for `why`; a reason the summary has no words for counts as
  // not checked.
  void leave(left_out why, std::size_t files = 1);
  std::size_t left_for(left_out why) const;
};

// `bytes` in the largest binary unit it reaches, with one decimal ("1.2 GiB"); below 1 KiB in
// bytes ("512 B").
std::string binary_size(std::uint64_t bytes);

// The summary line, with its line feed: "morvastel-preview: 74998 of 151496 listed files would
// be deleted, 1.2 GiB (keep list); 3 kept only because protected, 245 kept for version control,
// 2 read-only, 1 in use".
// A reason that counted nothing is not named. Then what could not be told of the printed files:
// "; mount points could not be told", "; active swap files could not be told".
std::string summary_line(const preview_tally& t, common::deletion_mode mode);

}  // namespace morvastel::run
