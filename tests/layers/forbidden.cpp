// Compiled only by the layer checks: each check names one header its layer must not see, and
// the build of this file is expected to fail because that header cannot be found.
#include TESS_FORBIDDEN_HEADER

int tess_layer_check_unused() { return 0; }
