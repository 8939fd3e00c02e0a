#pragma once

#include <string>
#include <string_view>

#include "common/console.hpp"

namespace morvastel::testing {

// Keeps everything written, byte for byte.
class string_console final : public common::console {
 public:
  void write(std::string_view text) override {
    text_.append(text);
  }
  const std::string& text() const {
    return text_;
  }

 private:
  std::string text_;
};

}  // namespace morvastel::testing
