/*
 * Hands main_entry's result to close_window, whose return value becomes the exit code.
 */
#include "run/console_window.hpp"
#include "run/driver.hpp"

int main(int argc, char** argv) {
  return morvastel::run::close_window(morvastel::run::main_entry(argc, argv));
}
