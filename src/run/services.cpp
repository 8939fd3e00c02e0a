#include "run/services.hpp"

#include "platform/console.hpp"
#include "platform/system.hpp"

namespace morvastel::run {

program_services native_services(platform::disk_interface& disk, common::console& out,
                                 common::console& err) {
  return program_services{disk,
                          out,
                          err,
                          &platform::tick_ms,
                          platform::native_path_syntax(),
                          platform::executable_path(),
                          platform::running_image_identity(),
                          std::string(platform::executable_suffix()),
                          platform::console_of_its_own(),
                          platform::started_path()};
}

}  // namespace morvastel::run
