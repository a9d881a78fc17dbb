#pragma once

// The services of the preset info panel: merging the values of the selected presets,
// pack and type keys, characteristics of the edited presets and new combo box entries.

#include "jucevelmoralib/src/presetbrowser/presetbrowsercontroller.h"

#include <map>
#include <string>
#include <vector>

namespace Velmora::JuceVelmoraLib {

// The pack or type box of the panel.
class InfoComboBox
{
public:
    virtual ~InfoComboBox() = default;
    virtual int GetSelectedIndex() const = 0; // -1 for none
    virtual std::vector<std::string> GetItems() const = 0;
    virtual std::string GetTypedText() const = 0;
    virtual int GetKind() const = 0; // 0 types, 1 packs
    virtual int GetCategory() const = 0;
    virtual void SetItems(const std::vector<std::string>& items) = 0;
    virtual void SelectByText(const std::string& text) = 0;
};

// One characteristic shown by the panel with its tick.
struct DisplayedCharacteristic
{
    std::string name;
    bool ticked = false;
};

class PresetInfoEditor
{
public:
    explicit PresetInfoEditor(PresetBrowserController& controller)
        : mController(controller)
    {
    }

    void LoadFromRows(const std::vector<std::int32_t>& rows);
    std::string GetPackKeyId(const std::string& name);
    std::string GetTypeKeyId(const std::string& name);
    // Names of all edited presets (index outside the keys) or of the one at index.
    void GetCharacteristicsOfPresets(std::vector<std::string>& names, int index);
    bool ApplyCharacteristics(const std::vector<std::string>& selected,
                              const std::vector<DisplayedCharacteristic>& items);
    void AddComboEntry(InfoComboBox& box, const std::string& table);

    PresetInfoEditData& Data() { return mData; }
    std::map<std::string, std::string>& CharacteristicKeys() { return mCharacteristicKeys; }

private:
    PresetBrowserController& mController;
    PresetInfoEditData mData;
    std::map<std::string, std::string> mCharacteristicKeys;
};

// Rows of (key_id, name) in either column order: map[name] = key for non-empty pairs.
int NameKeyMapCallback(void* destination, int count, char** values, char** names);

} // namespace Velmora::JuceVelmoraLib
