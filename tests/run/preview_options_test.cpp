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
    action what;
    std::string dir;
    std::optional<std::string> config;
    bool null_ends;
  };
  const line_case cases[] = {
      {{"D"}, action::preview, "D", std::nullopt, false},
      {{"--null", "D"}, action::preview, "D", std::nullopt, true},
      {{"D", "-0"}, action::preview, "D", std::nullopt, true},
      {{"--config", "/etc/x.txt", "D"}, action::preview, "D", "/etc/x.txt", false},
      {{"--config=x.txt", "-0", "D/"}, action::preview, "D/", "x.txt", true},
      {{"--", "-D"}, action::preview, "-D", std::nullopt, false},
      {{"-"}, action::preview, "-", std::nullopt, false},
      {{"--help"}, action::help, "", std::nullopt, false},
      {{"D", "--help"}, action::help, "", std::nullopt, false},
      {{"--version"}, action::version, "", std::nullopt, false},
      {{}, action::usage_error, "", std::nullopt, false},
      {{""}, action::usage_error, "", std::nullopt, false},
      {{"D", "E"}, action::usage_error, "", std::nullopt, false},
      {{"--nul", "D"}, action::usage_error, "", std::nullopt, false},
      {{"-x", "D"}, action::usage_error, "", std::nullopt, false},
      {{"D", "--config"}, action::usage_error, "", std::nullopt, false},
      {{"--config=", "D"}, action::usage_error, "", std::nullopt, false},
      {{"--config", "", "D"}, action::usage_error, "", std::nullopt, false},
  };
  for (const line_case& c : cases) {
    std::vector<std::string> args{"morvastel-preview"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const preview_options o = parse_preview_options(args);
    std::string shown;
    for (const std::string& a : c.args) {
      shown += "[" + a + "]";
    }
    EXPECT_EQ(o.what, c.what) << shown;
    if (c.what == action::preview) {
      EXPECT_EQ(o.dir, c.dir) << shown;
      EXPECT_EQ(o.config, c.config) << shown;
      EXPECT_EQ(o.null_ends, c.null_ends) << shown;
    }
    EXPECT_EQ(o.problem.empty(), c.what != action::usage_error) << shown;
  }
}

TEST(PreviewOptions, TheUsageNamesEveryOption) {
  const std::string usage(preview_usage());
  for (const char* option : {"--config FILE", "--null", "-0", "--help", "--version", "DIR"}) {
    EXPECT_NE(usage.find(option), std::string::npos) << option;
  }
  EXPECT_EQ(usage.back(), '\n');
}

}  // namespace
}  // namespace morvastel::run
