/*
 * Carries messages from one producer to one consumer through a ring, and through a linked list of
 * nodes once the ring is full. Post uses the ring only while the list is empty, so what sits in
 * the ring is older than what waits in the list; Take and PeekSequence therefore look at the ring
 * first. Nodes the consumer has passed return to the producer through NewNode.
 */
#include "kernelmessage.h"

namespace halcyonx {

MessageInbox::MessageInbox() {
    Node* stub = new Node;
    mTail.store(stub, std::memory_order_relaxed);
    // Free nodes run from mFirst up to, but not including, mTail: of the 33 nodes linked here, 32
    // start out free and the last serves as the tail.
    mHead = mFirst = mTailCopy = stub;
    // Build the reserve: post and consume dummy nodes so they are ready for reuse.
    for (int i = 0; i < kReservedOverflowNodes; ++i) {
        Node* n = new Node;
        mHead->next.store(n, std::memory_order_relaxed);
        mHead = n;
    }
    mTail.store(mHead, std::memory_order_release);
}

MessageInbox::~MessageInbox() {
    Node* n = mFirst;
    while (n != nullptr) {
        Node* next = n->next.load(std::memory_order_relaxed);
        delete n;
        n = next;
    }
}

MessageInbox::Node* MessageInbox::NewNode(bool mayAllocate) {
    if (mFirst != mTailCopy) {
        Node* n = mFirst;
        mFirst = mFirst->next.load(std::memory_order_relaxed);
        return n;
    }
    mTailCopy = mTail.load(std::memory_order_acquire);
    if (mFirst != mTailCopy) {
        Node* n = mFirst;
        mFirst = mFirst->next.load(std::memory_order_relaxed);
        return n;
    }
    return mayAllocate ? new Node : nullptr;
}

bool MessageInbox::HasOverflow() const { return mTail.load(std::memory_order_acquire) != mHead; }

bool MessageInbox::Post(const KernelMessage& message, std::uint64_t sequence, bool mayAllocate) {
    // While older messages wait in the overflow, newer ones queue behind them.
    if (!HasOverflow()) {
        const int write = mWrite.load(std::memory_order_relaxed);
        // Position 255 wraps to 0. Reaching mRead means full, so one slot stays unused to tell
        // full from empty.
        const int next = (write + 1) % kRingSize;
        if (next != mRead.load(std::memory_order_acquire)) {
            mSlots[write] = message;
            mSlotSequence[write] = sequence;
            mWrite.store(next, std::memory_order_release);
            return true;
        }
    }
    Node* n = NewNode(mayAllocate);
    if (n == nullptr)
        return false;
    n->message = message;
    n->sequence = sequence;
    // A recycled node still points at its old successor, which Take would follow if the link were
    // not cleared before the node is published.
    n->next.store(nullptr, std::memory_order_relaxed);
    mHead->next.store(n, std::memory_order_release);
    mHead = n;
    return true;
}

bool MessageInbox::PeekSequence(std::uint64_t& sequence) const {
    const int read = mRead.load(std::memory_order_relaxed);
    if (read != mWrite.load(std::memory_order_acquire)) {
        sequence = mSlotSequence[read];
        return true;
    }
    const Node* next = mTail.load(std::memory_order_relaxed)->next.load(std::memory_order_acquire);
    if (next == nullptr)
        return false;
    sequence = next->sequence;
    return true;
}

bool MessageInbox::Take(KernelMessage& out) {
    const int read = mRead.load(std::memory_order_relaxed);
    if (read != mWrite.load(std::memory_order_acquire)) {
        out = mSlots[read];
        mRead.store((read + 1) % kRingSize, std::memory_order_release);
        return true;
    }
    Node* tail = mTail.load(std::memory_order_relaxed);
    Node* next = tail->next.load(std::memory_order_acquire);
    if (next == nullptr)
        return false;
    // The message is copied before mTail moves; the move frees the old tail, while next stays
    // linked as the new one.
    out = next->message;
    mTail.store(next, std::memory_order_release);
    return true;
}

} // namespace halcyonx
