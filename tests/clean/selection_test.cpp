// Which entries the selection lets go, and in which order: through a disk that records what
// it is handed, as the cleaner hands it the selected entries.
#include "clean/selection.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "support/fake_disk.hpp"
#include "support/path_list.hpp"

namespace morvastel::clean {
namespace {

using common::DELETE_LISTED;
using common::KEEP_LISTED;
using testing::fake_disk;

using listed = testing::listed_path;

// A list as the walk would give it for root "D".
common::file_list make_list(const std::vector<listed>& paths) {
  return testing::list_of("D", paths);
}

// Newest first, as the parser leaves them: the arguments in file order.
common::pattern_list patterns_of(const std::vector<std::string>& lines) {
  common::pattern_list patterns;
  for (const std::string& l : lines) {
    patterns.push_front({l});
  }
  return patterns;
}

// What the cleaner does with the selection: each entry judged selected goes to the disk.
void delete_selected(const common::file_list& files, const common::pattern_list& patterns,
                     common::deletion_mode mode, const guarded_files& guarded, fake_disk& disk) {
  selection s(files, patterns, mode, guarded, disk);
  s.judge_each([&](const common::file_entry& entry, verdict v) {
    if (v == verdict::selected) {
      disk.delete_file(files, entry);
    }
  });
}

std::vector<std::string> deleted_by(const std::vector<listed>& paths,
                                    const std::vector<std::string>& patterns,
                                    common::deletion_mode mode) {
  fake_disk disk("D");
  delete_selected(make_list(paths), patterns_of(patterns), mode, {}, disk);
  return disk.deleted();
}

const std::vector<listed> example = {
    {"D/a.obj", false}, {"D/b.txt", false}, {"D/S/c.obj", false}, {"D/S", true}};

TEST(Selection, SelectsByModeAndPatternsInListOrder) {
  struct example_case {
    const char* name;
    std::vector<std::string> patterns;
    common::deletion_mode mode;
    std::vector<std::string> deleted;
  };
  const example_case cases[] = {
      {"listed outputs go", {".obj"}, DELETE_LISTED, {"D/a.obj", "D/S/c.obj"}},
      {"all but the kept go", {".obj"}, KEEP_LISTED, {"D/b.txt"}},
      {"no pattern deletes nothing", {}, DELETE_LISTED, {}},
      {"no pattern keeps nothing", {}, KEEP_LISTED, {"D/a.obj", "D/b.txt", "D/S/c.obj"}},
      {"case matters", {".OBJ"}, DELETE_LISTED, {}},
      {"a pattern with a separator constrains the directory",
       {"S/c.obj"},
       DELETE_LISTED,
       {"D/S/c.obj"}},
      {"two patterns selecting one path delete it once",
       {".obj", "c.obj", "obj"},
       DELETE_LISTED,
       {"D/a.obj", "D/S/c.obj"}},
      {"a keep pattern with a separator", {"S/c.obj", ".txt"}, KEEP_LISTED, {"D/a.obj"}},
      {"a pattern may reach into the directory argument", {"D/a.obj"}, DELETE_LISTED, {"D/a.obj"}},
      {"a pattern longer than every path selects nothing", {"/D/S/c.obj"}, DELETE_LISTED, {}},
  };
  for (const example_case& c : cases) {
    EXPECT_EQ(deleted_by(example, c.patterns, c.mode), c.deleted) << c.name;
  }
}

TEST(Selection, NeverOffersAnEntryWithChildren) {
  for (common::deletion_mode mode : {DELETE_LISTED, KEEP_LISTED}) {
    const std::vector<std::string> deleted = deleted_by(example, {"S"}, mode);
    EXPECT_EQ(std::find(deleted.begin(), deleted.end(), "D/S"), deleted.end()) << mode;
  }
}

// Only what was listed as a file or a link goes: a file or a link that has taken a listed
// directory's place since was never listed, and stays.
TEST(Selection, NeverHandsADirectoryToTheDeletion) {
  struct directory_case {
    const char* name;
    std::vector<std::string> patterns;
    common::deletion_mode mode;
    bool replaced_by_file;  // a file of the directory's name stands there by the deletion
  };
  const directory_case cases[] = {
      {"an empty directory a pattern names", {".obj"}, DELETE_LISTED, false},
      {"an empty directory a keep list does not keep", {".txt"}, KEEP_LISTED, false},
      {"a file put where a listed directory was", {".obj"}, DELETE_LISTED, true},
      {"a file put where a listed directory was, keep list", {}, KEEP_LISTED, true},
  };
  for (const directory_case& c : cases) {
    fake_disk disk("D");
    auto& listed_dir = disk.add_dir("E.obj");
    disk.add_file("a.obj");
    const common::file_list list =
        make_list({{"D/a.obj", false}, {"D/E.obj", false, 0, /*is_directory=*/true}});
    if (c.replaced_by_file) {
      listed_dir.kind = platform::entry_kind::other;
    }
    delete_selected(list, patterns_of(c.patterns), c.mode, {}, disk);
    EXPECT_EQ(disk.deleted(), (std::vector<std::string>{"D/a.obj"})) << c.name;
    EXPECT_TRUE(disk.exists("E.obj")) << c.name;
  }
}

TEST(Selection, ProtectedFilesStayInEitherMode) {
  const std::vector<listed> sources = {
      {"D/b.cpp", false}, {"D/zc", false},      {"D/foo.c", false},    {"D/Makefile", false},
      {"D/x.C", false},   {"D/res.rc2", false}, {"D/x.cpp.bak", false}};
  // "c" ends foo.c, "p" ends b.cpp, "e" ends Makefile, "2" ends res.rc2: none of them may go.
  EXPECT_EQ(deleted_by(sources, {"c", "p", "e", "2"}, DELETE_LISTED),
            (std::vector<std::string>{"D/zc"}));
  EXPECT_EQ(deleted_by(sources, {".obj"}, KEEP_LISTED),
            (std::vector<std::string>{"D/zc", "D/x.cpp.bak"}));
}

// A keep list never deletes a source, whatever the case of its name: old Windows projects
// carry MAIN.CPP and makefile. A delete list deletes what its patterns name, in their case.
TEST(Selection, SourcesInAnyCaseStayInAKeepList) {
  struct case_case {
    const char* path;
    const char* pattern;     // a delete list's pattern for it
    bool kept_by_keep_list;  // with "!" and ".txt"
    bool deleted;            // by that pattern
  };
  const case_case cases[] = {
      {"D/MAIN.CPP", ".CPP", true, true},        {"D/x.Hpp", ".Hpp", true, true},
      {"D/makefile", "makefile", true, true},    {"D/GNUmakefile", "makefile", true, true},
      {"D/APP.RC2", ".RC2", true, true},         {"D/RESOURCE.H", ".H", true, true},
      {"D/sub/Lib.LIB", ".LIB", true, true},     {"D/OLD.DSW", "DSW", true, true},
      {"D/GNUMakefile", "akefile", true, false},  // ends with "Makefile" itself
      {"D/MAIN.CPP.BAK", ".BAK", false, true},   {"D/Makefile.in", ".in", false, true},
      {"D/notes.TXT", ".TXT", false, true},  // patterns keep their case in either mode
      {"D/src/x.cxx", ".cxx", false, true},
  };
  for (const case_case& c : cases) {
    const std::vector<std::string> by_keep_list =
        deleted_by({{c.path, false}}, {".txt"}, KEEP_LISTED);
    EXPECT_EQ(by_keep_list.empty(), c.kept_by_keep_list) << c.path;
    const std::vector<std::string> by_pattern =
        deleted_by({{c.path, false}}, {c.pattern}, DELETE_LISTED);
    EXPECT_EQ(by_pattern.size() == 1, c.deleted) << c.path << " with " << c.pattern;
  }
}

// The program's own files, as the guard sees them: by identity, found through the listed id,
// the name, or where the listing's ids cannot be trusted, through every selected entry.
TEST(Selection, GuardedFilesStayUnderAnyName) {
  struct guard_case {
    const char* name;
    const char* file;                     // the guarded file's name in D/bin
    std::optional<std::uint64_t> listed;  // the id the listing gave, where not the real one
    std::vector<std::string> names;       // the guarded files' own names
    int questions;                        // how many entries the disk is asked about
    common::listed_ids trust;             // how far bin's listing ids can be trusted
  };
  constexpr auto reliable = common::listed_ids::reliable;
  constexpr auto as_queried = common::listed_ids::as_queried;
  constexpr auto unreliable = common::listed_ids::unreliable;
  const std::vector<std::string> own = {"tool.obj"};
  const guard_case cases[] = {
      {"the listed id finds it without asking", "tool.obj", std::nullopt, {}, 0, reliable},
      // An overlay after a copy-up lists the upper inode, and reports the lower one.
      {"a listed id that misleads, found by its name", "tool.obj", 555, own, 1, reliable},
      {"a name matches whatever its case", "TOOL.OBJ", 555, own, 1, reliable},
      {"a hard link of another name where ids cannot be trusted", "alias.obj", 555, own, 3,
       unreliable},
      // On a file system that lists true ids, only the candidates cost a question.
      {"a trusted listing asks about named entries only", "tool.obj", std::nullopt, own, 0,
       reliable},
      {"the listed id where ids cannot be trusted", "alias.obj", std::nullopt, {}, 2, unreliable},
      // Where the listing's ids are what asking would answer, nothing is asked again: the id
      // finds a hard link, the name a file that its spelling numbers apart.
      {"a listed id as queried finds a hard link", "alias.obj", std::nullopt, own, 0, as_queried},
      {"a name keeps it where ids are as queried", "TOOL.OBJ", 555, own, 0, as_queried},
      // A listing that gave no number for an entry says nothing of it, whatever it claims.
      {"an entry listed without a number is asked about", "alias.obj", 0, {}, 1, as_queried},
      {"an entry without a number on a trusted volume", "alias.obj", 0, {}, 1, reliable},
  };
  for (const guard_case& c : cases) {
    fake_disk disk("D");
    const auto& guarded_file = disk.add_file(std::string("bin/") + c.file);
    const auto& other = disk.add_file("bin/other.obj");
    const auto& third = disk.add_file("bin/third.obj");
    common::file_list list =
        make_list({{std::string("D/bin/") + c.file, false, c.listed.value_or(guarded_file.id)},
                   {"D/bin/other.obj", false, other.id},
                   {"D/bin/third.obj", false, third.id}});
    list.set_identity(common::file_list::root_dir, common::dir_identity{{fake_disk::device, 1}});
    list.set_identity(1, common::dir_identity{*disk.identity_of("D/bin"), c.trust});
    guarded_files guarded;
    guarded.identities = {{fake_disk::device, guarded_file.id}, {fake_disk::device, 9999}};
    for (const std::string& n : c.names) {
      guarded.add_name(n);
    }
    delete_selected(list, patterns_of({".obj", ".OBJ"}), DELETE_LISTED, guarded, disk);
    EXPECT_TRUE(disk.exists(std::string("bin/") + c.file)) << c.name;
    EXPECT_FALSE(disk.exists("bin/other.obj")) << c.name;
    EXPECT_FALSE(disk.exists("bin/third.obj")) << c.name;
    EXPECT_EQ(static_cast<int>(disk.count(testing::call_kind::asked_identity)), c.questions)
        << c.name;
  }
}

TEST(Selection, WithoutADirectoryRecordEveryEntryIsAskedAbout) {
  fake_disk disk("D");
  const auto& file = disk.add_file("x.obj");
  disk.add_file("y.obj");
  const common::file_list list = make_list({{"D/x.obj", false, 1}, {"D/y.obj", false, 2}});
  guarded_files guarded;
  guarded.identities = {{fake_disk::device, file.id}};
  delete_selected(list, patterns_of({".obj"}), DELETE_LISTED, guarded, disk);
  EXPECT_EQ(disk.deleted(), (std::vector<std::string>{"D/y.obj"}));
}

// A mirror of the program's folder (bindfs) lists the program's inode number on a device of
// its own: the number alone keeps it, on any device.
TEST(Selection, AGuardedInodeNumberKeepsTheEntryOnAnyDevice) {
  fake_disk disk("D");
  const auto& file = disk.add_file("x.obj");
  disk.add_file("y.obj");
  common::file_list list = make_list({{"D/x.obj", false, file.id}, {"D/y.obj", false, 12345}});
  list.set_identity(common::file_list::root_dir, common::dir_identity{{fake_disk::device, 1}});
  guarded_files guarded;
  guarded.identities = {{fake_disk::device + 1, file.id}};
  delete_selected(list, patterns_of({".obj"}), DELETE_LISTED, guarded, disk);
  EXPECT_EQ(disk.deleted(), (std::vector<std::string>{"D/y.obj"}));
  EXPECT_EQ(static_cast<int>(disk.count(testing::call_kind::asked_identity)), 0);
}

// FUSE numbers a FAT file by the spelling it was reached by, so the program started as
// BIN/MORVASTEL has another number than the listed bin/morvastel, and asking the disk finds a
// stranger. Where the listing's numbers cannot be trusted, a guarded name keeps the entry.
TEST(Selection, WhereNumbersCannotBeTrustedAGuardedNameKeepsTheEntry) {
  struct trust_case {
    common::listed_ids trust;
    std::vector<std::string> deleted;
    int questions;
  };
  const trust_case cases[] = {
      // Only the named entries are asked about, and found to be strangers.
      {common::listed_ids::reliable, {"D/MORVASTEL", "D/Morvastel.Txt", "D/x.obj"}, 2},
      // Only the unnamed entry is asked about.
      {common::listed_ids::unreliable, {"D/x.obj"}, 1},
      // Nothing is asked: the listed number is what asking would answer.
      {common::listed_ids::as_queried, {"D/x.obj"}, 0},
  };
  for (const trust_case& c : cases) {
    const int trust = static_cast<int>(c.trust);
    fake_disk disk("D");
    disk.add_file("MORVASTEL");
    disk.add_file("Morvastel.Txt");
    disk.add_file("x.obj");
    common::file_list list = make_list(
        {{"D/MORVASTEL", false, 31}, {"D/Morvastel.Txt", false, 32}, {"D/x.obj", false, 33}});
    list.set_identity(common::file_list::root_dir,
                      common::dir_identity{{fake_disk::device, 1}, c.trust});
    guarded_files guarded;
    guarded.identities = {{fake_disk::device, 9999}};  // what the program's own spelling gave
    guarded.add_name("morvastel");
    guarded.add_name("morvastel.txt");
    delete_selected(list, patterns_of({}), KEEP_LISTED, guarded, disk);
    EXPECT_EQ(disk.deleted(), c.deleted) << "trust " << trust;
    EXPECT_EQ(static_cast<int>(disk.count(testing::call_kind::asked_identity)), c.questions)
        << "trust " << trust;
  }
}

// Where not one guarded file could be identified (no image of the running program, its files
// not found by their paths), nothing tells a file under a guarded name from the guarded one.
TEST(Selection, WithNoGuardedIdentityAGuardedNameKeepsTheEntryOnEveryListing) {
  for (const common::listed_ids trust :
       {common::listed_ids::reliable, common::listed_ids::as_queried,
        common::listed_ids::unreliable}) {
    fake_disk disk("D");
    const auto& own = disk.add_file("morvastel");
    const auto& other = disk.add_file("x.obj");
    common::file_list list =
        make_list({{"D/morvastel", false, own.id}, {"D/x.obj", false, other.id}});
    list.set_identity(common::file_list::root_dir,
                      common::dir_identity{{fake_disk::device, 1}, trust});
    guarded_files guarded;
    guarded.add_name("morvastel");
    delete_selected(list, patterns_of({}), KEEP_LISTED, guarded, disk);
    EXPECT_EQ(disk.deleted(), std::vector<std::string>{"D/x.obj"}) << static_cast<int>(trust);
    EXPECT_EQ(static_cast<int>(disk.count(testing::call_kind::asked_identity)), 0);
  }
}

TEST(Selection, ACandidateThatCannotBeAskedAboutIsKept) {
  fake_disk disk("D");  // the listed file is gone from the disk by the time of the pass
  common::file_list list = make_list({{"D/tool.obj", false, 5}});
  list.set_identity(common::file_list::root_dir, common::dir_identity{{fake_disk::device, 1}});
  guarded_files guarded;
  guarded.identities = {{fake_disk::device, 5}};
  delete_selected(list, patterns_of({".obj"}), DELETE_LISTED, guarded, disk);
  EXPECT_TRUE(disk.deleted().empty());
}

// A keep list run on a checkout, or a delete list whose suffixes happen to end repository
// files ("config", "HEAD", ".idx"), never reaches a repository's database, at any depth.
TEST(Selection, NothingInVersionControlFoldersGoes) {
  struct vcs_case {
    const char* name;
    std::vector<std::string> patterns;
    common::deletion_mode mode;
  };
  const vcs_case modes[] = {
      {"keep list", {".txt"}, KEEP_LISTED},
      {"delete list",
       {"config", "HEAD", ".idx", "index", "packed-refs", "entries", ".obj"},
       DELETE_LISTED},
  };
  const std::vector<listed> paths = {
      {"D/.git/config", false},
      {"D/.git/HEAD", false},
      {"D/.git/objects/pack/p.idx", false},
      {"D/.git/objects/pack", true, 0, true},
      {"D/.git/objects", true, 0, true},
      {"D/.git", true, 0, true},
      {"D/vendor/lib/.git/packed-refs", false},
      {"D/vendor/lib/.git", true, 0, true},
      {"D/vendor/lib/.GIT/index", false},  // ASCII case ignored, on every platform
      {"D/vendor/lib/.GIT", true, 0, true},
      {"D/sub/.git", false},  // a submodule's or worktree's link file
      {"D/sub/.Git", false},
      {"D/sub/x.obj", false},
      {"D/sub", true, 0, true},
      {"D/vendor/lib", true, 0, true},
      {"D/vendor", true, 0, true},
      {"D/h/.hg/store/00changelog.i", false},
      {"D/s/.svn/entries", false},
      {"D/b/.bzr/branch/format", false},
      {"D/c/CVS/Entries", false},
      {"D/c/cvs/Root", false},
      {"D/out/a.obj", false},
      {"D/out/.gitignore", false},  // a name that begins with one is no such folder
      {"D/out/.github/config", false},
      {"D/out/x.git/HEAD", false},  // a bare repository is not told
  };
  for (const vcs_case& c : modes) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> deleted = deleted_by(paths, c.patterns, c.mode);
    for (const std::string& path : deleted) {
      EXPECT_TRUE(path.rfind("D/out/", 0) == 0 || path == "D/sub/x.obj") << path;
    }
    EXPECT_NE(std::find(deleted.begin(), deleted.end(), "D/out/x.git/HEAD"), deleted.end());
  }
  EXPECT_EQ(deleted_by(paths, {".obj", "config", ".gitignore"}, DELETE_LISTED),
            (std::vector<std::string>{"D/sub/x.obj", "D/out/a.obj", "D/out/.gitignore",
                                      "D/out/.github/config"}));
}

// The directory the user named is cleaned as asked, even where it is a repository's own
// folder: what lies below it is then judged as anywhere else.
TEST(Selection, ARootThatIsAVersionControlFolderIsCleanedAsAsked) {
  fake_disk disk(".git");
  const common::file_list list =
      testing::list_of(".git", {{".git/gc.log", false}, {".git/logs/HEAD", false}});
  delete_selected(list, patterns_of({".log", "HEAD"}), DELETE_LISTED, {}, disk);
  EXPECT_EQ(disk.deleted(), (std::vector<std::string>{".git/gc.log", ".git/logs/HEAD"}));
}

// The verdicts that the preview counts: why each entry stays.
TEST(Selection, SaysWhyEachEntryStays) {
  const std::vector<listed> paths = {{"D/a.obj", false, 11},    {"D/b.cpp", false, 12},
                                     {"D/own.obj", false, 13},  {"D/S/x.txt", false, 14},
                                     {"D/S", true, 15},         {"D/.git/y.obj", false, 16},
                                     {"D/.git", true, 17, true}};
  struct verdict_case {
    common::deletion_mode mode;
    std::vector<verdict> verdicts;  // in list order
  };
  const verdict_case cases[] = {
      {DELETE_LISTED,
       {verdict::selected, verdict::not_selected, verdict::kept_as_guarded, verdict::not_selected,
        verdict::not_offered, verdict::kept_for_version_control, verdict::not_offered}},
      {KEEP_LISTED,
       {verdict::not_selected, verdict::kept_as_protected, verdict::not_selected, verdict::selected,
        verdict::not_offered, verdict::not_selected, verdict::not_offered}},
  };
  for (const verdict_case& c : cases) {
    fake_disk disk("D");
    disk.add_file("a.obj");
    disk.add_file("b.cpp");
    auto& own = disk.add_file("own.obj");
    own.id = 13;
    disk.add_file("S/x.txt");
    common::file_list list = make_list(paths);
    // S as the walk records it: the guard asks about x.txt in it.
    list.set_identity(1, common::dir_identity{{fake_disk::device, disk.find_node("S")->id}});
    guarded_files guarded;
    guarded.identities = {{fake_disk::device, 13}};
    const common::pattern_list patterns = patterns_of({".obj"});
    selection s(list, patterns, c.mode, guarded, disk);
    std::vector<verdict> got;
    s.judge_each([&](const common::file_entry& /*entry*/, verdict v) { got.push_back(v); });
    EXPECT_EQ(got, c.verdicts) << c.mode;
  }
}

}  // namespace
}  // namespace morvastel::clean
