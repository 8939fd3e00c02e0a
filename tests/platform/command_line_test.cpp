// The arguments as the user meant them: on Windows, where the C runtime took the backslash
// of a quoted path's end for a literal quote.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console.hpp"
#include "support/test_platform.hpp"

namespace morvastel::platform {
namespace {

using args = std::vector<std::string>;

struct repair_case {
  const char* what;
  args given;    // after the program's own path, as the C runtime split them
  args windows;  // as the Windows programs take them
};

const repair_case repair_cases[] = {
    {"a path without a quote stays", {"C:\\My Build"}, {"C:\\My Build"}},
    {"the quote was the closing backslash", {"C:\\My Build\""}, {"C:\\My Build\\"}},
    {"a drive root, as Explorer's folder background passes it", {"C:\""}, {"C:\\"}},
    {"what the open quotes took are further arguments",
     {"C:\\My Build\" --null"},
     {"C:\\My Build\\", "--null"}},
    {"each further argument repaired the same way",
     {"C:\\a b\" D:\\c\""},
     {"C:\\a b\\", "D:\\c\\"}},
    {"blanks and tabs between them count for nothing",
     {"C:\\x\"  \t--null \t"},
     {"C:\\x\\", "--null"}},
    {"later arguments keep their places", {"--null", "C:\\x\"", "y"}, {"--null", "C:\\x\\", "y"}},
    {"a quote with nothing before it gives no root of the current drive", {"\"x"}, {"x"}},
    {"a quote alone is an empty argument", {"\" --null"}, {"", "--null"}},
    {"what follows the quote without a blank is the rest of the path, as \"%~dp0\"build gives",
     {"C:\\My Project\"build"},
     {"C:\\My Project\\build"}},
    {"the rest of the path, then further arguments", {"C:\\a\"b c"}, {"C:\\a\\b", "c"}},
    {"a further argument is repaired alike", {"C:\\a\" D:\\b\"c"}, {"C:\\a\\", "D:\\b\\c"}},
    {"an empty argument stays", {""}, {""}},
};

TEST(CommandLine, QuotedPathsEndingInABackslashAreRepairedOnWindowsOnly) {
  for (const repair_case& c : repair_cases) {
    SCOPED_TRACE(c.what);
    args given{"C:\\Tools\\morvastel.exe"};
    given.insert(given.end(), c.given.begin(), c.given.end());
    args expected{"C:\\Tools\\morvastel.exe"};
    // A POSIX name may hold a quote: there the arguments are the names.
    const args& rest = testing::on_windows ? c.windows : c.given;
    expected.insert(expected.end(), rest.begin(), rest.end());
    EXPECT_EQ(repair_quoted_arguments(given), expected);
  }
}

TEST(CommandLine, TheProgramsOwnPathIsNeverSplit) {
  const args given{"C:\\odd\"name.exe", "D:\\x"};
  EXPECT_EQ(repair_quoted_arguments(given), given);
}

}  // namespace
}  // namespace morvastel::platform
