#include "run/console_window.hpp"
#include "run/preview.hpp"

int main(int argc, char** argv) {
  return morvastel::run::close_window(morvastel::run::preview_entry(argc, argv));
}
