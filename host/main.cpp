// The tessellon executable: the host command line around the program.
#include "run_host.h"

namespace tess {
int main();
extern const char* libname;  // the picture library the program reads
}  // namespace tess

int main(int argc, char** argv) {
  return pc::run_host(argc, argv, &tess::main, {tess::libname});
}
