// Which way the decoders walk a block: the faster forms of their loops where the block's
// settings allow them (the batched loops: a vector pass over a chunk of words, then a scalar
// pass that adds the counts, with AVX2 or with SSE2 only), or the word-by-word loops alone,
// which every other block takes anyway. All give the same counts and statistics; the choice is
// there for the tests and the benchmark that compare them. With SSE2 only the batched loops
// are slower than the word-by-word loops (the compiler has no variable shifts or 64-bit
// compares there), so a processor without AVX2 keeps the word-by-word loops unless SSE2 is
// asked for.
#pragma once

#include <atomic>
#include <cstdint>

enum class DecodePath : int {
    Auto,   // AVX2 where the processor has it, else the word-by-word loop
    Scalar, // the word-by-word loop only
    Sse2,
    Avx2,   // SSE2 where the processor lacks AVX2
};

void SetDecodePath(DecodePath path);
// The path in use: Scalar, Sse2 or Avx2.
DecodePath ActiveDecodePath();
// The faster forms that need no vectors are in use: unless Scalar is asked for (also without
// AVX2).
bool FasterForms();
// Blocks walked by the batched path since the program started (for tests and benchmarks).
unsigned long long BatchedBlocks();

// The faster forms of the loops, each taken by the blocks it serves unless the word-by-word
// loops alone are asked for (Scalar), and the number of blocks (or, for the time-difference
// loops, calls of the loop) each has walked since the program started: the tests that compare
// them with the word-by-word loops check that every form was walked.
enum class FastPath : int {
    PlainBatch,  // loops A and C of the formats without sweep counter, batched
    SweepPlain,  // loop A of the formats with sweep counter, batched
    SweepTags,   // loop C (tags), batched
    SweepCycles, // loop D (software sequential cycles), batched
    SweepDiff,   // loop B (time differences) with its common events in their faster form
    Count
};
unsigned long long FastBlocks(FastPath path);
// The chunks of words that each batched form has walked in its vector pass since the program
// started (a block that the form entered but left before its first chunk adds none; loop B: none).
unsigned long long FastChunks(FastPath path);

// Tests: a function that the batched loops of the formats with sweep counter call before every
// chunk of a block but the first, with their form, the module and the index of the chunk's first
// word, so that a test can make there, at a known word, what another thread may make at any
// time (a starts preset armed, a replay window set). None in the program.
using BatchChunkHook = void (*)(FastPath form, int module, uint32_t word);
void SetBatchChunkHook(BatchChunkHook hook);

namespace frame::detail {
void CountFastBlock(FastPath path, uint32_t chunks);
extern std::atomic<BatchChunkHook> gBatchChunkHook;
}
