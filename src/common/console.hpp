#pragma once

#include <string_view>

namespace morvastel::common {

// Where the programs' messages go.
class console {
 public:
  virtual ~console() = default;
  virtual void write(std::string_view text) = 0;
  // Passes on what is still held back; a write that cannot be done is passed over.
  virtual void flush() {}
};

}  // namespace morvastel::common
