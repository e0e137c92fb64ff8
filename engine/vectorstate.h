#pragma once

namespace kestrelux {

// A new thread starts with the vector registers of the thread that made it. After the GUI thread has
// used the wide (AVX) registers, plain SSE code in a thread it started runs several times slower until
// their upper halves are cleared. Each worker that does the sums clears them first; a no-op where
// the processor has no such registers.
void clearUpperVectorState();

}  // namespace kestrelux
