// The built preview against the built cleaner: on the same trees, the preview prints exactly
// the paths that the cleaner then deletes, and deletes nothing itself.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "support/installed_program.hpp"
#include "support/process.hpp"
#include "support/program_run.hpp"
#include "support/temp_tree.hpp"
#include "support/test_platform.hpp"

namespace morvastel::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using path_set = std::set<std::string>;

// Every file and link below `root`, spelled as the programs spell them: the root as given,
// then the names with the platform's separator.
void files_below(const fs::path& dir, const std::string& spelled, path_set& out) {
  for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
    std::string path = spelled;
    if (native_syntax.needs_separator_after(path)) {
      path.push_back(native_separator);
    }
    path += e.path().filename().string();
    if (e.is_directory() && !e.is_symlink()) {
      files_below(e.path(), path, out);
    } else {
      out.insert(path);
    }
  }
}

path_set files_of(const std::string& root) {
  path_set out;
  files_below(root, root, out);
  return out;
}

// The paths in the preview's output, each ended by `end`.
path_set printed(const std::string& out, const std::string& end) {
  path_set paths;
  std::size_t from = 0;
  for (std::size_t at; (at = out.find(end, from)) != std::string::npos; from = at + end.size()) {
    const bool fresh = paths.insert(out.substr(from, at - from)).second;
    EXPECT_TRUE(fresh) << "printed twice: " << out.substr(from, at - from);
  }
  EXPECT_EQ(from, out.size()) << "the output does not end with its separator";
  return paths;
}

// Both programs and their configuration in `home`, as a user installs them side by side.
struct installed_pair {
  installed_program cleaner;
  std::string preview;

  installed_pair(const fs::path& home, const std::string& config)
      : cleaner(home),
        preview((home / (on_windows ? "morvastel-preview.exe" : "morvastel-preview")).string()) {
    fs::copy_file(preview_under_test(), preview, fs::copy_options::overwrite_existing);
    cleaner.write_config(config);
  }
};

// Runs the preview and then the cleaner on `root`; the preview's paths must be what the
// cleaner deleted.
void expect_preview_matches_cleaner(const installed_pair& programs, const std::string& root,
                                    bool null_ends) {
  const path_set before = files_of(root);
  std::vector<std::string> args{programs.preview};
  if (null_ends) {
    args.emplace_back("--null");
  }
  args.push_back(root);
  child_process p(programs.preview, args);
  const std::optional<int> status = p.wait_exit(line_timeout);
  ASSERT_EQ(status, 0) << p.err();
  EXPECT_EQ(files_of(root), before) << "the preview changed the tree";
  const path_set shown = printed(p.out(), null_ends ? std::string(1, '\0') : newline);
  EXPECT_EQ(p.err().rfind("morvastel-preview: ", 0), 0U) << p.err();

  run_until_idle(programs.cleaner, root);
  const path_set after = files_of(root);
  path_set deleted;
  for (const std::string& path : before) {
    if (!after.contains(path)) {
      deleted.insert(path);
    }
  }
  EXPECT_EQ(shown, deleted);
  EXPECT_FALSE(deleted.empty()) << "a case that deletes nothing shows nothing";
}

TEST(PreviewAgainstCleaner, ThePrintedPathsAreTheDeletedOnes) {
  struct tree_case {
    const char* name;
    const char* config;
    bool null_ends;
    bool posix_only;
    std::function<void(const temp_tree& t)> make;
  };
  const auto sources_and_outputs = [](const temp_tree& t) {
    for (const char* f : {"a.obj", "a.cpp", "Makefile", "notes.txt", "S/b.obj", "S/b.h",
                          "S/T/c.pdb", "S/T/readme.txt", "x.C"}) {
      t.file(f, "data");
    }
    t.dir("empty.obj");
    t.dir("S/empty");
  };
  const tree_case cases[] = {
      {"a delete list", ".obj\n.pdb\n", false, false, sources_and_outputs},
      {"a keep list", "!\n.txt\n", false, false, sources_and_outputs},
      {"names with blanks", ".obj\n", true, false,
       [](const temp_tree& t) {
         t.file(" lead.obj");
         t.file("in between.obj");
         t.file("dir with blank/x.obj");
         t.file("keep.txt");
       }},
      {"names with line feeds", ".obj\n", true, true,
       [](const temp_tree& t) {
         t.file("line\nfeed.obj");
         t.file("dir\nx/y.obj");
         t.file("keep\n.txt");
       }},
      {"links are removed as links", "!\n.txt\n", false, true,
       [](const temp_tree& t) {
         t.file("real/kept.txt");
         t.file("real/gone.obj");
         fs::create_directory_symlink(t.at("real"), t.at("dir_link"));
         fs::create_symlink(t.at("real/kept.txt"), t.at("file_link.txt"));
         fs::create_symlink(t.at("missing"), t.at("dangling"));
       }},
  };
  for (const tree_case& c : cases) {
    if (c.posix_only && !has_posix_files) {
      continue;
    }
    SCOPED_TRACE(c.name);
    temp_tree home;
    temp_tree tree;
    c.make(tree);
    const installed_pair programs(home.root(), c.config);
    expect_preview_matches_cleaner(programs, tree.str(), c.null_ends);
  }
}

// Installed inside the tree, neither program nor the configuration is printed or deleted,
// under any name.
TEST(PreviewAgainstCleaner, TheProgramsInTheTreeAreNeitherShownNorDeleted) {
  for (const char* config : {"!\n", "!\n.obj\n"}) {
    SCOPED_TRACE(config);
    temp_tree tree;
    tree.file("junk.bin");
    tree.file("S/junk.obj");
    tree.dir("bin");
    const installed_pair programs(tree.at("bin"), config);
    if (has_posix_files) {
      fs::create_hard_link(programs.preview, tree.at("alias_of_preview"));
      fs::create_hard_link(programs.cleaner.path(), tree.at("alias_of_cleaner"));
    }
    expect_preview_matches_cleaner(programs, tree.str(), false);
    EXPECT_TRUE(fs::exists(programs.preview));
    EXPECT_TRUE(fs::exists(programs.cleaner.path()));
    EXPECT_TRUE(fs::exists(programs.cleaner.config_path()));
    if (has_posix_files) {
      EXPECT_TRUE(tree.exists("alias_of_preview"));
      EXPECT_TRUE(tree.exists("alias_of_cleaner"));
    }
  }
}

TEST(PreviewAgainstCleaner, ATreeDeeperThanAnyFullPathIsShownWhole) {
  if (!has_posix_files) {
    GTEST_SKIP() << "paths past the Windows path length cannot be listed there";
  }
  temp_tree home;
  temp_tree tree;
  // 200 levels of 30-byte names: paths of about 6,200 bytes, past PATH_MAX.
  const std::string level(29, 'd');
  const fs::path before = fs::current_path();
  fs::current_path(tree.root());
  for (int i = 0; i < 200; ++i) {
    fs::create_directory(level);
    fs::current_path(level);
    std::ofstream("out.obj") << "";
    std::ofstream("in.txt") << "";
  }
  fs::current_path(before);
  const installed_pair programs(home.root(), ".obj\n");
  child_process p(programs.preview, {programs.preview, tree.str()});
  ASSERT_EQ(p.wait_exit(line_timeout), 0) << p.err();
  const path_set shown = printed(p.out(), newline);
  EXPECT_EQ(shown.size(), 200U);
  std::string deepest = tree.str();
  for (int i = 0; i < 200; ++i) {
    deepest += "/" + level;
  }
  EXPECT_EQ(shown.count(deepest + "/out.obj"), 1U);
  run_until_idle(programs.cleaner, tree.str());
  fs::current_path(tree.root());
  for (int i = 0; i < 200; ++i) {
    fs::current_path(level);
  }
  EXPECT_FALSE(fs::exists("out.obj"));
  EXPECT_TRUE(fs::exists("in.txt"));
  fs::current_path(before);
}

TEST(PreviewProgram, OptionsAndErrorsAsTheUserSeesThem) {
  temp_tree home;
  temp_tree tree;
  tree.file("a.obj");
  temp_tree elsewhere;
  elsewhere.file("try.txt", ".obj\n");
  const std::string preview = (home.at("morvastel-preview")).string() + (on_windows ? ".exe" : "");
  fs::copy_file(preview_under_test(), preview);
  struct run_case {
    std::vector<std::string> args;
    int status;
    bool out_empty;
    std::string err_start;
  };
  const std::string missing = (home.at("morvastel.txt")).string();
  const run_case cases[] = {
      {{tree.str()}, 1, true, "unable to find " + missing + newline},
      {{"--config", elsewhere.at("try.txt").string(), tree.str()},
       0,
       false,
       "morvastel-preview: 1 of 1"},
      {{"--help"}, 0, false, ""},
      {{"--version"}, 0, false, ""},
      {{}, 2, true, "morvastel-preview: no DIR given"},
      {{"--what", tree.str()}, 2, true, "morvastel-preview: unknown option --what"},
  };
  for (const run_case& c : cases) {
    std::vector<std::string> args{preview};
    args.insert(args.end(), c.args.begin(), c.args.end());
    child_process p(preview, args);
    EXPECT_EQ(p.wait_exit(line_timeout), c.status) << args.back();
    EXPECT_EQ(p.out().empty(), c.out_empty) << args.back() << ": " << p.out();
    EXPECT_EQ(p.err().rfind(c.err_start, 0), 0U) << args.back() << ": " << p.err();
  }
  EXPECT_TRUE(tree.exists("a.obj"));
}

}  // namespace
}  // namespace morvastel::testing
