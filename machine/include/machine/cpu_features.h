// What the processor can run, for the few loops that have a vector form. The C library has
// asked the processor once already, while the program was loading; asking it again costs a
// round of cpuid instructions, which under a hypervisor trap one by one.
#pragma once

#if defined(__x86_64__) && __has_include(<sys/platform/x86.h>)
#include <sys/platform/x86.h>
#endif

namespace pc {

// True where AVX2 instructions run and the operating system keeps their registers.
inline bool cpu_has_avx2() {
#if defined(__x86_64__) && __has_include(<sys/platform/x86.h>)
  return CPU_FEATURE_ACTIVE(AVX2);
#elif defined(__x86_64__) || defined(__i386__)
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

}  // namespace pc
