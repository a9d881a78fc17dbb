#pragma once

// The velocity curve browser's menu: a header, one custom entry per curve (user entries carry a
// delete icon in their rightmost 7 %), a separator and "Save As". A press on the delete icon
// marks the menu so that its owner deletes that curve and shows the menu again.

#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>
#include <vector>

namespace Velmora::JuceVelmoraLib {

class VelocityCurvePopupMenu;

class VelocityCurvePopupItem : public SmartComponent
{
public:
    VelocityCurvePopupItem(const std::string& curveName, bool user, bool current, VelocityCurvePopupMenu& owner);

    void mouseDown(const juce::MouseEvent& event) override;
    void Paint(juce::Graphics& graphics) override;

    bool IsUser() const { return mUser; }
    bool IsCurrent() const { return mCurrent; }
    // Share of the width where a press on a user entry asks for its deletion.
    static constexpr float kDeleteZone = 0.93f;

private:
    bool mUser;
    bool mCurrent;
    VelocityCurvePopupMenu& mOwner;
    juce::Font mIconFont;
};

class VelocityCurvePopupMenu : public juce::PopupMenu
{
public:
    struct Style
    {
        juce::Font font;
        juce::Colour hoverColour;
        juce::Colour itemTextColour;
        juce::Colour highlightTextColour;
        int itemHeight = 52;
    };

    // userFolder: where user curves are deleted from.
    VelocityCurvePopupMenu(const Style& style, std::string userFolder);

    void AddHeader();
    void AddCurveItem(int itemId, const std::string& curveName, bool user, bool current);
    // Separator and "Save As" with the id after the last curve.
    void AddSaveAs();
    // Removes the file of user item itemId from the user folder and the item; false (nothing
    // changed) for a factory item or when no file was removed.
    bool DeleteCurve(int itemId);
    void RebuildMenu();

    int GetSaveAsId() const { return static_cast<int>(mItems.size()) + 1; }
    int GetItemCount() const { return static_cast<int>(mItems.size()); }
    VelocityCurvePopupItem* GetItem(int itemId) const;
    const Style& GetStyle() const { return mStyle; }
    bool IsDeleteRequested() const { return mDeleteRequested; }
    void SetDeleteRequested(bool requested) { mDeleteRequested = requested; }

private:
    Style mStyle;
    std::string mUserFolder;
    std::vector<std::unique_ptr<VelocityCurvePopupItem>> mItems;
    bool mDeleteRequested = false;
};

} // namespace Velmora::JuceVelmoraLib
