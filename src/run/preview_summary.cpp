#include "run/preview_summary.hpp"

#include <cstdio>

namespace morvastel::run {
namespace {

using platform::obstacle;

struct named_reason {
  left_out why;
  std::string_view words;  // after its count
};

// Every reason, in the order in which the summary names them.
constexpr std::array<named_reason, left_out_reasons> summary_reasons = {{
    {preview_reason::protected_suffix, "kept only because protected"},
    {preview_reason::version_control, "kept for version control"},
    {obstacle::read_only, "read-only"},
    {obstacle::in_use, "in use"},
    {obstacle::not_permitted, "not permitted"},
    {obstacle::directory_link, "links to directories"},
    {obstacle::unreachable, "unreachable"},
    {preview_reason::own_file, "own files"},
    {obstacle::gone, "gone"},
    {obstacle::unchecked, "not checked"},
    {preview_reason::unopened_dir, "directories not opened (too many open files)"},
}};

constexpr std::size_t position_of(left_out why) {
  for (std::size_t i = 0; i < summary_reasons.size(); ++i) {
    if (summary_reasons[i].why == why) {
      return i;
    }
  }
  return summary_reasons.size();
}

constexpr bool named_once(left_out why) {
  std::size_t times = 0;
  for (const named_reason& r : summary_reasons) {
    if (r.why == why) {
      ++times;
    }
  }
  return times == 1;
}

static_assert(!named_once(obstacle::none));
static_assert(named_once(obstacle::gone) && named_once(obstacle::in_use) &&
              named_once(obstacle::not_permitted) && named_once(obstacle::read_only) &&
              named_once(obstacle::directory_link) && named_once(obstacle::unreachable) &&
              named_once(obstacle::unchecked));
static_assert(named_once(preview_reason::protected_suffix) &&
              named_once(preview_reason::version_control) && named_once(preview_reason::own_file) &&
              named_once(preview_reason::unopened_dir));

}  // namespace

void preview_tally::leave(left_out why, std::size_t files) {
  const std::size_t at = position_of(why);
  left[at < left.size() ? at : position_of(obstacle::unchecked)] += files;
}

std::size_t preview_tally::left_for(left_out why) const {
  const std::size_t at = position_of(why);
  return at < left.size() ? left[at] : 0;
}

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
  for (std::size_t i = 0; i < summary_reasons.size(); ++i) {
    if (t.left[i] != 0) {
      line += separator + std::to_string(t.left[i]) + " " + std::string(summary_reasons[i].words);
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
