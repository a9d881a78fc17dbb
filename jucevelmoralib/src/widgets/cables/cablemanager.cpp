/*
 * Runs a patch board in which each input jack has one discrete parameter, and the item selected in
 * that parameter decides which output jack its cable reaches. Connections are not stored apart
 * from the parameters: drags and menus change parameter values, and UpdateCable derives colour,
 * ends and visibility from them. UpdateAfterChildrenLoading must have matched the jacks to
 * parameters and items before cables can be shown. From then on a timer feeds the clock and
 * pointer to Tick, which moves the cables through the one settings object they share.
 */
#include "jucevelmoralib/src/widgets/cables/cablemanager.h"

#include "basictools/cexception.h"
#include "basictools/clog.h"
#include "basictools/numbertools.h"
#include "basictools/pathtools.h"
#include "basictools/xmltools.h"
#include "jucevelmoralib/src/dirovirarizov/jucestring.h"
#include "jucevelmoralib/src/dirovirarizov/parametersattributes.h"
#include "jucevelmoralib/src/dirovirarizov/uibuildercontext.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"
#include "jucevelmoralib/src/widgets/cables/cableinput.h"
#include "jucevelmoralib/src/widgets/cables/cableoutput.h"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <stdexcept>

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

namespace {

constexpr const char* kCreateLocation = "Velmora::JuceVelmoraLib::CableManager::Create";

std::string Text(const XmlAttribute* attribute)
{
    return std::string(attribute->value(), attribute->value_size());
}

// Text dereferences the attribute, so the presence check has to come first. Text that is not a
// number is read as 0.
int RequiredInt(const XmlNode* node, const char* name)
{
    const XmlAttribute* attribute = node->first_attribute(name);
    XmlTools::RequireAttribute(attribute, kCreateLocation, __LINE__, name);
    return static_cast<int>(std::strtol(Text(attribute).c_str(), nullptr, 10));
}

// A missing attribute leaves value untouched, so the defaults of CablePhysicsSettings stand.
// Conversion errors are turned into CException, which carries the location of the failure.
void ReadDecimal(const XmlNode* node, const char* name, double& value)
{
    const XmlAttribute* attribute = node->first_attribute(name);
    if (attribute == nullptr)
        return;
    try
    {
        value = static_cast<double>(Velmora::Stof(Text(attribute)));
    }
    catch (const std::invalid_argument&)
    {
        throw CException("invalid stof argument", kCreateLocation, __LINE__);
    }
    catch (const std::out_of_range&)
    {
        throw CException("stof argument out of range", kCreateLocation, __LINE__);
    }
}

template <class Jack>
bool Contains(const std::vector<Jack*>& jacks, const SmartComponent* component)
{
    return component != nullptr && std::find(jacks.begin(), jacks.end(), component) != jacks.end();
}

} // namespace

// The position of an id in paramIds is the input number used throughout the board, so the list
// must have exactly nbInputs entries without duplicates. Two inputs on one parameter could not
// hold different connections.
CableManager::CableManager(const std::string& name, IParameterControllerGenerator* generator,
                           const std::vector<std::uint32_t>& paramIds, int nbInputs, int nbOutputs, int noneIndex,
                           const CablePhysicsSettings& settings)
    : SmartComponent(name)
    , DirovirarizOV::ISmartComponentListener(name + "_Listener")
    , IViewControlled(generator, paramIds, this)
    , mNbInputs(nbInputs)
    , mNbOutputs(nbOutputs)
    , mNoneIndex(noneIndex)
    , mCurrentOutput(noneIndex)
    , mSettings(settings)
    , mClock([] { return static_cast<int>(juce::Time::getMillisecondCounter()); })
{
    // The cable keeps the address of mSettings, the board's own copy, not of the constructor
    // argument. This is how pointer positions written in Tick reach every cable.
    mDragCable = std::make_unique<Cable>("Current Cable", 0, 0, 0, 0, &mSettings);
    if (nbInputs < 0 || nbOutputs < 0)
        throw CException("Cable Manager - The numbers of cable inputs and outputs must not be negative",
                         "Velmora::JuceVelmoraLib::CableManager::CableManager", __LINE__);
    if (static_cast<std::size_t>(nbInputs) != paramIds.size())
        throw CException("Cable Manager - The number of cable inputs does not match the number of parameters",
                         "Velmora::JuceVelmoraLib::CableManager::CableManager", __LINE__);
    std::set<std::uint32_t> seen;
    for (const std::uint32_t id : paramIds)
    {
        if (!seen.insert(id).second)
            throw CException("Cable Manager - Two cable inputs share the parameter " + std::to_string(id),
                             "Velmora::JuceVelmoraLib::CableManager::CableManager", __LINE__);
        CheckParamIsDiscrete(id);
    }
    // addChildComponent leaves the drag cable hidden; it is shown only while a drag is under way.
    addChildComponent(mDragCable->GetStyle());
    mDragCable->SetHoverFadeSuppressed(true);
    RegisterSlotIntInt("SetInputMenuItemEnabled",
                       [this](int index, int enabled) { SetItemEnabled(mInputSubMenus, index, enabled != 0); });
    // Here the index selects a whole submenu, while the item slots count entries across all
    // submenus. An index out of range is ignored.
    RegisterSlotIntInt("SetInputSubMenuEnabled", [this](int index, int enabled) {
        if (index >= 0 && static_cast<std::size_t>(index) < mInputSubMenus.size())
            mInputSubMenus[static_cast<std::size_t>(index)].enabled = enabled != 0;
    });
    RegisterSlotIntInt("SetOutputMenuItemEnabled",
                       [this](int index, int enabled) { SetItemEnabled(mOutputSubMenus, index, enabled != 0); });
    RegisterSlotIntInt("SetOutputSubMenuEnabled", [this](int index, int enabled) {
        if (index >= 0 && static_cast<std::size_t>(index) < mOutputSubMenus.size())
            mOutputSubMenus[static_cast<std::size_t>(index)].enabled = enabled != 0;
    });
    // Held in a replaceable function. A result of 0 means that nothing was chosen, so where modal
    // loops are not permitted the menus have no effect.
    mMenuRunner = [](juce::PopupMenu& menu, const juce::PopupMenu::Options& options) {
#if JUCE_MODAL_LOOPS_PERMITTED
        return menu.showMenu(options);
#else
        juce::ignoreUnused(menu, options);
        return 0;
#endif
    };
}

CableManager::~CableManager()
{
    ReleaseSlotTracking();
    // The timer is stopped while the cables and settings that timerCallback uses still exist.
    stopTimer();
}

std::unique_ptr<SmartComponent> CableManager::Create(const XmlNode* node, const std::string& name,
                                                     UIBuilderContext& context)
{
    const XmlNode* style = GetPredefinedStyleNode(node, context);
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context);
    std::vector<std::uint32_t> ids = parameters.ids;
    // A node that yields no id list still gives a board with a single input, bound to the plain
    // id.
    if (ids.empty())
        ids.push_back(static_cast<std::uint32_t>(parameters.id));
    const int nbInputs = RequiredInt(node, "nb-inputs");
    const int nbOutputs = RequiredInt(node, "nb-outputs");
    const int noneIndex = RequiredInt(node, "none-index");
    CablePhysicsSettings settings;
    ReadDecimal(node, "gravity", settings.gravity);
    ReadDecimal(node, "spring_damping", settings.springDamping);
    ReadDecimal(node, "air_damping", settings.airDamping);
    ReadDecimal(node, "spring_strength", settings.springStrength);
    ReadDecimal(node, "delta_time", settings.deltaTime);
    if (const XmlAttribute* finger = node->first_attribute("finger_active"))
        settings.fingerActive = XmlTools::ReadBoolAttribute(finger, name);
    ReadDecimal(node, "finger_size", settings.fingerSize);
    ReadDecimal(node, "finger_strength", settings.fingerStrength);
    ReadDecimal(node, "cable_tension", settings.cableTension);
    ReadDecimal(node, "mass", settings.mass);

    // The board has to exist before its submenus are read, because their indices are checked
    // against its parameters and the item names of the first one.
    auto board = std::make_unique<CableManager>(name, context.mParamControllerGenerator, ids, nbInputs, nbOutputs,
                                                noneIndex, settings);
    for (const char* kind : {"input-submenu", "output-submenu"})
        for (const XmlNode* child = node->first_node(kind); child != nullptr; child = child->next_sibling(kind))
        {
            const XmlAttribute* title = GetNodeAttribute("title", child, style);
            const XmlAttribute* order = GetNodeAttribute("display-order", child, style);
            // A submenu lacking a title or display-order, both on its node and in the style, is
            // left out without an error.
            if (title == nullptr || order == nullptr)
                continue;
            if (std::string(kind) == "input-submenu")
                board->AddInputSubMenu(Text(title), Text(order));
            else
                board->AddOutputSubMenu(Text(title), Text(order));
        }
    return board;
}

// ---- description -------------------------------------------------------------------------

std::vector<std::string> CableManager::TargetNames()
{
    // The first parameter speaks for the whole board: its item names are the targets that output
    // jacks are matched against. A board without inputs therefore has no targets.
    if (mEntries.empty() || mEntries.front().mController == nullptr)
        return {};
    return mEntries.front().mController->GetDiscreteValues();
}

// Turns a list such as "2_0_1" into entries 2, 0, 1, shown in that order and all enabled. For an
// output submenu the numbers are item indices of the parameters; for an input submenu they are
// input positions. With 4 items, an output index of 4 throws.
std::vector<CableManager::SubMenu> CableManager::ParseSubMenu(const std::string& title, const std::string& displayOrder,
                                                              bool output)
{
    const std::string location = output ? "Velmora::JuceVelmoraLib::CableManager::AddOutputSubMenu"
                                        : "Velmora::JuceVelmoraLib::CableManager::AddInputSubMenu";
    const std::string prefix = "display-order " + displayOrder + " attribute on component " + SmartComponent::GetName();
    std::vector<std::string> tokens;
    SplitString(displayOrder, "_", false, tokens);
    const std::size_t nbItems = TargetNames().size();
    const std::size_t nbParams = mEntries.size();
    if (tokens.size() > (output ? nbParams : nbItems))
        throw CException(prefix + " not well formed (idxVstX_idxVstY_...)", location.c_str(), __LINE__);
    SubMenu submenu{title, {}, true};
    for (std::size_t position = 0; position < tokens.size(); ++position)
    {
        const int index = StoiOrThrow(tokens[position], location.c_str());
        const std::size_t limit = output ? nbItems : nbParams;
        if (static_cast<std::size_t>(static_cast<unsigned>(index)) >= limit || index < 0)
            throw CException(prefix + " out of order for indexParam " + std::to_string(index), location.c_str(),
                             __LINE__);
        if (output && position >= nbItems)
            throw CException(prefix + " out of order for indexDisplay " + std::to_string(position), location.c_str(),
                             __LINE__);
        submenu.entries.push_back({index, true});
    }
    return {submenu};
}

void CableManager::AddInputSubMenu(const std::string& title, const std::string& displayOrder)
{
    for (SubMenu& submenu : ParseSubMenu(title, displayOrder, false))
        mInputSubMenus.push_back(std::move(submenu));
}

void CableManager::AddOutputSubMenu(const std::string& title, const std::string& displayOrder)
{
    for (SubMenu& submenu : ParseSubMenu(title, displayOrder, true))
        mOutputSubMenus.push_back(std::move(submenu));
}

// The index runs through all submenus as if they were one list. With submenus of 3 and 4 entries,
// index 4 skips the first, becomes 4 - 3 = 1 and reaches the second entry of the second submenu.
// An index past the last entry changes nothing.
void CableManager::SetItemEnabled(std::vector<SubMenu>& menus, int index, bool enabled)
{
    if (index < 0)
        return;
    for (SubMenu& submenu : menus)
    {
        if (static_cast<std::size_t>(index) < submenu.entries.size())
        {
            submenu.entries[static_cast<std::size_t>(index)].enabled = enabled;
            return;
        }
        index -= static_cast<int>(submenu.entries.size());
    }
}

// Binds the jacks found by name to the slots the rest of the class indexes. Input slots follow
// parameter order, not the number in the jack's name: if "In 1" carries the second parameter, it
// and its cable go to slot 1. Output slots follow the item index of the jack's target. A jack that
// is missing or does not fit throws, so a wrong layout shows up at loading.
void CableManager::UpdateAfterChildrenLoading()
{
    startTimer(kTimerMs);
    // Everything is sized by position up front, since jacks may be found in a different order from
    // their slots.
    mInputs.assign(static_cast<std::size_t>(mNbInputs), nullptr);
    mOutputs.assign(static_cast<std::size_t>(mNbOutputs), nullptr);
    mCables.clear();
    mCables.resize(static_cast<std::size_t>(mNbInputs));
    const std::string& name = SmartComponent::GetName();
    for (int i = 1; i <= mNbInputs; ++i)
    {
        const std::string jackName = name + " In " + std::to_string(i);
        auto* jack = dynamic_cast<CableInput*>(FindSmartChild(jackName, true));
        if (jack == nullptr)
            throw CException("Cable Manager - Cable input not found: " + jackName,
                             "Velmora::JuceVelmoraLib::CableManager::UpdateAfterChildrenLoading", __LINE__);
        int position = -1;
        for (std::size_t p = 0; p < mEntries.size(); ++p)
            if (mEntries[p].mParamId == jack->GetParamId())
                position = static_cast<int>(p);
        if (position < 0)
            throw CException("Cable Manager - Param id for cable input: " + jackName
                                 + " not found in the cable manager param list",
                             "Velmora::JuceVelmoraLib::CableManager::UpdateAfterChildrenLoading", __LINE__);
        // With as many jacks as parameters, refusing a second jack for a slot means that every
        // input slot is filled once the loop ends.
        if (mInputs[static_cast<std::size_t>(position)] != nullptr)
            throw CException("Cable Manager - Cable input: " + jackName + " shares its parameter with "
                                 + mInputs[static_cast<std::size_t>(position)]->GetName(),
                             "Velmora::JuceVelmoraLib::CableManager::UpdateAfterChildrenLoading", __LINE__);
        mInputs[static_cast<std::size_t>(position)] = jack;
        jack->AddSmartComponentListener(this);
        const juce::Point<int> corner = getLocalPoint(jack, juce::Point<int>());
        // Both ends start on the jack's corner, giving a cable without length; resizedChildren
        // places it properly at the end of loading.
        auto cable = std::make_unique<Cable>("Cable Input " + std::to_string(i), corner.x, corner.y, corner.x,
                                             corner.y, &mSettings);
        addChildComponent(cable->GetStyle());
        mCables[static_cast<std::size_t>(position)] = std::move(cable);
    }
    // The input cables were added after the drag cable and would cover it, so it is raised above
    // them, without taking the focus.
    mDragCable->GetStyle().toFront(false);
    const std::vector<std::string> targets = TargetNames();
    for (int i = 1; i <= mNbOutputs; ++i)
    {
        const std::string jackName = name + " Out " + std::to_string(i);
        auto* jack = dynamic_cast<CableOutput*>(FindSmartChild(jackName, true));
        if (jack == nullptr)
            throw CException("Cable Manager - Cable output not found: " + jackName,
                             "Velmora::JuceVelmoraLib::CableManager::UpdateAfterChildrenLoading", __LINE__);
        const auto found = std::find(targets.begin(), targets.end(), jack->GetOutTarget());
        if (found == targets.end())
            throw CException("Cable Manager - Target : " + jack->GetOutTarget() + ", for cable ouput: " + jackName
                                 + " not found in the cable manager out target list",
                             "Velmora::JuceVelmoraLib::CableManager::UpdateAfterChildrenLoading", __LINE__);
        const auto index = static_cast<std::size_t>(found - targets.begin());
        // Slots are addressed by item index, so a target must lie below nb-outputs even if its
        // name is valid: with nb-outputs 4, a target at item 4 is refused.
        if (index >= mOutputs.size())
            throw CException("Cable Manager - Target : " + jack->GetOutTarget() + ", for cable ouput: " + jackName
                                 + " has the item index " + std::to_string(index) + ", not below nb-outputs "
                                 + std::to_string(mNbOutputs),
                             "Velmora::JuceVelmoraLib::CableManager::UpdateAfterChildrenLoading", __LINE__);
        mOutputs[index] = jack;
        jack->AddSmartComponentListener(this);
    }
    SetBorders(false, false);
    resizedChildren();
}

// ---- cables ------------------------------------------------------------------------------

Cable* CableManager::GetCable(int input) const
{
    if (input < 0 || static_cast<std::size_t>(input) >= mCables.size())
        return nullptr;
    return mCables[static_cast<std::size_t>(input)].get();
}

// Maps the parameter value, 0 to 1, to an item. With 5 items, 0.5 gives 2, while 1.0 gives 5 and
// is clamped to 4. A parameter without items counts as item 0.
int CableManager::GetDiscreteIndexOfInput(int input)
{
    IParameterController* controller = GetParamController(GetParamIdFromIdx(input));
    const int n = controller->GetNbDiscreteValues();
    if (n <= 0)
        return 0;
    const float v = controller->GetValue();
    return std::clamp(static_cast<int>(static_cast<float>(n) * v), 0, n - 1);
}

// Jacks may be nested in other components, so their centre is converted to the board's
// coordinates, in which the cables are laid out.
juce::Point<int> CableManager::CentreOf(const juce::Component& jack) const
{
    return getLocalPoint(&jack, juce::Point<int>(jack.getWidth() / 2, jack.getHeight() / 2));
}

void CableManager::resizedChildren()
{
    SmartComponent::resizedChildren();
    // A resize can arrive before the jacks are bound; there is nothing to place then.
    if (mInputs.empty() || mInputs.front() == nullptr)
        return;
    // The first input's width is applied to all cables, the drag cable included.
    const int width = mInputs.front()->getWidth();
    for (auto& cable : mCables)
        if (cable != nullptr)
            cable->GetStyle().SetWidth(width);
    mDragCable->GetStyle().SetWidth(width);
    for (int i = 0; i < mNbInputs; ++i)
        UpdateCable(i);
}

// Shows a cable only if the item lies above the none index and both jacks exist and are visible.
// With a none index of 0, item 0 hides the cable and item 1 leads to output slot 1.
void CableManager::UpdateCable(int input)
{
    Cable* cable = GetCable(input);
    if (cable == nullptr)
        return;
    CableInput* jack = mInputs[static_cast<std::size_t>(input)];
    const int index = GetDiscreteIndexOfInput(input);
    CableOutput* output = index >= 0 && static_cast<std::size_t>(index) < mOutputs.size()
                              ? mOutputs[static_cast<std::size_t>(index)]
                              : nullptr;
    if (index > mNoneIndex && jack != nullptr && jack->isVisible() && output != nullptr && output->isVisible())
    {
        cable->GetStyle().SetCableColour(output->GetCableColour());
        const juce::Point<int> from = CentreOf(*jack);
        const juce::Point<int> to = CentreOf(*output);
        // Reset leaves a straight cable with no speed; the sag appears over the following ticks.
        // The drawing is refreshed before the cable is made visible, so it does not first show up
        // along a distant old route.
        cable->Reset(from.x, from.y, to.x, to.y);
        cable->RefreshIfMoved();
        cable->GetStyle().setVisible(true);
    }
    else
    {
        cable->GetStyle().setVisible(false);
    }
}

void CableManager::UpdateViewFromModel(std::uint32_t paramId)
{
    // Parameter changes that arrive before the jacks are bound are dropped; loading ends by
    // updating every cable from the current values.
    if (mCables.empty())
        return;
    for (int i = 0; i < mNbInputs; ++i)
        if (GetParamIdFromIdx(i) == paramId)
            UpdateCable(i);
}

// Gathers clock, buttons and pointer and leaves the work to Tick, which takes them as plain
// arguments. Exceptions are logged here so that they do not escape into the message loop.
void CableManager::timerCallback()
{
    try
    {
        const bool buttonDown = juce::ModifierKeys::getCurrentModifiersRealtime().isAnyMouseButtonDown();
        // The null source component makes getLocalPoint treat the position as screen coordinates.
        const juce::Point<int> pointer =
            getLocalPoint(nullptr, juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().roundToInt());
        Tick(mClock(), buttonDown, pointer);
    }
    catch (const std::exception& error)
    {
        CLog::GetInstance()->Log("gui", kLogError, "Cable Manager ", SmartComponent::GetName(), " timer: ", error.what());
    }
}

void CableManager::Tick(int now, bool buttonDown, juce::Point<int> pointer)
{
    // With the push active, the finger stays where it was while a button is held, so a drag does
    // not shove cables aside. With the push off, it follows the pointer during a cable drag too.
    if (!buttonDown || (!mSettings.fingerActive && mDragMode != 0))
    {
        mSettings.fingerX = pointer.x;
        mSettings.fingerY = pointer.y;
    }
    mDragCable->SetHoverFadeSuppressed(buttonDown);
    mDragCable->Simulate(now);
    mDragCable->RefreshIfMoved();
    // Hidden cables are not simulated and keep their old step time. Once shown again they catch up
    // with as many as 100 sub-steps in one tick, which lets a newly laid cable sag almost at once.
    for (auto& cable : mCables)
        if (cable != nullptr && cable->GetStyle().isVisible() && cable->GetStyle().isShowing())
        {
            cable->Simulate(now);
            cable->RefreshIfMoved();
        }
}

// ---- connections -------------------------------------------------------------------------

int CableManager::InputPosition(const SmartComponent* component) const
{
    for (std::size_t i = 0; i < mInputs.size(); ++i)
        if (component != nullptr && mInputs[i] == component)
            return static_cast<int>(i);
    return -1;
}

int CableManager::OutputIndex(const SmartComponent* component) const
{
    for (std::size_t i = 0; i < mOutputs.size(); ++i)
        if (component != nullptr && mOutputs[i] == component)
            return static_cast<int>(i);
    return -1;
}

// Writes an item index as a value that GetDiscreteIndexOfInput reads back as the same item: with 5
// items, index 3 becomes 3 / 4 = 0.75, and 5 * 0.75 = 3.75 is cut to 3. A parameter with fewer
// than two items gets 0, which avoids a division by zero.
void CableManager::WriteIndex(int input, int index)
{
    if (input < 0 || input >= mNbInputs)
        return;
    IParameterController* controller = GetParamController(GetParamIdFromIdx(input));
    const int n = controller->GetNbDiscreteValues();
    const float value = n > 1 ? std::clamp(static_cast<float>(index) / static_cast<float>(n - 1), 0.0f, 1.0f) : 0.0f;
    // The value is set between BeginEdit and EndEdit, so each connection change forms one complete
    // edit.
    controller->BeginEdit();
    controller->SetValue(value, true);
    controller->EndEdit();
}

void CableManager::SetBorders(bool inputs, bool outputs)
{
    for (CableInput* jack : mInputs)
        if (jack != nullptr)
        {
            jack->SetBorder(inputs);
            jack->repaint();
        }
    for (CableOutput* jack : mOutputs)
        if (jack != nullptr)
        {
            jack->SetBorder(outputs);
            jack->repaint();
        }
}

// The first drag event picks the mode, later ones only move the free end. Mode 1 pulls a new cable
// from an unconnected input and needs an output; mode 2 takes the plug out of a connected input,
// so the cable hangs from its output and needs an input; mode 3 starts at an output and needs an
// input. Mode 0 means no drag. The jacks that can accept the cable get a border.
void CableManager::onSmartComponentMouseDrag(SmartComponent* component, const juce::MouseEvent& event)
{
    if (event.mods.isRightButtonDown() || component == nullptr)
        return;
    // Event positions are relative to the pressed jack, whereas the drag cable lives in board
    // coordinates.
    const juce::Point<int> p = getLocalPoint(component, event.getPosition());
    Emit(mSignalComponentDraggedY, p.y);
    if (mDragMode != 0)
    {
        mDragCable->MoveFreeEnd(p.x, p.y);
        return;
    }
    if (const int input = InputPosition(component); input >= 0)
    {
        const int index = GetDiscreteIndexOfInput(input);
        // Remembered before Disconnect below changes the parameter, because a drop in mode 2 has
        // to connect the new input to this output.
        mCurrentOutput = index;
        CableOutput* output = static_cast<std::size_t>(index) < mOutputs.size()
                                  ? mOutputs[static_cast<std::size_t>(index)]
                                  : nullptr;
        // An input whose index has no output jack pulls a cable of no colour.
        mDragCable->GetStyle().SetCableColour(output != nullptr ? output->GetCableColour() : juce::Colour(0u));
        if (index > mNoneIndex && output != nullptr)
        {
            mDragMode = 2;
            const juce::Point<int> from = CentreOf(*output);
            mDragCable->Reset(from.x, from.y, p.x, p.y);
            SetBorders(true, false);
        }
        else
        {
            mDragMode = 1;
            const juce::Point<int> from = CentreOf(*component);
            mDragCable->Reset(from.x, from.y, p.x, p.y);
            SetBorders(false, true);
        }
        mDragCable->RefreshIfMoved();
        Disconnect(input);
    }
    else if (const int output = OutputIndex(component); output >= 0)
    {
        mDragMode = 3;
        SetBorders(true, false);
        mDragCable->GetStyle().SetCableColour(mOutputs[static_cast<std::size_t>(output)]->GetCableColour());
        const juce::Point<int> from = CentreOf(*component);
        mDragCable->Reset(from.x, from.y, p.x, p.y);
        mDragCable->RefreshIfMoved();
    }
    else
    {
        return;
    }
    mDragCable->GetStyle().setVisible(true);
}

// JUCE sends the release to the jack that was pressed, not to the one under the pointer, so the
// drop target is looked up by position. Each mode accepts only its own kind of target. In mode 2 a
// release elsewhere makes no new connection, and the input was already disconnected when the drag
// began.
void CableManager::onSmartComponentMouseUp(SmartComponent* component, const juce::MouseEvent& event)
{
    startTimer(kTimerMs);
    if (mDragMode != 0 && component != nullptr)
    {
        const juce::Point<int> p = getLocalPoint(component, event.getPosition());
        juce::Component* hit = getComponentAt(p);
        int dropInput = -1;
        int dropOutput = -1;
        // The hit may be a part inside a jack, so the search climbs through the parents until it
        // meets a jack or the board itself.
        for (juce::Component* c = hit; c != nullptr && c != this; c = c->getParentComponent())
        {
            auto* smart = dynamic_cast<SmartComponent*>(c);
            // The output is looked up only when the component is not an input, so at most one of
            // the two results is 0 or more after the loop.
            if ((dropInput = InputPosition(smart)) >= 0 || (dropOutput = OutputIndex(smart)) >= 0)
                break;
        }
        const int pressedInput = InputPosition(component);
        const int pressedOutput = OutputIndex(component);
        if (mDragMode == 1 && pressedInput >= 0 && dropOutput >= 0)
            Connect(pressedInput, dropOutput);
        else if (mDragMode == 2 && dropInput >= 0)
            Connect(dropInput, mCurrentOutput);
        else if (mDragMode == 3 && dropInput >= 0 && pressedOutput >= 0)
            Connect(dropInput, pressedOutput);
    }
    // Runs for every release, so borders, drag cable and mode return to rest even when no
    // connection was made.
    SetBorders(false, false);
    mDragCable->GetStyle().setVisible(false);
    mDragMode = 0;
}

void CableManager::onSmartComponentVisibilityChanged(SmartComponent* component, bool visible)
{
    // Only a jack hidden while the board itself is on screen loses its connections. If the board
    // is not showing, for example because its parent was hidden, the parameters keep their values.
    if (visible || !isVisible() || !isShowing())
        return;
    if (const int input = InputPosition(component); input >= 0)
    {
        Disconnect(input);
        return;
    }
    // Several inputs may share one output, so all of them are checked when an output disappears.
    if (const int output = OutputIndex(component); output >= 0)
        for (int i = 0; i < mNbInputs; ++i)
            if (GetDiscreteIndexOfInput(i) == output)
                Disconnect(i);
}

// ---- menus -------------------------------------------------------------------------------

void CableManager::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event)
{
    if (!event.mods.isRightButtonDown())
        return;
    if (const int input = InputPosition(component); input >= 0)
        ShowInputMenu(input, *mInputs[static_cast<std::size_t>(input)]);
    else if (const int output = OutputIndex(component); output >= 0)
        ShowOutputMenu(output, *component);
}

// Offers the inputs this output can feed. The entries are input positions, labelled with their
// parameter's name, and the choice is turned back into a position by subtracting kFirstItemId.
void CableManager::ShowOutputMenu(int output, SmartComponent& jack)
{
    const std::vector<std::string> targets = TargetNames();
    juce::PopupMenu menu;
    menu.addSectionHeader(static_cast<std::size_t>(output) < targets.size()
                              ? ToJuceString(targets[static_cast<std::size_t>(output)])
                              : juce::String());
    for (const SubMenu& submenu : mInputSubMenus)
    {
        juce::PopupMenu sub;
        // Item ids are shifted by kFirstItemId because JUCE reserves 0 for a menu closed without a
        // choice.
        for (const MenuEntry& entry : submenu.entries)
            sub.addItem(entry.index + kFirstItemId,
                        ToJuceString(GetParamController(GetParamIdFromIdx(entry.index))->GetName()), entry.enabled);
        menu.addSubMenu(ToJuceString(submenu.title), sub, submenu.enabled);
    }
    // Collected before the menu opens and used for both the remove entry and its action, so
    // exactly the inputs found here are disconnected.
    std::vector<int> connected;
    for (int i = 0; i < mNbInputs; ++i)
        if (output > mNoneIndex && GetDiscreteIndexOfInput(i) == output)
            connected.push_back(i);
    if (!connected.empty())
    {
        menu.addSeparator();
        menu.addItem(kRemoveId, "Remove Connections");
    }
    const int result = mMenuRunner ? mMenuRunner(menu, juce::PopupMenu::Options().withTargetComponent(&jack)) : 0;
    if (result == kRemoveId)
        for (const int i : connected)
            Disconnect(i);
    else if (result >= kFirstItemId && result - kFirstItemId < mNbInputs)
        Connect(result - kFirstItemId, output);
}

// Offers the items of this input's parameter; here entry.index is an item index, not an input
// position. The choice is written straight to the parameter with WriteIndex.
void CableManager::ShowInputMenu(int input, CableInput& jack)
{
    IParameterController* controller = GetParamController(GetParamIdFromIdx(input));
    const std::vector<std::string> items = controller->GetDiscreteValues();
    const int n = controller->GetNbDiscreteValues();
    const int current = GetDiscreteIndexOfInput(input);
    // A jack without its own none-index returns to the board's.
    const int noneIndex = jack.GetNoneIndex() >= 0 ? jack.GetNoneIndex() : mNoneIndex;
    juce::PopupMenu menu;
    menu.addSectionHeader(ToJuceString(controller->GetName()));
    for (const SubMenu& submenu : mOutputSubMenus)
    {
        juce::PopupMenu sub;
        bool ticked = false;
        for (const MenuEntry& entry : submenu.entries)
        {
            const bool isCurrent = entry.index == current;
            ticked = ticked || isCurrent;
            // An entry beyond the controller's item list gets an empty label instead of reading
            // past the end.
            const std::string text =
                static_cast<std::size_t>(entry.index) < items.size() ? items[static_cast<std::size_t>(entry.index)] : "";
            sub.addItem(entry.index + kFirstItemId, ToJuceString(text), entry.enabled, isCurrent);
        }
        // The submenu holding the current item is ticked as well, so the connection can be traced
        // without opening each one.
        menu.addSubMenu(ToJuceString(submenu.title), sub, submenu.enabled, nullptr, ticked);
    }
    menu.addSeparator();
    // Removal is offered only when it would change something. With a jack none index of 2 on a
    // board using 0, it is missing at item 2 and writes 2 elsewhere.
    if (current != noneIndex)
        menu.addItem(kRemoveId, "Remove Connection");
    // This compares with the board's none index, not the jack's own, so the bypass entry appears
    // only while the input sits on the board's unconnected item.
    if (jack.GetBypassIndex() != -1 && current == mNoneIndex)
        menu.addItem(kBypassId, "Bypass Default Connection");
    const int result = mMenuRunner ? mMenuRunner(menu, juce::PopupMenu::Options().withTargetComponent(&jack)) : 0;
    if (result == kRemoveId)
        WriteIndex(input, noneIndex);
    else if (result == kBypassId)
        WriteIndex(input, jack.GetBypassIndex());
    else if (result >= kFirstItemId && result - kFirstItemId < n)
        WriteIndex(input, result - kFirstItemId);
}

} // namespace Velmora::JuceVelmoraLib
