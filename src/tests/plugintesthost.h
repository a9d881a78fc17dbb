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

// The bundle through JUCE's VST3 hosting; null (with the reason in error) when it fails.
// classes, when given, receives how many plug-in classes JUCE found in the bundle.
inline std::unique_ptr<juce::AudioPluginInstance> LoadBundle(double rate = 48000.0, int block = 512,
                                                             juce::String* error = nullptr, int* classes = nullptr)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile(types, juce::String(kBundle));
    if (classes != nullptr)
        *classes = types.size();
    if (types.isEmpty())
    {
        if (error != nullptr)
            *error = "no plug-in class in " + juce::String(kBundle);
        return nullptr;
    }
    juce::String message;
    auto instance = format.createInstanceFromDescription(*types[0], rate, block, message);
    if (error != nullptr)
        *error = message;
    return instance;
}

// The bundle's first plug-in class as the given format describes it; false when it has none.
inline bool DescribeBundle(juce::VST3PluginFormat& format, juce::PluginDescription& description)
{
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile(types, juce::String(kBundle));
    if (types.isEmpty())
        return false;
    description = *types[0];
    return true;
}

// The audio component behind an instance of JUCE's VST3 hosting (the instance keeps its
// reference); null for another format.
inline Steinberg::Vst::IComponent* ComponentOf(juce::AudioPluginInstance& instance)
{
    struct Visitor : juce::ExtensionsVisitor
    {
        void visitVST3Client(const VST3Client& client) override
        {
            mComponent = static_cast<Steinberg::Vst::IComponent*>(client.getIComponentPtr());
        }
        Steinberg::Vst::IComponent* mComponent = nullptr;
    } visitor;
    instance.getExtensions(visitor);
    return visitor.mComponent;
}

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
