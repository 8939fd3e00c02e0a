#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

namespace morvastel::testing {

// True for the POSIX superuser, whom permission bits do not stop: a case built on them cannot
// exist for it. Always false on Windows.
bool running_as_root();

// True for a Windows program that wine runs, or that cannot tell (the platform's detection).
bool running_under_wine();

// Makes a FIFO at `path`; false where the platform has none.
bool make_fifo(const std::filesystem::path& path);

// Opens the FIFO at `path` for writing once a reader has it open, and writes `text`. Gives up
// after `timeout` (the reader may have died instead of opening it); false then.
bool write_to_fifo(const std::filesystem::path& path, const std::string& text,
                   std::chrono::milliseconds timeout);

// Keeps a file from being deleted while the object lives, by one of the platform's means, and
// gives the file back when the object goes, also when the test fails. Declare it after the
// temp_tree that holds the file, so that it goes first.
class undeletable_file {
 public:
  enum class means {
    immutable_flag,       // Linux: the file system's immutable attribute (chattr +i)
    read_only_attribute,  // Windows: FILE_ATTRIBUTE_READONLY
    held_open,            // Windows: a handle of this process that does not share deletion
  };

  undeletable_file(const std::filesystem::path& file, means how);
  ~undeletable_file();
  undeletable_file(const undeletable_file&) = delete;
  undeletable_file& operator=(const undeletable_file&) = delete;

  // False where this platform, file system or user cannot use the means.
  bool active() const;

 private:
  struct impl;
  std::unique_ptr<impl> impl_;
};

// A directory junction at `link` (which must not exist) leading to the directory `target`, or
// where junctions cannot be made, a directory symbolic link. False where neither can be made
// or the result is no reparse point to the platform (Windows only; false elsewhere).
bool make_directory_junction(const std::filesystem::path& link,
                             const std::filesystem::path& target);

// The path of `path` on the machine that runs wine (the "host"); empty where this is no Windows
// program under wine.
std::string host_path_of(const std::filesystem::path& path);

// Runs `command` in the host's shell, from a Windows program under wine, and waits for it to
// end: true where it ended within `timeout` with status 0. The command may hold neither
// double quotes nor backslashes. False where there is no such host (elsewhere).
bool run_on_host(const std::string& command, std::chrono::milliseconds timeout);

}  // namespace morvastel::testing
