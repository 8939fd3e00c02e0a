#include "support/program_harness.hpp"

#include <optional>
#include <utility>

namespace morvastel::testing {

std::uint32_t zero_ticks() {
  return 0;
}

program_harness::program_harness(std::string real_executable, std::string root)
    : disk(std::move(root)), services{disk,
                                      out,
                                      err,
                                      &zero_ticks,
                                      common::posix_syntax,
                                      std::move(real_executable),
                                      std::nullopt,
                                      ""} {}

}  // namespace morvastel::testing
