#pragma once

// The action behind a modulation matrix: S sources and D destinations whose amounts live in a
// block of S x D parameters; it binds the destinations to the selected source, colours the
// source buttons by what modulates the selected destination, keeps the two selections
// exclusive and removes modulations through a menu.

#include "basictools/xmltools.h"
#include "jucevelmoralib/src/actions/signaldispatcher.h"
#include "jucevelmoralib/src/dirovirarizov/ismartcomponentlistener.h"
#include "jucevelmoralib/src/dirovirarizov/iviewcontrolled.h"
#include "jucevelmoralib/src/dirovirarizov/signals.h"
#include "jucevelmoralib/src/dirovirarizov/uibuildercontext.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Velmora::JuceVelmoraLib {

// A widget that can display a modulation amount.
class ModulationManagerDest
{
public:
    virtual int GetAmountParamIdx() = 0;
    virtual int GetActivatedParamIdx() = 0;
    virtual float GetNeutralAmount() = 0;
    virtual void ShowModulation(bool shown) = 0;

protected:
    ~ModulationManagerDest() = default;
};

// What the manager needs of a select button bound to a selection parameter.
class IModulationSelectButton
{
public:
    virtual ~IModulationSelectButton() = default;
    virtual std::uint32_t GetSelectParamId() = 0;
    virtual int GetSelectParamValueCount() = 0;
    virtual void SetStateOnValue(float value) = 0;
    virtual bool IsButtonOn() const = 0;
    virtual void SwitchOn() = 0;
    // Enables state colours, sets the off colour (and the current one when off), repaints.
    virtual void ApplyOffColour(juce::Colour colour) = 0;
};

struct ModulationManagerAttributes
{
    struct SrcEntry
    {
        std::size_t index = 0;
        SmartComponent* button = nullptr; // IModulationSelectButton, may be null
        IViewControlled* amount = nullptr;
        SmartComponent* amountComponent = nullptr;
        int group = 0;
    };
    struct DestEntry
    {
        std::size_t index = 0;
        SmartComponent* component = nullptr;
        IViewControlled* controlled = nullptr;
        SmartComponent* select = nullptr; // IModulationSelectButton, may be null
        ModulationManagerDest* dest = nullptr;
        bool onlyOneSrc = false;
        int group = 0;
    };

    bool hoverOnSrc = false;
    std::vector<DestEntry> dests;
    std::vector<SrcEntry> srcs;
    std::size_t destCount = 0;
    std::size_t srcCount = 0;
    juce::Colour assignedColour = juce::Colours::white.withAlpha(0.0f);
    juce::Colour defaultColour = juce::Colours::white.withAlpha(0.0f);
    bool allowRmPopup = false;
    // Parameter ids by role; -1 when not given.
    std::int64_t firstAmount = -1;
    std::int64_t currentSrc = -1;
    std::int64_t currentDest = -1;
    std::int64_t firstActivated = -1;
};

class ModulationManager : public ModulationManagerAttributes,
                          public DirovirarizOV::ISmartComponentListener,
                          public IViewControlled,
                          public DirovirarizOV::Slots,
                          public juce::MultiTimer
{
public:
    struct MenuItem
    {
        bool header;
        int id;
        std::string text;
        bool separator = false;
    };
    using MenuRunner = std::function<int(const std::vector<MenuItem>& items, SmartComponent* at)>;

    ModulationManager(const std::string& name, IParameterControllerGenerator* generator,
                      ModulationManagerAttributes attributes);
    ~ModulationManager() override;

    static std::unique_ptr<ModulationManager> Create(const XmlNode* node, const std::string& title,
                                                     DirovirarizOV::UIBuilderContext& context);

    void ShowSource(std::int64_t source);
    void ShowDestination(std::int64_t dest);
    void ShowDestMenu(const DestEntry& entry);
    void OnSrcAmountChanged(int paramId, float value);
    std::int64_t AmountParam(std::size_t src, std::size_t dest) const;
    void SetMenuRunner(MenuRunner runner) { mMenuRunner = std::move(runner); }

    void UpdateViewFromModel(std::uint32_t paramId) override;
    void timerCallback(int timerId) override;
    void onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentMouseEnter(SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentMouseExit(SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentDeleted(SmartComponent* component) override;

    std::int64_t GetSelectedSource() const { return mSelectedSrc; }
    std::int64_t GetSelectedDest() const { return mSelectedDest; }

private:
    void ReadSlotNode(const XmlNode* node, DirovirarizOV::UIBuilderContext& context);
    IParameterController* Controller(std::int64_t paramId);
    float ReadAmount(std::int64_t paramId);
    void SetAmount(std::int64_t paramId, float value, bool notify);
    std::int64_t Selection(std::int64_t paramId);
    void Colour(const SrcEntry& entry, bool assigned);
    float NeutralOf(std::size_t dest) const;
    void Hover(SmartComponent* component, bool enter);

    std::int64_t mHoveredSrc = -1;
    std::int64_t mHoveredDest = -1;
    std::int64_t mSelectedSrc = -1;
    std::int64_t mSelectedDest = -1;
    std::vector<std::unique_ptr<SignalDispatcher>> mDispatchers;
    std::vector<SmartComponent*> mListened;
    MenuRunner mMenuRunner;
};

} // namespace Velmora::JuceVelmoraLib
