// The built Windows programs in the code pages they meet: 1252 and 932, each with the manifest
// (UTF-8 as the process's code page) and without it (the system's own code page, as Windows
// before 10 1903 runs them). Every name reaches its own file, never a look-alike of it.
//
// Wine takes a process's code page from its locale, so each run goes through the host's shell
// with LC_ALL set, and a locale of the test's own (made with localedef) for Japanese.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/exact_files_win32.hpp"
#include "support/installed_program.hpp"
#include "support/special_files.hpp"
#include "support/test_platform.hpp"

namespace morvastel::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// `wide` in `code_page`, which carries it.
std::string bytes_in(unsigned code_page, std::wstring_view wide) {
  if (wide.empty()) {
    return {};
  }
  const int n = ::WideCharToMultiByte(code_page, 0, wide.data(), static_cast<int>(wide.size()),
                                      nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  ::WideCharToMultiByte(code_page, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n,
                        nullptr, nullptr);
  return out;
}

std::string utf8_of(std::wstring_view wide) {
  return bytes_in(CP_UTF8, wide);
}

// Whether `code_page` writes `wide` exactly: no character left out or written as another.
bool carries(unsigned code_page, std::wstring_view wide) {
  if (code_page == CP_UTF8) {
    return true;
  }
  BOOL used_default = FALSE;
  const int n =
      ::WideCharToMultiByte(code_page, WC_NO_BEST_FIT_CHARS, wide.data(),
                            static_cast<int>(wide.size()), nullptr, 0, nullptr, &used_default);
  return n > 0 && used_default == FALSE;
}

std::string quoted(const std::string& text) {
  return "'" + text + "'";
}

struct code_page_run {
  const char* locale;
  unsigned code_page;  // the system's: the process's own too without the manifest
  bool manifest;

  // The code page the program's bytes are in.
  unsigned process_code_page() const {
    return manifest ? CP_UTF8 : code_page;
  }
  std::string what() const {
    return std::to_string(code_page) + (manifest ? " with the manifest" : " without the manifest");
  }
};

const code_page_run code_page_runs[] = {
    {"en_US.UTF-8", 1252, true},
    {"en_US.UTF-8", 1252, false},
    {"ja_JP.UTF-8", 932, true},
    {"ja_JP.UTF-8", 932, false},
};

struct run_result {
  int status{-1};  // 143 for a program that waited at its end and was ended
  std::string out;
  std::string err;
};

// The locales of the runs, made once into a folder of this test program's own.
class CodePage : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!running_under_wine()) {
      return;
    }
    locales_ = new temp_tree();
    const std::string dir = host_path_of(locales_->root());
    made_ = run_on_host("localedef -i ja_JP -f UTF-8 " + quoted(dir + "/ja_JP.UTF-8") +
                            " && localedef -i en_US -f UTF-8 " + quoted(dir + "/en_US.UTF-8"),
                        120s);
  }
  static void TearDownTestSuite() {
    delete locales_;
    locales_ = nullptr;
  }
  void SetUp() override {
    if (!running_under_wine()) {
      GTEST_SKIP() << "only wine runs a program in a code page of the test's choosing";
    }
    if (!made_) {
      GTEST_SKIP() << "localedef cannot make the locales";
    }
  }

  // A copy of the cleaner, or with `preview` of the preview, of the build `run` names, in
  // `home` as "morvastel.exe", with `config` beside it.
  static fs::path install(const fs::path& home, const code_page_run& run, const std::string& config,
                          bool preview = false) {
    const std::string built = built_program(preview, run.manifest);
    fs::path program = home / (preview ? L"morvastel-preview.exe" : L"morvastel.exe");
    ::CopyFileW(fs::path(built).c_str(), exact_form(program).c_str(), FALSE);
    make_exact_file(home / L"morvastel.txt", config);
    return program;
  }

  // Runs `program` with `args` in the directory `cwd`, in `run`'s locale, through the host's
  // shell; a program that prints its three lines is left a moment to idle, then ended.
  static run_result run_program(const code_page_run& run, const fs::path& program,
                                const fs::path& cwd, const std::vector<std::wstring>& args) {
    const temp_tree scratch;
    const std::string at = host_path_of(scratch.root());
    // LOCPATH is a list with colons between its folders: the host's path of a folder of
    // drive C: holds one ("dosdevices/c:"), its real path none.
    std::string line = "LOCPATH=\"$(realpath " + quoted(host_path_of(locales_->root())) +
                       ")\" LC_ALL=" + run.locale + " wine " + quoted(utf8_of(program.wstring()));
    for (const std::wstring& arg : args) {
      line += " " + quoted(utf8_of(arg));
    }
    const std::string out = quoted(at + "/out");
    {
      std::ofstream script(scratch.at("run.sh"), std::ios::binary);
      script << "cd " << quoted(host_path_of(cwd)) << " || exit 1\n"
             << line << " > " << out << " 2> " << quoted(at + "/err") << " &\n"
             << "pid=$!\nn=0\n"
             << "while kill -0 $pid 2>/dev/null && [ $n -lt 1200 ]; do\n"
             << "  lines=$(grep -c '' " << out << " 2>/dev/null) || lines=0\n"
             << "  [ \"$lines\" -ge 3 ] && break\n"
             << "  sleep 0.1; n=$((n+1))\n"
             << "done\n"
             << "sleep 0.3\nkill $pid 2>/dev/null\nwait $pid\n"
             << "echo $? $n > " << quoted(at + "/status") << "\n";
    }
    run_result result;
    EXPECT_TRUE(run_on_host("sh " + quoted(at + "/run.sh"), 150s));
    std::ifstream status(scratch.at("status"));
    int waited = 0;
    status >> result.status >> waited;
    result.err += waited >= 1200 ? "(no three lines within two minutes)" : "";
    std::stringstream out_text;
    out_text << std::ifstream(scratch.at("out"), std::ios::binary).rdbuf();
    result.out = out_text.str();
    std::stringstream err_text;
    err_text << std::ifstream(scratch.at("err"), std::ios::binary).rdbuf();
    result.err = err_text.str();
    return result;
  }

  static bool ran_to_its_wait(const run_result& r) {
    return r.status == 143 && r.err.empty() && r.out.find("\rmorvastel : ") != std::string::npos;
  }

 private:
  static temp_tree* locales_;
  static bool made_;
};

temp_tree* CodePage::locales_ = nullptr;
bool CodePage::made_ = false;

// Makes each file (directories on the way too), "/" between names.
void make_files(const fs::path& root, const std::vector<std::wstring>& files) {
  for (const std::wstring& f : files) {
    fs::path at = root;
    std::size_t from = 0;
    for (std::size_t slash; (slash = f.find(L'/', from)) != std::wstring::npos; from = slash + 1) {
      at /= f.substr(from, slash - from);
      if (!exists_exactly(at)) {
        make_exact_dir(at);
      }
    }
    make_exact_file(at / f.substr(from));
  }
}

bool exists_below(const fs::path& root, const std::wstring& relative) {
  return exists_exactly(root / fs::path(relative).make_preferred());
}

struct name_case {
  const char* what;
  std::wstring config;  // written in the bytes the program matches
  std::vector<std::wstring> files;
  std::vector<std::wstring> gone;  // the rest stays
};

const name_case name_cases[] = {
    {"a look-alike beside a protected source is deleted as itself, the source stays",
     L".CPP\n",
     {L"x.cpp", L"\uFF38.CPP", L"e.cpp", L"\u00C9.CPP"},
     {L"\uFF38.CPP", L"\u00C9.CPP"}},
    {"keep mode: a look-alike of a kept file goes, the kept file stays",
     L"!\n.obj\n",
     {L"k.obj", L"\uFF2B.OBJ"},
     {L"\uFF2B.OBJ"}},
    {"a look-alike directory's own files are cleaned, its twin's only once",
     L"!\n.keep\n",
     {L"build/a.keep", L"build/b.tmp", L"\uFF22uild/c.tmp", L"\uFF22uild/d.keep"},
     {L"build/b.tmp", L"\uFF22uild/c.tmp"}},
    {"names outside code page 1252 are cleaned as themselves",
     L".obj\n",
     {L"\u0444\u0430\u0439\u043B.obj", L"\U0001F600.obj", L"\uFF41.obj", L"a.obj", L"a.cpp",
      L"\u0444\u0430\u0439\u043B.cpp", L"\u041F\u0440\u043E\u0435\u043A\u0442/in.obj"},
     {L"\u0444\u0430\u0439\u043B.obj", L"\U0001F600.obj", L"\uFF41.obj", L"a.obj",
      L"\u041F\u0440\u043E\u0435\u043A\u0442/in.obj"}},
    {"keep mode: names outside code page 1252 go unless kept",
     L"!\n.txt\n",
     {L"\u0444\u0430\u0439\u043B.obj", L"\u0437\u0430\u043C\u0435\u0442\u043A\u0430.txt",
      L"\U0001F600.bin", L"notes.txt"},
     {L"\u0444\u0430\u0439\u043B.obj", L"\U0001F600.bin"}},
    {"code page 932: a second byte 0x5C is no separator",
     L".obj\n",
     {L"\u8868/in.obj", L"\u30BD/in.obj", L"\u8868\u8868x.obj", L"\u8868/\u8868/deep.obj"},
     {L"\u8868/in.obj", L"\u30BD/in.obj", L"\u8868\u8868x.obj", L"\u8868/\u8868/deep.obj"}},
    {"code page 932: a pattern with a directory whose second byte is 0x5C",
     L"\u8868\\in.obj\n",
     {L"\u8868/in.obj", L"\u8868in.obj", L"\u30BD/in.obj", L"\u8868/\u8868/in.obj"},
     {L"\u8868/in.obj", L"\u8868/\u8868/in.obj"}},
};

TEST_F(CodePage, EveryNameIsCleanedAsItselfInEitherMode) {
  for (const code_page_run& run : code_page_runs) {
    for (const name_case& c : name_cases) {
      SCOPED_TRACE(run.what() + ": " + c.what);
      if (!carries(run.process_code_page(), c.config)) {
        continue;  // no configuration of this code page can say it
      }
      exact_tree home;
      exact_tree t;
      make_files(t.root(), c.files);
      const fs::path program =
          install(home.root(), run, bytes_in(run.process_code_page(), c.config));
      const run_result r = run_program(run, program, t.root(), {t.root().wstring()});
      EXPECT_TRUE(ran_to_its_wait(r)) << r.status << " " << r.out << r.err;
      for (const std::wstring& f : c.files) {
        const bool gone = std::find(c.gone.begin(), c.gone.end(), f) != c.gone.end();
        EXPECT_EQ(exists_below(t.root(), f), !gone) << utf8_of(f);
      }
    }
  }
}

TEST_F(CodePage, ThePreviewShowsEachNameOnce) {
  for (const code_page_run& run : code_page_runs) {
    SCOPED_TRACE(run.what());
    exact_tree home;
    exact_tree t;
    make_files(t.root(), {L"build/b.tmp", L"\uFF22uild/c.tmp", L"\u8868/d.tmp"});
    const fs::path program = install(home.root(), run, ".tmp\n", true);
    const run_result r = run_program(run, program, t.root(), {L"."});
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> lines;
    std::istringstream in(r.out);
    for (std::string l; std::getline(in, l);) {
      if (!l.empty() && l.back() == '\r') {
        l.pop_back();
      }
      lines.push_back(l);
    }
    ASSERT_EQ(lines.size(), 3U) << r.out;
    EXPECT_EQ(std::count(lines.begin(), lines.end(), ".\\build\\b.tmp"), 1);
    // The directory's name, then a separator of its own, in the program's bytes.
    if (carries(run.process_code_page(), L"\u8868")) {
      const std::string deep = bytes_in(run.process_code_page(), L".\\\u8868\\d.tmp");
      EXPECT_EQ(std::count(lines.begin(), lines.end(), deep), 1) << r.out;
    }
  }
}

TEST_F(CodePage, ADirectoryArgumentReachesThatDirectoryOnly) {
  // The argument ends with a character whose second byte in code page 932 is 0x5C: the paths
  // go on from it with a separator of their own, and nothing beside it is reached.
  for (const code_page_run& run : code_page_runs) {
    SCOPED_TRACE(run.what());
    exact_tree home;
    exact_tree t;
    make_files(t.root(), {L"\u8868/in.obj", L"\u8868\u8868.obj", L"\u8868\u8868/x.obj"});
    const fs::path program = install(home.root(), run, ".obj\n");
    const std::wstring dir = t.root().wstring() + L"\\\u8868";
    const run_result r = run_program(run, program, t.root(), {dir});
    if (!carries(run.process_code_page(), dir)) {
      EXPECT_EQ(r.status, 2) << r.out;
      EXPECT_TRUE(exists_below(t.root(), L"\u8868/in.obj"));
    } else {
      EXPECT_TRUE(ran_to_its_wait(r)) << r.status << " " << r.out << r.err;
      EXPECT_FALSE(exists_below(t.root(), L"\u8868/in.obj"));
    }
    EXPECT_TRUE(exists_below(t.root(), L"\u8868\u8868.obj"));
    EXPECT_TRUE(exists_below(t.root(), L"\u8868\u8868/x.obj"));
  }
}

TEST_F(CodePage, AnArgumentTheCodePageCannotCarryIsRefused) {
  // Written as look-alikes, "Ｂuild" is "Build" (the directory build, to a case-blind
  // lookup) and fullwidth dots are "..": the parent.
  struct argument_case {
    std::wstring argument;
    std::wstring cleaned;  // below the tree, where the argument is carried
  };
  const argument_case cases[] = {
      {L"\uFF22uild", L"\uFF22uild/a.obj"},
      {L"\uFF0E\uFF0E", L"sub/\uFF0E\uFF0E/a.obj"},
      {L"\u041F\u0440\u043E\u0435\u043A\u0442", L"\u041F\u0440\u043E\u0435\u043A\u0442/a.obj"},
  };
  for (const code_page_run& run : code_page_runs) {
    for (const argument_case& c : cases) {
      SCOPED_TRACE(run.what() + ": " + utf8_of(c.argument));
      exact_tree home;
      exact_tree t;
      make_files(t.root(), {L"top.obj", L"build/a.obj", L"sub/s.obj", c.cleaned});
      const fs::path program = install(home.root(), run, ".obj\n");
      const fs::path cwd = c.cleaned.starts_with(L"sub/") ? t.root() / L"sub" : fs::path(t.root());
      const run_result r = run_program(run, program, cwd, {c.argument});
      const bool carried = carries(run.process_code_page(), c.argument);
      if (carried) {
        EXPECT_TRUE(ran_to_its_wait(r)) << r.status << " " << r.out << r.err;
      } else {
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
      }
      EXPECT_EQ(exists_below(t.root(), c.cleaned), !carried);
      for (const wchar_t* other : {L"top.obj", L"build/a.obj", L"sub/s.obj"}) {
        EXPECT_TRUE(exists_below(t.root(), other)) << utf8_of(other);
      }
    }
  }
}

TEST_F(CodePage, AConfigurationInTheSystemsCodePageMatchesTheNamesItSpells) {
  // As an older editor saves it: no UTF-8, no mark. Read as UTF-8, its keep list would keep
  // nothing outside ASCII.
  for (const code_page_run& run : code_page_runs) {
    SCOPED_TRACE(run.what());
    const std::wstring kept = run.code_page == 932 ? L"\u8868.bin" : L"\u00E9t\u00E9.bin";
    exact_tree home;
    exact_tree t;
    make_files(t.root(), {kept, L"other.bin", L"x.txt"});
    const fs::path program =
        install(home.root(), run, bytes_in(run.code_page, L"!\r\n.txt\r\n" + kept + L"\r\n"));
    const run_result r = run_program(run, program, t.root(), {t.root().wstring()});
    EXPECT_TRUE(ran_to_its_wait(r)) << r.status << " " << r.out << r.err;
    EXPECT_TRUE(exists_below(t.root(), kept));
    EXPECT_TRUE(exists_below(t.root(), L"x.txt"));
    EXPECT_FALSE(exists_below(t.root(), L"other.bin"));
  }
}

// Notepad's "Unicode" and cmd /u write UTF-16: decoded into the program's code page, its keep
// list keeps what it names; a character that the code page cannot spell is not guessed at.
TEST_F(CodePage, AConfigurationInUtf16IsReadInTheProgramsCodePage) {
  struct utf16_case {
    const char* what;
    std::string mark;
    std::wstring kept;
  };
  for (const code_page_run& run : code_page_runs) {
    const std::wstring native = run.code_page == 932 ? L"\u8868.keep" : L"\u00E9t\u00E9.keep";
    const utf16_case cases[] = {
        {"with its mark", "\xFF\xFE", native},
        {"without a mark", "", native},
        {"a character outside the code page", "\xFF\xFE", L"\U0001F600.keep"},
    };
    for (const utf16_case& c : cases) {
      SCOPED_TRACE(run.what() + ": " + c.what);
      exact_tree home;
      exact_tree t;
      make_files(t.root(), {c.kept, L"other.bin", L"x.txt"});
      const std::wstring text = L"!\r\n.txt\r\n" + c.kept + L"\r\n";
      const std::string utf16(reinterpret_cast<const char*>(text.data()),
                              text.size() * sizeof(wchar_t));
      const fs::path program = install(home.root(), run, c.mark + utf16);
      const run_result r = run_program(run, program, t.root(), {t.root().wstring()});
      if (carries(run.process_code_page(), c.kept)) {
        EXPECT_TRUE(ran_to_its_wait(r)) << r.status << " " << r.out << r.err;
        EXPECT_FALSE(exists_below(t.root(), L"other.bin"));
      } else {
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        EXPECT_NE(r.out.find("\runable to read "), std::string::npos) << r.out;
        EXPECT_TRUE(exists_below(t.root(), L"other.bin"));
      }
      EXPECT_TRUE(exists_below(t.root(), c.kept));
      EXPECT_TRUE(exists_below(t.root(), L"x.txt"));
    }
  }
}

// A line added by "echo ... >>" in cmd is in another code page: with the UTF-8 mark the file
// is still UTF-8, and the line spoils none of the others.
TEST_F(CodePage, AMarkedConfigurationIsUtf8WhateverFollows) {
  for (const code_page_run& run : code_page_runs) {
    SCOPED_TRACE(run.what());
    exact_tree home;
    exact_tree t;
    make_files(t.root(), {L"a.keep", L"S/b.keep", L"c.obj"});
    const fs::path program = install(home.root(), run, "\xEF\xBB\xBF!\r\n.keep\r\n// caf\xE9\r\n");
    const run_result r = run_program(run, program, t.root(), {t.root().wstring()});
    EXPECT_TRUE(ran_to_its_wait(r)) << r.status << " " << r.out << r.err;
    EXPECT_TRUE(exists_below(t.root(), L"a.keep"));
    EXPECT_TRUE(exists_below(t.root(), L"S/b.keep"));
    EXPECT_FALSE(exists_below(t.root(), L"c.obj"));
  }
}

TEST_F(CodePage, TheProgramReadsTheConfigurationBesideItselfOnly) {
  // A look-alike folder beside its twin, and a folder outside code page 1252.
  for (const code_page_run& run : code_page_runs) {
    for (const std::wstring& folder :
         {std::wstring(L"\uFF34ools"), std::wstring(L"\u0418\u0432\u0430\u043D")}) {
      SCOPED_TRACE(run.what() + ": " + utf8_of(folder));
      exact_tree base;
      make_exact_dir(base.root() / folder);
      make_exact_dir(base.root() / L"Tools");
      make_exact_file(base.root() / L"Tools" / L"morvastel.txt", "!\n");
      exact_tree t;
      make_files(t.root(), {L"a.obj", L"b.bin"});
      const fs::path program = install(base.root() / folder, run, ".obj\n");
      const run_result r = run_program(run, program, t.root(), {t.root().wstring()});
      EXPECT_TRUE(ran_to_its_wait(r)) << r.status << " " << r.out << r.err;
      EXPECT_EQ(r.out.find("unable"), std::string::npos) << r.out;
      EXPECT_FALSE(exists_below(t.root(), L"a.obj"));
      EXPECT_TRUE(exists_below(t.root(), L"b.bin"));
    }
  }
}

}  // namespace
}  // namespace morvastel::testing
