#pragma once

#include <chrono>
#include <regex>
#include <string>

#include "support/installed_program.hpp"
#include "support/process.hpp"

namespace morvastel::testing {

// Long enough for a first start under wine and for the largest tree of the tests.
inline constexpr std::chrono::seconds line_timeout{120};

// The three timing lines with any durations, and `config_message` (plain text, such as the
// missing-file message) inside the configuration phase's frame.
std::regex timing_lines(const std::string& config_message = {});

// Reads the program's output up to its last line, checks that it printed exactly its three
// lines (and the message) and nothing on standard error, that it is still alive and silent
// afterwards, and ends it.
void finish_run(child_process& p, const std::string& config_message = {});

// Starts the program on `dir` and finishes the run.
void run_until_idle(const installed_program& program, const std::string& dir,
                    const std::string& config_message = {});

}  // namespace morvastel::testing
