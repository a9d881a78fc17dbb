/*
 * Wires the preset browser's widgets to a PresetBrowserController. Clicks, typed searches and list
 * or header events go to the controller, while the rest of the panel fills the result list, shows
 * the current preset and raises signals. UpdateAfterChildrenLoading must run on GUI slot 0 before
 * the list and header pointers are set; until then most display methods do nothing. Rows flow from
 * the controller into the list's row store, then the selection is set, then one signal tells
 * outside displays to read again. Two flags, mWritingSearch and mRebuildingRows, keep the panel's
 * own writes from being handled as user changes.
 */
#include "jucevelmoralib/src/presetbrowser/screens/presetbrowserpanel.h"

#include "basictools/clog.h"
#include "basictools/numbertools.h"
#include "jucevelmoralib/src/acolour.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilder.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"
#include "jucevelmoralib/src/preset/instrumentcatalogue.h"
#include "jucevelmoralib/src/preset/ipresetmanager.h"
#include "jucevelmoralib/src/presetbrowser/presetbrowsercontroller.h"
#include "jucevelmoralib/src/presetbrowser/screens/smartsearchbar.h"
#include "jucevelmoralib/src/widgets/buttons/button.h"
#include "jucevelmoralib/src/widgets/labels/textbox.h"
#include "jucevelmoralib/src/widgets/containers/zoomablecomponent.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace Velmora::JuceVelmoraLib {

using DirovirarizOV::GetNodeAttribute;
using DirovirarizOV::GetPredefinedStyleNode;

namespace {

const char* const kNoController = "The preset Browser Controller hasn't been created yet";

// Runs in the constructor's initialiser list, so a null manager or one without a controller throws
// before a panel exists. The stored mController is therefore never null.
PresetBrowserController* ControllerOf(IPresetManager* manager)
{
    if (manager == nullptr || !manager->HasPresetBrowserController())
        throw std::runtime_error(kNoController);
    return &manager->GetPresetBrowserController();
}

} // namespace

// Shown and hidden with its column; the rest of a column's face does nothing here.
class PresetBrowser::ZoomAreaView : public SmartFilledView
{
public:
    explicit ZoomAreaView(juce::Component& area) : mArea(&area) {}
    // False once the area has been deleted, because the pointer is then null. FindZoomArea relies
    // on this to replace a view whose component was rebuilt under the same name.
    bool Shows(const juce::Component& area) const { return mArea == &area; }
    void SetItems(const std::vector<std::string>&, int) override {}
    void RefreshItems() override {}
    void UpdateItem(int) override {}
    void ShowColumn(bool shown) override
    {
        if (mArea != nullptr)
            mArea->setVisible(shown);
    }
    void SetController(SmartFilledController*) override {}
    bool GetItemBounds(int, int&, int&) const override { return false; }
    bool IsContainerEnabled() const override { return false; }
    void SetContainerVisible(bool) override {}
    bool GetZoomViewPosition(int&, int&) const override { return false; }
    void AutoScrollZoomArea(int, int, int, int) override {}

private:
    // Does not own the area. JUCE clears the pointer when the component is deleted, so a cached
    // view can outlive it and ShowColumn then does nothing.
    juce::Component::SafePointer<juce::Component> mArea;
};

// A descendant by name; a zoomable view holds its attached component outside its named
// children, so the component tree is walked as well.
SmartComponent* FindDescendant(SmartComponent& root, const std::string& name)
{
    // The named lookup goes first; the walk below runs when it finds nothing. The root itself is
    // never a match in that walk.
    if (SmartComponent* found = root.FindSmartChild(name, true, 1))
        return found;
    // An explicit stack, so deep trees need no recursion. The last child pushed is visited first,
    // and a match is returned as soon as its parent is scanned. With duplicate names the one found
    // depends on that order, so names should be unique within the panel.
    std::vector<juce::Component*> pending{&root};
    while (!pending.empty())
    {
        juce::Component* current = pending.back();
        pending.pop_back();
        for (int i = 0; i < current->getNumChildComponents(); ++i)
        {
            juce::Component* child = current->getChildComponent(i);
            if (auto* smart = dynamic_cast<SmartComponent*>(child); smart != nullptr && smart->GetName() == name)
                return smart;
            pending.push_back(child);
        }
    }
    return nullptr;
}

// Registers the signals and slots by name. Nothing is searched among the children here; that waits
// for UpdateAfterChildrenLoading. The slot lambdas capture this, so they must not run after the
// panel is gone.
PresetBrowser::PresetBrowser(const std::string& name, IPresetManager* manager, std::int32_t guiSlot)
    : SmartComponent(name)
    , DirovirarizOV::ISmartComponentListener(name + "_Listener")
    , mManager(manager)
    , mController(ControllerOf(manager))
    , mGuiSlot(guiSlot)
{
    RegisterSignal("NewPresetToDisplay", &mSignalNewPresetToDisplay);
    RegisterSignal("SetInstrumentCategories", &mSignalSetInstrumentCategories);
    RegisterSignal("Hotswap", &mSignalHotswap);
    RegisterSlotStringInt("SetSelectedPreset", [this](const std::string&, int row) {
        Guarded("SetSelectedPreset", [&] {
            // The controller is told first, then the row is selected, which may raise the
            // rows-changed signal. The text argument is not used.
            Controller().SelectNextPresetFrom(row);
            SetSelectedRow(row);
        });
    });
    RegisterSlotInt("SwitchInstrumentCategories", [this](int category) {
        Guarded("SwitchInstrumentCategories", [&] {
            // Category 0 stands for no category: it clears the filters and brings the list back to
            // row 0 instead of calling SetCategory.
            if (category != 0)
            {
                Controller().SetCategory(category);
                return;
            }
            Controller().ClearAllFilters(true);
            if (mResultList != nullptr)
                mResultList->ScrollToRow(0, 3 * mResultList->GetRowHeight(), ResultList::kUnlimited);
        });
    });
    RegisterSlotInt("ExpandFilterTypes", [this](int n) {
        Guarded("ExpandFilterTypes", [&] { ExpandFilter("Pref_PresetBrowserFilter_FoldTypes", "Types Filter", n); });
    });
    RegisterSlotInt("ExpandFilterCharacteristics", [this](int n) {
        Guarded("ExpandFilterCharacteristics", [&] {
            ExpandFilter("Pref_PresetBrowserFilter_FoldCharacteristics", "Characteristics Filter", n);
        });
    });
    RegisterSlotInt("ExpandFilterVariations", [this](int n) {
        Guarded("ExpandFilterVariations", [&] {
            // The category is read when the slot fires, not at registration, so the fold state is
            // stored under the preference of the category now shown.
            ExpandFilter(Controller().GetCategory() == 1 ? "Pref_PresetBrowserFilter_FoldVariationsSynths"
                                                         : "Pref_PresetBrowserFilter_FoldVariations",
                         "Variations Filter", n);
        });
    });
    RegisterSlotInt("ExpandFilterPlaylists", [this](int n) {
        // The empty preference name makes ExpandFilter skip storing, so this column's fold state
        // is not saved as a preference here.
        Guarded("ExpandFilterPlaylists", [&] { ExpandFilter("", "Playlists Filter", n); });
    });
    RegisterSlot("UpdateSearchBar", [this] { Guarded("UpdateSearchBar", [&] { UpdateSearchBar(); }); });
    RegisterSlot("ScrollToCurrentPresetOnResultList", [this] {
        Guarded("ScrollToCurrentPresetOnResultList", [&] { SetSelectedRow(Controller().GetModel().mCurrentRow); });
    });
}

PresetBrowser::~PresetBrowser()
{
    ReleaseSlotTracking();
    // The relays are members of this panel, so they are taken off the list and header before they
    // are destroyed. Either pointer may be null if the panel was never resolved or the widget was
    // deleted earlier.
    if (mResultList != nullptr)
        mResultList->RemoveListener(&mListRelay);
    if (mHeader != nullptr)
        mHeader->RemoveListener(&mHeaderRelay);
    // The buttons are looked up again rather than remembered. This still works because the body of
    // the destructor runs before the base class is destroyed.
    for (const char* name : {"filter_button", "clear_searchbar_button", "sort_button"})
        if (SmartComponent* button = FindDescendant(*this, name))
            button->RemoveSmartComponentListener(this);
    // The controller outlives the editor: it must not call a panel that is gone.
    if (mManager != nullptr && mManager->HasPresetBrowserController()
        && &mManager->GetPresetBrowserController() == mController)
        mController->DetachBrowser(this);
}

std::unique_ptr<SmartComponent> PresetBrowser::Create(const XmlNode* node, const std::string& name,
                                                      DirovirarizOV::UIBuilderContext& context)
{
    // Without a builder the manager is null and the constructor throws std::runtime_error, so no
    // half-built panel is returned.
    IPresetManager* manager = context.mBuilder != nullptr ? context.mBuilder->GetPresetManager() : nullptr;
    auto panel = std::make_unique<PresetBrowser>(name, manager, context.mSlotIndex);
    const XmlNode* style = GetPredefinedStyleNode(node, context);
    if (const XmlAttribute* colour = GetNodeAttribute("highlight-color", node, style))
        panel->SetHighlightColour(AColour::GetColourFromAttribute(colour, context));
    if (const XmlAttribute* coefficient = GetNodeAttribute("darker-color-coef", node, style))
    {
        // The value is copied with its explicit size, which gives the number parser a terminated
        // string.
        const std::string text(coefficient->value(), coefficient->value_size());
        char* end = nullptr;
        const float value = Velmora::StrToF(text.c_str(), &end);
        // If no character was consumed the text was not a number, and the coefficient keeps its
        // previous value.
        if (end != text.c_str())
            panel->SetDarkerColourCoefficient(value);
    }
    return panel;
}

// Checks the manager again at each call, because the controller may have gone since construction.
// It then throws instead of using the stored pointer.
PresetBrowserController& PresetBrowser::Controller()
{
    if (mManager == nullptr || !mManager->HasPresetBrowserController())
        throw std::runtime_error(kNoController);
    return *mController;
}

// Turns a sort key into the option shown in a header column. Name and designer both give 1; for
// example a primary key of kSortInstrument selects option 3 in column 0. Any other key gives 0.
std::int64_t PresetBrowser::OptionOfColumnType(std::int32_t type)
{
    switch (type)
    {
    case kSortName: return 1;
    case kSortDesigner: return 1;
    case kSortBank: return 2;
    case kSortInstrument: return 3;
    default: return 0;
    }
}

// ---- wiring -------------------------------------------------------------------------------

void PresetBrowser::UpdateAfterChildrenLoading()
{
    // Panels on other GUI slots stay unresolved: they get no list or header and do not attach to
    // the controller.
    if (mGuiSlot != 0)
        return;
    for (const char* name : {"filter_button", "clear_searchbar_button", "sort_button"})
        if (SmartComponent* button = FindDescendant(*this, name))
            button->AddSmartComponentListener(this);
    // Must come before ResetColumnOptions and the favourites button, since both use the header
    // pointer that it sets. It throws if the list or header is absent.
    ResolveChildren();
    ResetColumnOptions();
    if (mHeader != nullptr && mHeader->GetFavouritesButton() != nullptr)
        mHeader->GetFavouritesButton()->SetState(Controller().GetFavouritesFirst() != 0);
    Controller().ReserveResultRows();
}

void PresetBrowser::InitAfterAllGUILoaded(SmartComponent* root)
{
    SmartComponent::InitAfterAllGUILoaded(root);
    // mResolved is also false when a mandatory widget was not found, so a panel whose wiring
    // failed sends no signal.
    if (mGuiSlot != 0 || !mResolved)
        return;
    Guarded("InitAfterAllGUILoaded", [&] { EmitRowsChanged(); });
}

// Finds the widgets, hooks the relays and attaches to the controller. A repeated call returns at
// once while the controller still points at this panel, but runs again if another browser has
// taken its place.
void PresetBrowser::ResolveChildren()
{
    PresetBrowserController& controller = Controller();
    if (mResolved && controller.GetBrowser() == this)
        return;
    mClearButton = dynamic_cast<Button*>(FindDescendant(*this, "clear_searchbar_button"));
    // The cast gives null both for a missing name and for a component of another type, so the
    // check below covers both cases.
    mResultList = dynamic_cast<PresetBrowserResultList*>(FindDescendant(*this, "PRL Body"));
    if (mResultList == nullptr)
        throw std::runtime_error("Failed to load mandatory component PRL Body");
    mResultList->AddListener(&mListRelay);
    mHeader = dynamic_cast<PresetBrowserResultListHeader*>(FindDescendant(*this, "PRL Header"));
    if (mHeader == nullptr)
        throw std::runtime_error("Failed to load mandatory component PRL Header");
    mHeader->AddListener(&mHeaderRelay);
    mSearchBar = dynamic_cast<SmartSearchBar*>(FindDescendant(*this, "searchbar"));
    mSoundDesignSearch = dynamic_cast<TextBox*>(FindDescendant(*this, "searchbarSD"));
    mFilterViewport = dynamic_cast<ZoomableComponent*>(FindDescendant(*this, "Filter Viewport"));
    // This widget is optional: without it GetFilterViewPosition returns false and
    // AutoScrollFilterArea does nothing.
    if (mFilterViewport == nullptr)
        VLOG("browser", kLogWarning, "No ZoomableComponent named 'Filter Viewport' found");
    // Set only after both mandatory widgets were found, and before the attach, so a failed lookup
    // leaves the panel unresolved.
    mResolved = true;
    controller.AttachBrowser(this);
    SelectCurrentPreset(false);
}

void PresetBrowser::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    Guarded("onSmartComponentClicked", [&] { OnComponentClicked(component); });
}

void PresetBrowser::OnComponentClicked(SmartComponent* component)
{
    if (component == nullptr)
        return;
    if (component->GetName() == "filter_button")
        Controller().filterResultList(true, true);
    else if (component->GetName() == "clear_searchbar_button")
    {
        // The quiet write makes UpdateSearchBar return early if it is called during it, so the
        // controller's search text has to be cleared explicitly in the next step before filtering.
        SetTextQuietly(mSearchBar, "");
        Controller().SetSearchText("");
        Controller().filterResultList(true, true);
        // The whole list again, from its top (as when every filter is cleared).
        if (mResultList != nullptr)
            mResultList->ScrollToRow(0, 3 * mResultList->GetRowHeight(), ResultList::kUnlimited);
    }
}

// Drops the cached pointer of a widget that is being destroyed. The methods that use these
// pointers test for null, so the panel goes on working without that widget.
void PresetBrowser::onSmartComponentDeleted(SmartComponent* component)
{
    if (component == mResultList)
        mResultList = nullptr;
    if (component == mHeader)
        mHeader = nullptr;
    if (component == mClearButton)
        mClearButton = nullptr;
    if (component == mSearchBar)
        mSearchBar = nullptr;
    if (component == mSoundDesignSearch)
        mSoundDesignSearch = nullptr;
    if (component == mFilterViewport)
        mFilterViewport = nullptr;
}

void PresetBrowser::ExpandFilter(const std::string& preference, const std::string& column, int value)
{
    // Stores 1.0 for an open column and 0.0 for a closed one; zero and negative values both count
    // as closed. The column is folded even when nothing is stored.
    if (!preference.empty() && mManager != nullptr)
        mManager->SetPreference(preference, value >= 1 ? 1.0f : 0.0f);
    if (SmartComponent* found = FindDescendant(*this, column))
        found->OpenOrClose(value > 0 ? 1 : 0);
}

// ---- search -------------------------------------------------------------------------------

void PresetBrowser::SetTextQuietly(TextBox* box, const std::string& text)
{
    if (box == nullptr)
        return;
    mWritingSearch = true;
    try
    {
        // The false argument asks JUCE not to send a text change message. The text is decoded as
        // UTF-8, so accented names survive.
        box->GetTextEditor().setText(juce::String::fromUTF8(text.c_str()), false);
        box->GetTextEditor().moveCaretToEnd();
        box->SetText(text);
        box->UpdateOverflowState();
    }
    catch (...)
    {
        // Lowers the flag before passing the exception on.
        mWritingSearch = false;
        throw;
    }
    mWritingSearch = false;
}

void PresetBrowser::UpdateSearchBar()
{
    // Reached during SetTextQuietly, this would filter on a text the panel itself is writing.
    if (mWritingSearch)
        return;
    PresetBrowserController& controller = Controller();
    // Both boxes are read each time, so the two searches always apply together. A missing box
    // counts as empty text and clears its part of the search.
    controller.SetSearchText(mSearchBar != nullptr ? mSearchBar->GetEditorText() : std::string());
    controller.SetSoundDesignExpression(mSoundDesignSearch != nullptr ? mSoundDesignSearch->GetEditorText()
                                                                      : std::string());
    // Leaves the playlist view: the playlist selection goes, the results are filtered again.
    controller.GetPlaylistsColumn().ClearSelection(false);
    controller.filterResultList(true, true);
}

// ---- rows and selection -------------------------------------------------------------------

void PresetBrowser::UpdateResultList(bool playlistView, bool select)
{
    // FillResultList uses both pointers without checking them, so this test must stay ahead of it.
    if (mResultList == nullptr || mHeader == nullptr)
        return;
    {
        // While set, SetSelectedRows does not raise its own signal, which leaves a single one
        // after the fill. The setter restores the old value at the end of the block, even if
        // filling throws.
        const juce::ScopedValueSetter<bool> rebuilding(mRebuildingRows, true);
        FillResultList(playlistView, select);
    }
    // A selected row may show another preset, or the same one changed (another instance set
    // its favourite): what shows the selection reads it again.
    EmitRowsChanged();
}

// Refills the row store, sets the list and header to the matching view, and only then restores the
// selection. RowsChanged has to follow the refill, since the list has no other notice here that
// its store was rewritten.
void PresetBrowser::FillResultList(bool playlistView, bool select)
{
    PresetBrowserController& controller = Controller();
    SRows<SBrowserRow>& rows = mResultList->GetRowStore();
    if (playlistView)
    {
        const std::int32_t rowToSelect = controller.FillDisplayRows(rows, true, true);
        // Stays empty when no playlist has the selected idx, and the header then gets an empty
        // name.
        std::string name;
        for (const PlaylistSummary& playlist : controller.GetPlaylists())
            if (playlist.idx == controller.GetSelectedPlaylist())
                name = playlist.name;
        mHeader->SetPlaylistView(true, name);
        // A gap is an empty row with a named row somewhere after it. Rows A, empty, B set
        // emptySeen at the second row and gap at the third, so the concatenate button appears.
        // Rows A, B, empty do not, since trailing empty rows leave nothing to close up.
        bool gap = false;
        bool emptySeen = false;
        for (const SBrowserRow& row : rows.mRows)
        {
            if (row.name.empty())
                emptySeen = true;
            else if (emptySeen)
                gap = true;
        }
        if (Button* concatenate = mHeader->GetConcatenateButton())
            concatenate->setVisible(gap);
        mResultList->SetPlaylistView(true);
        mResultList->RowsChanged();
        if (select)
        {
            // Goes straight to the list rather than through SetSelectedRows. A negative row means
            // that nothing is to be selected and becomes an empty selection.
            mResultList->SetSelectedRows(rowToSelect >= 0 ? std::vector<int>{rowToSelect} : std::vector<int>{});
            if (rowToSelect >= 0)
                mResultList->ClearHoveredRow();
        }
        return;
    }
    const bool storeView = controller.IsSoundStoreController() && controller.IsStoreBrowsing();
    controller.FillDisplayRows(rows, false, false);
    mResultList->SetPlaylistView(false);
    mHeader->SetPlaylistView(false, "");
    if (Button* concatenate = mHeader->GetConcatenateButton())
        concatenate->setVisible(false);
    // The favourites button is hidden in the store view and shown again when the list leaves it.
    mResultList->SetStoreView(storeView);
    if (Button* favourites = mHeader->GetFavouritesButton())
        favourites->setVisible(!storeView);
    mResultList->RowsChanged();
    if (select)
        SelectCurrentPreset(false);
}

// Finds the row of the loaded preset by comparing file paths. A preset named New Multi leaves the
// selection as it is, but the count and the focused row are still updated. With firstSlot the
// first slot wins over the other choices.
void PresetBrowser::SelectCurrentPreset(bool firstSlot)
{
    if (mManager == nullptr || !mManager->HasPresetBrowserController())
        throw std::runtime_error(kNoController);
    PresetBrowserController& controller = *mController;
    PresetData& current = mManager->mState.mPreset;
    // Works on a copy, so choosing a slot's id below does not alter the manager's state.
    PresetDataId id = current.mId;
    const std::vector<PresetDataId>& slots = current.mSlots;
    const int multiMode = controller.GetMultiMode();
    // The multi mode counts from 1 and 0 means off. With three slots, mode 2 takes slots[1], while
    // mode 4 is out of range and keeps the preset's own id.
    if (id.mMode == 0 && id.mInstrumentIndex == kSonariumInstrumentIndex && !slots.empty())
        id = slots.front();
    else if (multiMode != 0 && multiMode - 1 >= 0 && static_cast<size_t>(multiMode - 1) < slots.size())
        id = slots[static_cast<size_t>(multiMode - 1)];
    if (firstSlot && !slots.empty())
        id = slots.front();
    const std::string path = controller.GetPresetFilePath(id);
    const std::vector<PresetResultRow>& results = controller.GetResultRows();
    // Stays -1 when no result has the path, for example when a filter hides the preset; the
    // selection is then cleared. With duplicate paths the first row wins.
    std::int32_t row = -1;
    for (size_t i = 0; i < results.size(); ++i)
        if (results[i].path == path)
        {
            row = static_cast<std::int32_t>(i);
            break;
        }
    // In playlist mode the controller's selected entry replaces the path match, because rows there
    // are playlist positions, not results.
    if (controller.IsPlaylistMode())
        row = controller.GetSelectedEntry();
    if (mHeader != nullptr)
        mHeader->SetResultCount(static_cast<int>(results.size()));
    // A current preset that is gone (deleted elsewhere) leaves no row selected: the row now at
    // the selected place is another preset.
    if (id.mName != "New Multi")
        SetSelectedRow(path.empty() ? -1 : row);
    if (mResultList != nullptr)
        mResultList->SetFocusedRow(-1);
}

// Any negative row means no selection.
void PresetBrowser::SetSelectedRow(std::int32_t row)
{
    SetSelectedRows(row >= 0 ? std::vector<std::int32_t>{row} : std::vector<std::int32_t>{});
}

void PresetBrowser::SetSelectedRows(const std::vector<std::int32_t>& rows)
{
    const std::vector<int> selection(rows.begin(), rows.end());
    // Compared before the list is updated, otherwise the two would always be equal. Selecting the
    // same rows again therefore raises no signal, and neither does a panel without a list.
    const bool changed = mResultList != nullptr && mResultList->GetSelection() != selection;
    if (mResultList != nullptr)
        mResultList->SetSelectedRows(selection);
    if (mHeader != nullptr)
        mHeader->SetResultCount(static_cast<int>(Controller().GetResultRows().size()));
    // What shows the selection (the information panel) follows it.
    if (changed && !mRebuildingRows)
        EmitRowsChanged();
}

// ---- the controller's screen face ---------------------------------------------------------

SmartFilledView* PresetBrowser::FindFilterColumn(const std::string& name)
{
    // Null when the name is missing or the component is not a SmartFilledView, so the caller
    // cannot tell the two apart.
    return dynamic_cast<SmartFilledView*>(FindDescendant(*this, name));
}

SmartFilledView* PresetBrowser::FindZoomArea(const std::string& name)
{
    auto* area = dynamic_cast<ZoomableComponent*>(FindDescendant(*this, name));
    if (area == nullptr)
    {
        // Drops the cached view of an area that no longer exists. A pointer returned earlier for
        // this name dangles from here on.
        mZoomAreas.erase(name);
        return nullptr;
    }
    // One view is kept per name and owned by the map. Repeated calls return the same pointer until
    // the area is rebuilt; the new view then replaces the old one, so callers should look it up
    // again rather than keep it.
    std::unique_ptr<ZoomAreaView>& view = mZoomAreas[name];
    if (view == nullptr || !view->Shows(*area))
        view = std::make_unique<ZoomAreaView>(*area);
    return view.get();
}


BrowserCategoryButton* PresetBrowser::FindCategoryButton(const std::string& name)
{
    return dynamic_cast<BrowserCategoryButton*>(FindDescendant(*this, name));
}

void PresetBrowser::ClearSearchBar()
{
    SetTextQuietly(mSearchBar, "");
}

void PresetBrowser::ClearSoundDesignSearch()
{
    SetTextQuietly(mSoundDesignSearch, "");
}

void PresetBrowser::SetFavouriteButton(bool on)
{
    if (mHeader != nullptr && mHeader->GetFavouritesButton() != nullptr)
        mHeader->GetFavouritesButton()->SetState(on);
}

void PresetBrowser::ResetColumnOptions()
{
    if (mHeader == nullptr)
        return;
    PresetBrowserController& controller = Controller();
    // Column 0 shows the primary sort key and column 1 the secondary. HeaderRelay uses the same
    // numbering in the other direction.
    mHeader->SelectColumnOption(0, OptionOfColumnType(controller.GetPrimarySortKey()));
    mHeader->SelectColumnOption(1, OptionOfColumnType(controller.GetSecondarySortKey()));
    mHeader->repaint();
}

void PresetBrowser::EmitCategory(int category)
{
    mSignalSetInstrumentCategories(category);
}

void PresetBrowser::EmitMultiMode(int mode)
{
    mSignalHotswap(mode);
}

// Uses the same signal as EmitRowsChanged, which sends an empty text. An empty search text
// therefore looks the same to receivers as a change of rows.
void PresetBrowser::EmitSearchText(const std::string& text)
{
    mSignalNewPresetToDisplay(text, 0);
}

void PresetBrowser::EmitRowsChanged()
{
    mSignalNewPresetToDisplay(std::string(), 0);
}

void PresetBrowser::RebuildDisplayRows(bool playlistMode, bool restoreSelection)
{
    UpdateResultList(playlistMode, restoreSelection);
}

void PresetBrowser::ShowCurrentPreset()
{
    SelectCurrentPreset(false);
}

void PresetBrowser::SetResultCount(std::size_t count)
{
    // The header takes an int, so larger counts are clamped: 3000000000 is shown as 2147483647
    // instead of wrapping to a negative number.
    if (mHeader != nullptr)
        mHeader->SetResultCount(static_cast<int>(std::min<std::size_t>(count, 0x7FFFFFFF)));
}

void PresetBrowser::FocusResultRow(std::int32_t row)
{
    if (mResultList != nullptr)
        mResultList->SetFocusedRow(row);
}

std::vector<std::int32_t> PresetBrowser::GetSelectedRows() const
{
    if (mResultList == nullptr)
        return {};
    const std::vector<int>& selection = mResultList->GetSelection();
    return {selection.begin(), selection.end()};
}

// Changes the stored row only; it neither repaints nor raises a signal, so RepaintResultList is
// needed to redraw it. Rows outside the store are ignored, which covers a list that has shrunk
// since the row was chosen.
void PresetBrowser::SetRowFavourite(std::int32_t row, bool favourite)
{
    if (mResultList == nullptr)
        return;
    std::vector<SBrowserRow>& rows = mResultList->GetRowStore().mRows;
    if (row >= 0 && static_cast<size_t>(row) < rows.size())
        rows[static_cast<size_t>(row)].favourite = favourite;
}

void PresetBrowser::RepaintResultList()
{
    if (mResultList != nullptr)
        mResultList->repaint();
}

// On false, x and y are left untouched, so the caller must test the result before using them.
bool PresetBrowser::GetFilterViewPosition(int& x, int& y) const
{
    if (mFilterViewport == nullptr)
        return false;
    const juce::Point<int> position = mFilterViewport->GetViewport().getViewPosition();
    x = position.x;
    y = position.y;
    return true;
}

void PresetBrowser::AutoScrollFilterArea(int x, int y, int activeBorder, int maximumSpeed)
{
    if (mFilterViewport != nullptr)
        mFilterViewport->GetViewport().autoScroll(x, y, activeBorder, maximumSpeed);
}

// ---- relays -------------------------------------------------------------------------------

void PresetBrowser::ListRelay::OnRowActivated(int row, bool)
{
    mOwner.Controller().OnRowClicked(row);
}

void PresetBrowser::ListRelay::OnDeleteRequested(const std::vector<int>& rows)
{
    // Deleting clears playlist entries and nothing else: outside playlist mode the request is
    // dropped.
    PresetBrowserController& controller = mOwner.Controller();
    if (controller.IsPlaylistMode())
        controller.OnRowsCleared({rows.begin(), rows.end()});
}

void PresetBrowser::ListRelay::OnRowMoved(int targetRow, int sourceRow, bool occupied)
{
    mOwner.Controller().OnRowMoved(targetRow, sourceRow, occupied);
}

void PresetBrowser::ListRelay::OnFavouriteToggled(int row, const SBrowserRow& rowAfter)
{
    // The row passed in already holds the new state, so the flag is forwarded as it is and must
    // not be inverted again.
    mOwner.Controller().OnFavouriteClicked(row, rowAfter.favourite);
}

void PresetBrowser::HeaderRelay::OnColumnOptionChosen(int column, int option)
{
    // Column 1 is passed as true and any other column as false, matching the secondary key that
    // ResetColumnOptions puts in column 1.
    mOwner.Controller().OnColumnTypeChosen(column == 1, option);
}

void PresetBrowser::HeaderRelay::OnSortRequested(int column, std::int64_t option, bool descending)
{
    // The header reports descending but the controller receives the opposite, so a descending
    // request arrives as false. Dropping the negation would reverse each sort.
    mOwner.Controller().OnSortColumnClicked(column == 1, static_cast<int>(option), !descending);
}

void PresetBrowser::HeaderRelay::OnFavouritesOnlyChanged(bool on)
{
    mOwner.Controller().OnFavouritesButton(on ? 1 : 0);
}

void PresetBrowser::HeaderRelay::OnConcatenatePlaylist()
{
    mOwner.Controller().OnConcatenateCommand();
}

} // namespace Velmora::JuceVelmoraLib
