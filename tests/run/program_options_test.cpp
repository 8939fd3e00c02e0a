#include "run/program_options.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace morvastel::run {
namespace {

using action = program_options::action;

TEST(ProgramOptions, ThePreviewReadsItsCommandLine) {
  struct line_case {
    std::vector<std::string> args;  // after the program's own path
    std::string dir;
    std::optional<std::string> config;
    action what;
    bool null_ends;
    bool quiet{};
  };
  const line_case cases[] = {
      {{"D"}, "D", std::nullopt, action::run, false},
      {{"--null", "D"}, "D", std::nullopt, action::run, true},
      {{"D", "-0"}, "D", std::nullopt, action::run, true},
      {{"--config", "/etc/x.txt", "D"}, "D", "/etc/x.txt", action::run, false},
      {{"--config=x.txt", "-0", "D/"}, "D/", "x.txt", action::run, true},
      {{"--", "-D"}, "-D", std::nullopt, action::run, false},
      {{"-"}, "-", std::nullopt, action::run, false},
      {{"-q", "D"}, "D", std::nullopt, action::run, false, true},
      {{"D", "--quiet", "-0"}, "D", std::nullopt, action::run, true, true},
      {{"--", "-q"}, "-q", std::nullopt, action::run, false, false},
      {{"--quiet=yes", "D"}, "", std::nullopt, action::usage_error, false},
      {{"--help"}, "", std::nullopt, action::help, false},
      {{"D", "--help"}, "", std::nullopt, action::help, false},
      {{"-h", "D"}, "", std::nullopt, action::help, false},
      {{"--version"}, "", std::nullopt, action::version, false},
      {{}, "", std::nullopt, action::usage_error, false},
      {{""}, "", std::nullopt, action::usage_error, false},
      {{"D", "E"}, "", std::nullopt, action::usage_error, false},
      {{"--nul", "D"}, "", std::nullopt, action::usage_error, false},
      {{"-x", "D"}, "", std::nullopt, action::usage_error, false},
      {{"D", "--config"}, "", std::nullopt, action::usage_error, false},
      {{"--config=", "D"}, "", std::nullopt, action::usage_error, false},
      {{"--config", "", "D"}, "", std::nullopt, action::usage_error, false},
  };
  for (const line_case& c : cases) {
    std::vector<std::string> args{"morvastel-preview"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const program_options o = parse_preview_options(args);
    std::string shown;
    for (const std::string& a : c.args) {
      shown += "[" + a + "]";
    }
    EXPECT_EQ(o.what, c.what) << shown;
    if (c.what == action::run) {
      EXPECT_EQ(o.dir, c.dir) << shown;
      EXPECT_EQ(o.config, c.config) << shown;
      EXPECT_EQ(o.null_ends, c.null_ends) << shown;
      EXPECT_EQ(o.quiet, c.quiet) << shown;
    }
    EXPECT_EQ(o.problem.empty(), c.what != action::usage_error) << shown;
  }
}

TEST(ProgramOptions, ThePreviewsUsageNamesEveryOption) {
  const std::string usage(preview_usage());
  for (const char* option : {"--config FILE", "--config=FILE", "--null", "-0", "--quiet", "-q",
                             "-h, --help", "--version", "--] DIR"}) {
    EXPECT_NE(usage.find(option), std::string::npos) << option;
  }
  EXPECT_EQ(usage.back(), '\n');
}

// The cleaner reads its line by the same rules, with no options of its own but the two that
// answer at once: whatever else it is handed, it cleans nothing.
TEST(ProgramOptions, TheCleanerTakesOneDirAndNoOtherOption) {
  struct line_case {
    std::vector<std::string> args;  // after the program's own path
    action what;
    std::string dir;
  };
  const line_case cases[] = {
      {{"D"}, action::run, "D"},
      {{"-"}, action::run, "-"},
      {{"--", "-d"}, action::run, "-d"},
      {{"--", "--help"}, action::run, "--help"},
      {{"--help"}, action::help, ""},
      {{"D", "-h"}, action::help, ""},
      {{"D", "--version"}, action::version, ""},
      {{"--version", "-n"}, action::version, ""},
      {{"-n", "--help"}, action::usage_error, ""},
      {{"D", "-n"}, action::usage_error, ""},
      {{"-0", "D"}, action::usage_error, ""},
      {{"--quiet", "D"}, action::usage_error, ""},
      {{"--config=x", "D"}, action::usage_error, ""},
      {{"D", "E"}, action::usage_error, ""},
      {{}, action::usage_error, ""},
      {{""}, action::usage_error, ""},
  };
  for (const line_case& c : cases) {
    std::vector<std::string> args{"morvastel"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const program_options o = parse_cleaner_options(args);
    std::string shown;
    for (const std::string& a : c.args) {
      shown += "[" + a + "]";
    }
    EXPECT_EQ(o.what, c.what) << shown;
    EXPECT_EQ(o.dir, c.dir) << shown;
    EXPECT_EQ(o.problem.empty(), c.what != action::usage_error) << shown;
  }
}

}  // namespace
}  // namespace morvastel::run
