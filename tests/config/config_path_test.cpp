// Where the configuration file is looked for, from the program path on the command line.
#include "config/config_path.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace morvastel::config {
namespace {

using common::posix_syntax;
using common::windows_syntax;

struct path_case {
  std::string program;
  common::path_syntax syntax;
  std::string real_executable;  // the running executable's own location, "" where unknown
  std::string config;
};

std::vector<path_case> path_cases() {
  // A directory part of 2000 bytes, far past any fixed work area.
  const std::string long_posix_dir = "/" + std::string(1998, 'd') + "/";
  const std::string long_windows_dir = "C:\\" + std::string(1996, 'd') + "\\";
  return {
      // Windows: the last separator of either kind counts.
      {"C:\\tools\\clean.exe", windows_syntax, "", "C:\\tools\\morvastel.txt"},
      {"C:/tools/clean.exe", windows_syntax, "", "C:/tools/morvastel.txt"},
      {"tools\\sub/clean.exe", windows_syntax, "", "tools\\sub/morvastel.txt"},
      {"tools/sub\\clean.exe", windows_syntax, "", "tools/sub\\morvastel.txt"},
      {".\\clean.exe", windows_syntax, "", ".\\morvastel.txt"},
      {"..\\bin\\clean.exe", windows_syntax, "", "..\\bin\\morvastel.txt"},
      {"\\\\server\\share\\clean.exe", windows_syntax, "", "\\\\server\\share\\morvastel.txt"},
      {"C:\\clean.exe", windows_syntax, "", "C:\\morvastel.txt"},
      {"C:\\tools\\", windows_syntax, "", "C:\\tools\\morvastel.txt"},
      // The command line's directory wins over the real location when it names one.
      {"C:\\a\\clean.exe", windows_syntax, "D:\\b\\clean.exe", "C:\\a\\morvastel.txt"},
      // A bare name: beside the real executable, else in the current directory.
      {"clean.exe", windows_syntax, "C:\\bin\\clean.exe", "C:\\bin\\morvastel.txt"},
      {"clean.exe", windows_syntax, "C:/bin/clean.exe", "C:/bin/morvastel.txt"},
      {"clean.exe", windows_syntax, "", "morvastel.txt"},
      {"C:clean.exe", windows_syntax, "C:\\work\\clean.exe", "C:\\work\\morvastel.txt"},
      {long_windows_dir + "clean.exe", windows_syntax, "", long_windows_dir + "morvastel.txt"},

      // POSIX: only "/" separates; a backslash is part of a name.
      {"/usr/local/bin/clean", posix_syntax, "", "/usr/local/bin/morvastel.txt"},
      {"/clean", posix_syntax, "", "/morvastel.txt"},
      {"./clean", posix_syntax, "", "./morvastel.txt"},
      {"bin/clean", posix_syntax, "", "bin/morvastel.txt"},
      {"../x/clean", posix_syntax, "", "../x/morvastel.txt"},
      {"//srv//clean", posix_syntax, "", "//srv//morvastel.txt"},
      {"a/b\\clean", posix_syntax, "", "a/morvastel.txt"},
      {"C:\\tools\\clean.exe", posix_syntax, "", "morvastel.txt"},
      {"dir\\clean", posix_syntax, "/opt/x/dir\\clean", "/opt/x/morvastel.txt"},
      {"/opt/a/clean", posix_syntax, "/opt/b/clean", "/opt/a/morvastel.txt"},
      {"clean", posix_syntax, "/usr/bin/clean", "/usr/bin/morvastel.txt"},
      {"clean", posix_syntax, "", "morvastel.txt"},
      {"clean", posix_syntax, "C:\\bin\\clean", "morvastel.txt"},
      {long_posix_dir + "clean", posix_syntax, "", long_posix_dir + "morvastel.txt"},
      {"clean", posix_syntax, long_posix_dir + "clean", long_posix_dir + "morvastel.txt"},
  };
}

TEST(ConfigPath, IsTheProgramsDirectoryPartThenTheFileName) {
  for (const path_case& c : path_cases()) {
    EXPECT_EQ(config_path_for(c.program, c.syntax, c.real_executable), c.config)
        << (c.syntax.backslash_too ? "windows " : "posix ") << c.program.substr(0, 60) << " (real "
        << c.real_executable.substr(0, 60) << ")";
  }
}

TEST(ConfigPath, LooksAtCharactersInADoubleByteCodePage) {
  // Code page 932: "\x95\x5C" is one character whose second byte is a backslash, and
  // "\x83\x5C" another; a program in such a folder reads the file in that folder.
  common::lead_bytes lead;
  for (unsigned b = 0x81; b <= 0xFC; ++b) {
    lead.lead[b] = b <= 0x9F || b >= 0xE0;
  }
  common::path_syntax syntax = common::windows_syntax;
  syntax.pairs = &lead;
  EXPECT_EQ(config_path_for("C:\\\x95\x5C\\clean.exe", syntax, ""), "C:\\\x95\x5C\\morvastel.txt");
  EXPECT_EQ(config_path_for("tools\\\x83\x5C"
                            "clean.exe",
                            syntax, ""),
            "tools\\morvastel.txt");
  EXPECT_EQ(config_path_for("\x95\x5C"
                            "clean.exe",
                            syntax, "C:\\bin\\clean.exe"),
            "C:\\bin\\morvastel.txt");
}

}  // namespace
}  // namespace morvastel::config
