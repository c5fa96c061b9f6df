// Zeno's race: a runner sprite on the 320 x 200 screen covers half the remaining distance
// in each run, over a background and under a foreground layer from the picture library.
#include "program.h"

namespace tess {

void zeno() {}

}  // namespace tess
