#pragma once

#include <memory>
#include <string>

#include "config/parser.hpp"
#include "platform/disk_interface.hpp"

namespace morvastel::config {

// How reading the configuration file ended.
enum class read_status {
  read,           // every line reached the parser
  not_found,      // missing, unreadable or a directory: no lines at all
  out_of_memory,  // a line did not fit in memory: the lines are incomplete
  read_failed,    // a read failed: the lines are incomplete
};

struct config_read {
  read_status status{read_status::not_found};
  // The configuration file, held open until the process ends so that nobody deletes or
  // renames it meanwhile; null when it was not found.
  std::unique_ptr<platform::input_file> file;

  // Whether nothing may be deleted: going on with part of a keep list would delete what the
  // user meant to keep.
  bool incomplete() const {
    return status == read_status::out_of_memory || status == read_status::read_failed;
  }
};

// Opens the configuration file at `path`, reads every line of it into the parser and fills
// `config`. Prints nothing: what to say of each ending is the caller's. Where `bytes` is
// given, it receives every byte read from the file, as read, for a caller that explains the
// file (check_configuration): the file is read once, and a pipe can be read only once.
config_read read_configuration(const std::string& path, platform::disk_interface& disk,
                               configuration& config, std::string* bytes = nullptr);

}  // namespace morvastel::config
