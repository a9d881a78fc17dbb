#pragma once

// The editor's link to a standalone shell around the plug-in: the shell registers a listener
// and the editor forwards the shell-only requests (the audio settings dialog) to it. Inside a
// plug-in host no listener is set and the requests go nowhere.

namespace Velmora::WrapperLib {

class IStandaloneHostListener
{
public:
    virtual ~IStandaloneHostListener() = default;
    virtual void OnOpenAudioSettings(int a, int b) = 0;
};

class StandaloneHostNotifier
{
public:
    virtual ~StandaloneHostNotifier() = default;

    // Null clears the listener.
    virtual void SetStandaloneListener(IStandaloneHostListener* listener) { mStandaloneListener = listener; }
    IStandaloneHostListener* GetStandaloneListener() const { return mStandaloneListener; }

    // Forwarded only when a listener is set.
    void RequestOpenAudioSettings(int a, int b)
    {
        if (mStandaloneListener != nullptr)
            mStandaloneListener->OnOpenAudioSettings(a, b);
    }

private:
    IStandaloneHostListener* mStandaloneListener = nullptr;
};

} // namespace Velmora::WrapperLib
