#pragma once

#include <cstdint>
#include <string_view>
#include <type_traits>
#include <utility>

#include "common/console.hpp"
#include "run/stopwatch.hpp"

namespace morvastel::run {

// The console texts of one phase. The closing text starts with a carriage return and is as
// long as the announcing text after it, so it overwrites the announcement on the same line.
struct phase_texts {
  std::string_view announce;
  std::string_view close;
};

inline constexpr phase_texts listing_texts{"liste des fichiers...", "\rliste des fichiers : "};
inline constexpr phase_texts config_texts{"parsing du fichier conf...",
                                          "\rparsing du fichier conf : "};
inline constexpr phase_texts clean_texts{"morvastel...", "\rmorvastel : "};

using tick_source = std::uint32_t (*)();

// Announces the phase, times `work`, then writes the closing text and the time it took.
template <class Work>
auto run_phase(common::console& out, tick_source ticks, const phase_texts& texts, Work&& work) {
  out.write(texts.announce);
  stopwatch sw;
  stopwatch_reset(sw);
  stopwatch_click(sw, ticks());
  auto finish = [&] {
    stopwatch_click(sw, ticks());
    out.write(texts.close);
    print_duration(out, static_cast<std::int32_t>(stopwatch_elapsed(sw)));
  };
  if constexpr (std::is_void_v<decltype(work())>) {
    std::forward<Work>(work)();
    finish();
  } else {
    auto result = std::forward<Work>(work)();
    finish();
    return result;
  }
}

}  // namespace morvastel::run
