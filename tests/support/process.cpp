// What reading a child's output means, the same on every platform; process_posix.cpp and
// process_win32.cpp start, pump and end the child.
#include "support/process.hpp"

#include <thread>

namespace morvastel::testing {

using clock_type = std::chrono::steady_clock;

namespace {

std::chrono::milliseconds left_until(clock_type::time_point deadline) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock_type::now());
}

}  // namespace

int count_of(std::string_view text, std::string_view needle) {
  int n = 0;
  for (std::size_t at = text.find(needle); at != std::string_view::npos;
       at = text.find(needle, at + needle.size())) {
    ++n;
  }
  return n;
}

bool child_process::read_until(std::string_view needle, std::chrono::milliseconds timeout,
                               int count) {
  const auto deadline = clock_type::now() + timeout;
  while (count_of(out_, needle) < count) {
    const auto left = left_until(deadline);
    if (left.count() <= 0 || !output_open() || !pump(left)) {
      return false;
    }
  }
  return true;
}

void child_process::read_for(std::chrono::milliseconds duration) {
  const auto deadline = clock_type::now() + duration;
  for (auto left = left_until(deadline); left.count() > 0; left = left_until(deadline)) {
    if (!pump(left)) {
      std::this_thread::sleep_for(left);
      return;
    }
  }
}

std::optional<int> child_process::wait_exit(std::chrono::milliseconds timeout) {
  const auto deadline = clock_type::now() + timeout;
  while (alive()) {
    if (clock_type::now() >= deadline) {
      return std::nullopt;
    }
    if (!pump(std::chrono::milliseconds(20))) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  // Collect what is still in the pipes; a process the child left behind may hold them open.
  const auto drained_by = clock_type::now() + std::chrono::seconds(5);
  while (clock_type::now() < drained_by && pump(std::chrono::milliseconds(100))) {
  }
  return status_;
}

}  // namespace morvastel::testing
