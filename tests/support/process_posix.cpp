/*
 * Runs a child through fork and execv and collects its output with poll. A descriptor of -1 means
 * a closed stream throughout: pump sets it at end of file, close_output on request, and
 * output_open reads it. The exit status can be collected only once, so alive and kill store it in
 * status_, and later calls answer from there.
 */
#include "support/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace morvastel::testing {

struct child_process::impl {
  pid_t pid{-1};
  int out_fd{-1};
  int err_fd{-1};
};

child_process::child_process(const std::string& program, const std::vector<std::string>& args,
                             const std::string& output_file)
    : impl_(std::make_unique<impl>()) {
  int out_pipe[2];
  int err_pipe[2];
  // Close-on-exec keeps the pipes' original descriptors out of the new program; the copies dup2
  // makes on 1 and 2 lack the flag and survive. A leftover write end in the child's own children
  // could otherwise delay end of file.
  if (::pipe2(out_pipe, O_CLOEXEC) != 0 || ::pipe2(err_pipe, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe");
  }
  // The array is built before fork, because allocating memory in the child of a threaded process
  // may deadlock.
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (const std::string& a : args) {
    argv.push_back(const_cast<char*>(a.c_str()));
  }
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) {
    throw std::runtime_error("fork");
  }
  if (pid == 0) {
    const int null_fd = ::open("/dev/null", O_RDONLY);
    ::dup2(null_fd, 0);
    ::dup2(output_file.empty() ? out_pipe[1] : ::open(output_file.c_str(), O_WRONLY), 1);
    ::dup2(err_pipe[1], 2);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  impl_->pid = pid;
  impl_->out_fd = out_pipe[0];
  if (!output_file.empty()) {
    ::close(out_pipe[0]);
    impl_->out_fd = -1;
  }
  impl_->err_fd = err_pipe[0];
}

child_process::~child_process() {
  kill();
  if (impl_->out_fd >= 0) {
    ::close(impl_->out_fd);
  }
  if (impl_->err_fd >= 0) {
    ::close(impl_->err_fd);
  }
}

bool child_process::pump(std::chrono::milliseconds timeout) {
  // poll skips entries with a negative descriptor, so a closed stream can stay in the array.
  pollfd fds[2] = {{impl_->out_fd, POLLIN, 0}, {impl_->err_fd, POLLIN, 0}};
  const int open_count = (impl_->out_fd >= 0 ? 1 : 0) + (impl_->err_fd >= 0 ? 1 : 0);
  if (open_count == 0) {
    return false;
  }
  const int ready = ::poll(fds, 2, static_cast<int>(timeout.count()));
  // A timeout or an interrupted wait says nothing about the end of the output, so it counts as
  // "more may come".
  if (ready <= 0) {
    return true;
  }
  char buffer[65536];
  int* owners[2] = {&impl_->out_fd, &impl_->err_fd};
  std::string* sinks[2] = {&out_, &err_};
  for (int i = 0; i < 2; ++i) {
    if (*owners[i] < 0 || (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
      continue;
    }
    const ssize_t n = ::read(*owners[i], buffer, sizeof buffer);
    if (n > 0) {
      sinks[i]->append(buffer, static_cast<std::size_t>(n));
    } else {
      ::close(*owners[i]);
      *owners[i] = -1;
    }
  }
  return true;
}

void child_process::close_output() {
  for (int* fd : {&impl_->out_fd, &impl_->err_fd}) {
    if (*fd >= 0) {
      ::close(*fd);
      *fd = -1;
    }
  }
}

bool child_process::alive() {
  if (status_ || impl_->pid < 0) {
    return false;
  }
  int status = 0;
  const pid_t r = ::waitpid(impl_->pid, &status, WNOHANG);
  if (r == impl_->pid) {
    // Death by a signal is reported as a shell does: SIGKILL, 9, gives 137.
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return false;
  }
  return true;
}

void child_process::kill() {
  // alive collects a child that has already ended, so its own status is kept and no signal goes to
  // a pid that may have been reused.
  if (alive()) {
    ::kill(impl_->pid, SIGKILL);
    int status = 0;
    ::waitpid(impl_->pid, &status, 0);
    status_ = 128 + SIGKILL;
  }
}

bool child_process::output_open() const {
  return impl_->out_fd >= 0;
}

}  // namespace morvastel::testing
