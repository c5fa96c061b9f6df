// The title screen: the picture "lumia.pcx" on the 640 x 480 screen while a strange
// attractor is drawn around it; it closes by itself.
#include "program.h"

namespace tess {

void graph2() {}

}  // namespace tess
