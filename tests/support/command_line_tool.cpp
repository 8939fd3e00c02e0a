// A Windows helper of the tests, for what only a real command line shows:
//
//   command_line_tool args ARG...         prints the program's arguments as the programs
//                                         repair them, one a line in brackets
//   command_line_tool run SECONDS FILE [EVENT]
//                                         runs the command line that FILE holds (UTF-8) as
//                                         Explorer runs a context-menu command: the line
//                                         handed to process creation as it is, with this
//                                         tool's standard handles; exits with its status,
//                                         or ends it and every process it started after
//                                         SECONDS or once the named event EVENT is set, as
//                                         closing its window would, and exits with 124
//   command_line_tool console | bytes     writes "café" and a line feed to standard output,
//                                         bytes of the ANSI code page, through the programs'
//                                         console writing or as bytes (WriteFile), to show
//                                         what a console makes of each
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/console.hpp"
#include "platform/system.hpp"

namespace {

int print_arguments(int argc, char** argv) {
  const std::vector<std::string> args = morvastel::platform::repair_quoted_arguments(
      morvastel::platform::read_command_line(argc, argv).args);
  // The tool's own name and its mode are not the user's arguments.
  for (std::size_t i = 2; i < args.size(); ++i) {
    std::printf("[%s]\n", args[i].c_str());
  }
  return 0;
}

int run(const char* seconds, const char* file, const char* stop_event) {
  std::ifstream in(file, std::ios::binary);
  std::string line((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
    line.pop_back();
  }
  const int units =
      ::MultiByteToWideChar(CP_UTF8, 0, line.data(), static_cast<int>(line.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(units), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, line.data(), static_cast<int>(line.size()), wide.data(), units);
  // A command that runs cmd, which starts the cleaner, leaves the cleaner running when only
  // cmd is ended: the job takes in whatever the command starts, and ends it all.
  const HANDLE job = ::CreateJobObjectW(nullptr, nullptr);
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (job == nullptr || ::SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits,
                                                  sizeof limits) == 0) {
    std::fprintf(stderr, "command_line_tool: no job object: error %lu\n", ::GetLastError());
    return 126;
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (::CreateProcessW(nullptr, wide.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr,
                       nullptr, &startup, &info) == 0) {
    std::fprintf(stderr, "command_line_tool: cannot start %s: error %lu\n", line.c_str(),
                 ::GetLastError());
    return 126;
  }
  if (::AssignProcessToJobObject(job, info.hProcess) == 0) {
    std::fprintf(stderr, "command_line_tool: cannot hold %s in a job: error %lu\n", line.c_str(),
                 ::GetLastError());
    ::TerminateProcess(info.hProcess, 126);
    return 126;
  }
  // Opened before the command runs, so that a wrong name ends the run before anything is
  // cleaned.
  const HANDLE stop =
      stop_event != nullptr ? ::OpenEventA(SYNCHRONIZE, FALSE, stop_event) : nullptr;
  if (stop_event != nullptr && stop == nullptr) {
    std::fprintf(stderr, "command_line_tool: no event %s: error %lu\n", stop_event,
                 ::GetLastError());
    ::TerminateProcess(info.hProcess, 126);
    return 126;
  }
  ::ResumeThread(info.hThread);
  ::CloseHandle(info.hThread);
  const DWORD limit = static_cast<DWORD>(std::strtoul(seconds, nullptr, 10)) * 1000;
  const HANDLE waits[] = {info.hProcess, stop};
  int status = 124;
  if (::WaitForMultipleObjects(stop != nullptr ? 2 : 1, waits, FALSE, limit) == WAIT_OBJECT_0) {
    DWORD code = 0;
    ::GetExitCodeProcess(info.hProcess, &code);
    status = static_cast<int>(code);
  } else {
    ::TerminateProcess(info.hProcess, 124);
    ::WaitForSingleObject(info.hProcess, INFINITE);
  }
  // What the command started and left running goes too, also after a command that ended.
  ::TerminateJobObject(job, 124);
  ::CloseHandle(info.hProcess);
  ::CloseHandle(job);
  if (stop != nullptr) {
    ::CloseHandle(stop);
  }
  return status;
}

int write_cafe(bool as_text) {
  const wchar_t wide[] = L"caf\u00e9\n";
  char bytes[16] = {};
  const int size =
      ::WideCharToMultiByte(CP_ACP, 0, wide, -1, bytes, sizeof bytes, nullptr, nullptr) - 1;
  if (as_text) {
    morvastel::platform::write_to_console(stdout, {bytes, static_cast<std::size_t>(size)});
  } else {
    DWORD written = 0;
    ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), bytes, static_cast<DWORD>(size), &written,
                nullptr);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "args") {
    return print_arguments(argc, argv);
  }
  if (mode == "console" || mode == "bytes") {
    return write_cafe(mode == "console");
  }
  if (mode == "run" && (argc == 4 || argc == 5)) {
    return run(argv[2], argv[3], argc == 5 ? argv[4] : nullptr);
  }
  std::fprintf(stderr,
               "usage: command_line_tool args ARG... | run SECONDS FILE [EVENT] | console | "
               "bytes\n");
  return 2;
}
