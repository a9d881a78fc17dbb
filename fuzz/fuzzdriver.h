#pragma once

// A fuzz target defines these (the libFuzzer names, so the same target also builds with
// clang's -fsanitize=fuzzer). The input is any bytes; the target returns 0. A crash, a
// sanitizer report or a hang is a finding.

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
// Optional: called once before the first input.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace HalxFuzz {

// Words the mutator splices into inputs (tags, keys, magic numbers); a target may set them
// in LLVMFuzzerInitialize.
void AddDictionaryWord(const char* word, std::size_t size);
inline void AddDictionaryWord(const char* word)
{
    std::size_t size = 0;
    while (word[size] != '\0')
        ++size;
    AddDictionaryWord(word, size);
}

// Seeds a target makes with the project's own writers (a state blob, an archive, a file);
// they join the corpus read from the command line. Call from LLVMFuzzerInitialize.
void AddSeed(const void* data, std::size_t size);

// Called once when the run ends without a finding, before the process's static objects go (a
// target that set up a framework in LLVMFuzzerInitialize shuts it down here).
void AtFinish(void (*finish)());

} // namespace HalxFuzz
