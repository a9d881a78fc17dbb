// Host-to-kernel messages and the queues they travel in.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>

namespace halcyonx {

class KernelMessageBase {
public:
    virtual ~KernelMessageBase() = default;
};

// Opcodes of host-to-kernel messages (bits 0-7 of word 0). Any other value ends a run.
enum KernelOpcode : int {
    kOpSetParameter = 12,      // a module parameter, with an optional display reply
    kOpConnectionAmount = 13,  // amount of the connection at an index
    kOpConnectionShape = 14,   // shape of the connection at an index
    kOpAddConnection = 15,     // insert a connection at an index
    kOpRemoveConnection = 16,  // remove the connection at an index
    kOpReplaceConnection = 17, // replace the connection at an index
    kOpMidi = 18,              // a MIDI event for the part in the status's low nibble
    kOpProgramOff = 20,
    kOpProgramOn = 21,
    kOpModuleData = 22,        // a module's whole parameter data (or a connection list chunk)
    kOpNoEffect24 = 24,        // accepted, does nothing
    kOpNoEffect25 = 25,        // accepted, does nothing
    kOpSequencerNoteOn = 26,   // note on from a sequencing source on the sequencer channel
    kOpSequencerNoteOff = 27,
    kOpResetProgram = 32,
    kOpStartPrograms = 34,
    kOpProductHook = 35,       // two values for the program's last product hook
    kOpPitchBend = 36,
    kOpKeyPressure = 40,
    kOpChannelPressure = 41,
    kOpHoldMode = 42,          // hold mode of a part; 0 replays the queued notes
};

// Kinds of the kernel's reply records (byte 0 of each record).
enum KernelReplyKind : int {
    kReplyArpeggiatorNote = 18, // 4 bytes: status, key, velocity
    kReplyParameter = 19,       // 16 bytes: the display value of a tagged kOpSetParameter
    kReplyModuleData = 37,      // 8 bytes and a module-defined payload
};

// Word 0: bits 0-7 opcode, bits 8-15 target.
class KernelMessage : public KernelMessageBase {
public:
    static constexpr int kMaxWords = 510;

    KernelMessage() { words[0] = 0; }
    KernelMessage(const KernelMessage& other) : KernelMessageBase() { CopyFrom(other); }
    KernelMessage& operator=(const KernelMessage& other) {
        if (this != &other)
            CopyFrom(other);
        return *this;
    }

    static KernelMessage Make(int opcode, int target, std::initializer_list<std::uint16_t> rest = {}) {
        KernelMessage m;
        m.words[0] = static_cast<std::uint16_t>((opcode & 0xFF) | ((target & 0xFF) << 8));
        int n = 1;
        for (std::uint16_t w : rest)
            if (n < kMaxWords)
                m.words[n++] = w;
        m.wordCount = n;
        return m;
    }

    int Opcode() const { return words[0] & 0xFF; }
    int Target() const { return words[0] >> 8; }

    std::uint16_t words[kMaxWords];
    std::int32_t wordCount = 1;

private:
    void CopyFrom(const KernelMessage& other) {
        wordCount = std::clamp(other.wordCount, 1, kMaxWords);
        std::memcpy(words, other.words, sizeof(std::uint16_t) * static_cast<std::size_t>(wordCount));
    }
};

// One producer's way into the kernel: a ring of 256 slots (at most 255 pending)
// and, behind it, an overflow queue for messages that arrive while the ring is
// full. Messages leave in the order they were posted, each with the sequence
// number its poster gave it (so a consumer of several inboxes can keep one order
// across them). Single producer, single consumer; neither side locks. The
// consumer never allocates or frees; the producer allocates overflow nodes only
// when its reserve is used up and it is allowed to.
class MessageInbox {
public:
    static constexpr int kRingSize = 256;
    static constexpr int kReservedOverflowNodes = 32;

    MessageInbox();
    ~MessageInbox();
    MessageInbox(const MessageInbox&) = delete;
    MessageInbox& operator=(const MessageInbox&) = delete;

    // Producer side. False (nothing posted) only when ring and reserve are full
    // and mayAllocate is false.
    bool Post(const KernelMessage& message, std::uint64_t sequence = 0, bool mayAllocate = true);
    // Producer side: messages waiting behind the ring.
    bool HasOverflow() const;

    // Consumer side: the sequence number of the oldest pending message; false when none.
    bool PeekSequence(std::uint64_t& sequence) const;
    // Consumer side: copies the oldest message out; false when none is pending.
    bool Take(KernelMessage& out);

    // Either side: messages in the ring (not counting the overflow).
    int RingPending() const {
        const int w = mWrite.load(std::memory_order_acquire);
        const int r = mRead.load(std::memory_order_acquire);
        return (w - r + kRingSize) % kRingSize;
    }
    bool Empty() const {
        // Both ring positions stay below kRingSize: nothing pending there is one comparison.
        return mWrite.load(std::memory_order_acquire) == mRead.load(std::memory_order_acquire) &&
               mTail.load(std::memory_order_acquire)->next.load(std::memory_order_acquire) == nullptr;
    }

private:
    struct Node {
        KernelMessage message;
        std::uint64_t sequence = 0;
        std::atomic<Node*> next{nullptr};
    };

    Node* NewNode(bool mayAllocate);

    KernelMessage mSlots[kRingSize];
    std::uint64_t mSlotSequence[kRingSize] = {};
    std::atomic<int> mRead{0};
    std::atomic<int> mWrite{0};

    // Overflow queue: the consumer owns mTail (the last node it consumed); the
    // producer owns mHead (the last node posted) and recycles nodes from mFirst
    // up to the consumer's tail.
    std::atomic<Node*> mTail;
    Node* mHead;
    Node* mFirst;
    Node* mTailCopy;
};

} // namespace halcyonx
