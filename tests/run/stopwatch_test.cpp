/*
 * Tests of run timing: how a duration is printed, how a stopwatch takes its two stamps, and how a
 * phase reports its time. The stopwatch cases run reset, clicks, then elapsed, on ticks given by
 * hand. The phase case passes `fake_ticks` as its clock, and that reads and moves the shared
 * `fake_now`, so the counter has to be set first.
 */
#include "run/stopwatch.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "run/phase.hpp"
#include "support/string_console.hpp"

namespace morvastel::run {
namespace {

// Seconds are not carried into minutes, so 3723004 ms stays 3723 sec 4 ms. Milliseconds are not
// padded: 4096 ends in 96, not 096.
TEST(FormatDuration, PrintsSecondsAndMillisecondsWithoutMinutes) {
  struct example {
    std::int32_t ms;
    const char* text;
  };
  const example examples[] = {
      {0, "0 ms\n"},
      {1, "1 ms\n"},
      {999, "999 ms\n"},
      {1000, "1 sec 0 ms\n"},
      {4096, "4 sec 96 ms\n"},
      {60000, "60 sec 0 ms\n"},
      {3723004, "3723 sec 4 ms\n"},
  };
  for (const example& e : examples) {
    EXPECT_EQ(format_duration(e.ms), e.text) << e.ms;
  }
}

// Each case clicks three times: start, stop, and a third click that changes nothing. A tick
// of zero is a stamp like any other.
TEST(Stopwatch, FirstClickStartsSecondStopsThirdChangesNothing) {
  constexpr std::uint32_t top = std::numeric_limits<std::uint32_t>::max();
  struct example {
    const char* name;
    std::uint32_t clicks[3];
    std::uint32_t elapsed;
  };
  const example examples[] = {
      {"plain", {500, 1250, 9999}, 750},
      {"a start at zero", {0, 42, 7}, 42},
      {"a stop at zero after the wrap", {top - 9, 0, 5}, 10},
      {"start and stop at zero", {0, 0, 9}, 0},
      {"a third click at zero", {100, 300, 0}, 200},
  };
  for (const example& e : examples) {
    stopwatch sw;
    stopwatch_reset(sw);
    for (std::uint32_t tick : e.clicks) {
      stopwatch_click(sw, tick);
    }
    EXPECT_EQ(sw.start_ms, e.clicks[0]) << e.name;
    EXPECT_EQ(sw.stop_ms, e.clicks[1]) << e.name;
    EXPECT_EQ(stopwatch_elapsed(sw), e.elapsed) << e.name;
  }
}

TEST(Stopwatch, ResetForgetsBothStamps) {
  // Starts with both stamps and both flags set, so a reset that left the flags alone would make
  // the next two clicks count as late ones.
  stopwatch sw{10, 20, true, true};
  stopwatch_reset(sw);
  stopwatch_click(sw, 30);
  stopwatch_click(sw, 35);
  EXPECT_EQ(stopwatch_elapsed(sw), 5U);
}

TEST(Stopwatch, ElapsedSpansTheWrapOfTheTick) {
  stopwatch sw;
  stopwatch_reset(sw);
  // This is 100 ticks before the wrap, and the stop comes 400 after it: unsigned subtraction gives
  // 500.
  stopwatch_click(sw, std::numeric_limits<std::uint32_t>::max() - 99);
  stopwatch_click(sw, 400);
  EXPECT_EQ(stopwatch_elapsed(sw), 500U);
}

TEST(Stopwatch, PhaseShorterThanATickTakesZero) {
  stopwatch sw;
  stopwatch_reset(sw);
  stopwatch_click(sw, 77);
  stopwatch_click(sw, 77);
  EXPECT_EQ(format_duration(static_cast<std::int32_t>(stopwatch_elapsed(sw))), "0 ms\n");
}

std::uint32_t fake_now = 0;
std::uint32_t fake_ticks() {
  const std::uint32_t now = fake_now;
  // Two reads in a row from 1000 give 1000 and 2500, hence the 1 sec 500 ms expected below.
  fake_now += 1500;
  return now;
}

TEST(RunPhase, AnnouncesThenOverwritesTheLineWithTheTime) {
  testing::string_console out;
  fake_now = 1000;
  bool worked = false;
  run_phase(out, &fake_ticks, listing_texts, [&] {
    EXPECT_EQ(out.text(), "liste des fichiers...");  // shown before the work starts
    worked = true;
  });
  EXPECT_TRUE(worked);
  EXPECT_EQ(out.text(), "liste des fichiers...\rliste des fichiers : 1 sec 500 ms\n");
}

TEST(PhaseTexts, ClosingTextCoversTheAnnouncementExactly) {
  for (const phase_texts& t : {listing_texts, config_texts, clean_texts}) {
    ASSERT_EQ(t.close.front(), '\r');
    // The carriage return takes no column, so it is left out of the length.
    EXPECT_EQ(t.close.size() - 1, t.announce.size()) << t.announce;
  }
}

}  // namespace
}  // namespace morvastel::run
