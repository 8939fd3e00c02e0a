#pragma once

#include <string>
#include <string_view>

#include "common/console.hpp"

namespace morvastel::testing {

// Keeps everything written, byte for byte; or, once `fails_with` is set, nothing, as a full
// disk or a closed stream would.
class string_console final : public common::console {
 public:
  void write(std::string_view text) override {
    if (fails_with == 0) {
      text_.append(text);
    } else if (error_ == 0) {
      error_ = fails_with;
    }
  }
  int error() const override {
    return error_;
  }
  const std::string& text() const {
    return text_;
  }

  int fails_with{};  // the system's error number that every write fails with

 private:
  std::string text_;
  int error_{};
};

}  // namespace morvastel::testing
