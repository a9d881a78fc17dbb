// The instruction sets of the processor that the engine's kernels are chosen by, read once.
#pragma once

namespace halcyonx {

struct CpuFeatures {
    bool avx = false;
    bool avx2 = false;
    bool avx512f = false;
};

// Read on the first call and the same after it. The voice lanes' choice calls it when the
// library loads, so the audio thread only ever reads the stored answer.
const CpuFeatures& ProcessorFeatures();

} // namespace halcyonx
