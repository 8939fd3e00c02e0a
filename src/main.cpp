#include "run/driver.hpp"

int main(int argc, char** argv) {
  return morvastel::run::main_entry(argc, argv);
}
