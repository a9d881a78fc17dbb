#pragma once

// A drop-down label that shows which parameter one mapping of a mappable (a macro or an assign
// knob of the mapping manager) targets. A press opens a menu of the selectable targets, "-" and
// "Assign" (the next touched parameter becomes the target); without a mapping index a press
// chooses the macro being edited instead. The label's text follows the manager's mapping.

#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"
#include "wrapperlib/src/params/parammappingmgr.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Velmora::WrapperLib {

class IParamManager;
class JucedViewComp;

class ParamSelector : public JuceVelmoraLib::SmartComponent, public SelectorDisplay
{
public:
    // Longer target lists are split into submenus of this many entries.
    static constexpr int kEntriesPerMenu = 20;

    struct Settings
    {
        std::string mParamName;          // the mappable's name in slot 0
        std::int32_t mParamId = -1;      // its slot 0 id
        bool mShowPopup = true;          // false: a press only logs
        std::int32_t mMappingIndex = -1; // the mapping shown; negative: the macro page chooser
        std::int32_t mIndirection = 0;   // mapping links followed when assigning
        bool mShowPrefix = false;        // targets named with their slot prefix
        juce::Colour mArrowColour = JuceVelmoraLib::kColourNotSet; // not set: the text colour
    };

    // Registers with the manager under the parameter's id.
    ParamSelector(const std::string& name, const Settings& settings, ParamMappingMgr& mappingMgr,
                  IParamManager& paramManager, JucedViewComp& root);
    ~ParamSelector() override;

    // Factory of "param-selector"; CException when the build's root is not a JucedViewComp.
    static std::unique_ptr<ParamSelector> Create(const XmlNode* node, const std::string& name,
                                                 ParamMappingMgr& mappingMgr, IParamManager& paramManager,
                                                 JuceVelmoraLib::DirovirarizOV::UIBuilderContext& context);

    // ---- SelectorDisplay ----
    std::int32_t GetMappingIndex() const override { return mSettings.mMappingIndex; }
    bool GetShowPrefix() const override { return mSettings.mShowPrefix; }
    void SetDisplayText(const std::string& text) override;
    void RepaintDisplay() override { repaint(); }

    // ---- SmartComponent ----
    void mouseDown(const juce::MouseEvent& event) override;
    void resized() override;
    void PaintOverChildren(juce::Graphics& graphics) override;

    // What a press does: the page choice, or the menu shown asynchronously.
    void RunSelection();
    // The menu for these entries: item k is entry k, then "-" (n + 1) and "Assign" (n + 2);
    // past kEntriesPerMenu entries, submenus "Part 1", "Part 2", ... and a last one "Live".
    juce::PopupMenu BuildMenu(const std::vector<SelectorEntry>& entries) const;
    // Acts on the item chosen in the menu built from these entries (0: dismissed).
    void OnMenuChoice(int itemId, const std::vector<SelectorEntry>& entries);
    // "-" on the label and as the mapping's target (the "Reset" slot).
    void Reset();

    // The downward arrow near the right edge of a selector of that size.
    static juce::Path MakeArrow(int width, int height);
    const juce::Path& GetArrow() const { return mArrow; }
    const Settings& GetSettings() const { return mSettings; }

private:
    void ChooseMacroPage();
    void StartAssign();

    Settings mSettings;
    ParamMappingMgr& mMappingMgr;
    IParamManager& mParamManager;
    JucedViewComp& mRoot;
    juce::Path mArrow;
};

} // namespace Velmora::WrapperLib
