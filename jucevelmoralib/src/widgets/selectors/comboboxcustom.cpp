/*
 * Runs a combo box whose list is an existing component of the view, with one button per value,
 * instead of a popup menu. The factory finds that popup by name and the constructor registers this
 * object as listener on the popup, its optional close button and its item buttons. A press on the
 * combo box opens and places the popup; clicks on its parts come back through the listener
 * methods, which write the parameter and close it. The popup and buttons are held as plain
 * pointers and never deleted here, so the deletion notice must clear them. An open flag decides
 * whether clicks count.
 */
#include "jucevelmoralib/src/widgets/selectors/comboboxcustom.h"

#include "basictools/cexception.h"
#include "basictools/clog.h"
#include "basictools/expr/arithmeticexpression.h"
#include "basictools/numbertools.h"
#include "jucevelmoralib/src/dirovirarizov/parametersattributes.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"
#include "jucevelmoralib/src/widgets/labels/tooltip.h"

#include <algorithm>
#include <cstdio>

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

namespace {

constexpr const char* kLocation = "Velmora::JuceVelmoraLib::ComboboxCustom";

// The length is passed explicitly, so the attribute text need not be null-terminated.
std::string Value(const XmlAttribute* attribute)
{
    return std::string(attribute->value(), attribute->value_size());
}

std::string Printed(float value)
{
    // Room for the longest finite float: sign, 39 digits, point, six decimals and terminator make
    // 48. A value of 12.5 prints as 12.500000.
    char text[48];
    Velmora::SnprintfC(text, sizeof text, "%f", static_cast<double>(value));
    return text;
}

} // namespace

// ---- construction -------------------------------------------------------------------------

std::unique_ptr<SmartComponent> ComboboxCustom::Create(const XmlNode* node, const std::string& name,
                                                       UIBuilderContext& context)
{
    const XmlNode* style = GetPredefinedStyleNode(node, context);
    auto attr = [&](const char* attributeName) { return GetNodeAttribute(attributeName, node, style); };
    auto number = [&](const XmlAttribute* a) {
        return ArithmeticExpression::evaluate(Value(a), context.mNumberConstants);
    };

    const XmlAttribute* custom = attr("custom-comp");
    XmlTools::RequireAttribute(custom, kLocation, __LINE__, "custom-comp");
    const std::string popupName = ResolveConstants(Value(custom), context.mStringConstants);
    // The root view is registered before any component is built.
    bool anyBuilt = false;
    // Tells two failures apart: if nothing but the root is registered yet, the combo box is being
    // built too early; otherwise the name itself is unknown.
    for (const auto& entry : context.mComponents)
        anyBuilt = anyBuilt || (entry.second != nullptr && entry.second != context.mRootComponent);
    const auto found = context.mComponents.find(popupName);
    SmartComponent* popup = found != context.mComponents.end() ? found->second : nullptr;
    if (popup == nullptr && !anyBuilt)
        throw CException("The RootComponent has not yet loaded its children so the custom component " + popupName +
                             " cannot be found. \nPlease move the custom component definition outside of this component",
                         kLocation, __LINE__);
    if (popup == nullptr)
        throw CException("The custom component " + popupName + " has not been found.", kLocation, __LINE__);

    // -1 stands for "not given". If both stay at -1, UpdateAfterChildrenLoading picks the default
    // place above the combo box.
    float x = -1.0f;
    float y = -1.0f;
    bool relative = false;
    if (const XmlAttribute* a = attr("custom-comp-x-rel"))
    {
        // The cast to int drops the fraction, so 10.9 becomes 10. One flag covers both axes: a
        // relative attribute on either one makes both values offsets from the combo box.
        x = static_cast<float>(static_cast<int>(number(a)));
        relative = true;
    }
    if (const XmlAttribute* a = attr("custom-comp-y-rel"))
    {
        y = static_cast<float>(static_cast<int>(number(a)));
        relative = true;
    }
    if (const XmlAttribute* a = attr("custom-comp-x"))
        x = static_cast<float>(static_cast<int>(number(a)));
    if (const XmlAttribute* a = attr("custom-comp-y"))
        y = static_cast<float>(static_cast<int>(number(a)));

    const ParametersAttributes parameters = GetParametersAttributes(node, name, context);
    auto combobox = std::make_unique<ComboboxCustom>(name, context.mParamControllerGenerator,
                                                     static_cast<std::uint32_t>(parameters.id), popup, x, y, relative);
    ApplyParametersAttributes(node, name, context, parameters, combobox.get(), true);
    combobox->InitMidiAssignables(context.mMidiAssignmentManager, combobox.get());
    // Comes after the parameter attributes have been applied, because these attributes are the
    // ones that follow the binding.
    combobox->ReadComboboxAttributes(node, context);
    if (const XmlAttribute* a = attr("close-on-click"))
        combobox->mCloseOnClick = number(a) > 0.0;
    if (const XmlAttribute* a = attr("close-on-double-click"))
        combobox->mCloseOnDoubleClick = number(a) > 0.0;
    combobox->SetParamTooltip(parameters.paramTooltip);
    if (parameters.paramTooltip && context.mParamTooltipManager != nullptr)
    {
        context.mParamTooltipManager->RecordComponent(combobox.get(), combobox.get());
        // The predicate captures nothing, so it stays usable after this combo box is gone. Custom
        // combo boxes pass it too, as they derive from Combobox.
        context.mParamTooltipManager->mIsComboBox = [](SmartComponent* component) {
            return dynamic_cast<Combobox*>(component) != nullptr;
        };
    }
    return combobox;
}

// Takes x and y in pixels; they become fractions of the parent's size in
// UpdateAfterChildrenLoading. The popup must exist already with its item buttons, since
// RebuildItems throws on the first one missing.
ComboboxCustom::ComboboxCustom(const std::string& name, IParameterControllerGenerator* generator,
                               std::uint32_t paramId, SmartComponent* popup, float x, float y, bool relative)
    : Combobox(name, generator, paramId)
    , DirovirarizOV::ISmartComponentListener(name + "_Listener")
    , mPopup(popup)
    , mPopupX(x)
    , mPopupY(y)
    , mRelativePosition(relative)
{
    if (mPopup == nullptr)
        throw CException("The window associated to ComboboxCustom " + name +
                             " has not been found. It needs to be defined in the root XML",
                         kLocation, __LINE__);
    mPopup->AddSmartComponentListener(this);
    // The close button is optional: without a Button of that name the pointer stays null, and the
    // other ways of closing remain.
    mCloseButton = dynamic_cast<Button*>(mPopup->FindSmartChild(mPopup->GetName() + "_Close", true));
    if (mCloseButton != nullptr)
        mCloseButton->AddSmartComponentListener(this);
    RebuildItems();
}

ComboboxCustom::~ComboboxCustom()
{
    // The delayed close may still be pending. Unregistering afterwards keeps the popup and its
    // buttons, which can outlive this object, from notifying a destroyed listener.
    stopTimer();
    for (Button* item : mItems)
        item->RemoveSmartComponentListener(this);
    if (mCloseButton != nullptr)
        mCloseButton->RemoveSmartComponentListener(this);
    if (mPopup != nullptr)
        mPopup->RemoveSmartComponentListener(this);
}

// Binds buttons by name, counting from 1, while mItems counts from 0: for a popup named Menu with
// three values, Menu_Item1 to Menu_Item3 land at indices 0 to 2. That index is used as the display
// position everywhere else. Old registrations are dropped first so that no button notifies twice.
void ComboboxCustom::RebuildItems()
{
    for (Button* item : mItems)
        item->RemoveSmartComponentListener(this);
    mItems.clear();
    if (mPopup == nullptr)
        return;
    const int n = ValueCount();
    for (int i = 1; i <= n; ++i)
    {
        const std::string itemName = mPopup->GetName() + "_Item" + std::to_string(i);
        auto* item = dynamic_cast<Button*>(mPopup->FindSmartChild(itemName, true));
        if (item == nullptr)
            throw CException("The item has not been defined " + itemName + " for component " + SmartComponent::GetName(),
                             kLocation, __LINE__);
        item->AddSmartComponentListener(this);
        mItems.push_back(item);
    }
}

// ---- placement ----------------------------------------------------------------------------

void ComboboxCustom::UpdateAfterChildrenLoading()
{
    // Turns the pixel position into fractions of the parent's size, once both components have
    // parents. A second call would take those fractions for pixels.
    Combobox::UpdateAfterChildrenLoading();
    juce::Component* parent = mPopup != nullptr ? mPopup->getParentComponent() : nullptr;
    if (getParentComponent() == nullptr || parent == nullptr)
        throw CException("Shoud never happened, a component has always a parent", kLocation, __LINE__);
    // The combo box's top-left corner in the coordinates of the popup's parent, which may differ
    // from its own parent.
    const juce::Point<int> corner = parent->getLocalPoint(this, juce::Point<int>());
    float x = mPopupX;
    float y = mPopupY;
    // Default place: left edges aligned, popup bottom on the combo box's top. With the corner at
    // (40, 200) and a popup 120 high, the result is (40, 80).
    if (x == -1.0f && y == -1.0f)
    {
        x = static_cast<float>(corner.x);
        y = static_cast<float>(corner.y - mPopup->getHeight());
    }
    else if (mRelativePosition)
    {
        // Offsets count from the same corner: (5, 20) with the corner at (40, 200) gives (45,
        // 220).
        x = static_cast<float>(corner.x) + x;
        y = static_cast<float>(corner.y) + y;
    }
    const std::string name = SmartComponent::GetName();
    if (x < 0.0f)
        throw CException("Custom Component not well positionned - x:" + Printed(x), kLocation, __LINE__);
    // Touching the edge is allowed: in a parent 400 wide, a popup 100 wide fits at x 300 but is
    // refused at 320.
    if (x + static_cast<float>(mPopup->getWidth()) > static_cast<float>(parent->getWidth()))
        throw CException("Custom Component too large - x:" + Printed(x) + " w:" + std::to_string(mPopup->getWidth()) +
                             " pw:" + std::to_string(parent->getWidth()) + " for component " + name,
                         kLocation, __LINE__);
    if (y < 0.0f)
        throw CException("Custom Component not well positionned - y:" + Printed(y), kLocation, __LINE__);
    if (y + static_cast<float>(mPopup->getHeight()) > static_cast<float>(parent->getHeight()))
        throw CException("Custom Component too high - y:" + Printed(y) + " h:" + std::to_string(mPopup->getHeight()) +
                             " ph:" + std::to_string(parent->getHeight()) + " for component " + name,
                         kLocation, __LINE__);
    // Fractions let the position follow a resized parent: y 80 in a height of 320 is stored as
    // 0.25 and becomes 160 when the height is 640.
    mPopupX = x / static_cast<float>(parent->getWidth());
    mPopupY = y / static_cast<float>(parent->getHeight());
}

// Scales only the position; the popup keeps its current size. The bounds checks made after loading
// are not repeated here.
void ComboboxCustom::PlacePopup()
{
    juce::Component* parent = mPopup != nullptr ? mPopup->getParentComponent() : nullptr;
    if (parent == nullptr)
        return;
    const int x = static_cast<int>(static_cast<float>(parent->getWidth()) * mPopupX);
    const int y = static_cast<int>(static_cast<float>(parent->getHeight()) * mPopupY);
    mPopup->setTopLeftPosition(x, y);
    // The parent lays its children out from their recorded geometry: keep it in step.
    if (auto* smartParent = dynamic_cast<SmartComponent*>(parent))
        smartParent->SetChildRelativeBounds(mPopup, x, y, mPopup->getWidth(), mPopup->getHeight());
}

void ComboboxCustom::resizedChildren()
{
    Combobox::resizedChildren();
    // A closed popup needs no move now, because mouseDown places it at each opening.
    if (mPopupOpen)
        PlacePopup();
}

// ---- opening, choosing, closing -----------------------------------------------------------

void ComboboxCustom::mouseDown(const juce::MouseEvent& event)
{
    Guarded("mouseDown", [&] {
        IParameterController* controller = mEntries.empty() ? nullptr : mEntries.front().mController.get();
        // A true result from the controller means the press has been used up, so the popup stays
        // closed.
        if (controller != nullptr && controller->Select(event.mods.isRightButtonDown()))
            return;
        const bool valid = controller != nullptr;
        if (!isEnabled() || !valid || controller->GetDiscreteValues().empty() || mPopup == nullptr)
        {
            VLOG("parameters", kLogError, "\n[LOG] ## isEnabled() = ", isEnabled(),
                 "\n[LOG] ## GetParameterController().IsValid() = ", valid);
            return;
        }
        mPopupOpen = true;
        SmartComponent::mouseDown(event);
        // The number of values can differ from the one seen at construction, and each needs its
        // button before states are set.
        if (ValueCount() != static_cast<int>(mItems.size()))
            RebuildItems();
        UpdateItemStates();
        mPopup->OpenComponent(std::string());
        PlacePopup();
    });
}

// Makes the buttons mirror the combo box: the one at mDisplayValue is on, the others off, and
// disabled entries are greyed through their enabled state.
void ComboboxCustom::UpdateItemStates()
{
    for (std::size_t i = 0; i < mItems.size(); ++i)
    {
        Button* item = mItems[i];
        item->SetState(static_cast<int>(i) == mDisplayValue);
        const bool enabled = !IsItemDisabled(static_cast<int>(i));
        if (item->isEnabled() != enabled)
            item->setEnabled(enabled);
    }
    // With no entry shown (a value outside the display order) every item stays off.
    if (mDisplayValue >= 0 && mDisplayValue < static_cast<int>(mItems.size()))
        mItems[static_cast<std::size_t>(mDisplayValue)]->SetState(true);
}

void ComboboxCustom::ClosePopup()
{
    if (mPopup != nullptr)
        mPopup->CloseComponent(std::string());
    mPopupOpen = false;
}

// Returns the display position of a button, or -1 for anything else, such as the popup itself.
int ComboboxCustom::ItemIndex(SmartComponent* component) const
{
    const auto it = std::find(mItems.begin(), mItems.end(), component);
    return it == mItems.end() ? -1 : static_cast<int>(it - mItems.begin());
}

void ComboboxCustom::ChooseItem(int index)
{
    // Must be set first, as ApplyDisplayIndex reads the entry to write from mDisplayValue.
    mDisplayValue = index;
    ApplyDisplayIndex();
}

void ComboboxCustom::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    Guarded("onSmartComponentClicked", [&] {
        if (!mPopupOpen)
            return;
        // The null test matters because mCloseButton may be null too, and a null component would
        // otherwise match it.
        if ((component == mPopup && mCloseOnClick) || (component != nullptr && component == mCloseButton))
        {
            ClosePopup();
            return;
        }
        const int index = ItemIndex(component);
        if (index < 0)
            return;
        ChooseItem(index);
        // In this mode a single click writes the value but leaves the popup open, so the buttons
        // are refreshed to show the new choice.
        if (mCloseOnDoubleClick)
        {
            UpdateItemStates();
            return;
        }
        // The popup stays visible for the delay, but clearing the flag at once makes further
        // clicks on it ignored until timerCallback hides it.
        startTimer(kCloseDelayMs);
        mPopupOpen = false;
    });
}

// Closes the popup only when close-on-double-click is set; otherwise the single click has already
// started the closing.
void ComboboxCustom::onSmartComponentDoubleClicked(SmartComponent* component, const juce::MouseEvent&)
{
    Guarded("onSmartComponentDoubleClicked", [&] {
        if (!mPopupOpen || !mCloseOnDoubleClick)
            return;
        const int index = ItemIndex(component);
        if (index < 0)
            return;
        ChooseItem(index);
        startTimer(kCloseDelayMs);
        mPopupOpen = false;
    });
}

// Keeps the open flag right when something else hides the popup. The answer is true in every case.
bool ComboboxCustom::onSmartComponentVisibilityQuery(SmartComponent* component, bool visible)
{
    if (component == mPopup && !visible)
        mPopupOpen = false;
    return true;
}

void ComboboxCustom::onSmartComponentDeleted(SmartComponent* component)
{
    // Without this test a null argument would match an absent close button and wipe a valid popup.
    if (component == nullptr)
        return;
    // Only pointers are compared, since the component is being destroyed. Once cleared, the
    // destructor and the pending timer find nothing left to touch.
    if (component == mPopup || component == mCloseButton || ItemIndex(component) >= 0)
    {
        // The items and the close button live inside the popup: forget all of them.
        mPopup = nullptr;
        mCloseButton = nullptr;
        mItems.clear();
        mPopupOpen = false;
    }
}

void ComboboxCustom::timerCallback()
{
    Guarded("timerCallback", [&] {
        // A JUCE timer repeats until stopped, and the closing must happen once. The popup is
        // tested again because it can be deleted during the delay.
        stopTimer();
        if (mPopup != nullptr)
            mPopup->CloseComponent(std::string());
    });
}

bool ComboboxCustom::GetSlotLazily(const std::string& name)
{
    if (name == "CloseCustomComp")
    {
        // Registered on first request by name. The slot captures this object, so it must not be
        // called after the combo box is destroyed.
        RegisterSlot(name, std::function<void()>([this] { ClosePopup(); }));
        return true;
    }
    return Combobox::GetSlotLazily(name);
}

} // namespace Velmora::JuceVelmoraLib
