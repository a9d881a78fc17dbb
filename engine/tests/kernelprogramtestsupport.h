// Kernel program tests: a kernel that hands over the messages posted to it, and
// word streams over byte vectors.
#pragma once

#include "enginetestsupport.h"
#include "engine/src/kernel/kernelprogram.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace kernelprogramtest {

using halcyonx::KernelMessage;

// A kernel whose posted messages can be taken out (and then run, or not).
class CapturingKernel : public halcyonx::HalcyonXKernel {
public:
    // Drains the queue without running anything, so a second call returns nothing until more is
    // posted.
    std::vector<KernelMessage> Take() {
        std::vector<KernelMessage> out;
        KernelMessage m;
        while (TakeNextMessage(m))
            out.push_back(m);
        return out;
    }
    // Runs the messages in order and returns how many gave a negative result. It goes on after a
    // failure, so later messages still take effect.
    int Run(const std::vector<KernelMessage>& messages) {
        int failures = 0;
        for (const KernelMessage& m : messages)
            if (ExecuteMessage(m.words, m.wordCount) < 0)
                ++failures;
        return failures;
    }
    int HoldMode(int part) const { return mHold[part].mode; }
};

// The program keeps a plain pointer to the kernel. Members are destroyed in reverse order of
// declaration, so the kernel must stay declared before the program to outlive it.
struct Rig {
    Rig() : kernel(std::make_unique<CapturingKernel>()) {
        kernel->Init();
        program = std::make_unique<halcyonx::HalcyonKernelProgram>(kernel.get());
    }
    // Initialise and run what it posted.
    void Start() {
        program->Initialise();
        // Leaves the queue empty, so the next Take returns just what the test itself caused.
        kernel->Run(kernel->Take());
    }
    std::unique_ptr<CapturingKernel> kernel;
    std::unique_ptr<halcyonx::HalcyonKernelProgram> program;
};

class ByteOutputStream : public halcyonx::PresetOutputStream {
public:
    // Stores the low byte first: 0x0201 becomes 01 02. ReadU16, Words and Bytes use the same
    // order.
    void WriteU16(std::uint16_t word) override {
        bytes.push_back(static_cast<std::uint8_t>(word & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(word >> 8));
    }
    int WriteBytes(const void* buffer, int count) override {
        // A failed write adds nothing to the bytes.
        if (failWrites)
            return -1;
        const auto* p = static_cast<const std::uint8_t*>(buffer);
        bytes.insert(bytes.end(), p, p + count);
        return 0;
    }
    std::vector<std::uint8_t> bytes;
    bool failWrites = false;
};

class ByteInputStream : public halcyonx::PresetInputStream {
public:
    explicit ByteInputStream(std::vector<std::uint8_t> data) : bytes(std::move(data)) {}
    int ReadU16(std::uint16_t& word) override {
        // With fewer than two bytes left it returns 1 and changes neither the word nor the
        // position. A single odd byte therefore leaves AtEnd false while ReadU16 fails.
        if (pos + 2 > bytes.size())
            return 1;
        word = static_cast<std::uint16_t>(bytes[pos] | (bytes[pos + 1] << 8));
        pos += 2;
        return 0;
    }
    bool AtEnd() override { return pos >= bytes.size(); }
    int ReadBytes(void* buffer, int count) override {
        // A negative count or one past the end is refused before anything is copied.
        if (count < 0 || pos + static_cast<std::size_t>(count) > bytes.size())
            return -1;
        std::copy(bytes.begin() + static_cast<std::ptrdiff_t>(pos),
                  bytes.begin() + static_cast<std::ptrdiff_t>(pos) + count, static_cast<std::uint8_t*>(buffer));
        pos += static_cast<std::size_t>(count);
        return 0;
    }
    // Has no bounds check. Once the position is past the end, AtEnd is true and the read methods
    // fail.
    void Skip(int count) override { pos += static_cast<std::size_t>(count); }
    std::vector<std::uint8_t> bytes;
    std::size_t pos = 0;
};

inline std::vector<std::uint16_t> Words(const std::vector<std::uint8_t>& bytes) {
    std::vector<std::uint16_t> w;
    // Testing i + 1 drops an odd last byte and also copes with an empty vector, where size() - 1
    // would wrap.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        w.push_back(static_cast<std::uint16_t>(bytes[i] | (bytes[i + 1] << 8)));
    return w;
}

inline std::vector<std::uint8_t> Bytes(const std::vector<std::uint16_t>& words) {
    std::vector<std::uint8_t> b;
    for (std::uint16_t w : words) {
        b.push_back(static_cast<std::uint8_t>(w & 0xFF));
        b.push_back(static_cast<std::uint8_t>(w >> 8));
    }
    return b;
}

// Drops the result of SaveProgram; a test that needs it calls SaveProgram itself.
inline std::vector<std::uint8_t> Save(const halcyonx::HalcyonKernelProgram& program, int p) {
    ByteOutputStream out;
    program.SaveProgram(p, out);
    return out.bytes;
}

} // namespace kernelprogramtest
