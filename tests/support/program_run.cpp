/*
 * Checks a whole run of the program: wait for the expected number of lines, listen a little
 * longer, match everything against one pattern, then kill it. run_until_idle starts the program
 * and leaves the rest to finish_run, which can also take a child the test started itself.
 */
#include "support/program_run.hpp"

#include <gtest/gtest.h>

#include "support/test_platform.hpp"

namespace morvastel::testing {
namespace {

std::string regex_escape(const std::string& text) {
  // Escapes what a regex treats specially, so that "a.txt" matches only itself and not "abtxt".
  static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
  return std::regex_replace(text, special, R"(\$&)");
}

}  // namespace

std::regex timing_lines(const std::string& config_message) {
  const std::string duration = "(\\d+ sec )?\\d+ ms" + newline;
  return std::regex("liste des fichiers\\.\\.\\.\rliste des fichiers : " + duration +
                    "parsing du fichier conf\\.\\.\\." + regex_escape(config_message) +
                    "\rparsing du fichier conf : " + duration +
                    "morvastel\\.\\.\\.\rmorvastel : " + duration);
}

void finish_run(child_process& p, const std::string& config_message) {
  using namespace std::chrono_literals;
  // Line ends inside the message count too: a message with one newline makes 4 lines to wait for.
  const int lines = 3 + count_of(config_message, newline);
  ASSERT_TRUE(p.read_until(newline, line_timeout, lines))
      << "output so far: " << p.out() << "\nerrors: " << p.err();
  // Gives surplus output time to arrive before the exact count below.
  p.read_for(300ms);
  EXPECT_TRUE(p.alive()) << "the program ended: " << p.out() << p.err();
  EXPECT_EQ(count_of(p.out(), newline), lines) << "printed more after its last line: " << p.out();
  EXPECT_TRUE(std::regex_match(p.out(), timing_lines(config_message))) << p.out();
  EXPECT_EQ(p.err(), "");
  p.kill();
}

void run_until_idle(const installed_program& program, const std::string& dir,
                    const std::string& config_message) {
  child_process p = program.start({dir});
  finish_run(p, config_message);
}

}  // namespace morvastel::testing
