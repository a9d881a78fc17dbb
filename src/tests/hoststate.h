#pragma once

// What a host saves of an instance, read back: the preset record of one half of its state.

#include "jucevelmoralib/src/preset/presetdata.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <exception>
#include <sstream>
#include <string>

namespace PluginTest {

// One half of the instance's state as a host saves it: the audio component's ("IComponent") or
// the edit controller's ("IEditController") record of the preset and its values.
inline Velmora::JuceVelmoraLib::PresetData StateOf(juce::AudioPluginInstance& instance, const char* half = "IEditController")
{
    Velmora::JuceVelmoraLib::PresetData record;
    juce::MemoryBlock current;
    instance.getStateInformation(current);
    auto xml = juce::AudioProcessor::getXmlFromBinary(current.getData(), static_cast<int>(current.getSize()));
    juce::XmlElement* child = xml != nullptr ? xml->getChildByName(half) : nullptr;
    if (child == nullptr)
        return record;
    juce::MemoryBlock bytes;
    bytes.fromBase64Encoding(child->getAllSubText());
    std::istringstream text(std::string(static_cast<const char*>(bytes.getData()), bytes.getSize()));
    try
    {
        Velmora::JuceVelmoraLib::PresetData::LoadFromStream(record, text);
    }
    catch (const std::exception&)
    {
        return {};
    }
    return record;
}

} // namespace PluginTest
