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
  // The system's error number for the first write that could not be done, 0 while every
  // write went through: a program whose output is its result must not end as if it had
  // written it all.
  virtual int error() const {
    return 0;
  }
};

}  // namespace morvastel::common
