/*
 * Runs a two-click copy and paste over a set of icons, with mState 0 waiting for a source and 1
 * for a destination. A click goes through SetSelected, which writes the selection and lit
 * parameters, and then fires TrigCopy or TrigPaste. After a paste click the state stays 1 until
 * the PasteDone slot runs OnPasteDone, which flashes and hides icons and clears the selection.
 * Icon numbers start at 1 in the parameters and MaskBit, with 0 for no selection, but at 0 in
 * mIcons.
 */
#include "jucevelmoralib/src/actions/copyselector.h"

#include "basictools/cexception.h"
#include "jucevelmoralib/src/dirovirarizov/parametersattributes.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"

#include <algorithm>

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

namespace {

constexpr const char* kLocation = "Velmora::JuceVelmoraLib::CopySelector::Create";
std::string Value(const XmlAttribute* attribute) { return std::string(attribute->value(), attribute->value_size()); }

} // namespace

CopySelector::CopySelector(const std::string& name, IParameterControllerGenerator* generator,
                           const std::vector<std::uint32_t>& paramIds, std::size_t count, bool showOnCopy, Texts texts)
    : ISmartComponentListener(name)
    , IViewControlled(generator, paramIds, nullptr)
    , mTexts(std::move(texts))
    , mCount(count)
    , mMask(count, false)
    , mShowOnCopy(showOnCopy)
{
    // The lambda keeps this, so the slot may be called only while the selector is alive.
    RegisterSlot<void()>("PasteDone", [this] { OnPasteDone(); });
    RegisterSignal("TrigCopy", &mTrigCopy);
    RegisterSignal("TrigPaste", &mTrigPaste);
}

// The parameters are the selection, one lit state per icon and one paste-mask flag per icon:
// 2N + 1 for N icons, checked here so that no index runs past them.
std::unique_ptr<CopySelector> CopySelector::Create(const XmlNode* node, const std::string& title,
                                                   UIBuilderContext& context)
{
    const ParametersAttributes parameters = GetParametersAttributes(node, title, context);
    std::vector<std::uint32_t> ids = parameters.ids;
    // Without a list the single id stands alone, which passes the size check below only for zero
    // components (2 * 0 + 1 = 1).
    if (ids.empty())
        ids.push_back(static_cast<std::uint32_t>(parameters.id));
    long long count = 6;
    if (const XmlAttribute* nb = node->first_attribute("nb-components"))
    {
        try
        {
            count = std::stoll(Value(nb));
        }
        catch (const std::exception&)
        {
            // Text that is not a number becomes -1, so it ends in the same error as a negative
            // count.
            count = -1;
        }
        if (count < 0)
            throw CException("[Copy Selector] " + title + ": invalid nb-components " + Value(nb), kLocation, __LINE__);
    }
    // For 6 components this asks for 13 ids: position 0 is the selection, 1 to 6 the lit states
    // and 7 to 12 the mask flags. SetSelected and UpdateViewFromModel index by this order.
    if (ids.size() != static_cast<std::size_t>(2 * count + 1))
        throw CException("[Copy Selector] " + title + ": " + std::to_string(ids.size()) + " parameters given, " +
                             std::to_string(2 * count + 1) + " expected for " + std::to_string(count) + " components.",
                         kLocation, __LINE__);
    const XmlAttribute* show = node->first_attribute("show-on-copy");
    const bool showOnCopy = show != nullptr && std::atoi(Value(show).c_str()) == 1;
    Texts texts;
    const XmlAttribute* copyText = node->first_attribute("copy-text");
    const XmlAttribute* copiedText = node->first_attribute("copied-text");
    const XmlAttribute* pasteText = node->first_attribute("paste-text");
    // The texts are taken all together or not at all; with one attribute missing, the other two
    // are ignored.
    if (copyText != nullptr && copiedText != nullptr && pasteText != nullptr)
        texts = {Value(copyText), Value(copiedText), Value(pasteText)};
    auto selector = std::make_unique<CopySelector>(title, context.mParamControllerGenerator, ids,
                                                   static_cast<std::size_t>(count), showOnCopy, texts);
    for (const XmlNode* child = node->first_node("component"); child != nullptr;
         child = child->next_sibling("component"))
    {
        const XmlAttribute* nameAttr = child->first_attribute("name");
        XmlTools::RequireAttribute(nameAttr, kLocation, __LINE__, "name");
        const std::string name = Value(nameAttr);
        const auto found = context.mComponents.find(name);
        if (found == context.mComponents.end() || found->second == nullptr)
            throw CException("[Copy Selector] Component " + name + " does not exist.", kLocation, __LINE__);
        if (dynamic_cast<ICopyIcon*>(found->second) == nullptr)
            throw CException("[Copy Selector] Component " + name + " is not an CopyIcon.", kLocation, __LINE__);
        // Fewer icons than the count are accepted, but not more: with 6 components, a seventh icon
        // would take position 7 as its lit state, which is the first mask flag.
        if (selector->mIcons.size() >= selector->mCount)
            throw CException("[Copy Selector] " + title + ": more components than nb-components (" +
                                 std::to_string(count) + ").",
                             kLocation, __LINE__);
        selector->AddIcon(found->second);
    }
    return selector;
}

void CopySelector::AddIcon(SmartComponent* icon)
{
    mIcons.push_back(icon);
    icon->AddSmartComponentListener(this);
    if (ICopyIcon* copyIcon = dynamic_cast<ICopyIcon*>(icon))
        copyIcon->SetCopyText(mTexts.copy);
}

IParameterController* CopySelector::At(std::size_t position)
{
    auto& entries = GetEntries();
    // Null stands both for a position past the entries and for an entry without a controller, so
    // callers need a single test.
    return position < entries.size() ? entries[position].mController.get() : nullptr;
}

ICopyIcon* CopySelector::Icon(std::size_t position) const
{
    return position < mIcons.size() ? dynamic_cast<ICopyIcon*>(mIcons[position]) : nullptr;
}

void CopySelector::SetSelected(std::size_t index)
{
    // The highest icon number is mCount itself, as 0 means no selection.
    if (index > mCount)
        return;
    if (IParameterController* selection = At(0))
    {
        const int n = selection->GetNbDiscreteValues();
        // The index is scaled to the 0 to 1 range: with 7 discrete values, index 3 is written as 3
        // / 6 = 0.5. A single value would divide by zero, hence the 0.
        selection->SetValue(n > 1 ? static_cast<float>(index) / static_cast<float>(n - 1) : 0.0f, true);
    }
    mSelected = index;
    for (std::size_t i = 1; i <= mIcons.size(); ++i)
    {
        IParameterController* lit = At(i);
        if (lit == nullptr)
            continue;
        float value = i == index ? 1.0f : 0.0f;
        // The mask counts only at a paste click, because the first click calls this while mState
        // is still 0 and lights the source alone. With icons 2 and 4 masked, pasting on 2 lights
        // both, while pasting on 3 lights just 3.
        if (mState == 1 && MaskBit(index))
            value = MaskBit(i) ? 1.0f : 0.0f;
        lit->SetValue(value, true);
    }
}

void CopySelector::UpdateIconTexts()
{
    for (std::size_t i = 0; i < mIcons.size(); ++i)
    {
        ICopyIcon* icon = Icon(i);
        if (icon == nullptr)
            continue;
        icon->SetCopyMode(mState);
        // mSelected counts from 1, so the icon at position 0 is the copied one when mSelected is
        // 1.
        if (mState == 0)
            icon->SetCopyText(mTexts.copy);
        else
            icon->SetCopyText(i + 1 == mSelected ? mTexts.copied : mTexts.paste);
        mIcons[i]->repaint();
    }
}

void CopySelector::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    const auto found = std::find(mIcons.begin(), mIcons.end(), component);
    if (found == mIcons.end())
        return;
    const auto index = static_cast<std::size_t>(found - mIcons.begin()) + 1;
    // Done before either signal fires, so that actions connected to them find the clicked icon
    // already in the selection parameter.
    SetSelected(index);
    if (mState == 0)
    {
        mTrigCopy();
        // Must precede UpdateIconTexts, which picks the idle or the copied and paste texts by this
        // state.
        mState = 1;
        if (mShowOnCopy)
            for (SmartComponent* icon : mIcons)
                icon->setVisible(true);
        if (ICopyIcon* icon = Icon(index - 1))
            icon->Flash(20);
        UpdateIconTexts();
        return;
    }
    // The state is left at 1 here; OnPasteDone is what ends the copy.
    mTrigPaste();
}

void CopySelector::HideOthers(std::size_t keepIcon, bool keepMasked)
{
    if (!mShowOnCopy)
        return;
    for (std::size_t i = 0; i < mIcons.size(); ++i)
    {
        const bool kept = keepMasked ? MaskBit(i + 1) : i + 1 == keepIcon;
        ICopyIcon* icon = Icon(i);
        // An icon whose status is 3 stays visible even when it is not among those kept.
        if (!kept && icon != nullptr && icon->GetCopyStatus() != 3)
            mIcons[i]->setVisible(false);
    }
}

void CopySelector::OnPasteDone()
{
    const std::size_t selected = mSelected;
    // A paste on a masked icon concerns the whole mask, so every masked icon flashes and stays
    // visible. Otherwise this applies to the destination alone.
    if (MaskBit(selected))
    {
        for (std::size_t i = 0; i < mIcons.size(); ++i)
            if (MaskBit(i + 1))
                if (ICopyIcon* icon = Icon(i))
                    icon->Flash(20);
        HideOthers(selected, true);
    }
    else
    {
        if (ICopyIcon* icon = selected >= 1 ? Icon(selected - 1) : nullptr)
            icon->Flash(20);
        HideOthers(selected, false);
    }
    // The state is reset before the texts are refreshed, so the icons go back to the copy text.
    // Selection 0 matches no icon, which turns every lit state off.
    mState = 0;
    SetSelected(0);
    UpdateIconTexts();
}

void CopySelector::UpdateViewFromModel(std::uint32_t paramId)
{
    auto& entries = GetEntries();
    // With 6 components the flags sit at positions 7 to 12, and position 7 fills mMask[0], the
    // flag of icon 1. The loop does not stop at the first match, so an id given twice updates both
    // flags.
    for (std::size_t p = mCount + 1; p < entries.size() && p <= 2 * mCount; ++p)
        if (entries[p].mParamId == paramId && entries[p].mController != nullptr)
            mMask[p - mCount - 1] = entries[p].mController->GetValue() > 0.0f;
}

void CopySelector::onSmartComponentDeleted(SmartComponent*)
{
    // One deletion ends the watch on all icons. With the list empty, later clicks match nothing
    // and return early.
    for (SmartComponent* icon : mIcons)
        icon->RemoveSmartComponentListener(this);
    mIcons.clear();
}

} // namespace Velmora::JuceVelmoraLib
