// gxl: the book's picture library tool (gxl --help).
#include "tools/gxl/commands.h"

int main(int argc, char** argv) {
  return gxl::run(std::vector<std::string>(argv + 1, argv + argc));
}
