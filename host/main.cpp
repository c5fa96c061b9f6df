// The tessellon executable: the host command line around the program.
#include <malloc.h>

#include "dos/program_data.h"
#include "run_host.h"

namespace tess {
int main();
extern const char* libname;  // the picture library the program reads
}  // namespace tess

int main(int argc, char** argv) {
  // Pictures and read windows come and go one after another: freed memory stays in the heap
  // for the next one, rather than each large block being mapped afresh, faulted in page by
  // page and unmapped again.
  mallopt(M_MMAP_THRESHOLD, 16 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
  return pc::run_host(argc, argv, {&tess::main, &dos::load_program_data}, {tess::libname});
}
