#pragma once

// Small components built on SmartComponent: a panel that paints over its children, a panel that
// reports the mouse entering and leaving it as a whole, a bar meter of one parameter, and the
// colour selector developer window.

#include "jucevelmoralib/src/dirovirarizov/iviewcontrolled.h"
#include "jucevelmoralib/src/dirovirarizov/signals.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Velmora::JuceVelmoraLib {

// Paints its background, images, border and text over its children.
class SmartComponentOver : public SmartComponent
{
public:
    explicit SmartComponentOver(const std::string& name) : SmartComponent(name) {}
    void Paint(juce::Graphics&) override {}
    void PaintOverChildren(juce::Graphics& graphics) override;
};

// Watches a component and its descendants; reports entering and leaving the whole group once,
// from the message loop, so moving between descendants reports nothing.
class MouseEnterGroup
{
public:
    explicit MouseEnterGroup(juce::Component* watched);
    virtual ~MouseEnterGroup();
    virtual void MouseGroupEntered(const juce::MouseEvent&) {}
    virtual void MouseGroupExited(const juce::MouseEvent&) {}

    // Runs a pending report now (the message loop does it otherwise).
    void FlushPendingReport();
    // The mouse entered (or left) the watched component or one of its descendants.
    void NoteMouse(bool entered, const juce::MouseEvent& event);

private:
    class Inner;
    juce::Component* mWatched;
    std::unique_ptr<Inner> mInner;
    bool mLastState = false;
    bool mState = false;
    std::optional<juce::MouseEvent> mLastEvent;
};

// A panel emitting "MouseEnterVoid" and "MouseExitVoid" for the group.
class SmartComponentMouseGroup : public SmartComponent, public MouseEnterGroup
{
public:
    explicit SmartComponentMouseGroup(const std::string& name);
    ~SmartComponentMouseGroup() override;
    void MouseGroupEntered(const juce::MouseEvent&) override { mSignalEnter(); }
    void MouseGroupExited(const juce::MouseEvent&) override { mSignalExit(); }

private:
    DirovirarizOV::SignalVoid mSignalEnter;
    DirovirarizOV::SignalVoid mSignalExit;
};

// Up to eleven bars of one parameter's value.
class CpuMeter : public SmartComponent, public IViewControlled
{
public:
    CpuMeter(const std::string& name, IParameterControllerGenerator* generator, std::uint32_t paramId);
    void UpdateViewFromModel(std::uint32_t paramId) override;
    void Paint(juce::Graphics& graphics) override;
    int GetLevel() const { return mLevel; }

private:
    int mLevel = 0;
};

// A colour picker window; each change is written to "color.txt" in the product's folder of the
// user data folder and announced by "ColorChanged".
class ColorSelector : public juce::DocumentWindow, public DirovirarizOV::Signals, public juce::ChangeListener
{
public:
    struct Entry
    {
        juce::Colour mColour;
        std::string mName;
    };

    ColorSelector();
    ~ColorSelector() override;

    void ShowCurrentEntry();
    void changeListenerCallback(juce::ChangeBroadcaster* source) override;
    bool keyStateChanged(bool isKeyDown) override;
    void closeButtonPressed() override { setVisible(false); }
    // Steps the entry index cyclically (Backspace -1, Space +1).
    void StepEntry(int direction);

    std::vector<Entry>& GetEntries() { return mEntries; }
    void SetIndex(int index) { mIndex = index; }
    int GetIndex() const { return mIndex; }
    juce::ColourSelector& GetPicker() { return mPicker; }
    // "<user data folder>/Velmora/<product>/color.txt".
    static std::string ColourFilePath();

private:
    void WriteColourFile() const;

    static constexpr int kPickerFlags = juce::ColourSelector::showColourAtTop | juce::ColourSelector::editableColour |
                                        juce::ColourSelector::showSliders | juce::ColourSelector::showColourspace;
    juce::ColourSelector mPicker{kPickerFlags};
    std::vector<Entry> mEntries;
    int mIndex = -1;
    DirovirarizOV::SignalVoid mSignalChanged;
};

} // namespace Velmora::JuceVelmoraLib
