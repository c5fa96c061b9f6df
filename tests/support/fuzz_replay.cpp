/*
 * Feeds each file found in a target's two seed folders, byte for byte, to a callback inside the
 * current test; the checked form wraps a rule checker in such a callback and leaves the walk to
 * the plain one.
 */
#include "tests/support/fuzz_replay.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fuzzreplay {

int replay(const char* target, const std::function<void(const uint8_t*, size_t)>& exercise) {
  int replayed = 0;
  for (const char* kind : {"fuzz/regressions/", "fuzz/corpus/"}) {
    const std::filesystem::path root = std::filesystem::path(TESS_SOURCE_DIR) / kind / target;
    // A target that lacks one of the folders is not an error: 0 comes back when neither exists.
    if (!std::filesystem::exists(root)) continue;
    for (const auto& f : std::filesystem::directory_iterator(root)) {
      std::ifstream in(f.path(), std::ios::binary);
      const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                       std::istreambuf_iterator<char>());
      SCOPED_TRACE(f.path().string());
      exercise(bytes.data(), bytes.size());
      ++replayed;
    }
  }
  return replayed;
}

int replay_checked(const char* target, std::string (*check)(const uint8_t* data, size_t size)) {
  return replay(target,
                [check](const uint8_t* data, size_t size) { EXPECT_EQ(check(data, size), ""); });
}

}  // namespace fuzzreplay
