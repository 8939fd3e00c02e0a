#include "run/stopwatch.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "run/phase.hpp"
#include "support/string_console.hpp"

namespace morvastel::run {
namespace {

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

TEST(Stopwatch, FirstClickStartsSecondStopsThirdChangesNothing) {
  stopwatch sw;
  stopwatch_reset(sw);
  stopwatch_click(sw, 500);
  stopwatch_click(sw, 1250);
  stopwatch_click(sw, 9999);
  EXPECT_EQ(sw.start_ms, 500U);
  EXPECT_EQ(sw.stop_ms, 1250U);
  EXPECT_EQ(stopwatch_elapsed(sw), 750U);
}

TEST(Stopwatch, ResetForgetsBothStamps) {
  stopwatch sw{10, 20};
  stopwatch_reset(sw);
  stopwatch_click(sw, 30);
  stopwatch_click(sw, 35);
  EXPECT_EQ(stopwatch_elapsed(sw), 5U);
}

TEST(Stopwatch, ElapsedSpansTheWrapOfTheTick) {
  stopwatch sw;
  stopwatch_reset(sw);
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
    EXPECT_EQ(t.close.size() - 1, t.announce.size()) << t.announce;
  }
}

}  // namespace
}  // namespace morvastel::run
