#include "run/preview.hpp"

int main(int argc, char** argv) {
  return morvastel::run::preview_entry(argc, argv);
}
