/*
 * Turns preset lists from the browser controller into nested JUCE menus while filling mEntries, a
 * flat list that gives the item ids their meaning: id n stands for mEntries[n - 1]. Build clears
 * the list, then the menu builders append to it as they run, so ids stay unique across submenus.
 * Pick maps a chosen id back to its entry and makes it current, and SelectNextPreset walks the
 * same list without a menu on screen. Both work on the latest build, so an id from an earlier menu
 * must not be handed to Pick.
 */
#include "jucevelmoralib/src/presetbrowser/screens/presetpopupmenu.h"

#include "basictools/clog.h"
#include "basictools/ctiming.h"
#include "jucevelmoralib/src/dirovirarizov/jucestring.h"
#include "jucevelmoralib/src/preset/instrumentcatalogue.h"
#include "jucevelmoralib/src/preset/ipresetmanager.h"
#include "jucevelmoralib/src/presetbrowser/presetbrowsercontroller.h"

namespace Velmora::JuceVelmoraLib {

namespace {

// A submenu counts if something inside it can be picked, at any depth; separators, disabled items
// and id 0 do not. The builders use the answer to leave out sections with nothing to choose.
bool HasActiveItem(const juce::PopupMenu& menu)
{
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    {
        const juce::PopupMenu::Item& item = it.getItem();
        if (item.subMenu != nullptr ? HasActiveItem(*item.subMenu) : (item.isEnabled && !item.isSeparator && item.itemID != 0))
            return true;
    }
    return false;
}

// An empty menu also answers true, which keeps AddSeparator from putting a line at the top or two
// in a row.
bool EndsWithSeparator(const juce::PopupMenu& menu)
{
    bool last = false;
    bool any = false;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    {
        any = true;
        last = it.getItem().isSeparator;
    }
    return !any || last;
}

void AddSeparator(juce::PopupMenu& menu)
{
    if (!EndsWithSeparator(menu))
        menu.addSeparator();
}

// Type, name and pack decide; the factory flag and the mode are not compared, so a factory and a
// user preset that agree on these three are both ticked.
bool SameEntry(const PresetDataId& a, const PresetDataId& b)
{
    return a.mType == b.mType && a.mName == b.mName && a.mPack == b.mPack;
}

} // namespace

PresetPopupMenu::PresetPopupMenu(IPresetManager* manager, std::int32_t mode, bool displayMultiChild)
    : mPresetManager(manager)
    , mMode(mode)
    , mDisplayMultiChild(displayMultiChild)
{
}

int PresetPopupMenu::PartCount(std::int32_t instrument)
{
    switch (instrument)
    {
    case 13: return 12;
    case 7: return 2;
    case 26: return 10;
    case 1: return 2;
    // With 0 parts, PresetMenu adds a disabled submenu and no entries for the preset.
    default: return 0;
    }
}

// Emptying the list makes the next build number its items from 1 again. Instrument 0 becomes 37,
// which is also the result without a manager.
void PresetPopupMenu::RefreshContext()
{
    mEntries.clear();
    mInstrument = mPresetManager != nullptr ? mPresetManager->GetCurrentSlotId().mInstrumentIndex : 0;
    if (mInstrument == 0)
        mInstrument = 37;
    mDbMode = mInstrument == 26 ? 1 : 2;
}

juce::PopupMenu PresetPopupMenu::Build(std::int32_t kind)
{
    RefreshContext();
    if (kind == kPackMenu)
        return PackMenu();
    if (kind == kTypesMenu)
        return TypesMenu(std::string(), 2);
    return {};
}

// Ids start at 1 because JUCE reports 0 for a dismissed menu. With 5 entries, 5 reads mEntries[4],
// while 6 is logged and answered with 0. A refused id leaves the current preset and part as they
// were.
int PresetPopupMenu::Pick(int result)
{
    if (result <= 0)
        return 0;
    if (static_cast<std::size_t>(result) > mEntries.size())
    {
        VLOG_LOC("gui", kLogError, "could not find the preset from index ", result);
        return 0;
    }
    const SPresetMenuEntry& entry = mEntries[static_cast<std::size_t>(result - 1)];
    mCurrentPreset = entry.id;
    mCurrentPart = entry.part;
    VLOG("gui", kLogNotice, "presetselected on popupmenu : Name [ ", mCurrentPreset.mName, " ] - Pack [ ",
         mCurrentPreset.mPack, " ] - Idx [ ", mCurrentPart, " ]");
    return result;
}

// With no entries yet, the pack menu is built just to fill the list and then dropped. The search
// takes the first match, and a preset may be listed several times, so with the filter shown a row
// of the result list is found before the pack and type sections.
bool PresetPopupMenu::SelectNextPreset()
{
    if (mEntries.empty())
    {
        RefreshContext();
        PackMenu();
    }
    const int lastPart = PartCount(mInstrument) - 1;
    for (std::size_t i = 0; i < mEntries.size(); ++i)
    {
        if (!(mEntries[i].id == mCurrentPreset))
            continue;
        // In single mode a multi has one entry per part. Passing over all but the last makes the
        // step leave the multi: for instrument 7, with 2 parts, the entry with part 1 matches and
        // the one after it becomes current.
        if (mMode == 0 && mCurrentPreset.mMode == 1 && mEntries[i].part != lastPart)
            continue;
        if (i + 1 >= mEntries.size())
            return false;
        mCurrentPreset = mEntries[i + 1].id;
        mCurrentPart = 0;
        return true;
    }
    return false;
}

juce::PopupMenu PresetPopupMenu::PackMenu()
{
    CTiming timing("Popup Menu : Pack", kLogInfo);
    PresetBrowserController& controller = mPresetManager->GetPresetBrowserController();
    const std::vector<std::string> factory = controller.GetPackNamesFor(0, mDbMode, mInstrument);
    const std::vector<std::string> user = controller.GetPackNamesFor(1, mDbMode, mInstrument);
    juce::PopupMenu menu;
    // Its entries stay in mEntries even when the section is left out as empty. Later ids are taken
    // from the size of the list, so they still match.
    juce::PopupMenu all = TypesMenu(std::string(), 2);
    if (HasActiveItem(all))
        menu.addSubMenu("ALL PACKS", all);
    AddSeparator(menu);
    for (const std::string& pack : factory)
    {
        juce::PopupMenu sub = TypesMenu(pack, 0);
        // The tick also tests the factory flag, since a factory and a user pack may share a name.
        if (HasActiveItem(sub))
            menu.addSubMenu(ToJuceString(pack), sub, true, juce::Image{},
                            pack == mCurrentPreset.mPack && mCurrentPreset.mIsFactory);
    }
    AddSeparator(menu);
    for (const std::string& pack : user)
    {
        juce::PopupMenu sub = TypesMenu(pack, 1);
        if (HasActiveItem(sub))
            menu.addSubMenu(ToJuceString(pack), sub, true, juce::Image{},
                            pack == mCurrentPreset.mPack && !mCurrentPreset.mIsFactory);
    }
    return menu;
}

juce::PopupMenu PresetPopupMenu::TypesMenu(const std::string& pack, std::int32_t kind)
{
    CTiming timing("Popup Menu : Types", kLogInfo);
    PresetBrowserController& controller = mPresetManager->GetPresetBrowserController();
    const std::vector<std::string> types = controller.GetTypeNames(mDbMode, pack, kind, mInstrument);
    juce::PopupMenu menu;
    if (mShowFilter)
    {
        juce::PopupMenu filter = FilterMenu();
        if (HasActiveItem(filter))
            menu.addSubMenu("FILTER", filter);
    }
    // Both counts come from the running size of the list: 4 entries here and 14 after ALL TYPES
    // give 4 and 10. Within a pack menu the first count includes the entries of the packs built
    // before.
    mFilterCount = static_cast<std::int32_t>(mEntries.size());
    juce::PopupMenu all = PresetMenu(pack, kind, std::string());
    if (HasActiveItem(all))
        menu.addSubMenu("ALL TYPES", all);
    mAllTypesCount = static_cast<std::int32_t>(mEntries.size()) - mFilterCount;
    AddSeparator(menu);
    for (const std::string& type : types)
    {
        juce::PopupMenu sub = PresetMenu(pack, kind, type);
        if (HasActiveItem(sub))
            menu.addSubMenu(ToJuceString(type), sub, true, juce::Image{}, type == mCurrentPreset.mType);
    }
    return menu;
}

juce::PopupMenu PresetPopupMenu::FilterMenu()
{
    PresetBrowserController& controller = mPresetManager->GetPresetBrowserController();
    juce::PopupMenu menu;
    for (const PresetResultRow& row : controller.GetResultRows())
    {
        // The id is the index the row is about to get, plus one, so it must be read before the
        // push. A nameless row gets no item but still an entry, which keeps the entries in step
        // with the result rows.
        const int id = static_cast<int>(mEntries.size()) + 1;
        if (!row.id.mName.empty())
            menu.addItem(id, ToJuceString(row.id.mName), true, SameEntry(row.id, mCurrentPreset));
        mEntries.push_back({row.id, -1});
    }
    return menu;
}

juce::PopupMenu PresetPopupMenu::PresetMenu(const std::string& pack, std::int32_t kind, const std::string& type)
{
    PresetBrowserController& controller = mPresetManager->GetPresetBrowserController();
    // No pack, no type and kind 2 together mean no restriction, so the whole list of the
    // instrument is requested instead of a narrowed one.
    const std::vector<PresetDataId> presets = (!pack.empty() || !type.empty() || kind != 2)
                                                  ? controller.GetPresetNames(mDbMode, pack, kind, type, mInstrument)
                                                  : controller.GetPresetsOfInstrument(mDbMode, mInstrument);
    juce::PopupMenu menu;
    for (const PresetDataId& preset : presets)
    {
        if (preset.mName.empty())
        {
            mEntries.push_back({preset, 0});
            continue;
        }
        if (mMode != 0 || preset.mMode != 1)
        {
            menu.addItem(static_cast<int>(mEntries.size()) + 1, ToJuceString(preset.mName), true,
                         SameEntry(preset, mCurrentPreset));
            mEntries.push_back({preset, 0});
            continue;
        }
        // Such a preset then gets neither an item nor an entry in this section.
        if (!mDisplayMultiChild)
            continue;
        juce::PopupMenu parts;
        const int count = PartCount(mInstrument);
        // Each part takes an id of its own. With 5 entries present and instrument 7, parts 0 and 1
        // become ids 6 and 7, and Pick(7) reads mEntries[6] with part 1.
        for (int k = 0; k < count; ++k)
        {
            parts.addItem(static_cast<int>(mEntries.size()) + 1, ToJuceString(GetSlotNames(k, mInstrument).label), true,
                          preset.mName == mCurrentPreset.mName && k == mCurrentPart);
            mEntries.push_back({preset, k});
        }
        menu.addSubMenu(ToJuceString(preset.mName), parts, count > 0, juce::Image{}, preset.mName == mCurrentPreset.mName);
    }
    return menu;
}

} // namespace Velmora::JuceVelmoraLib
