/*
 * Asks the processor through the compiler's builtins which AVX levels it has; on targets other
 * than x86 the flags keep their default of false.
 */
#include "cpufeatures.h"

namespace halcyonx {

namespace {

CpuFeatures ReadCpuFeatures() {
    CpuFeatures f;
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    f.avx = __builtin_cpu_supports("avx") != 0;
    f.avx2 = __builtin_cpu_supports("avx2") != 0;
    f.avx512f = __builtin_cpu_supports("avx512f") != 0;
#endif
    return f;
}

} // namespace

const CpuFeatures& ProcessorFeatures() {
    static const CpuFeatures features = ReadCpuFeatures();
    return features;
}

} // namespace halcyonx
