/*
 * Checks how the preview's command line becomes options, with no disk or console involved. One
 * table feeds argument lists to the parser and compares the action, directory, configuration,
 * separator and quiet flag; a second test searches the usage text for the spellings a user may
 * type.
 */
#include "run/preview_options.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace morvastel::run {
namespace {

using action = preview_options::action;

TEST(PreviewOptions, ReadTheCommandLine) {
  struct line_case {
    std::vector<std::string> args;  // after the program's own path
    std::string dir;
    // Empty when no --config was given; a --config with an empty name is a usage error instead.
    std::optional<std::string> config;
    action what;
    bool null_ends;
    // Defaulted and last, so that rows without a quiet option can leave it out.
    bool quiet{};
  };
  // Options count on either side of the directory, until "--": after it "-q" is the directory and
  // quiet stays false. A lone "-" is a directory too, and "D/" keeps its slash.
  const line_case cases[] = {
      {{"D"}, "D", std::nullopt, action::preview, false},
      {{"--null", "D"}, "D", std::nullopt, action::preview, true},
      {{"D", "-0"}, "D", std::nullopt, action::preview, true},
      {{"--config", "/etc/x.txt", "D"}, "D", "/etc/x.txt", action::preview, false},
      {{"--config=x.txt", "-0", "D/"}, "D/", "x.txt", action::preview, true},
      {{"--", "-D"}, "-D", std::nullopt, action::preview, false},
      {{"-"}, "-", std::nullopt, action::preview, false},
      {{"-q", "D"}, "D", std::nullopt, action::preview, false, true},
      {{"D", "--quiet", "-0"}, "D", std::nullopt, action::preview, true, true},
      {{"--", "-q"}, "-q", std::nullopt, action::preview, false, false},
      {{"--quiet=yes", "D"}, "", std::nullopt, action::usage_error, false},
      {{"--help"}, "", std::nullopt, action::help, false},
      {{"D", "--help"}, "", std::nullopt, action::help, false},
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
    // The parser expects the program's path first, as in argv, so even the empty row passes one
    // element.
    std::vector<std::string> args{"morvastel-preview"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const preview_options o = parse_preview_options(args);
    std::string shown;
    // Brackets keep an empty argument visible in a failure: "--config", "", "D" shows as
    // [--config][][D].
    for (const std::string& a : c.args) {
      shown += "[" + a + "]";
    }
    EXPECT_EQ(o.what, c.what) << shown;
    // Other actions leave these fields unchecked; their rows hold only fillers.
    if (c.what == action::preview) {
      EXPECT_EQ(o.dir, c.dir) << shown;
      EXPECT_EQ(o.config, c.config) << shown;
      EXPECT_EQ(o.null_ends, c.null_ends) << shown;
      EXPECT_EQ(o.quiet, c.quiet) << shown;
    }
    // Holds both ways: a usage error must explain itself, and any other action must leave the
    // problem empty.
    EXPECT_EQ(o.problem.empty(), c.what != action::usage_error) << shown;
  }
}

TEST(PreviewOptions, TheUsageNamesEveryOption) {
  const std::string usage(preview_usage());
  for (const char* option : {"--config FILE", "--config=FILE", "--null", "-0", "--quiet", "-q",
                             "--help", "--version", "--] DIR"}) {
    EXPECT_NE(usage.find(option), std::string::npos) << option;
  }
  // --help prints this text as it stands, so the last line feed has to be part of it.
  EXPECT_EQ(usage.back(), '\n');
}

}  // namespace
}  // namespace morvastel::run
