// The sequence puzzle: symbols from "letter2.pcx" revealed one by one with a transition
// effect; the user draws the next one on paper.
#include "program.h"

namespace tess {

void ob123() {}

}  // namespace tess
