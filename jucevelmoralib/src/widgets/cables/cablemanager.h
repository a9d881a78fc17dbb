/*
 * Declares one component that is fed from three sides: mouse events from the jacks, parameter
 * changes through UpdateViewFromModel, and a timer. Connecting and disconnecting both end in
 * WriteIndex, so a plug change is a parameter write and not an edit of the cable list. The clock
 * and the menu display are held as replaceable functions, and Tick takes time, button and pointer
 * as arguments, so a tick can be run with chosen values.
 */
#pragma once

// The patch board: input jacks bound to discrete parameters whose item index names the output
// they are plugged into, one simulated cable per connected input, cables dragged between jacks
// and right-click menus to connect and disconnect. The patch lives in the parameters only.

#include "jucevelmoralib/src/dirovirarizov/ismartcomponentlistener.h"
#include "jucevelmoralib/src/dirovirarizov/iviewcontrolled.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"
#include "jucevelmoralib/src/widgets/cables/cable.h"

#include <functional>
#include <memory>
#include <vector>

namespace Velmora::JuceVelmoraLib {

// Pointers and references to the jacks are enough here, so forward declarations do; code that
// calls into a jack needs its full header.
class CableInput;
class CableOutput;

// JUCE runs timer callbacks on the message thread, as it does mouse callbacks, so a tick does not
// interrupt a mouse handler halfway.
class CableManager : public SmartComponent,
                     public DirovirarizOV::ISmartComponentListener,
                     public IViewControlled,
                     public juce::Timer
{
public:
    using MenuRunner = std::function<int(juce::PopupMenu& menu, const juce::PopupMenu::Options& options)>;
    using Clock = std::function<int()>;

    struct MenuEntry
    {
        // An entry holds an item index and no label, so its text has to be looked up when the menu
        // is shown.
        int index = 0;
        bool enabled = true;
    };
    struct SubMenu
    {
        std::string title;
        std::vector<MenuEntry> entries;
        bool enabled = true;
    };

    static constexpr int kTimerMs = 25;
    static constexpr int kRemoveId = 2;
    static constexpr int kBypassId = 1;
    // Item ids start above the two fixed ids. An id must not be 0 either, because PopupMenu
    // returns 0 when it is dismissed without a choice.
    static constexpr int kFirstItemId = 10;

    CableManager(const std::string& name, IParameterControllerGenerator* generator,
                 const std::vector<std::uint32_t>& paramIds, int nbInputs, int nbOutputs, int noneIndex,
                 const CablePhysicsSettings& settings);
    ~CableManager() override;

    // Factory of "cablemanager".
    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& name,
                                                  DirovirarizOV::UIBuilderContext& context);

    void UpdateAfterChildrenLoading() override;
    void resizedChildren() override;
    void UpdateViewFromModel(std::uint32_t paramId) override;
    void timerCallback() override;
    void onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentMouseUp(SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentMouseDrag(SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentVisibilityChanged(SmartComponent* component, bool visible) override;

    void UpdateCable(int input);
    void AddInputSubMenu(const std::string& title, const std::string& displayOrder);
    void AddOutputSubMenu(const std::string& title, const std::string& displayOrder);

    // One timer tick at the time now, with the button state and the pointer in board coordinates.
    void Tick(int now, bool buttonDown, juce::Point<int> pointer);
    // An empty function must not be called: std::function throws std::bad_function_call in that
    // case. The same holds for the menu runner.
    void SetClock(Clock clock) { mClock = std::move(clock); }
    void SetMenuRunner(MenuRunner runner) { mMenuRunner = std::move(runner); }

    int GetDragMode() const { return mDragMode; }
    Cable* GetCable(int input) const;
    // Dereferences the pointer without a test, so the drag cable must exist before this is called.
    Cable& GetDragCable() { return *mDragCable; }
    const CablePhysicsSettings& GetSettings() const { return mSettings; }
    const std::vector<SubMenu>& GetInputSubMenus() const { return mInputSubMenus; }
    const std::vector<SubMenu>& GetOutputSubMenus() const { return mOutputSubMenus; }
    int GetDiscreteIndexOfInput(int input);

private:
    int InputPosition(const SmartComponent* component) const;
    int OutputIndex(const SmartComponent* component) const;
    juce::Point<int> CentreOf(const juce::Component& jack) const;
    std::vector<std::string> TargetNames();
    // Writes index / (n - 1) (kept within 0..1) to input's parameter inside an edit gesture.
    void WriteIndex(int input, int index);
    // With 5 items, connecting output 2 writes 2 / 4 = 0.5. The output number is used directly as
    // the item index.
    void Connect(int input, int output) { WriteIndex(input, output); }
    // Being unplugged is an item of its own, so this writes a value just as Connect does.
    void Disconnect(int input) { WriteIndex(input, mNoneIndex); }
    void SetBorders(bool inputs, bool outputs);
    void ShowOutputMenu(int output, SmartComponent& jack);
    void ShowInputMenu(int input, CableInput& jack);
    std::vector<SubMenu> ParseSubMenu(const std::string& title, const std::string& displayOrder, bool output);
    // Static and given its list by reference, so it can serve the input menus and the output menus
    // alike.
    static void SetItemEnabled(std::vector<SubMenu>& menus, int index, bool enabled);

    int mNbInputs;
    int mNbOutputs;
    int mNoneIndex;
    int mCurrentOutput;
    CablePhysicsSettings mSettings;
    std::vector<std::unique_ptr<Cable>> mCables;
    // Kept apart from mCables, so a cable being dragged does not take the place of an input's own
    // cable.
    std::unique_ptr<Cable> mDragCable;
    // These pointers own nothing, and neither do those in mOutputs; a jack must not be destroyed
    // while it is still used through them.
    std::vector<CableInput*> mInputs;
    std::vector<CableOutput*> mOutputs;
    std::vector<SubMenu> mInputSubMenus;
    std::vector<SubMenu> mOutputSubMenus;
    int mDragMode = 0;
    Clock mClock;
    MenuRunner mMenuRunner;
};

} // namespace Velmora::JuceVelmoraLib
