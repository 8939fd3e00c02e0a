#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morvastel::testing {

// A program started with pipes on its standard output and error, read as raw bytes: the
// carriage returns under test must reach the test unchanged.
class child_process {
 public:
  // `args[0]` is what the program sees as its own path; `program` is what is started. With
  // `output_file`, standard output goes to that file (a path of the platform under test, such
  // as the full device) instead of to the test, and out() stays empty.
  child_process(const std::string& program, const std::vector<std::string>& args,
                const std::string& output_file = {});
  ~child_process();
  child_process(const child_process&) = delete;
  child_process& operator=(const child_process&) = delete;

  // Reads until standard output holds `needle` `count` times, or the time runs out or the
  // program closes it. True when found.
  bool read_until(std::string_view needle, std::chrono::milliseconds timeout, int count = 1);
  // Reads whatever arrives during `duration`.
  void read_for(std::chrono::milliseconds duration);

  const std::string& out() const {
    return out_;
  }
  const std::string& err() const {
    return err_;
  }

  // Closes the test's ends of the program's standard output and error: every write of the
  // program fails from then on, as into a pipe whose reader has gone.
  void close_output();

  bool alive();
  // The exit status, once the program has ended by itself within `timeout`.
  std::optional<int> wait_exit(std::chrono::milliseconds timeout);
  // Ends the program from outside and waits for it.
  void kill();

 private:
  struct impl;
  std::unique_ptr<impl> impl_;
  std::string out_;
  std::string err_;
  std::optional<int> status_;  // set once the program has ended

  // Reads what arrives within `timeout`; false when nothing more can come (both pipes closed).
  bool pump(std::chrono::milliseconds timeout);
  // Whether the program's standard output may still bring something.
  bool output_open() const;
};

// How many times `needle` stands in `text`.
int count_of(std::string_view text, std::string_view needle);

}  // namespace morvastel::testing
