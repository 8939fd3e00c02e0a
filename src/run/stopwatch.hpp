#pragma once

#include <cstdint>
#include <string>

#include "common/console.hpp"

namespace morvastel::run {

// Two millisecond stamps of the platform's 32-bit tick, each with whether it was taken, so
// that one operation both starts and stops the watch. The tick reads zero once every 49.7
// days (and at any moment on a clock that started there): zero is a stamp like any other.
struct stopwatch {
  std::uint32_t start_ms{};
  std::uint32_t stop_ms{};
  bool started{};
  bool stopped{};
};

void stopwatch_reset(stopwatch& sw);
// Takes the start stamp, then the stop stamp; later clicks change nothing.
void stopwatch_click(stopwatch& sw, std::uint32_t now_ms);
// Wraps around with the tick, so a phase that spans the wrap is still timed right.
std::uint32_t stopwatch_elapsed(const stopwatch& sw);

// "4 sec 96 ms\n", "999 ms\n": seconds are never carried into minutes.
std::string format_duration(std::int32_t ms);
void print_duration(common::console& out, std::int32_t ms);

}  // namespace morvastel::run
