// The built Windows program on trees with names that Win32 path parsing would change: each
// file is deleted or kept as itself, never the file that the parsed name would reach.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "support/exact_files_win32.hpp"
#include "support/installed_program.hpp"
#include "support/process.hpp"
#include "support/program_run.hpp"
#include "support/temp_tree.hpp"
#include "support/test_platform.hpp"

namespace morvastel::testing {
namespace {

namespace fs = std::filesystem;

struct exact_name_case {
  const char* what;
  std::string config;
  std::vector<std::string> gone;
  std::vector<std::string> stay;
};

// Files, "/" between names; "S." and "S" directories.
const std::vector<std::string> tree_files = {"a.cpp",   "a.cpp.",   "b.h",      "b.h ",   "k.txt",
                                             "S/x.cpp", "S./y.bin", "S./z.txt", "S/q.bin"};

const exact_name_case exact_name_cases[] = {
    {"keep mode: a name without a kept or protected suffix goes, its sibling source stays",
     "!\n.txt\n",
     {"a.cpp.", "b.h ", "S./y.bin", "S/q.bin"},
     {"a.cpp", "b.h", "k.txt", "S/x.cpp", "S./z.txt", "S", "S."}},
    {"a pattern that selects only such a name",
     ".cpp.\n",
     {"a.cpp."},
     {"a.cpp", "b.h", "b.h ", "k.txt", "S/x.cpp", "S./y.bin", "S./z.txt", "S/q.bin"}},
    {"a pattern that selects the directory with a dot only",
     "S.\\y.bin\n",
     {"S./y.bin"},
     {"S/q.bin", "S./z.txt", "a.cpp."}},
};

fs::path below(const exact_tree& t, const std::string& relative) {
  return t.root() / fs::path(relative).make_preferred();
}

TEST(Win32Program, NamesThatParsingWouldChangeAreDeletedAsThemselves) {
  temp_tree home;
  const installed_program program(home.root());
  for (const exact_name_case& c : exact_name_cases) {
    SCOPED_TRACE(c.what);
    exact_tree t;
    make_exact_dir(t.at("S"));
    make_exact_dir(t.at("S."));
    for (const std::string& f : tree_files) {
      make_exact_file(below(t, f));
    }
    program.write_config(c.config);
    run_until_idle(program, t.str());
    for (const std::string& f : c.gone) {
      EXPECT_FALSE(exists_exactly(below(t, f))) << "should be gone: [" << f << "]";
    }
    for (const std::string& f : c.stay) {
      EXPECT_TRUE(exists_exactly(below(t, f))) << "should stay: [" << f << "]";
    }
  }
}

// Old Windows projects name their sources in capitals: a keep list keeps them in any case,
// while what it does not keep goes, whatever its case.
TEST(Win32Program, AKeepListKeepsSourcesInAnyCase) {
  temp_tree home;
  const installed_program program(home.root());
  program.write_config("!\r\n.txt\r\n");
  temp_tree t;
  const std::vector<std::string> sources = {"MAIN.CPP", "RESOURCE.H", "APP.RC",   "makefile",
                                            "x.Hpp",    "OLD.DSW",    "notes.txt"};
  for (const std::string& f : sources) {
    t.file(f);
  }
  t.file("MAIN.OBJ");
  t.file("notes.TXT.bak");
  run_until_idle(program, t.str());
  for (const std::string& f : sources) {
    EXPECT_TRUE(t.exists(f)) << f;
  }
  EXPECT_FALSE(t.exists("MAIN.OBJ"));
  EXPECT_FALSE(t.exists("notes.TXT.bak"));
}

// The directories are held while their files are deleted, so that none can be renamed or
// replaced meanwhile; once the program idles at its end they are the user's again.
TEST(Win32Program, WhileItWaitsTheTreeCanBeRenamed) {
  temp_tree home;
  const installed_program program(home.root());
  program.write_config(".obj\n");
  temp_tree tree;
  tree.file("T/S/a.obj");
  tree.file("T/b.obj");
  child_process p = program.start({tree.at("T").string()});
  ASSERT_TRUE(p.read_until(newline, line_timeout, 3)) << p.out();
  EXPECT_FALSE(tree.exists("T/S/a.obj"));
  std::error_code ec;
  fs::rename(tree.at("T/S"), tree.at("T/S_renamed"), ec);
  EXPECT_FALSE(ec) << "the deepest directory cleaned is still held: " << ec.message();
  fs::rename(tree.at("T"), tree.at("T_renamed"), ec);
  EXPECT_FALSE(ec) << "the directory cleaned is still held: " << ec.message();
  EXPECT_TRUE(p.alive());
  p.kill();
}

}  // namespace
}  // namespace morvastel::testing
