#pragma once

// The effects' heaviest loops are also built for processors with AVX2, the build chosen when
// the program loads. Neither build fuses a multiply with an add, so both give the same samples.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define AUDIO_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define AUDIO_VECTOR_CLONES
#endif
