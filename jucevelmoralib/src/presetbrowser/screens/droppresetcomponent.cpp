#include "jucevelmoralib/src/presetbrowser/screens/droppresetcomponent.h"

#include "basictools/clog.h"
#include "jucevelmoralib/src/acolour.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilder.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"
#include "jucevelmoralib/src/preset/instrumentcatalogue.h"
#include "jucevelmoralib/src/preset/ipresetmanager.h"
#include "jucevelmoralib/src/presetbrowser/presetbrowsercontroller.h"
#include "jucevelmoralib/src/presetbrowser/screens/presetbrowserresultlist.h"

#include <cmath>

namespace Velmora::JuceVelmoraLib {

DropPresetComponent::DropPresetComponent(const std::string& name, IPresetManager* manager, int slot, bool dragOnly,
                                         juce::Colour dragColour)
    : SmartComponent(name)
    , mManager(manager)
    , mSlot(slot)
    , mDragOnly(dragOnly)
    , mDragColour(dragColour)
{
    RegisterSignal("SlotToLoad", &mSignalSlotToLoad);
    RegisterSignal("DragEnteredOnDragOnly", &mSignalDragEnteredOnDragOnly);
    RegisterSlotInt("StartDraggingPreset", [this](int hostMulti) { StartDraggingPreset(hostMulti); });
}

DropPresetComponent::~DropPresetComponent()
{
    stopTimer();
    ReleaseSlotTracking();
}

std::unique_ptr<SmartComponent> DropPresetComponent::Create(const XmlNode* node, const std::string& name,
                                                            DirovirarizOV::UIBuilderContext& context)
{
    IPresetManager* manager = context.mBuilder != nullptr ? context.mBuilder->GetPresetManager() : nullptr;
    const XmlNode* style = DirovirarizOV::GetPredefinedStyleNode(node, context);
    int slot = 0;
    if (const XmlAttribute* a = DirovirarizOV::GetNodeAttribute("slot", node, style))
    {
        const auto constant = context.mNumberConstants.find(std::string(a->value(), a->value_size()));
        if (constant != context.mNumberConstants.end())
            slot = static_cast<int>(constant->second);
        else
            slot = DirovirarizOV::ReadLeadingIntegerWithin(a, 0, 999).value_or(0);
    }
    const bool dragOnly = DirovirarizOV::GetNodeAttribute("drag_only", node, style) != nullptr;
    juce::Colour dragColour(0x00FFFFFFu);
    if (const XmlAttribute* a = DirovirarizOV::GetNodeAttribute("fg_drag_color", node, style))
        dragColour = AColour::GetColourFromAttribute(a, context);
    return std::make_unique<DropPresetComponent>(name, manager, slot, dragOnly, dragColour);
}

juce::uint8 DropPresetComponent::FlashAlpha(juce::Colour dragColour, int stepsLeft)
{
    const double x = dragColour.getAlpha() / 255.0 * stepsLeft * 0.1;
    if (x <= 0.0)
        return 0;
    if (x >= 1.0)
        return 255;
    return static_cast<juce::uint8>(static_cast<int>(x * 255.996));
}

void DropPresetComponent::UpdateAfterChildrenLoading()
{
    if (!mDragOnly)
        mSavedBackground = GetBackgroundColour();
}

void DropPresetComponent::StartDraggingPreset(int hostMulti)
{
    if (mDragOnly || (mSlot != 0 && hostMulti == 1))
        return;
    mStepsLeft = kFlashSteps;
    startTimer(10);
}

void DropPresetComponent::timerCallback()
{
    stopTimer();
    if (mStepsLeft <= 0 || mDragOnly)
        return;
    SetBackgroundColour(mDragColour.withAlpha(FlashAlpha(mDragColour, mStepsLeft)));
    repaint();
    --mStepsLeft;
    startTimer(100);
}

bool DropPresetComponent::isInterestedInDragSource(const SourceDetails& details)
{
    if (details.description.toString() != PresetBrowserResultList::kDragDescription)
        return false;
    auto* list = dynamic_cast<PresetBrowserResultList*>(details.sourceComponent.get());
    if (list == nullptr)
        return false;
    if (mDragOnly)
        return true;
    const auto& dragged = list->GetDraggedRows();
    if (dragged.size() != 1)
        return false;
    if (mSlot == 0)
        return true;
    if (mManager == nullptr || !mManager->HasPresetBrowserController())
        return false;
    const auto& rows = mManager->GetPresetBrowserController().GetResultRows();
    return dragged.front() < rows.size() && rows[dragged.front()].id.mInstrumentIndex != kSonariumInstrumentIndex;
}

void DropPresetComponent::itemDragEnter(const SourceDetails& details)
{
    Guarded("itemDragEnter", [&] {
        if (!isInterestedInDragSource(details))
            return;
        stopTimer();
        if (mDragOnly)
        {
            mSignalDragEnteredOnDragOnly(1);
            return;
        }
        SetBackgroundColour(mDragColour);
        repaint();
    });
}

void DropPresetComponent::itemDragExit(const SourceDetails& details)
{
    Guarded("itemDragExit", [&] {
        if (!isInterestedInDragSource(details))
            return;
        stopTimer();
        if (!mDragOnly)
        {
            SetBackgroundColour(mSavedBackground);
            repaint();
        }
    });
}

void DropPresetComponent::itemDropped(const SourceDetails& details)
{
    Guarded("itemDropped", [&] {
        if (mDragOnly || !isInterestedInDragSource(details))
            return;
        stopTimer();
        SetBackgroundColour(mSavedBackground);
        repaint();
        auto* list = dynamic_cast<PresetBrowserResultList*>(details.sourceComponent.get());
        if (list == nullptr || list->GetDraggedRows().size() != 1 || mManager == nullptr
            || !mManager->HasPresetBrowserController())
            return;
        PresetBrowserController& controller = mManager->GetPresetBrowserController();
        const auto& rows = controller.GetResultRows();
        const unsigned row = list->GetDraggedRows().front();
        if (row >= rows.size())
            return;
        const PresetDataId id = rows[row].id;
        VLOG("gui", kLogNotice, "drop on slot ", mSlot, " preset ", id.ToDebugString());
        mSignalSlotToLoad(controller.GetPresetFilePath(id), mSlot);
    });
}

} // namespace Velmora::JuceVelmoraLib
