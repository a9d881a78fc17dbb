#pragma once

// The bar above the browser's result list: the two columns and their options, the result
// count, a favourites-only button, and in the playlist view the playlist's name with a button
// that concatenates the playlist after a confirmation.

#include "jucevelmoralib/src/presetbrowser/screens/browserliststyle.h"
#include "jucevelmoralib/src/widgets/resultlist/resultlistheader.h"

#include <memory>
#include <string>

namespace Velmora::JuceVelmoraLib {

class Button;
class MessagePopup;

namespace DirovirarizOV {
struct UIBuilderContext;
}

class PresetBrowserResultListHeader : public ResultListHeader
{
public:
    // Listeners of the base header that also derive from this one.
    class IListener
    {
    public:
        virtual ~IListener() = default;
        virtual void OnFavouritesOnlyChanged(bool on) = 0;
        virtual void OnConcatenatePlaylist() = 0;
    };

    // Options of column 1 for the product's catalogue index.
    static std::vector<std::string> SecondColumnOptions(std::int32_t productIndex);

    PresetBrowserResultListHeader(const std::string& name, const BrowserListStyle& style,
                                  std::int32_t productIndex);
    ~PresetBrowserResultListHeader() override;

    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& name,
                                                  DirovirarizOV::UIBuilderContext& context);

    void SetResultCount(int shown);
    void SetPlaylistView(bool on, const std::string& playlistName);
    bool IsPlaylistView() const { return mPlaylistView; }
    const std::string& GetInfoText() const { return mInfoText; }
    const std::string& GetTitle() const { return mTitle; }
    Button* GetFavouritesButton() const { return mFavouritesButton; }
    Button* GetConcatenateButton() const { return mConcatenateButton; }
    void ConfirmConcatenate();
    // The column's options under its label, through the screens' menu seam: the choice arrives
    // later, and becomes the column's option and the listeners' news.
    void ShowColumnMenu(size_t column);

    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded(SmartComponent* root) override;
    void onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentDeleted(SmartComponent* component) override;
    void Paint(juce::Graphics& graphics) override;

private:
    template <class Call>
    void ForEachBrowserListener(Call&& call)
    {
        const std::set<ResultListHeader::IListener*> listeners = mListeners;
        for (ResultListHeader::IListener* listener : listeners)
            if (auto* browserListener = dynamic_cast<IListener*>(listener))
                call(browserListener);
    }

    bool mPlaylistView = false;
    Button* mFavouritesButton = nullptr;
    Button* mConcatenateButton = nullptr;
    MessagePopup* mPopup = nullptr;
};

} // namespace Velmora::JuceVelmoraLib
