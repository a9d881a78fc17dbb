/*
 * Shows a list of partials whose look follows a block of parameters, and writes the selection back
 * to them. With N partials, index 0 holds the edited partial as a one-based number with 0 for
 * none, 1 to N the on/off values, then come N mutes and N solos. A parameter change leads to
 * UpdateItemStatus, which picks one look per item, while SetLastActive goes the other way, from
 * item and selection to parameters. Blinking runs on a timer with one countdown per item and ends
 * by putting the normal look back.
 */
#include "jucevelmoralib/src/widgets/partials/partialselector.h"

#include "basictools/cexception.h"
#include "basictools/expr/arithmeticexpression.h"
#include "jucevelmoralib/src/acolour.h"
#include "jucevelmoralib/src/dirovirarizov/parameteredit.h"
#include "jucevelmoralib/src/dirovirarizov/parametersattributes.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"
#include "jucevelmoralib/src/widgets/partials/componentflasher.h"

#include <algorithm>
#include <cmath>

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

namespace {

constexpr const char* kLocation = "Velmora::JuceVelmoraLib::PartialSelector";
constexpr juce::uint32 kNoColour = 0x00ffffff;
// A countdown of 800 at a period of 200 gives four blinking ticks; the pair for the edited item,
// 900 and 300, gives three.
constexpr int kBlinkMs = 800;
constexpr int kBlinkPeriodMs = 200;
constexpr int kBlinkActiveMs = 900;
constexpr int kBlinkActivePeriodMs = 300;

std::string Text(const XmlAttribute* attribute) { return std::string(attribute->value(), attribute->value_size()); }

// Both the element and its predefined style are offered for the lookup; the fallback counts when
// the lookup finds nothing.
bool Flag(const XmlNode* node, const XmlNode* style, const char* name, bool fallback)
{
    const XmlAttribute* attribute = GetNodeAttribute(name, node, style);
    return attribute != nullptr ? XmlTools::ReadBoolAttribute(attribute, std::string(node->name(), node->name_size()))
                                : fallback;
}

// Maps a value of 0..1 to 0..n-1. With 13 values, 0.25 gives trunc(3.25) = 3, and 1.0 gives 13,
// which is cut to 12.
int DiscreteIndex(IParameterController* controller)
{
    const int n = controller->GetNbDiscreteValues();
    if (n < 1)
        return 0;
    const double v = static_cast<double>(controller->GetValue());
    // Written as a negation so that NaN ends up at 0 too, along with zero and negative values.
    if (!(v > 0.0))
        return 0;
    return static_cast<int>(std::min(std::trunc(n * v), static_cast<double>(n - 1)));
}

} // namespace

PartialSelector::PartialSelector(const std::string& name, IParameterControllerGenerator* generator,
                                 const std::vector<std::uint32_t>& ids, const SCList::Options& options,
                                 const Looks& looks, bool usesAlphas, int partialCount, bool flashPartial)
    : SCList(name, options)
    , IViewControlled(generator, ids, this)
    , mParamIds(ids)
    , mMuteOffset(static_cast<std::size_t>(partialCount) + 1)
    , mSoloOffset(2 * static_cast<std::size_t>(partialCount) + 1)
    , mFlashPartial(flashPartial)
    , mUsesAlphas(usesAlphas)
    , mPartialCount(partialCount)
    , mLooks(looks)
{
    // For 12 partials the on/off values sit at 1..12, the mutes from offset 13 and the solos from
    // offset 25. Mutes and solos may be missing, as ValueOf then gives 0, so only 13 ids are
    // required below.
    if (partialCount < 1 || partialCount > kMaxItems)
        throw CException("PartialSelector " + name + ": nb-partial must be within 1.." + std::to_string(kMaxItems)
                             + ", not " + std::to_string(partialCount),
                         kLocation, __LINE__);
    // The edited partial and one on/off parameter per partial are read for every item.
    if (ids.size() < static_cast<std::size_t>(partialCount) + 1)
        throw CException("PartialSelector " + name + ": " + std::to_string(ids.size())
                             + " parameters for nb-partial " + std::to_string(partialCount) + " (at least "
                             + std::to_string(partialCount + 1) + " needed)",
                         kLocation, __LINE__);
    setWantsKeyboardFocus(false);
    // Without alphas these stay empty, and UpdateItemStatus checks their size before it indexes
    // them.
    if (usesAlphas)
    {
        mSavedFgColours.assign(static_cast<std::size_t>(partialCount), juce::Colour(0));
        mSavedBgColours.assign(static_cast<std::size_t>(partialCount), juce::Colour(0));
    }
    RegisterSignalIntInt("PartialSelect_ItemStatus", &mSignalItemStatus);
    RegisterSignalInt("PartialSelect_LastActiveSignal", &mSignalLastActive);
    RegisterSlotStringInt("PartialSelect_LastActive", [this](const std::string&, int item) { SetLastActive(item); });
    RegisterSlotIntInt("PartialSelect_UpdateItemStatus", [this](int item, int) { UpdateItemStatus(item); });
    RegisterSlotInt("PartialSelect_Blink", [this](int item) { Blink(item, kBlinkMs, kBlinkPeriodMs); });
    RegisterSlot("PartialSelect_BlinkActive", [this] {
        // Nothing is edited (value index 0): there is no item to blink.
        Blink(GetEditedItem(), kBlinkActiveMs, kBlinkActivePeriodMs);
    });
}

PartialSelector::~PartialSelector()
{
    ReleaseSlotTracking();
    // The flasher's destructor unregisters itself from the item components, so it goes while they
    // still exist.
    mFlasher.reset();
    stopTimer();
}

std::unique_ptr<SmartComponent> PartialSelector::Create(const XmlNode* node, const std::string& name,
                                                        UIBuilderContext& context)
{
    const XmlNode* style = GetPredefinedStyleNode(node, context);
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context);
    int count = 12;
    if (const XmlAttribute* nb = GetNodeAttribute("nb-partial", node, style))
        count = ToBoundedInt(ArithmeticExpression::evaluate(Text(nb), context.mNumberConstants), "nb-partial");
    SCList::Options options;
    options.allowEmptySelection = Flag(node, style, "allow-empty-selection", options.allowEmptySelection);
    options.multiSelectOrder = Flag(node, style, "multi-select-order", options.multiSelectOrder);
    // Looked up on the element alone; a predefined style has no say in this option.
    if (const XmlAttribute* multiple = node->first_attribute("allow-multiple-selection"))
        options.allowMultipleSelection = XmlTools::ReadBoolAttribute(multiple, name);
    Looks looks;
    // Images and colours exclude each other. A path makes the default suffix compulsory and the
    // colours go unread; later an empty imagePath is what selects the colour mode.
    if (const XmlAttribute* path = GetNodeAttribute("partial-img-path", node, style))
    {
        looks.imagePath = ResolveConstants(Text(path), context.mStringConstants);
        const XmlAttribute* defaultImg = GetNodeAttribute("partial-default-img", node, style);
        if (defaultImg == nullptr)
            throw CException("Partial Editor - Missing default image suffix", kLocation, __LINE__);
        looks.defaultImg = Text(defaultImg);
        const auto suffix = [&](const char* attribute) {
            const XmlAttribute* found = GetNodeAttribute(attribute, node, style);
            // A state without a suffix of its own shows the default image.
            return found != nullptr ? Text(found) : looks.defaultImg;
        };
        looks.selectedImg = suffix("partial-selected-img");
        looks.disabledImg = suffix("partial-disabled-img");
        looks.activeImg = suffix("partial-active-img");
    }
    else
    {
        const auto colour = [&](const char* attribute) {
            const XmlAttribute* found = GetNodeAttribute(attribute, node, style);
            // A colour that is not given becomes transparent black.
            return found != nullptr ? AColour::GetColourFromAttribute(found, context) : juce::Colour(0);
        };
        looks.defaultColour = colour("partial-default-color");
        looks.hoverColour = colour("partial-hover-color");
        looks.selectedColour = colour("partial-selected-color");
        looks.activeColour = colour("partial-active-color");
    }
    const bool usesAlphas = Flag(node, style, "uses-alphas", false);
    const bool flash = Flag(node, style, "flash-partial", false);
    auto selector = std::make_unique<PartialSelector>(name, context.mParamControllerGenerator, parameters.ids, options,
                                                      looks, usesAlphas, count, flash);
    return selector;
}

float PartialSelector::ValueOf(std::size_t index)
{
    // An index past the given parameters reads as 0, which is how a selector without mutes or
    // solos works as if none were set.
    if (!HasIndex(index))
        return 0.0f;
    return GetEntries()[index].mController->GetValue();
}

int PartialSelector::GetEditedItem()
{
    // Gives -1 when nothing is edited. Item and Blink both accept that and do nothing.
    return DiscreteIndex(GetEntries()[0].mController.get()) - 1;
}

SmartComponent* PartialSelector::Item(int item) const
{
    if (item < 0 || item >= static_cast<int>(GetItems().size()))
        return nullptr;
    return GetItems()[static_cast<std::size_t>(item)].component;
}

int PartialSelector::ItemOf(const SmartComponent* component) const
{
    for (std::size_t i = 0; i < GetItems().size(); ++i)
        if (GetItems()[i].component == component)
            return static_cast<int>(i);
    return -1;
}

// The edited value is read before the base class and the selection are touched, so the item
// selected below is the one the parameter held on entry.
void PartialSelector::UpdateAfterChildrenLoading()
{
    const int v = DiscreteIndex(GetEntries()[0].mController.get());
    SCList::UpdateAfterChildrenLoading();
    if (mUsesAlphas)
        for (int i = 0; i < mPartialCount; ++i)
            if (SmartComponent* item = Item(i))
            {
                // The foreground is kept here and then made transparent, so that only the edited
                // item shows it; UpdateItemStatus puts it back for that one.
                mSavedFgColours[static_cast<std::size_t>(i)] = item->GetForegroundColour();
                mSavedBgColours[static_cast<std::size_t>(i)] = item->GetBackgroundColour();
                item->SetForegroundColour(juce::Colour(kNoColour));
            }
    ClearSelection();
    if (v - 1 >= 0 && v - 1 < static_cast<int>(GetItems().size()))
        SelectItem(v - 1, true);
    // Writes the edited partial and the on/off values from the selection just made. With value 0
    // the item is -1, and no parameter is touched.
    SetLastActive(v - 1);
    for (int i = 0; i < static_cast<int>(GetItems().size()); ++i)
        UpdateItemStatus(i);
    if (mFlashPartial)
    {
        ComponentFlasher::FlashSettings settings;
        settings.colour = juce::Colour(0xffffffff);
        settings.amount = 1.0f;
        // At 20 ticks a second the flash takes two ticks up and four down, about 300 ms.
        settings.fadeInSteps = 2;
        settings.fadeOutSteps = 4;
        settings.refreshRate = 20;
        mFlasher = std::make_unique<ComponentFlasher>("flash-box-opt-" + SmartComponent::GetName(), settings);
        // Transparent white makes each item take the flasher's own colour and amount, here full
        // white.
        for (const SCListItem& item : GetItems())
            mFlasher->AddComponent(item.component, ComponentFlasher::kBackground, juce::Colour(kNoColour));
    }
}

void PartialSelector::SetLastActive(int item)
{
    if (item < 0 || item >= mPartialCount)
        return;
    // Listeners hear of the item before any parameter is written, so they may still read the old
    // values.
    mSignalLastActive(item);
    IParameterController* edited = GetEntries()[0].mController.get();
    // The item is stored one-based over n - 1. With 13 values, item 2 becomes 3 / 12 = 0.25, which
    // DiscreteIndex reads back as 3. With 8 values, item 11 would be 12 / 7 and is held at 1.
    const int n = edited->GetNbDiscreteValues();
    // An edited-partial parameter with fewer values than items can show only up to its last one.
    const float value =
        n - 1 > 0 ? std::min(static_cast<float>(item + 1) / static_cast<float>(n - 1), 1.0f) : 0.0f;
    SetValueInEdit(*GetParamController(mParamIds[0]), value);
    const std::vector<int>& selection = GetSelection();
    // Each on/off parameter is written, also the unselected ones, so a partial that has left the
    // selection is switched off.
    for (int j = 0; j < mPartialCount; ++j)
    {
        const bool on = std::find(selection.begin(), selection.end(), j) != selection.end();
        SetValueInEdit(*GetParamController(mParamIds[static_cast<std::size_t>(j) + 1]), on ? 1.0f : 0.0f);
    }
}

void PartialSelector::ShowImage(SmartComponent& item, int item1, const std::string& suffix)
{
    // File names count from 1: item 0 with the path "p" and the suffix "_on" loads p/1_on.png.
    const std::string path = mLooks.imagePath + "/" + std::to_string(item1) + suffix + ".png";
    if (item.LoadNamedImage("bg-image", path, false))
        item.SetSizeFromImage("bg-image");
}

// The first match wins: edited, then on, then audible with or without hover, and last disabled.
// Example: partial 3 is both edited and on, so it gets the edited look.
void PartialSelector::UpdateItemStatus(int i)
{
    SmartComponent* item = Item(i);
    if (item == nullptr)
        return;
    const int e = GetEditedItem();
    const std::size_t index = static_cast<std::size_t>(i);
    // A list may have more items than partials. The extra ones read as off, without solo or mute,
    // so no foreign parameter is taken for theirs.
    const bool on = i < mPartialCount && ValueOf(index + 1) != 0.0f;
    const float solo = i < mPartialCount ? ValueOf(mSoloOffset + index) : 0.0f;
    const float mute = i < mPartialCount ? ValueOf(mMuteOffset + index) : 0.0f;
    juce::Colour colour = mLooks.defaultColour;
    std::string suffix = mLooks.defaultImg;
    const bool alphas = mUsesAlphas && index < mSavedFgColours.size();
    if (alphas && i != e)
        item->SetForegroundColour(juce::Colour(kNoColour));
    int look = kLookDefault;
    if (i == e)
    {
        // With alphas the edited item is marked by its foreground alone, and its background stays
        // the default colour.
        if (alphas)
            item->SetForegroundColour(mSavedFgColours[index]);
        else
        {
            colour = mLooks.activeColour;
            suffix = mLooks.activeImg;
        }
        look = kLookEdited;
    }
    else if (on)
    {
        colour = alphas ? mSavedBgColours[index] : mLooks.selectedColour;
        suffix = mLooks.selectedImg;
        look = kLookOn;
    }
    else if (solo != 0.0f || (!mAnySolo && mute == 0.0f))
    {
        // Reached by an item that has solo, muted or not, or by an unmuted one while no solo is
        // set anywhere. As soon as another partial has solo, an item without it falls through to
        // the disabled image.
        if (item->IsMouseOverOrForced())
        {
            colour = mLooks.hoverColour;
            look = kLookHover;
        }
    }
    else
        suffix = mLooks.disabledImg;
    // Sent on each call, even when the look is the same as before.
    mSignalItemStatus(i, look);
    if (!mLooks.imagePath.empty())
        ShowImage(*item, i + 1, suffix);
    else
        item->SetBackgroundColour(colour);
    item->repaint();
}

void PartialSelector::UpdateViewFromModel(std::uint32_t paramId)
{
    const int index = GetParamIdxFromId(paramId);
    // An id that is not one of this selector's parameters is ignored.
    if (index < 0)
        return;
    const std::size_t k = static_cast<std::size_t>(index);
    if (k == 0)
        UpdateItemStatus(GetEditedItem());
    else if (k <= static_cast<std::size_t>(mPartialCount))
        UpdateItemStatus(index - 1);
    else
    {
        // Any index past the on/off block is a mute or a solo. One solo changes how the other
        // items look, so the flag is worked out afresh and the whole list updated, not just one
        // item.
        mAnySolo = false;
        for (int j = 0; j < mPartialCount; ++j)
            if (HasIndex(mSoloOffset + static_cast<std::size_t>(j))
                && ValueOf(mSoloOffset + static_cast<std::size_t>(j)) == 1.0f)
                mAnySolo = true;
        for (int j = 0; j < static_cast<int>(GetItems().size()); ++j)
            UpdateItemStatus(j);
    }
    repaint();
}

void PartialSelector::onSmartComponentMouseEnter(SmartComponent* component, const juce::MouseEvent&)
{
    const int i = ItemOf(component);
    // The list's current item is left out, so passing the mouse over it does not change its look.
    if (i >= 0 && i != GetCurrentIndex())
        UpdateItemStatus(i);
}

void PartialSelector::onSmartComponentMouseExit(SmartComponent* component, const juce::MouseEvent&)
{
    const int i = ItemOf(component);
    if (i >= 0 && i != GetCurrentIndex())
        UpdateItemStatus(i);
}

void PartialSelector::Blink(int item, int counterMs, int periodMs)
{
    // The counters have room for kMaxBlinkingItems, so items beyond that do not blink. The test
    // for a negative item catches the -1 of "nothing edited".
    if (item < 0 || item >= kMaxBlinkingItems || item >= static_cast<int>(GetItems().size()))
        return;
    mBlinkCounters[static_cast<std::size_t>(item)] = counterMs;
    // A running timer keeps its period, so an item that joins later blinks at the pace already
    // set.
    if (!isTimerRunning())
        startTimer(periodMs);
}

void PartialSelector::timerCallback()
{
    const int period = getTimerInterval();
    bool anyPositive = false;
    const int count = std::min(kMaxBlinkingItems, static_cast<int>(GetItems().size()));
    for (int i = 0; i < count; ++i)
    {
        int& counter = mBlinkCounters[static_cast<std::size_t>(i)];
        if (counter <= 0)
        {
            // Items that are not blinking are refreshed on each tick. This is what replaces the
            // last blink image with the normal look.
            UpdateItemStatus(i);
            continue;
        }
        anyPositive = true;
        SmartComponent* item = Item(i);
        if (item == nullptr)
            continue;
        // Without images this flash is the visible part of the blink; the image switch below does
        // nothing then.
        if (mFlasher)
            mFlasher->FlashComponent(item);
        if (!mLooks.imagePath.empty())
            ShowImage(*item, i + 1, period > 0 && counter % (2 * period) != 0 ? mLooks.activeImg : mLooks.disabledImg);
        item->repaint();
        // From 800 at period 200, the remainders by 400 are 0, 200, 0, 200, so the images run
        // disabled, active, disabled, active before the counter reaches 0.
        counter -= period;
    }
    // Stops one tick after the last counter has run out, because that extra tick restores the
    // item's look.
    if (!anyPositive)
        stopTimer();
}

} // namespace Velmora::JuceVelmoraLib
