#include "run/preview_summary.hpp"

#include <cstdio>

namespace morvastel::run {
namespace {

// How the summary names each reason after its count, in the order of left_out.
constexpr std::array<std::string_view, left_out_reasons> reason_words = {
    "kept only because protected",
    "kept for version control",
    "read-only",
    "in use",
    "not permitted",
    "links to directories",
    "unreachable",
    "own files",
    "gone",
    "not checked",
    "directories not opened (too many open files)",
};

}  // namespace

std::string binary_size(std::uint64_t bytes) {
  constexpr std::array<std::string_view, 7> units = {"B", "KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
  if (bytes < 1024) {
    return std::to_string(bytes) + " B";
  }
  std::size_t unit = 0;
  auto value = static_cast<double>(bytes);
  // Rounded to one decimal, 1023.96 KiB shows as 1.0 MiB, not as 1024.0 KiB.
  while (unit + 1 < units.size() && value >= 1023.95) {
    value /= 1024;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.1f ", value);
  return text + std::string(units[unit]);
}

std::string summary_line(const preview_tally& t, common::deletion_mode mode) {
  std::string line = "morvastel-preview: " + std::to_string(t.selected) + " of " +
                     std::to_string(t.listed) + " listed files would be deleted, " +
                     binary_size(t.bytes) + " (" +
                     (mode == common::KEEP_LISTED ? "keep list" : "delete list") + ")";
  const char* separator = "; ";
  for (std::size_t i = 0; i < left_out_reasons; ++i) {
    if (t.left[i] != 0) {
      line += separator + std::to_string(t.left[i]) + " " + std::string(reason_words[i]);
      separator = ", ";
    }
  }
  if (t.mounts_unknown) {
    line += "; mount points could not be told";
  }
  if (t.swaps_unknown) {
    line += "; active swap files could not be told";
  }
  line.push_back('\n');
  return line;
}

}  // namespace morvastel::run
