#pragma once

// The built bundle in the plug-in tests: its paths, and its instance through JUCE's VST3
// hosting; the VST3 host objects for driving its component directly are the wrapper's.

#include "wrapperlib/src/vst3/tests/vst3testhost.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <filesystem>
#include <memory>
#include <string>

namespace PluginTest {

inline const std::string kBundle = HALX_BUNDLE_DIR;
inline const std::string kModule = std::string(HALX_BUNDLE_DIR) + "/Contents/x86_64-linux/halcyonx_vst3.so";

// A preset record (the file the preset manager writes) given to the audio component and the edit
// controller as their states, the way a host restores them.
inline bool LoadPresetRecordAsState(juce::AudioPluginInstance& instance, const std::string& record)
{
    juce::MemoryBlock current;
    instance.getStateInformation(current);
    auto xml = juce::AudioProcessor::getXmlFromBinary(current.getData(), static_cast<int>(current.getSize()));
    if (xml == nullptr)
        return false;
    juce::MemoryBlock bytes(record.data(), record.size());
    for (const char* name : {"IComponent", "IEditController"})
    {
        juce::XmlElement* child = xml->getChildByName(name);
        if (child == nullptr)
            return false;
        child->deleteAllTextElements();
        child->addTextElement(bytes.toBase64Encoding());
    }
    juce::MemoryBlock state;
    juce::AudioProcessor::copyXmlToBinary(*xml, state);
    instance.setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    return true;
}

} // namespace PluginTest
