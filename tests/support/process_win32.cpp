/*
 * Runs a child through CreateProcessA and collects its output by polling anonymous pipes. A null
 * handle means a closed stream, which pump, close_output and output_open all rely on. The
 * constructor quotes the arguments into one command line and hands over inheritable pipe ends;
 * alive and kill keep the exit code in status_, and the destructor ends the child before it closes
 * the handles.
 */
#include <windows.h>

#include <stdexcept>
#include <thread>

#include "support/process.hpp"

namespace morvastel::testing {

using clock_type = std::chrono::steady_clock;

namespace {

// One argument as the C runtime's command-line parser gives it back: quoted where it holds
// blanks or quotes or is empty, with the backslashes before a quote doubled.
void append_quoted(std::string& line, const std::string& arg) {
  if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string::npos) {
    line += arg;
    return;
  }
  // Backslashes are counted rather than written at once, since their meaning depends on what
  // follows them: they are literal unless a quote comes next.
  line += '"';
  std::size_t backslashes = 0;
  for (const char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      // Each backslash before a quote is doubled and one more escapes the quote itself: a single
      // backslash and a quote become three backslashes and a quote.
      line.append(backslashes * 2 + 1, '\\');
    } else {
      line.append(backslashes, '\\');
    }
    backslashes = 0;
    line += c;
  }
  // The closing quote follows, so trailing backslashes are doubled as well. A directory ending in
  // one backslash gets two, or the parser would take the closing quote as part of the argument.
  line.append(backslashes * 2, '\\');
  line += '"';
}

std::string command_line(const std::vector<std::string>& args) {
  std::string line;
  for (const std::string& arg : args) {
    // An empty argument is written as two quotes, so line is empty only before the first argument.
    if (!line.empty()) {
      line += ' ';
    }
    append_quoted(line, arg);
  }
  return line;
}

void close(HANDLE& h) {
  if (h != nullptr && h != INVALID_HANDLE_VALUE) {
    ::CloseHandle(h);
  }
  // Setting null makes a second close harmless and marks the stream as closed for pump and
  // output_open.
  h = nullptr;
}

// A pipe whose write end the child inherits and whose read end stays with the test.
void make_pipe(HANDLE& read_end, HANDLE& write_end) {
  // CreatePipe makes both ends inheritable, so the read end is taken back below. If the child held
  // a copy of it, its writes would not fail after close_output.
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  if (::CreatePipe(&read_end, &write_end, &inherit, 0) == 0 ||
      ::SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0) == 0) {
    throw std::runtime_error("CreatePipe");
  }
}

}  // namespace

struct child_process::impl {
  HANDLE process{nullptr};
  HANDLE out{nullptr};
  HANDLE err{nullptr};
};

child_process::child_process(const std::string& program, const std::vector<std::string>& args,
                             const std::string& output_file)
    : impl_(std::make_unique<impl>()) {
  HANDLE out_write = nullptr;
  HANDLE err_write = nullptr;
  make_pipe(impl_->out, out_write);
  make_pipe(impl_->err, err_write);
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE null_in = ::CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  // With an output file the pipe for standard output is dropped; impl_->out becomes null, so pump
  // passes over it and output_open is false from the start.
  if (!output_file.empty()) {
    close(out_write);
    close(impl_->out);
    out_write =
        ::CreateFileA(output_file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      &inherit, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  }

  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = null_in;
  startup.hStdOutput = out_write;
  startup.hStdError = err_write;
  PROCESS_INFORMATION info{};
  std::string line = command_line(args);
  // The TRUE lets the child inherit handles; without it the three standard handles in startup
  // would mean nothing to it.
  const BOOL started = ::CreateProcessA(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0,
                                        nullptr, nullptr, &startup, &info);
  // Only the child holds the write ends now: the pipes end when it does.
  close(out_write);
  close(err_write);
  close(null_in);
  if (started == 0) {
    // The destructor does not run when a constructor throws, so the read ends must be closed here.
    close(impl_->out);
    close(impl_->err);
    throw std::runtime_error("CreateProcessA " + program + ": error " +
                             std::to_string(::GetLastError()));
  }
  ::CloseHandle(info.hThread);
  impl_->process = info.hProcess;
}

child_process::~child_process() {
  kill();
  close(impl_->process);
  close(impl_->out);
  close(impl_->err);
}

bool child_process::pump(std::chrono::milliseconds timeout) {
  const auto deadline = clock_type::now() + timeout;
  HANDLE* owners[2] = {&impl_->out, &impl_->err};
  std::string* sinks[2] = {&out_, &err_};
  char buffer[65536];
  for (;;) {
    // Tested on every round, as a round may close the last open pipe.
    if (impl_->out == nullptr && impl_->err == nullptr) {
      return false;
    }
    // Anonymous pipes have no waiting on readiness: look, and read what is there.
    bool any = false;
    for (int i = 0; i < 2; ++i) {
      HANDLE& h = *owners[i];
      if (h == nullptr) {
        continue;
      }
      DWORD available = 0;
      if (::PeekNamedPipe(h, nullptr, 0, nullptr, &available, nullptr) == 0) {
        close(h);  // broken: the child has ended and everything was read
        any = true;
        continue;
      }
      if (available == 0) {
        continue;
      }
      DWORD got = 0;
      // Asking for no more than is there keeps ReadFile from blocking. With 100000 bytes waiting,
      // this call takes 65536 and a later pump the rest.
      const DWORD wanted = available < sizeof buffer ? available : DWORD{sizeof buffer};
      if (::ReadFile(h, buffer, wanted, &got, nullptr) == 0 || got == 0) {
        close(h);
      } else {
        sinks[i]->append(buffer, got);
      }
      any = true;
    }
    // The deadline is checked after the pipes, so even a zero timeout looks at them once. A closed
    // pipe counts as news too, which lets callers check their condition again at once.
    if (any || clock_type::now() >= deadline) {
      return true;
    }
    ::Sleep(5);
  }
}

void child_process::close_output() {
  close(impl_->out);
  close(impl_->err);
}

bool child_process::alive() {
  if (status_ || impl_->process == nullptr) {
    return false;
  }
  // A zero wait only asks whether the process has ended. The exit code is read after that, because
  // a running process reports STILL_ACTIVE (259) instead.
  if (::WaitForSingleObject(impl_->process, 0) == WAIT_TIMEOUT) {
    return true;
  }
  DWORD code = 0;
  ::GetExitCodeProcess(impl_->process, &code);
  status_ = static_cast<int>(code);
  return false;
}

// The wait after TerminateProcess matters because termination is asynchronous: the program's file
// could still be in use when the call returns.
void child_process::kill() {
  if (alive()) {
    constexpr UINT killed_status = 137;  // what a shell reports for a killed program
    ::TerminateProcess(impl_->process, killed_status);
    ::WaitForSingleObject(impl_->process, INFINITE);
    status_ = static_cast<int>(killed_status);
  }
}

bool child_process::output_open() const {
  return impl_->out != nullptr;
}

}  // namespace morvastel::testing
