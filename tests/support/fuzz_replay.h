// Replays a fuzz target's seeds (fuzz/corpus/<target>/) and kept crashes
// (fuzz/regressions/<target>/) through the same exercise the target runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace fuzzreplay {

// The number of inputs replayed; each under a SCOPED_TRACE naming its file.
int replay(const char* target, const std::function<void(const uint8_t*, size_t)>& exercise);
// The same for a check that returns the rule an input broke, or "": each broken rule is a
// failure naming the file.
int replay_checked(const char* target, std::string (*check)(const uint8_t* data, size_t size));

}  // namespace fuzzreplay
