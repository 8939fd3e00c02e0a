#include "run/stopwatch.hpp"

namespace morvastel::run {

void stopwatch_reset(stopwatch& sw) {
  sw = stopwatch{};
}

void stopwatch_click(stopwatch& sw, std::uint32_t now_ms) {
  if (!sw.started) {
    sw.start_ms = now_ms;
    sw.started = true;
  } else if (!sw.stopped) {
    sw.stop_ms = now_ms;
    sw.stopped = true;
  }
}

std::uint32_t stopwatch_elapsed(const stopwatch& sw) {
  return sw.stop_ms - sw.start_ms;
}

std::string format_duration(std::int32_t ms) {
  // The count is taken as signed and printed as unsigned, as the console has always shown it.
  const auto seconds = static_cast<std::uint32_t>(ms / 1000);
  const auto rest = static_cast<std::uint32_t>(ms % 1000);
  if (seconds != 0) {
    return std::to_string(seconds) + " sec " + std::to_string(rest) + " ms\n";
  }
  return std::to_string(rest) + " ms\n";
}

void print_duration(common::console& out, std::int32_t ms) {
  out.write(format_duration(ms));
}

}  // namespace morvastel::run
