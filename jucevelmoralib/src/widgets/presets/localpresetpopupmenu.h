#pragma once

// The menu of the local preset combo browser, built for one opening: a JUCE popup menu whose
// entries are custom items showing the preset name and, for user presets, a delete icon
// (U+E905 of the icon font) in their right part; a click there asks for deletion.

#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>
#include <vector>

namespace Velmora::JuceVelmoraLib {

class LocalPresetPopupMenu;

class LocalPresetPopupItem : public SmartComponent
{
public:
    static constexpr juce::juce_wchar kDeleteGlyph = 0xE905;

    LocalPresetPopupItem(const std::string& text, bool userPreset, bool ticked, LocalPresetPopupMenu& menu);

    void Paint(juce::Graphics& graphics) override;
    void mouseDown(const juce::MouseEvent& event) override;

    bool IsUserPreset() const { return mUserPreset; }
    bool IsTicked() const { return mTicked; }
    // True when a press at x (item pixels) lands on the delete icon.
    bool IsOnDeleteIcon(float x) const;

private:
    juce::Font mIconFont;
    bool mUserPreset;
    bool mTicked;
    juce::Colour mSelectedTextColour;
    LocalPresetPopupMenu& mMenu;
};

class LocalPresetPopupMenu
{
public:
    struct Style
    {
        juce::Colour hoverColour;
        juce::Colour textColour;
        juce::Colour selectedTextColour;
        juce::Font font;
        int itemHeight = 20;
    };

    explicit LocalPresetPopupMenu(const Style& style) : mStyle(style) {}

    void Clear();
    void AddSectionHeader(const std::string& text);
    void AddSeparator();
    void AddPresetItem(int id, const std::string& text, bool userPreset, bool ticked);
    void AddItem(int id, const std::string& text, bool enabled);

    juce::PopupMenu& GetMenu() { return mMenu; }
    const Style& GetStyle() const { return mStyle; }
    const std::vector<LocalPresetPopupItem*>& GetEntries() const { return mEntries; }
    // The item of an entry id, or null.
    LocalPresetPopupItem* FindEntry(int id) const;
    void RequestDelete() { mDeleteRequested = true; }
    // The flag, cleared.
    bool TakeDeleteRequest();

private:
    Style mStyle;
    juce::PopupMenu mMenu;
    std::vector<LocalPresetPopupItem*> mEntries; // owned by the JUCE menu
    std::vector<int> mEntryIds;
    bool mDeleteRequested = false;
};

} // namespace Velmora::JuceVelmoraLib
