#pragma once

// Marks a hot sample loop to be built twice, for AVX2 and for any x86-64, the processor's
// kind choosing at load time. AVX2 here fuses no multiply with an add and the compiler
// reorders no sum, so both builds give the same samples.
// Sanitized builds keep one version: their run-time starts after the choice is made. So does
// clang, which takes the mark only on a function's first declaration.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define AUDIO_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define AUDIO_SANITIZED 1
#endif

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(AUDIO_SANITIZED)
#define AUDIO_WIDE_LOOP __attribute__((target_clones("avx2", "default")))
#else
#define AUDIO_WIDE_LOOP
#endif
