// Whether this build runs under a sanitizer. Its shadow memory leaves no room under an
// address-space limit (ulimit -v), and its allocator changes how much memory a run takes,
// so tests that bound a run's memory hold only for the plain build.
#pragma once

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TESS_UNDER_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TESS_UNDER_SANITIZER 1
#endif
#endif

namespace scenario {

#ifdef TESS_UNDER_SANITIZER
inline constexpr bool kUnderSanitizer = true;
#else
inline constexpr bool kUnderSanitizer = false;
#endif

}  // namespace scenario

// Skips a test that bounds memory when the build is sanitized.
#define SKIP_MEMORY_BOUND_UNDER_SANITIZER()                                                 \
  do {                                                                                      \
    if (::scenario::kUnderSanitizer) GTEST_SKIP() << "memory bounds hold for plain builds"; \
  } while (0)
