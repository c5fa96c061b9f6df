// The page's executable: the program, given to the web back end, whose exports the page's
// script calls.
#include "dos/program_data.h"
#include "host/options.h"

namespace tess {
int main();
}  // namespace tess

namespace pc::web {

Program page_program() {
  return {&tess::main, &dos::load_program_data};
}

}  // namespace pc::web
