// Which way the plain loops of the decoders walk a block whose slots need only the common
// steps: the batched path (a vector pass over a chunk of words, then a scalar pass that adds
// the counts) with AVX2 or with SSE2 only, or the word-by-word loop, which every other block
// takes anyway. All give the same counts and statistics; the choice is there for the tests
// and the benchmark that compare them. With SSE2 only the batched path is slower than the
// word-by-word loop (the compiler has no variable shifts or 64-bit compares there), so a
// processor without AVX2 keeps the word-by-word loop unless SSE2 is asked for.
#pragma once

enum class DecodePath : int {
    Auto,   // AVX2 where the processor has it, else the word-by-word loop
    Scalar, // the word-by-word loop only
    Sse2,
    Avx2,   // SSE2 where the processor lacks AVX2
};

void SetDecodePath(DecodePath path);
// The path in use: Scalar, Sse2 or Avx2.
DecodePath ActiveDecodePath();
// Blocks walked by the batched path since the program started (for tests and benchmarks).
unsigned long long BatchedBlocks();
