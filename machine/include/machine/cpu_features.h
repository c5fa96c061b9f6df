// What the processor can run, for the few loops that have a vector form. The C library has
// asked the processor once already, while the program was loading; asking it again costs a
// round of cpuid instructions, which under a hypervisor trap one by one.
#pragma once

// The C library's header is C that g++ takes as C++ and clang does not (it names _Bool);
// clang builds (the fuzz targets) ask the processor themselves.
#if defined(__x86_64__) && !defined(__clang__) && __has_include(<sys/platform/x86.h>)
#define TESS_CPU_FROM_LIBC 1
#include <sys/platform/x86.h>
#endif

namespace pc {

// True where AVX2 instructions run and the operating system keeps their registers.
inline bool cpu_has_avx2() {
#if TESS_CPU_FROM_LIBC
  return CPU_FEATURE_ACTIVE(AVX2);
#elif defined(__x86_64__) || defined(__i386__)
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

}  // namespace pc
