#pragma once

// The cascading menu of presets from the preset database: by pack and type, with the browser's
// current result list as a "FILTER" section. Each item id stands for a preset identity and a
// part, kept in the order the items were built; the owner shows the menu and hands the chosen
// id back to Pick.

#include "jucevelmoralib/src/preset/presetdataid.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Velmora::JuceVelmoraLib {

class IPresetManager;
class SmartComponent;

struct SPresetMenuEntry
{
    PresetDataId id;
    std::int32_t part = 0; // 0 whole preset, a part of a multi, -1 a row of the result list
};

class PresetPopupMenu
{
public:
    static constexpr std::int32_t kPackMenu = 0;
    static constexpr std::int32_t kTypesMenu = 1;

    // mode: 0 single, 1 multi, 2 all.
    PresetPopupMenu(IPresetManager* manager, std::int32_t mode, bool displayMultiChild);

    // Refreshes the context and builds the pack menu (kind 0) or the types menu over every
    // pack (kind 1). Throws std::runtime_error without a browser controller.
    juce::PopupMenu Build(std::int32_t kind);
    // The chosen id of the last menu built: makes its entry current and answers the id, or 0
    // for no choice and for an id the menu never had.
    int Pick(int result);
    // Steps to the entry after the current one; false at the end or when it is not listed.
    bool SelectNextPreset();

    // Part count of a multi preset of that instrument in single mode.
    static int PartCount(std::int32_t instrument);

    const std::vector<SPresetMenuEntry>& GetEntries() const { return mEntries; }
    std::int32_t GetInstrument() const { return mInstrument; }
    std::int32_t GetDbMode() const { return mDbMode; }

    PresetDataId mCurrentPreset;
    std::int32_t mCurrentPart = 0;
    bool mShowFilter = true;
    std::int32_t mFilterCount = 0;   // entries present after the FILTER section of the last types menu
    std::int32_t mAllTypesCount = 0; // entries that its ALL TYPES section added
    SmartComponent* mTarget = nullptr;

private:
    void RefreshContext();
    juce::PopupMenu PackMenu();
    juce::PopupMenu TypesMenu(const std::string& pack, std::int32_t kind);
    juce::PopupMenu FilterMenu();
    juce::PopupMenu PresetMenu(const std::string& pack, std::int32_t kind, const std::string& type);

    IPresetManager* mPresetManager;
    std::int32_t mMode;
    bool mDisplayMultiChild;
    std::int32_t mInstrument = 1;
    std::int32_t mDbMode = 2;
    std::vector<SPresetMenuEntry> mEntries;
};

} // namespace Velmora::JuceVelmoraLib
