// Replays a fuzz target's seeds (fuzz/corpus/<target>/) and kept crashes
// (fuzz/regressions/<target>/) through the same exercise the target runs.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fuzzreplay {

// The number of inputs replayed; each under a SCOPED_TRACE naming its file.
int replay(const char* target, void (*exercise)(const uint8_t* data, size_t size));

}  // namespace fuzzreplay
