/*
 * Turns clicks on the header into listener calls and swaps its look between search results and a
 * playlist. The constructor fills the two columns; the buttons are looked up once the children are
 * loaded and the popup once the whole GUI is, so those two calls must come before the buttons can
 * do anything. News goes to the base header's listener set, and the favourites and concatenate
 * calls reach just the listeners that also implement this class's own interface. Column choices
 * and the concatenate confirmation arrive later, through callbacks.
 */
#include "jucevelmoralib/src/presetbrowser/screens/presetbrowserresultlistheader.h"

#include "basictools/cexception.h"
#include "jucevelmoralib/src/widgets/dialogs/messagepopup.h"
#include "jucevelmoralib/src/preset/instrumentcatalogue.h"
#include "jucevelmoralib/src/presetbrowser/screens/toolbarseams.h"
#include "jucevelmoralib/src/widgets/buttons/button.h"

#include <stdexcept>

namespace Velmora::JuceVelmoraLib {

std::vector<std::string> PresetBrowserResultListHeader::SecondColumnOptions(std::int32_t productIndex)
{
    // Order matters: an option's position is the index given to SelectColumnOption and to the
    // listeners. The shorter lists are prefixes of the longest one, so "Designer" is 1 for each
    // product.
    if (productIndex == kSonariumInstrumentIndex)
        return {"Type", "Designer", "Bank", "Instrument"};
    if (productIndex == 29 || productIndex == 30 || productIndex == 33)
        return {"Type", "Designer"};
    return {"Type", "Designer", "Bank"};
}

PresetBrowserResultListHeader::PresetBrowserResultListHeader(const std::string& name, const BrowserListStyle& style,
                                                             std::int32_t productIndex)
    : ResultListHeader(name, ToResultListAttributes(style))
{
    // The header writes its second-colour texts in the grey text colour.
    mInactiveSortColour = style.greyText;
    mColumns.resize(2);
    // Both columns start on their first option, so the labels first read "Featured" and "Type".
    const std::vector<std::string> options[2] = {{"Featured", "Name"}, SecondColumnOptions(productIndex)};
    for (size_t j = 0; j < 2; ++j)
    {
        ResultListColumn& column = mColumns[j];
        column.widthRatio = 0.5f;
        column.indentRatio = 0.06f;
        column.options = options[j];
        column.chosenOption = 0;
        column.label = column.options.front();
    }
}

PresetBrowserResultListHeader::~PresetBrowserResultListHeader()
{
    // A button deleted earlier was set to null in onSmartComponentDeleted, so only the ones still
    // alive are unsubscribed.
    for (Button* button : {mFavouritesButton, mConcatenateButton})
        if (button != nullptr)
            button->RemoveSmartComponentListener(this);
}

std::unique_ptr<SmartComponent> PresetBrowserResultListHeader::Create(const XmlNode*, const std::string& name,
                                                                      DirovirarizOV::UIBuilderContext& context)
{
    return std::make_unique<PresetBrowserResultListHeader>(name, ReadBrowserListStyle(context),
                                                           GetProductInstrumentIndex());
}

void PresetBrowserResultListHeader::UpdateAfterChildrenLoading()
{
    ResultListHeader::UpdateAfterChildrenLoading();
    // The children are found by the header's own name: a header called "List" needs a "List Fav
    // Button" and a "List Fold Button", and a missing one throws.
    mFavouritesButton = dynamic_cast<Button*>(FindSmartChild(GetName() + " Fav Button", false));
    if (mFavouritesButton == nullptr)
        throw CException("PRL component is missing : PRL Header Fav Button",
                         "PresetBrowserResultListHeader::UpdateAfterChildrenLoading", __LINE__);
    mFavouritesButton->AddSmartComponentListener(this);
    mConcatenateButton = dynamic_cast<Button*>(FindSmartChild(GetName() + " Fold Button", false));
    if (mConcatenateButton == nullptr)
        throw CException("PRL component is missing : PRL Header Fold Button",
                         "PresetBrowserResultListHeader::UpdateAfterChildrenLoading", __LINE__);
    mConcatenateButton->AddSmartComponentListener(this);
}

void PresetBrowserResultListHeader::InitAfterAllGUILoaded(SmartComponent* root)
{
    ResultListHeader::InitAfterAllGUILoaded(root);
    SmartComponent* top = root;
    // Without a root, the walk up the parents keeps the last SmartComponent it meets, which is the
    // outermost one, and the popup is searched from there.
    if (top == nullptr)
        for (juce::Component* c = this; c != nullptr; c = c->getParentComponent())
            if (auto* smart = dynamic_cast<SmartComponent*>(c))
                top = smart;
    mPopup = top != nullptr ? dynamic_cast<MessagePopup*>(top->FindSmartChild("MessagePopup", true)) : nullptr;
    if (mPopup == nullptr)
        throw std::runtime_error(std::string("Mandatory component ") + "MessagePopup" + " not found");
}

void PresetBrowserResultListHeader::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event)
{
    Guarded("onSmartComponentClicked", [&] {
        if (component != nullptr && component == mFavouritesButton)
        {
            const bool on = mFavouritesButton->GetState();
            ForEachBrowserListener([&](IListener* listener) { listener->OnFavouritesOnlyChanged(on); });
            repaint();
        }
        else if (component != nullptr && component == mConcatenateButton)
        {
            if (mPopup == nullptr)
                return;
            // Nothing is concatenated yet: Ok leads to ConfirmConcatenate, while Cancel runs an
            // empty callback.
            mPopup->Reset();
            mPopup->SetTitle("Concatenate playlist items");
            mPopup->SetMessage("Any empty slot in the playlist will be removed so all items are bound from the start "
                               "of the list.\nThis will affect related MSB/Program Change events.\n\nWARNING : This "
                               "action cannot be undone.");
            mPopup->SetButton(0, "Ok", [this] { ConfirmConcatenate(); }, true);
            mPopup->SetButton(1, "Cancel", [] {}, true);
            mPopup->OpenComponent("");
        }
        else if (component != nullptr)
        {
            // A column's option button opens its menu and ends the handling; clicks on other
            // components go to the base header.
            for (size_t j = 0; j < mColumns.size(); ++j)
                if (component == mColumns[j].optionButton)
                {
                    ShowColumnMenu(j);
                    return;
                }
            ResultListHeader::onSmartComponentClicked(component, event);
        }
    });
}

void PresetBrowserResultListHeader::ShowColumnMenu(size_t column)
{
    if (column >= mColumns.size() || !PresetScreenSeams::Get().showMenu)
        return;
    juce::Component::SafePointer<PresetBrowserResultListHeader> self(this);
    PresetScreenSeams::Get().showMenu(BuildOptionMenu(column), mColumns[column].optionButton, [self, column](int chosen) {
        // The header may be gone, or its columns changed, by the time the menu closes.
        if (self == nullptr || chosen < 1 || column >= self->mColumns.size()
            || static_cast<size_t>(chosen) > self->mColumns[column].options.size())
            return;
        self->Guarded("ShowColumnMenu", [&] {
            // Menu results count from 1 and options from 0: with three options, a result of 3
            // picks index 2, while 0 and 4 were turned away above.
            self->SelectColumnOption(static_cast<std::int64_t>(column), chosen - 1);
            // The loop runs over a copy, so a listener that unsubscribes during its call does not
            // invalidate the iteration.
            const std::set<ResultListHeader::IListener*> listeners = self->mListeners;
            for (ResultListHeader::IListener* listener : listeners)
                listener->OnColumnOptionChosen(static_cast<int>(column), chosen - 1);
            self->repaint();
        });
    });
}

void PresetBrowserResultListHeader::ConfirmConcatenate()
{
    ForEachBrowserListener([](IListener* listener) { listener->OnConcatenatePlaylist(); });
}

void PresetBrowserResultListHeader::onSmartComponentDeleted(SmartComponent* component)
{
    ResultListHeader::onSmartComponentDeleted(component);
    if (component == mFavouritesButton)
        mFavouritesButton = nullptr;
    if (component == mConcatenateButton)
        mConcatenateButton = nullptr;
    if (component == mPopup)
        mPopup = nullptr;
}

void PresetBrowserResultListHeader::SetResultCount(int shown)
{
    // In the playlist view the info text holds the playlist's name, so a count arriving then is
    // dropped, not kept for later. Otherwise 0 gives "0 presets" and 1 gives "1 preset".
    if (mPlaylistView)
        return;
    mInfoText = std::to_string(shown) + " preset" + (shown != 1 ? "s" : "");
    repaint();
}

void PresetBrowserResultListHeader::SetPlaylistView(bool on, const std::string& playlistName)
{
    mPlaylistView = on;
    for (ResultListColumn& column : mColumns)
        for (Button* button : {column.sortButton, column.optionButton})
            if (button != nullptr)
                button->setVisible(!on);
    if (mFavouritesButton != nullptr)
        mFavouritesButton->setVisible(!on);
    if (mConcatenateButton != nullptr)
        mConcatenateButton->setVisible(on);
    mTitle = on ? "Playlist" : "Results";
    // Switching back leaves the text alone; the next SetResultCount replaces it, and it must come
    // after the switch because it is ignored while the playlist view is on.
    if (on)
        mInfoText = playlistName;
    repaint();
}

void PresetBrowserResultListHeader::Paint(juce::Graphics& graphics)
{
    if (!mPlaylistView)
    {
        ResultListHeader::Paint(graphics);
        return;
    }
    // The columns are hidden in the playlist view: their labels go with them.
    std::vector<std::string> labels;
    for (ResultListColumn& column : mColumns)
    {
        // The labels are emptied just for the base class's painting and put back by index
        // afterwards, so the column count must not change in between.
        labels.push_back(column.label);
        column.label.clear();
    }
    ResultListHeader::Paint(graphics);
    for (size_t j = 0; j < mColumns.size(); ++j)
        mColumns[j].label = labels[j];
}

} // namespace Velmora::JuceVelmoraLib
