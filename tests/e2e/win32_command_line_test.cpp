// The Windows programs through real command lines, parsed by the C runtime as a user's are:
// a quoted path with a trailing backslash, as tab completion writes it and as Explorer passes
// a drive root, reaches the programs as the path it names.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/installed_program.hpp"
#include "support/process.hpp"
#include "support/program_run.hpp"
#include "support/temp_tree.hpp"
#include "support/test_platform.hpp"

namespace morvastel::testing {
namespace {

namespace fs = std::filesystem;

// The tests' command_line_tool.exe, built beside this test program.
std::string tool() {
  char self[MAX_PATH] = {};
  const DWORD n = ::GetModuleFileNameA(nullptr, self, MAX_PATH);
  return (fs::path(std::string(self, n)).parent_path() / "command_line_tool.exe").string();
}

void write_file(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  ASSERT_TRUE(out) << path.string();
}

// Runs `line` as a batch file's only command through cmd /c and returns what it printed on
// standard output, once it has ended by itself.
std::string through_cmd(const temp_tree& scratch, const std::string& line) {
  const fs::path batch = scratch.at("run.cmd");
  write_file(batch, "@" + line + "\r\n");
  const char* comspec = std::getenv("COMSPEC");
  const std::string cmd = comspec != nullptr ? comspec : "C:\\windows\\system32\\cmd.exe";
  child_process p(cmd, {cmd, "/c", batch.string()});
  p.read_until("\x01", line_timeout);  // everything, to the end
  EXPECT_TRUE(p.wait_exit(line_timeout).has_value()) << line;
  return p.out();
}

std::string quoted(const std::string& path) {
  return "\"" + path + "\"";
}

TEST(Win32CommandLine, TheArgumentsAsTheUserMeantThem) {
  temp_tree scratch;
  const struct {
    std::string line;
    std::string printed;
  } cases[] = {
      {"\"C:\\\"", "[C:\\]\r\n"},
      {"\"C:\\My Build\\\" --null", "[C:\\My Build\\]\r\n[--null]\r\n"},
      {"\"C:\\a\\\" \"D:\\b\\\"", "[C:\\a\\]\r\n[D:\\b\\]\r\n"},
      {"\"C:\\My Build\"", "[C:\\My Build]\r\n"},
      {"\"C:\\My Build\\\\\"", "[C:\\My Build\\]\r\n"},
      // A batch file's "%~dp0"build: the folder beside the batch file, not its parent.
      {"\"C:\\My Project\\\"build", "[C:\\My Project\\build]\r\n"},
      {"\"C:\\a\\\"b c", "[C:\\a\\b]\r\n[c]\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(through_cmd(scratch, quoted(tool()) + " args " + c.line), c.printed);
  }
}

TEST(Win32CommandLine, ThePreviewListsTheFolderThatAQuotedTrailingBackslashNames) {
  temp_tree home;
  const installed_program program(home.root());
  program.write_config(".obj\n");
  const fs::path preview = home.at("morvastel-preview.exe");
  fs::copy_file(preview_under_test(), preview);
  temp_tree tree;
  tree.file("My Build/a.obj");
  tree.file("My Build/b.cpp");
  const std::string dir = tree.at("My Build").string() + "\\";
  const std::string listed = dir + "a.obj";
  EXPECT_EQ(through_cmd(tree, quoted(preview.string()) + " " + quoted(dir)), listed + "\r\n");
  EXPECT_EQ(through_cmd(tree, quoted(preview.string()) + " " + quoted(dir) + " --null"),
            listed + std::string(1, '\0'));
}

// The cleaner never ends by itself after a clean: the tool ends it, told to once the cleaner's
// last timing line shows that the clean is done. Handed more than its one DIR, it cleans
// nothing and ends at once.
TEST(Win32CommandLine, TheCleanerCleansTheFolderThatAQuotedTrailingBackslashNames) {
  struct line_case {
    const char* what;
    std::string argument;  // after the program's quoted path; "TREE" stands for the tree
    int status;
    std::vector<std::string> gone;
  };
  const line_case cases[] = {
      {"a quoted path with its trailing backslash",
       "\"TREE\\My Project\\\"",
       124,
       {"My Project/a.obj", "My Project/build/c.obj"}},
      {"a batch file's \"%~dp0\"build",
       "\"TREE\\My Project\\\"build",
       124,
       {"My Project/build/c.obj"}},
      {"further arguments are a usage error", "\"TREE\\My Project\\\" extra arguments", 2, {}},
  };
  for (const line_case& c : cases) {
    SCOPED_TRACE(c.what);
    temp_tree home;
    const installed_program program(home.root());
    program.write_config(".obj\n");
    temp_tree tree;
    const std::vector<std::string> files = {"My Project/a.obj", "My Project/build/c.obj",
                                            "My Project/b.cpp"};
    for (const std::string& f : files) {
      tree.file(f);
    }
    std::string argument = c.argument;
    argument.replace(argument.find("TREE"), 4, tree.str());
    const fs::path line = tree.at("line.txt");
    write_file(line, quoted(program.path()) + " " + argument);
    const std::string stop_name =
        "morvastel-command-line-test-" + std::to_string(::GetCurrentProcessId());
    const std::unique_ptr<void, decltype(&::CloseHandle)> stop(
        ::CreateEventA(nullptr, TRUE, FALSE, stop_name.c_str()), &::CloseHandle);
    ASSERT_NE(stop.get(), nullptr) << ::GetLastError();
    // The seconds only bound a cleaner that never prints its last line.
    child_process p(tool(), {tool(), "run", "60", line.string(), stop_name});
    if (c.status == 124) {
      ASSERT_TRUE(p.read_until("morvastel : ", line_timeout)) << p.out() << p.err();
      ::SetEvent(stop.get());
    }
    EXPECT_EQ(p.wait_exit(line_timeout), c.status) << p.out() << p.err();
    for (const std::string& f : files) {
      const bool gone = std::find(c.gone.begin(), c.gone.end(), f) != c.gone.end();
      EXPECT_EQ(tree.exists(f), !gone) << f;
    }
  }
}

// Explorer's entry on a drive's background passes "C:\": the repaired argument is the drive's
// root, which both programs refuse. The configuration selects nothing, should the refusal ever
// fail.
TEST(Win32CommandLine, AQuotedDriveRootEndsInTheRootRefusal) {
  temp_tree home;
  const installed_program program(home.root());
  program.write_config(".morvastel-test-selects-nothing\n");
  const fs::path preview = home.at("morvastel-preview.exe");
  fs::copy_file(preview_under_test(), preview);
  temp_tree scratch;
  for (const auto& [path, name] :
       {std::pair<std::string, std::string>{program.path(), "morvastel"},
        std::pair<std::string, std::string>{preview.string(), "morvastel-preview"}}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(through_cmd(scratch, quoted(path) + " \"C:\\\" 2>&1"),
              name + ": refusing to clean the root of a file system: C:\\\r\n");
  }
}

// Redirected, the preview's paths stay bytes of the program's code page, with CR LF ends: what
// goes to a console as text goes to a pipe as before. The program's code page is UTF-8, by its
// manifest, whatever the test's own is.
TEST(Win32CommandLine, RedirectedOutputIsBytesOfTheCodePage) {
  temp_tree home;
  const installed_program program(home.root());
  program.write_config(".obj\n");
  temp_tree tree;
  const fs::path file = tree.root() / fs::path(L"caf\u00e9") / fs::path(L"\u00dcbung.obj");
  fs::create_directories(file.parent_path());
  write_file(file, "");
  const std::wstring wide = file.wstring();
  std::string bytes(wide.size() * 4, '\0');
  bytes.resize(static_cast<std::size_t>(
      ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), bytes.data(),
                            static_cast<int>(bytes.size()), nullptr, nullptr)));
  const std::string preview = preview_under_test();
  child_process p(preview, {preview, "--config", program.config_path().string(), tree.str()});
  p.read_until("\x01", line_timeout);
  EXPECT_EQ(p.wait_exit(line_timeout), 0) << p.err();
  EXPECT_EQ(p.out(), bytes + "\r\n");
}

}  // namespace
}  // namespace morvastel::testing
