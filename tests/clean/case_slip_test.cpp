// Which files a suffix would take but for their letter case, as the preview warns of them.
#include "clean/case_slip.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/path_list.hpp"

namespace morvastel::clean {
namespace {

TEST(CaseSlip, ASuffixInAnotherCaseOnly) {
  struct slip_case {
    const char* path;
    std::vector<std::string> patterns;  // in file order
    bool slip;
  };
  const slip_case cases[] = {
      {"D/STDAFX.OBJ", {".obj"}, true},
      {"D/a.Obj", {".obj", ".pdb"}, true},
      {"D/a.obj", {".obj"}, false},              // matched as written
      {"D/a.OBJ", {".obj", ".OBJ"}, false},      // another pattern matches it exactly
      {"D/a.txt", {".obj"}, false},              // no pattern in any case
      {"D/Debug/x.ilk", {"debug/x.ilk"}, true},  // a suffix longer than the name
      {"D/debug/x.ilk", {"debug/x.ilk"}, false},
      {"D/caf\xC3\x89.o", {"caf\xC3\xA9.o"}, false},  // only ASCII letters fold
  };
  for (const slip_case& c : cases) {
    const common::file_list files = testing::list_of("D", {{c.path}});
    common::pattern_list patterns;
    for (const std::string& p : c.patterns) {
      patterns.push_front({p});
    }
    EXPECT_EQ(ends_with_pattern_but_for_case(files, files.entries().front(), patterns), c.slip)
        << c.path;
  }
}

}  // namespace
}  // namespace morvastel::clean
