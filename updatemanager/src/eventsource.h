#pragma once

#include <set>

namespace Velmora
{
template <class E>
class IEventListener
{
public:
    virtual ~IEventListener() = default;
    virtual void OnEvent(const E& event) = 0;
};

// Listeners ordered by address, each at most once; not owned.
template <class E>
class EventSource
{
public:
    virtual ~EventSource() = default;

    void AddListener(IEventListener<E>* listener) { mListeners.insert(listener); }
    void RemoveListener(IEventListener<E>* listener) { mListeners.erase(listener); }

    // Calls every listener on this thread. A listener may add or remove
    // listeners meanwhile: the call goes to those registered when it began and
    // still registered when their turn comes.
    void Fire(const E& event)
    {
        const std::set<IEventListener<E>*> snapshot = mListeners;
        for (IEventListener<E>* listener : snapshot)
        {
            if (listener != nullptr && mListeners.count(listener) != 0)
                listener->OnEvent(event);
        }
    }

    size_t GetListenerCount() const { return mListeners.size(); }

private:
    std::set<IEventListener<E>*> mListeners;
};
} // namespace Velmora
