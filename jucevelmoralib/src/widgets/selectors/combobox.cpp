/*
 * Shows a discrete parameter as a text box with a popup menu and writes the chosen entry back to
 * the parameter. Two numberings run through the code: value indices, which the parameter uses, and
 * display positions, which the menu uses; mParamToDisplay and mDisplayToParam translate between
 * them. A choice or a next/previous step sets mDisplayValue and goes through ApplyDisplayIndex,
 * while UpdateViewFromModel works in the other direction, from parameter to position and text. The
 * display order has to be set before submenus are added, as they take the positions that follow
 * the main entries.
 */
#include "jucevelmoralib/src/widgets/selectors/combobox.h"

#include "basictools/cexception.h"
#include "basictools/clog.h"
#include "basictools/expr/arithmeticexpression.h"
#include "jucevelmoralib/src/acolour.h"
#include "jucevelmoralib/src/dirovirarizov/jucestring.h"
#include "jucevelmoralib/src/dirovirarizov/parametersattributes.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"
#include "jucevelmoralib/src/widgets/labels/tooltip.h"

#include <algorithm>
#include <cstdlib>

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

namespace {

constexpr const char* kCreateLocation = "Velmora::JuceVelmoraLib::Combobox::Create";
constexpr const char* kSetDisplayOrderLocation = "Velmora::JuceVelmoraLib::Combobox::SetDisplayOrder";
constexpr const char* kApplyDisplayOrderLocation = "Velmora::JuceVelmoraLib::Combobox::ApplyDisplayOrder";
constexpr const char* kAddSubMenuLocation = "Velmora::JuceVelmoraLib::Combobox::AddSubMenu";

// Expects a non-null attribute and uses its stated size, so the text need not end in a null
// character.
std::string Value(const XmlAttribute* attribute)
{
    return std::string(attribute->value(), attribute->value_size());
}

// Keeps empty parts: "3__1" gives "3", "" and "1", and an empty text gives one empty part.
// ReadIndex refuses empty tokens, so stray separators in an order are reported as errors.
std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true)
    {
        const std::size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

// A decimal value index; false for a token that is not one.
bool ReadIndex(const std::string& token, int& index)
{
    // Nine digits reach at most 999999999, which fits a 32-bit int, so atoi cannot overflow. Signs
    // and spaces fail the digit test below.
    if (token.empty() || token.size() > 9)
        return false;
    for (const char c : token)
        if (c < '0' || c > '9')
            return false;
    index = std::atoi(token.c_str());
    return true;
}

} // namespace

// ---- construction -------------------------------------------------------------------------

Combobox::Combobox(const std::string& name, IParameterControllerGenerator* generator, std::uint32_t paramId)
    : SmartComponent(name)
    , IViewControlled(generator, paramId, this)
{
    const int n = CheckParamIsDiscrete(kNoParam);
    // Listeners hear the click on press, before the modal popup runs.
    SetClickOnMouseDown(true);
    mDisabledItems.assign(static_cast<std::size_t>(std::max(n, 0)), false);
    ResetDisplayOrder();
    mDisplayValue = 0;
    // The runner returns the id of the chosen item, or 0 for none. Where modal loops are not
    // permitted it returns 0, so RunPopup changes nothing. Being a member, it can be replaced
    // without touching RunPopup.
    mMenuRunner = [](juce::PopupMenu& menu, const juce::PopupMenu::Options& options) {
#if JUCE_MODAL_LOOPS_PERMITTED
        return menu.showMenu(options);
#else
        juce::ignoreUnused(menu, options);
        return 0;
#endif
    };
    // Comes last because it looks up the display maps filled just above.
    UpdateViewFromModel(kNoParam);
}

Combobox::~Combobox() = default;

std::unique_ptr<SmartComponent> Combobox::Create(const XmlNode* node, const std::string& name, UIBuilderContext& context)
{
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context);
    auto combobox = std::make_unique<Combobox>(name, context.mParamControllerGenerator,
                                               static_cast<std::uint32_t>(parameters.id));
    ApplyParametersAttributes(node, name, context, parameters, combobox.get(), true);
    combobox->InitMidiAssignables(context.mMidiAssignmentManager, combobox.get());
    combobox->ReadComboboxAttributes(node, context);
    combobox->SetParamTooltip(parameters.paramTooltip);
    if (parameters.paramTooltip && context.mParamTooltipManager != nullptr)
    {
        context.mParamTooltipManager->RecordComponent(combobox.get(), combobox.get());
        // A click on a combo box hides the help instead of showing it over the popup.
        context.mParamTooltipManager->mIsComboBox = [](SmartComponent* component) {
            return dynamic_cast<Combobox*>(component) != nullptr;
        };
    }
    return combobox;
}

void Combobox::ReadComboboxAttributes(const XmlNode* node, UIBuilderContext& context)
{
    const std::string elementName(node->name(), node->name_size());
    const XmlNode* style = GetPredefinedStyleNode(node, context);
    auto attr = [&](const char* name) { return GetNodeAttribute(name, node, style); };

    if (const XmlAttribute* a = attr("nb-char-max"))
        mNbCharMax = std::atoi(Value(a).c_str());
    // Constants are substituted in the text first, then the arithmetic is evaluated. The cast
    // drops any fraction, so 20.9 becomes 20.
    if (const XmlAttribute* a = attr("item-height"))
        mItemHeight = static_cast<int>(ArithmeticExpression::evaluate(
            ResolveConstants(Value(a), context.mStringConstants), context.mNumberConstants));
    if (const XmlAttribute* a = attr("header"))
        mHeader = XmlTools::ReadBoolAttribute(a, elementName);
    if (const XmlAttribute* a = attr("default-text"))
        mDefaultText = Value(a);
    if (const XmlAttribute* a = attr("uses-icon"))
    {
        mUsesIcon = XmlTools::ReadBoolAttribute(a, elementName);
        // The active colour is read just for icon menus, since BuildMenu applies it to icon items
        // alone.
        if (mUsesIcon)
            if (const XmlAttribute* colour = attr("bg-active-color"))
                mSelectedColour = AColour::GetColourFromAttribute(colour, context);
    }
    if (const XmlAttribute* a = attr("header-name"))
        mHeaderName = Value(a);

    const XmlAttribute* order = attr("display-order");
    const XmlAttribute* exclude = attr("exclude-elements");
    // Both attributes rebuild the same maps through ApplyDisplayOrder, so the second would
    // silently replace the first.
    if (order != nullptr && exclude != nullptr)
        throw CException(SmartComponent::GetName() + ": display-order and exclude-elements are not compatible",
                         kCreateLocation, 490);
    if (order != nullptr)
        SetDisplayOrder(ResolveConstants(Value(order), context.mStringConstants));
    if (exclude != nullptr)
        ExcludeElements(Split(ResolveConstants(Value(exclude), context.mStringConstants), ','));
    // Submenus need free positions after the main entries. If neither attribute above has
    // shortened the main list, it already holds all the values and AddSubMenu throws. An element
    // lacking its title or order is skipped.
    for (const XmlNode* child = node->first_node("submenu"); child != nullptr; child = child->next_sibling("submenu"))
    {
        const XmlAttribute* title = child->first_attribute("title");
        const XmlAttribute* childOrder = child->first_attribute("display-order");
        if (title != nullptr && childOrder != nullptr)
            AddSubMenu(Value(title), Value(childOrder));
    }
    if (const XmlAttribute* a = attr("show-popup"))
        mShowPopup = XmlTools::ReadBoolAttribute(a, elementName);
}

// ---- display maps -------------------------------------------------------------------------

int Combobox::ValueCount()
{
    return GetParamController(kNoParam)->GetNbDiscreteValues();
}

std::vector<std::string> Combobox::ValueNames()
{
    return GetParamController(kNoParam)->GetDiscreteValues();
}

// Maps each value to the position of the same number and drops the submenus, whose positions would
// no longer be valid.
void Combobox::ResetDisplayOrder()
{
    const int n = std::max(ValueCount(), 0);
    mParamToDisplay.resize(static_cast<std::size_t>(n));
    mDisplayToParam.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        mParamToDisplay[static_cast<std::size_t>(i)] = mDisplayToParam[static_cast<std::size_t>(i)] = i;
    mNbMainEntries = mNbDisplayEntries = n;
    // Flags of positions that still exist are kept; new positions start enabled.
    mDisabledItems.resize(static_cast<std::size_t>(n), false);
    mSubMenus.clear();
}

// Reads value indices in the order they are to be shown: "2_0_1" puts value 2 first. Fewer tokens
// than values are accepted, and the values left out do not appear among the main entries.
void Combobox::SetDisplayOrder(const std::string& text)
{
    const std::string wrongForm = "display-order " + text + " attribute on component " + SmartComponent::GetName() +
                                  " not well formed (idxVstX_idxVstY_...)";
    const std::vector<std::string> tokens = Split(text, '_');
    if (static_cast<int>(tokens.size()) > ValueCount())
        throw CException(wrongForm, kSetDisplayOrderLocation, 194);
    std::vector<int> indices;
    for (const std::string& token : tokens)
    {
        int index = 0;
        if (!ReadIndex(token, index))
            throw CException(wrongForm, kSetDisplayOrderLocation, 194);
        indices.push_back(index);
    }
    ApplyDisplayOrder(indices);
}

// Turns a list of names to hide into a list of indices to show. With values A, B, C, D and B
// excluded, the indices are 0, 2, 3, so position 1 shows value 2. The names must match exactly.
void Combobox::ExcludeElements(const std::vector<std::string>& names)
{
    const std::vector<std::string> values = ValueNames();
    std::vector<bool> excluded(values.size(), false);
    for (const std::string& name : names)
    {
        const auto found = std::find(values.begin(), values.end(), name);
        if (found == values.end())
            throw CException(SmartComponent::GetName() + ": exclude-elements: '" + name + "' not found in text array.",
                             "combobox", 234);
        excluded[static_cast<std::size_t>(found - values.begin())] = true;
    }
    std::vector<int> indices;
    for (std::size_t i = 0; i < values.size(); ++i)
        if (!excluded[i])
            indices.push_back(static_cast<int>(i));
    ApplyDisplayOrder(indices);
}

// Rebuilds both maps from the values in display order, with -1 marking a hidden value or an unused
// position. For three values and the order 2, 0, mDisplayToParam becomes 2, 0, -1 and
// mParamToDisplay becomes 1, -1, 0.
void Combobox::ApplyDisplayOrder(const std::vector<int>& valueIndices)
{
    const int n = ValueCount();
    std::fill(mParamToDisplay.begin(), mParamToDisplay.end(), -1);
    std::fill(mDisplayToParam.begin(), mDisplayToParam.end(), -1);
    const std::string prefix = "display-order attribute on component " + SmartComponent::GetName() + " out of order for ";
    for (std::size_t j = 0; j < valueIndices.size(); ++j)
    {
        const int v = valueIndices[j];
        if (v < 0 || v >= n || v >= static_cast<int>(mParamToDisplay.size()))
            throw CException(prefix + "indexParam " + std::to_string(v), kApplyDisplayOrderLocation, 215);
        if (static_cast<int>(j) >= n || j >= mDisplayToParam.size())
            throw CException(prefix + "indexDisplay " + std::to_string(j), kApplyDisplayOrderLocation, 218);
        mParamToDisplay[static_cast<std::size_t>(v)] = static_cast<int>(j);
        mDisplayToParam[j] = v;
    }
    mNbMainEntries = mNbDisplayEntries = static_cast<int>(valueIndices.size());
    // The current value may now sit at another position or at none, so mDisplayValue has to be
    // worked out again.
    UpdateViewFromModel(kNoParam);
}

// Appends values behind the entries that exist so far. With four values and main entries 2 and 0,
// a submenu "1_3" takes positions 2 and 3. mNbMainEntries stays at 2, so the main menu does not
// list them again, while stepping with next and previous does reach them.
void Combobox::AddSubMenu(const std::string& title, const std::string& text)
{
    const int n = ValueCount();
    const std::vector<std::string> tokens = Split(text, '_');
    const std::string where = "display-order " + text + " attribute on component " + SmartComponent::GetName();
    if (static_cast<int>(tokens.size()) > n)
        throw CException(where + " not well formed (idxVstX_idxVstY_...)", kAddSubMenuLocation, 390);
    SubMenu submenu{title, {}, true};
    for (const std::string& token : tokens)
    {
        int v = 0;
        if (!ReadIndex(token, v) || v >= n)
            throw CException(where + " not well formed (idxVstX_idxVstY_...)", kAddSubMenuLocation, 390);
        // The maps have one slot per value, so main entries and submenus together cannot take more
        // than n positions.
        if (mNbDisplayEntries >= n)
            throw CException(where + " out of order for indexParam " + std::to_string(mNbDisplayEntries),
                             kAddSubMenuLocation, 398);
        const int p = mNbDisplayEntries;
        mParamToDisplay[static_cast<std::size_t>(v)] = p;
        mDisplayToParam[static_cast<std::size_t>(p)] = v;
        submenu.positions.push_back(p);
        ++mNbDisplayEntries;
    }
    mSubMenus.push_back(std::move(submenu));
}

int Combobox::ValueAt(int displayIndex) const
{
    // A position outside the map, like an unused one holding -1 below, falls back to value 0, so
    // callers get an index that is not negative.
    if (mDisplayToParam.empty() || displayIndex < 0 || displayIndex >= static_cast<int>(mDisplayToParam.size()))
        return 0;
    return std::max(mDisplayToParam[static_cast<std::size_t>(displayIndex)], 0);
}

float Combobox::NormalisedValueOf(int valueIndex)
{
    const int n = ValueCount();
    // Spreads the values evenly over 0 to 1: with five values, index 2 gives 0.5 and index 4 gives
    // 1. One value or none would divide by zero or less, hence the fixed 0.
    return n <= 1 ? 0.0f : static_cast<float>(valueIndex) / static_cast<float>(n - 1);
}

// ---- view and parameter -------------------------------------------------------------------

void Combobox::UpdateViewFromModel(std::uint32_t)
{
    // Parameter notifications come from the host, timers and posted messages.
    Guarded("UpdateViewFromModel", [&] {
        // The number of values can change while the box exists. The maps then return to the plain
        // order, which discards a custom order and the submenus, and the lookup below stays in
        // range.
        const int n = ValueCount();
        if (n != static_cast<int>(mParamToDisplay.size()))
            ResetDisplayOrder();
        float v = GetParamController(kNoParam)->GetValue();
        if (v < 0.0f)
        {
            VLOG("gui", kLogError, "Combobox updated to a negative value - getName() = ", SmartComponent::GetName(),
                 " - param_value = ", v);
            v = 0.0f;
        }
        else if (v > 1.0f)
        {
            VLOG("gui", kLogError, "Combobox updated to a > 1 value - getName() = ", SmartComponent::GetName(),
                 " - param_value = ", v);
            v = 1.0f;
        }
        // Splits 0 to 1 into n equal bands. With five values, 0.75 gives 3.75 and so index 3,
        // which matches NormalisedValueOf(3); 1.0 gives 5 and is limited to 4.
        const int index = n <= 0 ? 0 : std::max(0, std::min(static_cast<int>(static_cast<float>(n) * v), n - 1));
        // Becomes -1 when the current value is hidden from the menu, so no entry is marked as
        // selected.
        mDisplayValue = mParamToDisplay.empty() ? 0 : mParamToDisplay[static_cast<std::size_t>(index)];
        UpdateTextValue();
    });
}

// Takes the text from the parameter's own index and not from mDisplayValue, so a value hidden from
// the menu is still shown by name.
void Combobox::UpdateTextValue()
{
    IParameterController* controller = GetParamController(kNoParam);
    const int a = controller->GetDiscreteIndex();
    // No valid index: the previous text stays and no signal is sent.
    if (a == -1)
    {
        repaint();
        return;
    }
    const std::vector<std::string> names = controller->GetDiscreteValues();
    if (a >= 0 && a < static_cast<int>(names.size()))
    {
        const std::string& name = names[static_cast<std::size_t>(a)];
        std::string shown = name;
        const juce::String text = ToJuceString(name);
        // -1 means no limit. The length is counted on the JUCE string, in characters and not
        // bytes, so a cut cannot split a multi-byte character. A limit of 3 turns "Lowpass" into
        // "Low".
        if (mNbCharMax != -1 && text.length() > mNbCharMax)
            shown = text.substring(0, std::max(mNbCharMax, 0)).toStdString();
        ADrawable::SetText(mDefaultText.empty() ? shown : mDefaultText);
        // Listeners get the full name, even when the box shows a shortened text or the fixed
        // default text.
        Emit(mSignalTextChanged, name);
        Emit(mSignalTextChangedVoid);
        Emit(mSignalSwitchIdx, a);
    }
    else
    {
        VLOG("parameters", kLogError, "Combobox::UpdateTextValue failed - item_index = ", a,
             " - getName() = ", SmartComponent::GetName(),
             " - GetParameterController().GetTextArray().size() = ", names.size());
    }
    repaint();
}

// Gives the value index behind the displayed entry. -1 without a log entry means that the current
// value is hidden; a position outside the map is logged as an error and also gives -1.
int Combobox::GetParamIdxDisplayed()
{
    if (mDisplayValue == -1)
        return -1;
    if (mDisplayValue < 0 || mDisplayValue >= static_cast<int>(mDisplayToParam.size()))
    {
        VLOG("parameters", kLogError, "Combobox::UpdateTextValue failed - invalid mDisplayValue - mDisplayValue = ",
             mDisplayValue, " - mDisplayToParam.size() = ", mDisplayToParam.size());
        return -1;
    }
    return mDisplayToParam[static_cast<std::size_t>(mDisplayValue)];
}

// Same lookup as GetParamIdxDisplayed, but const and without logging.
int Combobox::GetSelectedItemValue() const
{
    if (mDisplayValue < 0 || mDisplayValue >= static_cast<int>(mDisplayToParam.size()))
        return -1;
    return mDisplayToParam[static_cast<std::size_t>(mDisplayValue)];
}

// Writes the entry at mDisplayValue to the parameter, so callers set that member first. The edit
// is opened and closed around the write even if the value is unchanged, and the changed signal is
// sent in that case too.
void Combobox::ApplyDisplayIndex()
{
    IParameterController* controller = GetParamController(kNoParam);
    const float x = NormalisedValueOf(ValueAt(mDisplayValue));
    controller->BeginEdit();
    if (x != controller->GetValue())
        SetValueOnActiveParams(x, true);
    controller->EndEdit();
    EmitValueChangedWithParamId(static_cast<int>(GetParamIdFromIdx(0)), x);
}

// Takes a value index, not a display position, and opens no edit of its own. mDisplayValue is not
// set here; it follows from UpdateViewFromModel.
void Combobox::SetSelectedIndex(int valueIndex)
{
    const float x = NormalisedValueOf(valueIndex);
    SetValueOnActiveParams(x, true);
    EmitValueChangedWithParamId(static_cast<int>(GetParamIdFromIdx(0)), x);
}

void Combobox::SetNextItem()
{
    if (mNbDisplayEntries == 0)
        return;
    // Wraps from the last entry to the first, running through submenu entries as well. From -1, a
    // hidden value, it goes to the first entry. Disabled entries are not skipped.
    mDisplayValue = (mDisplayValue + 1) % mNbDisplayEntries;
    ApplyDisplayIndex();
}

void Combobox::SetPreviousItem()
{
    if (mNbDisplayEntries == 0)
        return;
    // In C++ the remainder of a negative number is negative, so the count is added and the
    // remainder taken again: from 0 with four entries, -1 + 4 gives 3, the last one.
    mDisplayValue = ((mDisplayValue - 1) % mNbDisplayEntries + mNbDisplayEntries) % mNbDisplayEntries;
    ApplyDisplayIndex();
}

// Flags belong to display positions, not values, so they do not move along when the order changes.
// Positions out of range are ignored.
void Combobox::SetItemDisabled(int displayIndex, bool disabled)
{
    if (displayIndex < 0 || displayIndex >= static_cast<int>(mDisabledItems.size()))
        return;
    mDisabledItems[static_cast<std::size_t>(displayIndex)] = disabled;
}

bool Combobox::IsItemDisabled(int displayIndex) const
{
    return displayIndex >= 0 && displayIndex < static_cast<int>(mDisabledItems.size()) &&
           mDisabledItems[static_cast<std::size_t>(displayIndex)];
}

// ---- popup --------------------------------------------------------------------------------

juce::PopupMenu Combobox::BuildMenu()
{
    IParameterController* controller = GetParamController(kNoParam);
    const std::vector<std::string> names = controller->GetDiscreteValues();
    auto nameAt = [&](int displayIndex) {
        const int v = ValueAt(displayIndex);
        return v < static_cast<int>(names.size()) ? ToJuceString(names[static_cast<std::size_t>(v)])
                                                  : juce::String();
    };
    // The current entry stays enabled even if its position is flagged.
    auto enabledAt = [&](int i) { return i == mDisplayValue || !IsItemDisabled(i); };

    juce::PopupMenu menu;
    menu.setLookAndFeel(&getLookAndFeel());
    if (mHeader)
    {
        const std::string title = mHeaderName.empty() ? controller->GetDisplayName() : mHeaderName;
        menu.addSectionHeader(ToJuceString(title));
    }
    // The menu refers to the icon items without owning them, so mIconItems has to keep them alive
    // until the popup has closed.
    mIconItems.clear();
    for (int i = 0; i < mNbMainEntries; ++i)
    {
        if (!mUsesIcon)
        {
            // Ids start at 1 because JUCE returns 0 when a menu is dismissed without a choice.
            menu.addItem(i + 1, nameAt(i), enabledAt(i), i == mDisplayValue);
            continue;
        }
        const std::string name = nameAt(i).toStdString();
        auto item = std::make_unique<ComboboxIconItem>(name);
        // The value's name also serves as the name of its image.
        item->LoadNamedImage("bg-image", name, true);
        item->SetFont(GetScaledFont());
        item->SetHoverColour(GetForegroundColour());
        item->SetTextColour(GetTextColour());
        item->SetAlphaHitTest(false);
        item->setEnabled(true);
        if (i == mDisplayValue)
        {
            item->SetBackgroundColour(mSelectedColour);
            item->mSelected = true;
        }
        // Keeps the proportion between item and box found at loading: an item height of 30 on a
        // box 20 high gives 1.5, so a box now 40 high gets items of 60.
        const int height = mItemHeight > 0 ? static_cast<int>(static_cast<float>(getHeight()) * mItemHeightRatio)
                                           : getHeight();
        item->setSize(getWidth(), height);
        menu.addCustomItem(i + 1, *item, getWidth(), height, true);
        mIconItems.push_back(std::move(item));
    }
    // Submenu entries use the same position plus one as id, so one choice value covers the whole
    // menu. They are plain text, even when the main entries use icons.
    for (const SubMenu& submenu : mSubMenus)
    {
        juce::PopupMenu sub;
        for (const int p : submenu.positions)
            sub.addItem(p + 1, nameAt(p), enabledAt(p), p == mDisplayValue);
        menu.addSubMenu(ToJuceString(submenu.title), sub, submenu.enabled);
    }
    return menu;
}

void Combobox::RunPopup()
{
    juce::PopupMenu menu = BuildMenu();
    juce::PopupMenu::Options options = juce::PopupMenu::Options().withTargetComponent(this);
    if (mItemHeight > 0)
        options = options.withStandardItemHeight(static_cast<int>(GetScale() * static_cast<float>(mItemHeight)))
                      .withMaximumNumColumns(1);
    const int chosen = mMenuRunner ? mMenuRunner(menu, options) : 0;
    // The runner has returned, so the menu no longer needs the custom items.
    mIconItems.clear();
    if (chosen > 0)
    {
        // Undoes the offset of one in the menu ids to get back the display position.
        mDisplayValue = chosen - 1;
        ApplyDisplayIndex();
    }
}

void Combobox::mouseDown(const juce::MouseEvent& event)
{
    Guarded("mouseDown", [&] {
        IParameterController* controller = mEntries.empty() ? nullptr : mEntries.front().mController.get();
        // Runs before the enabled test, so the controller learns of the click even when the box is
        // disabled. If it returns true, the click ends here and no popup opens.
        const bool touched = controller != nullptr && controller->Select(event.mods.isRightButtonDown());
        if (!isEnabled() || touched || controller == nullptr || controller->GetDiscreteValues().empty())
        {
            if (controller == nullptr)
                VLOG("parameters", kLogError, "invalid controller for param ",
                     mEntries.empty() ? std::string("-1") : std::to_string(mEntries.front().mParamId));
            return;
        }
        // Must come before RunPopup, which blocks until the menu closes. With the popup turned
        // off, this call is all that a press does.
        SmartComponent::mouseDown(event);
        if (mShowPopup)
            RunPopup();
    });
}

// ---- painting -----------------------------------------------------------------------------

bool Combobox::PaintLearnOverlay(juce::Graphics& graphics)
{
    return !mEntries.empty() && mEntries.front().mMidiAssignable.PaintOverlay(graphics);
}

void Combobox::Paint(juce::Graphics& graphics)
{
    SmartComponent::Paint(graphics);
    // While the overlay is active it takes the place of the disabled look. No colour is set here,
    // so the fills use whatever the graphics context holds after PaintOverlay.
    if (PaintLearnOverlay(graphics))
    {
        if (HasNamedImage("bg-image"))
        {
            const juce::Image image = GetNamedImage("bg-image");
            if (image.isValid() && image.hasAlphaChannel())
            {
                // The last argument makes JUCE use the image's alpha as a stencil for the current
                // colour, so the overlay takes the shape of the background. Without such an image
                // the whole rectangle is filled.
                graphics.drawImage(image, 0, 0, getWidth(), getHeight(), 0, 0, image.getWidth(), image.getHeight(),
                                   true);
                return;
            }
        }
        graphics.fillRect(getLocalBounds());
        return;
    }
    if (!isEnabled())
    {
        graphics.setColour(GetDisabledColour());
        graphics.fillRect(getLocalBounds());
    }
}

void Combobox::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    // Recorded at loading so that icon items can grow with the box later; the height test avoids a
    // division by zero.
    if (mItemHeight > 0 && getHeight() > 0)
        mItemHeightRatio = static_cast<float>(mItemHeight) / static_cast<float>(getHeight());
}

// ---- signals and slots --------------------------------------------------------------------

bool Combobox::GetSignalLazily(const std::string& name)
{
    // The signal object is created when it is first requested by name; other names are left to the
    // base class.
    if (name == "SwitchIdx")
    {
        mSignalSwitchIdx = std::make_unique<SignalInt>();
        RegisterSignal(name, mSignalSwitchIdx.get());
        return true;
    }
    return SmartComponent::GetSignalLazily(name);
}

// Registers a slot at its first request. The integers differ in meaning: SwitchToIdx expects a
// value index, while SetItemDisabled expects a display position and a flag, where anything but 0
// disables.
bool Combobox::GetSlotLazily(const std::string& name)
{
    if (name == "SetNextItem")
        RegisterSlot(name, std::function<void()>([this] { SetNextItem(); }));
    else if (name == "SetPreviousItem")
        RegisterSlot(name, std::function<void()>([this] { SetPreviousItem(); }));
    else if (name == "SwitchToIdx")
        RegisterSlotInt(name, [this](int index) { SetSelectedIndex(index); });
    else if (name == "SetItemDisabled")
        RegisterSlotIntInt(name, [this](int index, int flag) { SetItemDisabled(index, flag != 0); });
    else
        return SmartComponent::GetSlotLazily(name);
    return true;
}

} // namespace Velmora::JuceVelmoraLib
