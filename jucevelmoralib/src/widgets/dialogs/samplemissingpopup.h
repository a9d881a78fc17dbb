#pragma once

// The popup of the GUI description ("sample-missing-popup") that lists the samples the current
// preset needs and its samples managers cannot find: one row per sample with its path and a
// "Locate" button that lets the user pick the file, which is then loaded into the sample
// parameter. It opens on the first failure and closes when the last row is resolved.

#include "jucevelmoralib/src/widgets/containers/atoplevelcomponent.h"

#include <juce_events/juce_events.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Velmora::JuceVelmoraLib {

class Button;
class TextBox;

// What the popup uses of a samples manager: its sample parameters, its file extensions (with
// the dot), loading a chosen file, and the listeners told about every sample result.
class ISampleSource
{
public:
    class IListener
    {
    public:
        virtual ~IListener() = default;
        // code 0 is success, 9 no sample; any other code is a sample that failed.
        virtual void SampleChanged(std::uint32_t sampleParamId, int code, const std::string& fullPath) = 0;
    };

    virtual ~ISampleSource() = default;
    virtual std::vector<std::uint32_t> GetSampleParamIds() const = 0;
    virtual std::vector<std::string> GetExtensions() const = 0;
    virtual int LoadSample(const std::string& path, std::uint32_t sampleParamId, bool sendPath) = 0;
    virtual void AddSampleListener(IListener* listener) = 0;
    virtual void RemoveSampleListener(IListener* listener) = 0;
};

class SampleMissingPopup : public ATopLevelComponent, public ISampleSource::IListener, public juce::MessageListener
{
public:
    // Opens a file chooser (title, start path, patterns such as "*.wav;*.aif") without a modal
    // loop; done gets the chosen full path, or an empty text when nothing was chosen.
    using Chooser = std::function<void(const std::string& title, const std::string& start, const std::string& patterns,
                                       std::function<void(const std::string& chosen)> done)>;

    struct TextStyle
    {
        juce::Colour colour = juce::Colours::white;
        juce::Colour background = juce::Colours::black;
        juce::Font font{15.0f, juce::Font::plain};
    };

    SampleMissingPopup(const std::string& name, const TopLevelAttributes& attributes);
    ~SampleMissingPopup() override;

    // Factory of "sample-missing-popup": the title must be "SampleMissingPopup".
    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& name,
                                                  DirovirarizOV::UIBuilderContext& context);

    // A manager registered twice keeps one registration. Not owned: unregister before it dies.
    void RegisterSamplesManager(ISampleSource* manager);
    void UnregisterSamplesManager(ISampleSource* manager);
    void RemoveMissingSampleEntry(std::uint32_t sampleParamId);

    void SampleChanged(std::uint32_t sampleParamId, int code, const std::string& fullPath) override;
    void UpdateAfterChildrenLoading() override;
    void resizedChildren() override;
    void onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event) override;
    void handleMessage(const juce::Message& message) override;

    // Replaces the system chooser (tests).
    void SetChooser(Chooser chooser) { mChooser = std::move(chooser); }
    void SetStyles(const TextStyle& text, const TextStyle& title, juce::Colour alternateBackground);
    // The height for the current rows at width w.
    int ComputeHeight(int width) const;

    struct Entry
    {
        std::uint32_t id = 0;
        std::string path;
    };
    const std::vector<Entry>& GetEntries() const { return mEntries; }
    std::size_t GetRegisteredManagerCount() const { return mManagers.size(); }
    Button* GetLocateButton(std::size_t row) const;
    TextBox* GetPathBox(std::size_t row) const;
    Button* GetOkButton() const { return mOkButton; }
    float GetTopRatio() const { return mTopRatio; }
    float GetBottomRatio() const { return mBottomRatio; }
    float GetRowRatio() const { return mRowRatio; }

private:
    struct Registration
    {
        ISampleSource* manager = nullptr;
        std::vector<std::uint32_t> sampleParamIds;
    };

    void AddMissingSampleEntry(std::uint32_t sampleParamId, const std::string& path);
    void Locate(std::uint32_t sampleParamId, const std::string& path);
    void KeepBoundsInParent();

    std::vector<Registration> mManagers;
    std::vector<Entry> mEntries;
    std::vector<std::unique_ptr<Button>> mLocateButtons; // parallel to mEntries
    std::vector<std::unique_ptr<TextBox>> mPathBoxes;    // parallel to mEntries
    SmartComponent* mTop = nullptr;                      // named descendants
    SmartComponent* mBottom = nullptr;
    Button* mOkButton = nullptr;
    float mTopRatio = 0.0f;
    float mBottomRatio = 0.0f;
    float mRowRatio = 0.0f;
    float mTextFontRatio = 0.0f;
    float mTitleFontRatio = 0.0f;
    TextStyle mTextStyle;
    TextStyle mTitleStyle;
    juce::Colour mAlternateBackground = juce::Colours::darkgrey;
    bool mLayingOut = false;
    Chooser mChooser;
    std::unique_ptr<juce::FileChooser> mFileChooser; // the open system chooser, if any
};

} // namespace Velmora::JuceVelmoraLib
