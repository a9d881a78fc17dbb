// The edit controller's editor: the view handed to the host, the main GUI built into the root
// view, and the GUIs of slots 1 and 2 built inside the main GUI.
#include "wrapperlib/src/velmoraprocessor/controllermessages.h"
#include "wrapperlib/src/vst3/controllereditor.h"

#include "basictools/clog.h"
#include "basictools/ctiming.h"
#include "basictools/pathtools.h"
#include "basictools/platform/module.h"
#include "basictools/platform/plugviewplatform.h"
#include "basictools/resources.h"
#include "jucevelmoralib/src/widgets/dialogs/samplemissingpopup.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilder.h"
#include "jucevelmoralib/src/velmoraimagemanager.h"
#include "jucevelmoralib/src/widgets/buttons/button.h"
#include "jucevelmoralib/src/widgets/opengl/openglrenderedsmartcomponent.h"
#include "wrapperlib/src/actions/samplesmanager.h"
#include "wrapperlib/src/actions/samplesourceadapter.h"
#include "wrapperlib/src/gui/jucedbaseview.h"
#include "wrapperlib/src/midi/outputmidimanager.h"
#include "wrapperlib/src/gui/juceduibuilder.h"
#include "wrapperlib/src/gui/jucedviewcomp.h"
#include "wrapperlib/src/params/internalparamvalues.h"
#include "wrapperlib/src/presets/presetmanager.h"
#include "wrapperlib/src/vst3/nkshostnotifier.h"
#include "wrapperlib/src/vst3/pluginmessagethread.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <stdexcept>

namespace Velmora::WrapperLib {

using namespace Steinberg;
using JuceVelmoraLib::SmartComponent;
using JuceVelmoraLib::DirovirarizOV::ConnectionKey;
using JuceVelmoraLib::DirovirarizOV::ISmartComponentListener;
using JuceVelmoraLib::DirovirarizOV::Signals;
using JuceVelmoraLib::DirovirarizOV::SignalConnector;
using JuceVelmoraLib::DirovirarizOV::SignalSlotEntry;
using JuceVelmoraLib::DirovirarizOV::Slots;
using JuceVelmoraLib::DirovirarizOV::UIBuilder;

namespace {

// Builds, links and tears down the editor. createView hands out an empty view, and MakeViewGui
// fills it later, either loading the main GUI through LoadGuiXml or reusing the root view that is
// still there. BuildSlotViews builds an instrument's GUI inside the main tree and moves its
// toolbar parts into the main toolbars; UnloadSlotGui moves them back and deletes the rest. The
// root view and the builders in mSlots outlive a closed view, whereas mPlugView is a borrowed
// pointer that editorDestroyed clears. Slot GUIs go before the main GUI, because their parts hang
// in its tree.
constexpr const char* kVendorCallbacks = "NIMKPIVendorSpecificCallbacks";
// This and the next constant are indices for GetCommonControlId, whose result callers compare with
// -1 before using it as a parameter id.
constexpr std::size_t kCommonGuiSize = 10;
constexpr std::size_t kCommonMacroAssignIndex = 16;
constexpr double kSlotBottomPadding = 30.0;

// The suffix brings its own leading space: SlotName(1, " View") gives "Slot 1 View". Components
// are looked up by this name, so it has to match the GUI file to the letter.
std::string SlotName(std::uint32_t slot, const char* suffix)
{
    return "Slot " + std::to_string(slot) + suffix;
}

// Runs one step of a GUI operation; what it throws is logged and ends the step only.
template <class Step>
bool Guarded(const char* what, Step&& step)
{
    try
    {
        step();
        return true;
    }
    catch (const std::exception& error)
    {
        VLOG("gui", kLogError, what, " : ", error.what());
    }
    catch (...)
    {
        VLOG("gui", kLogError, what, " : unknown exception");
    }
    return false;
}

// Every SmartComponent in the JUCE subtree of component, itself included.
void CollectTree(juce::Component* component, std::set<SmartComponent*>& out)
{
    if (component == nullptr)
        return;
    if (auto* smart = dynamic_cast<SmartComponent*>(component))
        out.insert(smart);
    // Plain JUCE components are walked through as well, since a SmartComponent may sit below one.
    // The set keeps a component reached by two routes from counting twice.
    for (juce::Component* child : component->getChildren())
        CollectTree(child, out);
}

// Moves part out of from's named children into to's, making it a JUCE child of to as well.
SmartComponent* MoveSmartChild(SmartComponent& from, SmartComponent& to, const std::string& partName)
{
    // The unique_ptr owns the part until AddSmartChild takes it over, so an exception in between
    // deletes it instead of leaking it. If from has no child of that name, nothing moves and the
    // result is null.
    std::unique_ptr<SmartComponent> part = from.RemoveSmartChild(partName);
    if (part == nullptr)
        return nullptr;
    SmartComponent* moved = part.get();
    moved->setVisible(true);
    to.addAndMakeVisible(moved);
    to.AddSmartChild(part.release());
    return moved;
}

} // namespace

// Stopping the timer first makes this a single shot per start, even if the update throws.
void BaseController::NKSColorUpdaterTimer::timerCallback()
{
    stopTimer();
    Guarded("NKS colour update", [this] { mOwner.UpdateNKSParamColors(0); });
}

// Null stands both for a slot out of range and for a slot whose GUI is not built, so callers need
// only one check.
UIBuilder* BaseController::GetUIBuilder(std::uint32_t slot) const
{
    return slot < mSlots.size() ? mSlots[slot].mUIBuilder.get() : nullptr;
}

bool BaseController::HostHasVendorCallbacks() const
{
    return mNKSHostNotifier != nullptr && mNKSHostNotifier->CanHostDo(kVendorCallbacks);
}

// --- the view ----------------------------------------------------------------------------------

IPlugView* PLUGIN_API BaseController::createView(FIDString /*name*/)
{
    PluginMessageThread::Lock lock;
    try
    {
        VLOG_IN("init", kLogDebug, " [ Velmora::WrapperLib::BaseController::createView ] ");
        // A null view tells the host that there is no editor, which is better than a view that
        // could not be opened.
        if (!DisplayNamed())
        {
            VLOG("gui", kLogWarning, "no X display (DISPLAY is not set): no editor");
            return nullptr;
        }
        // The host takes the view's only reference. Its GUI is made when the host first asks
        // for its size or attaches it.
        auto* view = new JucedBaseView(this, nullptr, nullptr, nullptr, true);
        // Borrowed, not counted: editorDestroyed clears it when the host lets the view go.
        mPlugView = view;
        view->SetGuiMaker([this, view] {
            // A later createView overwrites mPlugView. If the older view then asks for its GUI,
            // the comparison fails and nothing is built, instead of MakeViewGui filling the newer
            // view on its behalf.
            if (mPlugView == view)
                MakeViewGui();
        });
        VLOG_OUT("init", kLogDebug, " [ Velmora::WrapperLib::BaseController::createView ] ");
        return mPlugView;
    }
    catch (const std::exception& error)
    {
        VLOG("internal", kLogError, "exception caught when creating view :", error.what());
    }
    catch (...)
    {
        VLOG("internal", kLogError, "non std exception caught when creating view");
    }
    return nullptr;
}

// Gives mPlugView its content: makes the main GUI if there is none, links view, root and builder,
// settles the resolution and only then sizes the view. Steps that cannot go on throw; the catch
// blocks log this, and the host sees an editor without a GUI rather than an exception.
void BaseController::MakeViewGui()
{
    try
    {
        CTiming timing("Create View", kLogNotice, true);
        if (!MakeDesktop())
            throw std::runtime_error("no X display");
        // Stays true when the existing root and builder are reused, as there is no load that could
        // fail.
        bool guiLoaded = true;
        if (mRootView == nullptr || mSlots[0].mUIBuilder == nullptr)
            guiLoaded = LoadGuiXml(false);
        if (mRootView == nullptr)
            throw std::runtime_error("no root view");
        // LoadGuiXml makes these links itself, but when the GUI of an earlier view is reused it
        // does not run, and the new view would be left without root or builder.
        mPlugView->SetView(mRootView.get());
        mPlugView->SetBuilder(mSlots[0].mUIBuilder.get());
        mPlugView->SetGuiLoaded(guiLoaded);
        mRootView->SetBaseView(mPlugView);

        float stored = 0.0f;
        PresetManager* manager = GetPresetManager();
        // A stored size wins over one fitted to the screen and is set like a parameter change,
        // through the internal or the VST setter depending on the id. If a size is stored but the
        // GUI size control does not exist, neither happens and the resolution stays as it is.
        if (manager != nullptr && manager->GetPreference("GUI Size", stored))
        {
            const std::int32_t id = GetCommonControlId(kCommonGuiSize);
            if (id != -1)
            {
                const auto paramId = static_cast<std::uint32_t>(id);
                if (InternalParamIds::IsInternalParam(paramId))
                    SetInternalValue(paramId, 4, &stored, 2);
                else
                    SetVstValue(paramId, stored, 2);
            }
        }
        else if (UIBuilder* builder = mSlots[0].mUIBuilder.get())
        {
            const juce::Point<int> corner = mRootView->getScreenPosition();
            const juce::Rectangle<int> area = JuceVelmoraLib::ViewComp::UserAreaProvider()(corner);
            const float scale = JuceVelmoraLib::ViewComp::DisplayScaleProvider()(corner);
            // The height offered leaves room for the window frame: two padded borders and one
            // caption bar. If the area were 1040 high, a border 4 and the caption 23, the builder
            // would be given 1040 - 8 - 23 = 1009.
            builder->ChooseResolutionForScreen(area.getWidth(),
                                               area.getHeight() - 2 * Platform::kThemePaddedBorderWidth -
                                                   Platform::kThemeCaptionButtonHeight,
                                               scale);
        }
        // What the host shows beside each parameter: the widgets already show their values.
        if (HostHasVendorCallbacks())
            UpdateNKSParamColors(0);
        // Comes after the resolution is settled, so that the view takes the final size.
        mRootView->ResizeBaseView();
        mRootView->PrefetchBackgroundImages();
        if (HostHasVendorCallbacks())
        {
            // Repeats the update once more after kIntervalMs. The timer holds a reference to this
            // controller and is dropped when the view or the GUI goes.
            mNKSColorUpdater = std::make_unique<NKSColorUpdaterTimer>(*this);
            mNKSColorUpdater->startTimer(NKSColorUpdaterTimer::kIntervalMs);
        }
        return;
    }
    catch (const std::exception& error)
    {
        VLOG("internal", kLogError, "exception caught when creating view :", error.what());
    }
    catch (...)
    {
        VLOG("internal", kLogError, "non std exception caught when creating view");
    }
    // Only the failure paths arrive here, since success returned above.
    VLOG("gui", kLogError, "gui not loaded");
    // No root view will take the driver's answer.
    if (mRootView == nullptr)
        JuceVelmoraLib::ViewComp::FinishRendererQuery();
}

// Clears the pointers to the dying view and stops the colour timer, but leaves root view and
// builders in place for the next createView. A null argument is logged and then treated like the
// open view. Nothing may be thrown out of here, because the caller is a destructor.
void BaseController::editorDestroyed(Vst::EditorView* view)
{
    try
    {
        // Called from the view's destructor, on whatever thread the host releases it.
        PluginMessageThread::Lock lock;
        VLOG_IN("exit", kLogDebug, " [ Velmora::WrapperLib::BaseController::editorDestroyed ] ");
        if (view == nullptr)
            VLOG("gui", kLogError, "inView is null");
        if (mPlugView == nullptr)
        {
            VLOG("gui", kLogError, "mPlugView already destroyed and null");
            return;
        }
        // Only the view handed out goes: the upcast needs no live object (the view is being
        // destroyed).
        if (view != nullptr && view != static_cast<Vst::EditorView*>(mPlugView))
        {
            VLOG("gui", kLogError, "editorDestroyed for a view that is not the open one");
            return;
        }
        mPlugView = nullptr;
        mNKSColorUpdater.reset();
        if (mRootView != nullptr)
            mRootView->SetBaseView(nullptr);
        VLOG_OUT("exit", kLogDebug, " [ Velmora::WrapperLib::BaseController::editorDestroyed ] ");
    }
    catch (...)
    {
        VLOG("internal", kLogError, "exception caught in editorDestroyed");
    }
}

void BaseController::editorAttached(Vst::EditorView* /*view*/)
{
    VLOG_IN("init", kLogDebug, " [ Velmora::WrapperLib::BaseController::editorAttached ] ");
    // From now until editorRemoved, RefreshShownDisplays sends a new list of displays when the GUI
    // changes.
    mEditorAttached = true;
    SendEditorShown(true);
}

void BaseController::editorRemoved(Vst::EditorView* /*view*/)
{
    VLOG_IN("exit", kLogDebug, " [ Velmora::WrapperLib::BaseController::editorRemoved ] ");
    mEditorAttached = false;
    SendEditorShown(false);
}

// Passes the news on twice: directly to the services, and by message to the audio component. The
// message carries the list of display ids only when the editor is shown; when it is hidden, a null
// list goes out.
void BaseController::SendEditorShown(bool shown)
{
    if (mServices != nullptr)
    {
        // A view is removed on the host's thread once dispatch went back to the plug-in's own.
        PluginMessageThread::Lock lock;
        mServices->SetEditorShown(shown);
    }
    // The audio component forwards its display values only while someone can see them, and
    // only those that something of the editor listens to.
    std::vector<std::uint32_t> displays;
    if (shown)
    {
        // The lock covers the gathering of the ids only, so this method does not hold it while the
        // peer handles the message.
        PluginMessageThread::Lock lock;
        displays = ShownDisplayIds();
    }
    Vst::IMessage* message = allocateMessage();
    IConnectionPoint* peer = getPeer();
    if (message != nullptr && peer != nullptr &&
        WrapperMessage::SetEditorShown(message, shown, shown ? &displays : nullptr))
        peer->notify(message);
    // The reference from allocateMessage belongs to this method, so it is released even when there
    // was no peer to send to.
    if (message != nullptr)
        message->release();
}

// Called after a GUI was loaded or unloaded: widgets come and go as parameter listeners, so the
// list sent before no longer fits. While no editor is attached nothing is sent, because
// editorAttached sends a fresh list anyway.
void BaseController::RefreshShownDisplays()
{
    if (mEditorAttached)
        SendEditorShown(true);
}

// Goes through the engine-listener parameters of the slots that have a descriptor and keeps those
// with a listener other than the controller itself and the MIDI output. Slots with a negative
// descriptor index, or without a description, add nothing.
std::vector<std::uint32_t> BaseController::ShownDisplayIds()
{
    std::vector<std::uint32_t> ids;
    for (std::uint32_t slot = 0; slot < mProxy.mSlotToDescriptorsIndex.size(); ++slot)
    {
        if (mProxy.mSlotToDescriptorsIndex[slot] < 0)
            continue;
        const InstrumentParamDesc* desc = nullptr;
        try
        {
            desc = &mProxy.GetInstrumentParamDesc(slot);
        }
        catch (const std::out_of_range&)
        {
            continue;
        }
        for (std::int32_t index : desc->mEngineListenerParams)
        {
            // An entry holds index and internal flag in one number, without a slot. Both are split
            // off and joined with the slot: 5 | kInternalParamFlag found for slot 1 becomes the id
            // of internal parameter 5 in slot 1.
            const auto flagged = static_cast<std::uint32_t>(index);
            const std::uint32_t id = InternalParamIds::MakeParamId(slot, InternalParamIds::GetParamIndex(flagged),
                                                                   (flagged & kInternalParamFlag) != 0);
            BaseParameter* param = FindParam(id);
            if (param == nullptr)
                continue;
            // The controller's own watch and the MIDI output are not the GUI; any other
            // listener may show the value.
            const auto listeners = param->GetListeners();
            const bool listened = std::any_of(listeners.begin(), listeners.end(), [this](IParamListener* listener) {
                return listener != static_cast<IParamListener*>(this) && listener != static_cast<IParamListener*>(mOutputMidiManager.get());
            });
            if (listened)
                ids.push_back(id);
        }
    }
    return ids;
}

// --- the main GUI ------------------------------------------------------------------------------

void BaseController::CreateRootView(bool /*unused*/)
{
    // The slot GUIs live inside the old tree; an open view must not keep pointing into it.
    for (std::uint32_t slot = 1; slot <= 2; ++slot)
        if (mSlots[slot].mUIBuilder != nullptr)
            UnloadSlotGui(slot);
    if (mPlugView != nullptr)
    {
        // View and root point at each other, so the link is cut on both sides before the root is
        // deleted.
        if (mRootView != nullptr)
            mRootView->SetBaseView(nullptr);
        mPlugView->SetView(nullptr);
    }
    mRootView.reset();
    mRootView = std::make_unique<JucedViewComp>(JucedViewComp::kName);
}

// Accepts slots 0 to 2 and throws for any other, before the array is indexed. The new builder gets
// root as the component to build into.
void BaseController::CreateUIBuilder(std::int32_t slot, const std::string& /*name*/, SmartComponent* root)
{
    if (slot < 0 || slot > 2)
        throw std::out_of_range("no GUI slot " + std::to_string(slot));
    SlotRecord& record = mSlots[static_cast<std::size_t>(slot)];
    // The view holds a raw pointer to the main builder, which is about to be deleted. LoadGuiXml
    // hands it the new one after building.
    if (slot == 0 && mPlugView != nullptr)
        mPlugView->SetBuilder(nullptr);
    // Deletes the old builder before the new one is constructed; with the assignment alone, both
    // would exist for a moment.
    record.mUIBuilder.reset();
    record.mUIBuilder = std::make_unique<JucedUIBuilder>(GetPresetManager(), GetMidiAssignmentManager(), root, slot,
                                                         this, &mProxy, mMappingMgr.get());
}

// Throws when the slot has no builder, since a reference has no way to say "none".
const std::string& BaseController::GetGuiErrorText(std::uint32_t slot)
{
    UIBuilder* builder = GetUIBuilder(slot);
    if (builder == nullptr)
        throw std::runtime_error("No UI builder available for this slot idx: " + std::to_string(slot));
    return builder->GetLastError();
}

// Starts from scratch: new root, new builder, then the XML, then the links to an open view, the
// display list and the sample popup. Slot GUIs are gone afterwards, because CreateRootView unloads
// them. The result is that of BuildUI; root and builder exist even when it is false.
bool BaseController::LoadGuiXml(bool keepImages)
{
    CreateRootView(false);
    CreateUIBuilder(0, std::string(), mRootView.get());
    UIBuilder& builder = *mSlots[0].mUIBuilder;
    if (HostHasVendorCallbacks())
        builder.GetContext().mNksHost = true;

    std::string name = mGUIFileName;
    if (name.empty())
    {
        // Without a configured name, the file is named after the module: a module called
        // MySynth.vst3 would look for MYSYNTH_gui.xml. Only the last extension is cut, and the
        // suffix keeps its lower case because it is added after the conversion.
        std::string module = GetFileNameOfPath(Platform::GetOwnModulePath());
        const auto dot = module.find_last_of('.');
        if (dot != std::string::npos)
            module = module.substr(0, dot);
        // The unsigned char parameter matters: std::toupper is undefined for negative values,
        // which a plain char outside ASCII may have.
        std::transform(module.begin(), module.end(), module.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        name = module + "_gui.xml";
    }
    std::string path;
    std::string folder;
    // When the file is not found, path stays empty and is still handed to BuildUI, whose result
    // the caller gets.
    if (Resources::GetInstance()->FindFile(name, folder, true))
        path = folder + name;
    else
        VLOG("description", kLogError, "[XML] File not found ", name);

    builder.SetBuildFlags(UIBuilder::kBuildFlagStrictParamIds | (keepImages ? UIBuilder::kBuildFlagRecordNames : 0u));
    builder.GetContext().mSamplesManager = mSlotActions[0].mSamplesManager.get();
    const bool built = builder.BuildUI(path, std::string(), true);
    juce::ImageCache::releaseUnusedImages();

    ReloadStorePacks();

    if (mPlugView != nullptr)
    {
        // CreateRootView and CreateUIBuilder took root and builder away from the open view; here
        // it gets the new ones.
        mPlugView->SetBuilder(&builder);
        mPlugView->SetView(mRootView.get());
        mRootView->SetBaseView(mPlugView);
        UpdateNKSParamColors(0);
        mPlugView->setBounds(0, 0, mPlugView->getWidth(), mPlugView->getHeight());
    }
    if (mRootView != nullptr)
    {
        mRootView->NotifyGuiLoaded();
        RefreshShownDisplays();
        // The popup was made with the new builder and has no sources registered yet. Each slot
        // that has a samples manager is registered and then made to announce its current samples,
        // so that the popup hears of those loaded before it existed.
        if (auto* popup = dynamic_cast<JuceVelmoraLib::SampleMissingPopup*>(builder.GetSampleMissingPopup()))
            for (std::uint32_t slot = 0; slot < 3; ++slot)
                if (SampleSourceAdapter* source = SampleSourceOf(slot))
                {
                    popup->RegisterSamplesManager(source);
                    source->GetManager().NotifyCurrentSamples();
                }
    }
    return built;
}

// --- the slot GUIs -----------------------------------------------------------------------------

SampleSourceAdapter* BaseController::SampleSourceOf(std::uint32_t slot)
{
    // The adapter refers to the manager it was made for, so it is kept only while the slot still
    // has that same manager. With another manager it is replaced, and with none it is dropped and
    // the result is null.
    SamplesManager* manager = mSlotActions[slot].mSamplesManager.get();
    if (manager == nullptr)
    {
        mSampleSources[slot].reset();
        return nullptr;
    }
    if (mSampleSources[slot] == nullptr || &mSampleSources[slot]->GetManager() != manager)
        mSampleSources[slot] = std::make_unique<SampleSourceAdapter>(*manager);
    return mSampleSources[slot].get();
}

// Takes the slot's entries and its adapter out of the popup before the adapter is deleted, since
// the popup is registered with a raw pointer to it. This needs the main builder, through which the
// popup is found; without it only the adapter goes.
void BaseController::UnregisterSlotSamples(std::uint32_t slot)
{
    SampleSourceAdapter* source = mSampleSources[slot].get();
    if (source == nullptr)
        return;
    if (UIBuilder* main = mSlots[0].mUIBuilder.get())
        if (auto* popup = dynamic_cast<JuceVelmoraLib::SampleMissingPopup*>(main->GetSampleMissingPopup()))
        {
            for (const std::uint32_t id : source->GetSampleParamIds())
                popup->RemoveMissingSampleEntry(id);
            popup->UnregisterSamplesManager(source);
        }
    mSampleSources[slot].reset();
}

// Works in a fixed order: give the toolbar parts back, collect every object of the slot GUI, cut
// the connections that touch one of them, then delete builder and tree. Cutting has to come before
// deleting, because connections name their ends by raw pointer and main GUI objects would keep
// pointing at dead ones. Slot 0 is refused, being the main GUI itself.
void BaseController::UnloadSlotGui(std::uint32_t slot)
{
    if (slot == 0 || slot >= mSlots.size())
        return;
    SlotRecord& record = mSlots[slot];
    // Cleared ahead of the early returns below, so the slot stops naming an instrument even when
    // there is no tree to take apart.
    record.mGuiInstrument.clear();
    if (mRootView == nullptr)
        return;
    UIBuilder* slotBuilder = record.mUIBuilder.get();
    if (slotBuilder != nullptr)
    {
        // The toolbar parts go back into the slot GUI, to be deleted with it.
        const auto giveBack = [&](const char* fileName, const char* containerSuffix, const char* partName) {
            SmartComponent* file = slotBuilder->FindComponent(fileName);
            SmartComponent* container = mRootView->FindSmartChild(SlotName(slot, containerSuffix), true);
            if (file != nullptr && container != nullptr)
                MoveSmartChild(*container, *file, partName);
        };
        giveBack("toolbarfile", " Toolbar_Specific", "Toolbar_Specific");
        giveBack("bottomtoolbarfile", " Toolbar_bottom_Specific", "Toolbar_bottom_Specific");
    }
    SmartComponent* slotView = mRootView->FindSmartChild(SlotName(slot, " View"), true);
    if (slotView == nullptr)
        return;

    // Every object of the slot GUI: the trees below the slot view and the moved parts, the
    // slot builder's components and listeners.
    std::set<SmartComponent*> slotComponents;
    CollectTree(slotView, slotComponents);
    // The slot view itself is part of the main GUI and stays for the next instrument; only what
    // hangs below it goes.
    slotComponents.erase(slotView);
    // Holds two addresses for an object that is both Signals and Slots, since these base parts may
    // lie at different addresses. A connection names its source by one and its destination by the
    // other, so both must be found here.
    std::set<const void*> slotObjects;
    std::vector<Signals*> sources;
    const auto addObject = [&](Signals* signals, Slots* slots) {
        if (signals != nullptr)
        {
            slotObjects.insert(signals);
            sources.push_back(signals);
        }
        if (slots != nullptr)
            slotObjects.insert(slots);
    };
    if (slotBuilder != nullptr)
    {
        // The slot context also lists the main root view, entered by BuildSlotViews as "View
        // Component". Collecting from there would pull in the whole main GUI and cut its own
        // connections.
        for (const auto& [name, component] : slotBuilder->GetContext().mComponents)
            if (component != nullptr && component != mRootView.get())
                CollectTree(component, slotComponents);
        for (const auto& [name, listener] : slotBuilder->GetContext().mListeners)
            if (listener != nullptr)
                addObject(dynamic_cast<Signals*>(listener), dynamic_cast<Slots*>(listener));
        // This component hangs in the main GUI's toolbar, so the walk below the slot view does not
        // reach it.
        CollectTree(slotBuilder->GetMessageManager(), slotComponents);
    }
    for (SmartComponent* component : slotComponents)
        addObject(component, component);

    // Every connection into or out of the slot GUI ends now: the records live in the signal's
    // owner, in the main GUI or in the slot GUI.
    std::set<SmartComponent*> mainComponents;
    CollectTree(mRootView.get(), mainComponents);
    // Components already entered as slot objects are left out, so that no component is listed as a
    // source twice.
    for (SmartComponent* component : mainComponents)
        if (slotObjects.count(static_cast<Signals*>(component)) == 0)
            sources.push_back(component);
    if (UIBuilder* main = mSlots[0].mUIBuilder.get())
        for (const auto& [name, listener] : main->GetContext().mListeners)
            if (auto* signals = dynamic_cast<Signals*>(listener))
                sources.push_back(signals);
    for (Signals* source : sources)
    {
        // The keys are gathered first and disconnected afterwards, since Disconnect may change the
        // very container being walked. Both ends are tested: a slot knob wired to a main label
        // matches by its source, a main button wired to a slot list by its destination.
        std::vector<ConnectionKey> ended;
        for (const auto& [key, connection] : source->GetConnections())
            if (slotObjects.count(key.mSource) != 0 || slotObjects.count(key.mDestination) != 0)
                ended.push_back(key);
        for (const ConnectionKey& key : ended)
        {
            SignalSlotEntry signalEntry;
            signalEntry.mName = key.mSignalName;
            SignalSlotEntry slotEntry;
            slotEntry.mName = key.mSlotName;
            SignalConnector::Disconnect(source, const_cast<Slots*>(key.mDestination), signalEntry, slotEntry);
        }
    }

    // The builder's listeners and shared components first, then the tree the slot view owns.
    record.mUIBuilder.reset();
    {
        auto treeLock = mRootView->LockTree();
        // Takes the first child anew each time, because removing a child changes the list and
        // would spoil an iterator. The returned owner is dropped at once, which deletes the child.
        while (!slotView->GetSmartChildren().empty())
            slotView->RemoveSmartChild(slotView->GetSmartChildren().front().mName);
    }
    juce::ImageCache::releaseUnusedImages();
    RefreshShownDisplays();
}

// Replaces what is in the "Slot n View" component of the main GUI. For a slot other than 1 or 2, a
// missing file or a missing slot view it returns false before the old GUI is touched; after that,
// the result is that of BuildUI. The layout steps run in separate Guarded calls, so one that
// throws is logged and the next still runs.
bool BaseController::BuildSlotViews(std::int32_t slotNumber, const std::string& instrumentName, bool keepImages)
{
    if (slotNumber < 1 || slotNumber > 2)
        return false;
    const auto slot = static_cast<std::uint32_t>(slotNumber);
    if (PresetManager* manager = GetPresetManager())
        manager->ReportUsage("GUI", {{"Editing View", "1"}});
    const std::string fileName = instrumentName + "_gui.xml";
    std::string folder;
    if (!Resources::GetInstance()->FindFile(fileName, folder, true) || mRootView == nullptr)
        return false;
    SmartComponent* slotView = mRootView->FindSmartChild(SlotName(slot, " View"), true);
    if (slotView == nullptr)
    {
        VLOG("gui", kLogError, "The GUI file does not contain any instrument View");
        return false;
    }
    SlotRecord& record = mSlots[slot];
    UIBuilder* main = mSlots[0].mUIBuilder.get();
    if (record.mUIBuilder != nullptr)
        UnloadSlotGui(slot);
    {
        // Empties the slot view even when there was no builder and UnloadSlotGui did not run, so
        // that the new adapter does not join leftovers.
        auto treeLock = mRootView->LockTree();
        while (!slotView->GetSmartChildren().empty())
            slotView->RemoveSmartChild(slotView->GetSmartChildren().front().mName);
    }

    // The slot view owns the adapter (and so the slot tree) from the start; the builder owns
    // only its listeners and shared components.
    auto* adapter = new JuceVelmoraLib::BaseViewOpenGLAdapter(SlotName(slot, " View Comp"));
    adapter->SetRootView(slotView->GetRootView());
    slotView->AddSmartChild(adapter);
    // The slot GUI follows the resolution the main GUI has at this moment. Without a main builder
    // the string is empty, and SetResolution is not called further down.
    const std::string resolution = main != nullptr ? main->GetContext().mCurrentResolution : std::string();
    CreateUIBuilder(slotNumber, instrumentName, adapter);
    UIBuilder& builder = *record.mUIBuilder;
    // Gives the slot's context the main root view under this name. It is not part of the slot GUI,
    // so UnloadSlotGui has to leave it out when collecting.
    builder.GetContext().mComponents["View Component"] = mRootView.get();
    builder.AddFloatConstants({{"SONARIUM_BOTTOM_PADDING", kSlotBottomPadding}});
    builder.GetContext().mSlotGui = true;
    builder.GetContext().mResourcesFolder = folder;
    builder.GetContext().mSamplesManager = mSlotActions[slot].mSamplesManager.get();
    builder.SetBuildFlags(UIBuilder::kBuildFlagStrictParamIds);
    (void)keepImages;
    const bool built = builder.BuildUI(folder + fileName, instrumentName, true);
    juce::ImageCache::releaseUnusedImages();

    if (built)
    {
        Guarded("Error when loading slot ui", [&] {
            if (!resolution.empty())
                builder.SetResolution(resolution);
            // The built content sets the size: the slot view takes over the adapter's width and
            // height, then the adapter is put at its origin.
            slotView->setSize(adapter->getWidth(), adapter->getHeight());
            adapter->setBounds(0, 0, slotView->getWidth(), slotView->getHeight());
        });
        // The top toolbar part goes into the main GUI, its buttons sized to the container.
        Guarded("Error when loading slot ui", [&] {
            SmartComponent* file = builder.FindComponent("toolbarfile");
            SmartComponent* background = builder.FindComponent("Toolbar_BG");
            SmartComponent* container =
                main != nullptr ? main->FindComponent(SlotName(slot, " Toolbar_Specific")) : nullptr;
            if (file == nullptr || background == nullptr || container == nullptr)
                return;
            if (SmartComponent* part = MoveSmartChild(*background, *container, "Toolbar_Specific"))
            {
                // Only x is reset; the part keeps the height at which it sat in its own toolbar.
                part->setTopLeftPosition(0, part->getY());
                const int h = container->getHeight();
                juce::Colour colour = juce::Colours::transparentBlack;
                if (main != nullptr)
                {
                    // Looked up with find, so a main GUI that does not define this colour leaves
                    // the button backgrounds transparent.
                    const auto& colours = main->GetContext().mColourConstants;
                    if (const auto found = colours.find("BROWSER_RL_BG_COLOR"); found != colours.end())
                        colour = found->second;
                }
                // Each button has its own guard, so one that throws does not keep the others from
                // being sized.
                for (const auto& entry : part->GetSmartChildren())
                    if (auto* button = dynamic_cast<JuceVelmoraLib::Button*>(entry.mChild.get()))
                        Guarded("Error when loading slot ui", [&] {
                            // Makes the button a square of three quarters of the container's
                            // height, with an eighth left above. For h = 40 this gives y = 5 and a
                            // side of 30, which leaves 5 below.
                            button->setBounds(button->getX(), h / 8, h * 6 / 8, h * 6 / 8);
                            button->SetStateBackgroundColours(colour, colour);
                        });
            }
            file->CloseComponent(std::string());
        });
        Guarded("Error when loading slot ui", [&] {
            SmartComponent* file = builder.FindComponent("bottomtoolbarfile");
            SmartComponent* background = builder.FindComponent("Toolbar_bottom_BG");
            SmartComponent* container =
                main != nullptr ? main->FindComponent(SlotName(slot, " Toolbar_bottom_Specific")) : nullptr;
            if (file != nullptr && background != nullptr && container != nullptr)
            {
                if (SmartComponent* part = background->FindSmartChild("Toolbar_bottom_Specific", false))
                {
                    // The container takes its width from the part, less one: a part 301 wide gives
                    // a container of 300. This is read while the part still sits in its own
                    // toolbar, ahead of the move.
                    container->SetWidth(part->getWidth() - 1);
                    part->setTopLeftPosition(0, part->getY());
                    MoveSmartChild(*background, *container, "Toolbar_bottom_Specific");
                }
                file->CloseComponent(std::string());
            }
            SmartComponent* messages = builder.GetMessageManager();
            SmartComponent* target =
                main != nullptr ? main->FindComponent("Toolbar_bottom_Instruments_" + std::to_string(slot)) : nullptr;
            if (messages != nullptr && target != nullptr)
            {
                messages->setVisible(true);
                // Made a JUCE child only, not a smart child, so ownership does not pass to the
                // main toolbar.
                target->addAndMakeVisible(messages);
            }
        });
    }
    // Also done after a failed build, so whatever was made of the slot GUI is shown.
    adapter->setVisible(true);
    slotView->addAndMakeVisible(adapter);
    Guarded("Error when loading slot ui", [&] {
        UpdateNKSParamColors(slot);
        if (JuceVelmoraLib::GLClipStack* clip = slotView->GetRootView())
            clip->UpdateImage();
        slotView->ScaleChanged();
        const std::int32_t macro = GetCommonControlId(kCommonMacroAssignIndex);
        // If this control is on (a float above 0), its listeners are notified again, since the
        // widgets just built have not heard of it. At 0, or without such a control, nothing needs
        // to be said.
        if (macro != -1)
            if (BaseParameter* param = FindParam(static_cast<std::uint32_t>(macro)))
                if (param->GetValue() != nullptr && param->GetValue()->IsFloat() && param->GetValue()->GetFloat() > 0.0f)
                    param->NotifyListeners(2);
    });
    RefreshShownDisplays();
    return built;
}

// Has the slot's parameters notify their listeners again without changing a value, VST ones first,
// then internal ones. Those with kIgnoreOnLoad are passed over. FindParam is asked first, so
// GetDescriptor is called only for ids that have a parameter object.
void BaseController::UpdateNKSParamColors(std::uint32_t slot)
{
    if (slot >= mSlots.size())
        return;
    const auto notify = [this](std::uint32_t id) {
        BaseParameter* param = FindParam(id);
        if (param == nullptr || mProxy.GetDescriptor(id).HasFlag(kIgnoreOnLoad))
            return;
        param->NotifyListeners(2);
    };
    for (std::uint32_t i = 0; i < mProxy.GetNbVstParams(slot); ++i)
        notify(InternalParamIds::MakeParamId(slot, i, false));
    for (std::uint32_t i = 0; i < mProxy.GetNbInternalParams(slot); ++i)
        notify(InternalParamIds::MakeParamId(slot, i, true));
}

// The order follows who needs whom: the timer first, then the slot GUIs while the main tree still
// stands, then the sample adapters while the main builder can still reach the popup, and at the
// end the main builder and the root. A later MakeViewGui finds no root view and loads everything
// again.
void BaseController::DeleteGui()
{
    mNKSColorUpdater.reset();
    for (std::uint32_t slot = 1; slot <= 2; ++slot)
    {
        if (mSlots[slot].mUIBuilder != nullptr)
            Guarded("UnloadSlotGui", [&] { UnloadSlotGui(slot); });
        // UnloadSlotGui can return early or throw with the builder still in place, so it is
        // deleted here in any case.
        mSlots[slot].mUIBuilder.reset();
    }
    for (std::uint32_t slot = 0; slot < 3; ++slot)
        UnregisterSlotSamples(slot);
    // An open editor keeps its view (the host's) without root or builder.
    if (mPlugView != nullptr)
    {
        // The view may live on in the host's hands, so its pointers to root and builder, and the
        // root's pointer to it, are cleared before either is deleted.
        if (mRootView != nullptr)
            mRootView->SetBaseView(nullptr);
        mPlugView->SetView(nullptr);
        mPlugView->SetBuilder(nullptr);
    }
    mSlots[0].mUIBuilder.reset();
    mRootView.reset();
}

} // namespace Velmora::WrapperLib
