/*
 * Passes each change of the viewport's visible area on to its listeners, which are stored once
 * each and never as null.
 */
#include "jucevelmoralib/src/widgets/containers/velmoraviewport.h"

#include <algorithm>

namespace Velmora::JuceVelmoraLib {

void VelmoraViewport::AddListener(IListener* listener)
{
    if (listener != nullptr && std::find(mListeners.begin(), mListeners.end(), listener) == mListeners.end())
        mListeners.push_back(listener);
}

void VelmoraViewport::RemoveListener(IListener* listener)
{
    std::erase(mListeners, listener);
}

void VelmoraViewport::visibleAreaChanged(const juce::Rectangle<int>& area)
{
    // Works on a copy, so a listener may add or remove listeners during the call.
    const std::vector<IListener*> listeners = mListeners;
    for (IListener* listener : listeners)
        listener->OnVisibleAreaChanged(area);
}

} // namespace Velmora::JuceVelmoraLib
