/*
 * Gathers the database values of the selected presets into one set of texts for editing, and
 * writes characteristics, packs and types back. LoadFromRows turns rows of the result list into
 * preset keys and lets CollectInfoRow merge the rows of one query into mData, where a bit of
 * mixedMask marks a field whose values differ. The characteristic methods then work on mData.keys,
 * so a load has to come first. Keys enter the SQL as numbers through KeysText, names as bound
 * parameters.
 */
#include "jucevelmoralib/src/presetbrowser/presetinfoeditor.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>

namespace Velmora::JuceVelmoraLib {

// The index is also the bit position in mixedMask and the target number in CollectInfoRow's table,
// so the order of the cases can't change here alone.
std::string* PresetInfoEditData::Field(int index)
{
    switch (index)
    {
    case 0: return &name;
    case 1: return &typeKey;
    case 2: return &typeName;
    case 3: return &packKey;
    case 4: return &packName;
    case 5: return &soundDesigner;
    case 6: return &instrumentName;
    case 7: return &favorite;
    case 8: return &filePath;
    case 9: return &comment;
    default: return nullptr;
    }
}

// Folds one preset's value into the shared field. With the values A, B, A the first fills the
// empty field, the second clears it and sets its bit, and the third is ignored because of that
// bit; without it the cleared field would take A again.
void PresetInfoEditData::MergeField(int index, const std::string& value)
{
    std::string* field = Field(index);
    if (field == nullptr)
        return;
    // The null check above also holds index within 0 to 9, which keeps the shift inside the 32
    // bits.
    const std::uint32_t bit = 1u << index;
    if ((mixedMask & bit) != 0 || *field == value)
        return;
    if (!field->empty())
    {
        field->clear();
        mixedMask |= bit;
    }
    else
        *field = value;
}

// Leaves mixedMask and factoryContent as they are; LoadFromRows resets both itself. The loop uses
// Field's result unchecked, so its bound has to match the highest case there.
void PresetInfoEditData::Clear()
{
    for (int i = 0; i <= 9; ++i)
        Field(i)->clear();
    keys.clear();
    variationKey.clear();
}

namespace {

// Passing the keys through atoll leaves only numbers and separators, which is why callers can join
// the text into an IN list: "12" and "7x" give "12, 7". No keys give an empty text, on which the
// callers skip their query.
std::string KeysText(const std::vector<std::string>& keys)
{
    std::string text;
    for (const std::string& key : keys)
        text += (text.empty() ? "" : ", ") + std::to_string(std::atoll(key.c_str()));
    return text;
}

int CollectInfoRow(void* destination, int count, char** values, char**)
{
    if (count != 11)
        return 0;
    auto* data = static_cast<PresetInfoEditData*>(destination);
    const auto value = [&](int i) { return std::string(values[i] != nullptr ? values[i] : ""); };
    data->keys.push_back(value(0));
    // Field numbers for columns 1 to 10 of the LoadFromRows query: column 1, the comment, goes to
    // field 9, column 2, the name, to field 0. A new column order in that SELECT has to be
    // repeated here.
    const int fields[] = {9, 0, 3, 6, 5, 1, 2, 4, 7, 8};
    for (int column = 1; column <= 10; ++column)
        data->MergeField(fields[column - 1], value(column));
    return 0;
}

} // namespace

// Without rows or results the former data stays. Past that check the data is reset, so a selection
// made only of out-of-range rows ends with empty fields and no keys.
void PresetInfoEditor::LoadFromRows(const std::vector<std::int32_t>& rows)
{
    const std::vector<PresetResultRow>& results = mController.GetResultRows();
    if (rows.empty() || results.empty())
        return;
    mData.Clear();
    // Has to be zero before the query runs: MergeField drops values for a field whose bit is still
    // set.
    mData.mixedMask = 0;
    mData.factoryContent = 0;
    std::vector<std::string> selected;
    for (std::int32_t row : rows)
        if (row >= 0 && row < static_cast<std::int32_t>(results.size()))
            selected.push_back(std::to_string(results[static_cast<size_t>(row)].key));
    // Keys are numbers of our own rows, written back as numbers.
    const std::string keys = KeysText(selected);
    if (keys.empty())
        return;
    // mData.keys is filled from the rows found, not from the selection. The inner joins leave out
    // a preset whose type, instrument, designer or pack row is missing, and a row selected twice
    // counts once.
    Database& db = mController.GetDatabase();
    db.execute("SELECT pi.key_id AS pID, pi.comment, pi.name AS pName,  pack AS pack_id, i.name AS iName, sd.name AS "
               "sdName, pi.type AS type_id, t.name AS tName, p.name AS pkName, pi.favorite AS pFav, pi.file_path AS "
               "pPath FROM Preset_Id pi INNER JOIN Types t ON t.key_id = pi.type INNER JOIN Instruments i ON i.key_id "
               "= pi.instrument_key INNER JOIN Sound_Designers sd ON sd.key_id = pi.sound_designer INNER JOIN Packs p "
               "ON p.key_id = pi.pack WHERE pi.key_id IN ("
                   + keys + ")",
               CollectInfoRow, &mData);
    std::vector<std::string> factory;
    db.execute("SELECT factory FROM Packs WHERE key_id IN ( SELECT DISTINCT pack FROM Preset_Id WHERE key_id IN (" + keys
                   + "))",
               CollectTexts, &factory);
    // One factory pack among the selected presets is enough to set the flag.
    mData.factoryContent = std::find(factory.begin(), factory.end(), "1") != factory.end() ? 1 : 0;
}

std::string PresetInfoEditor::GetPackKeyId(const std::string& name)
{
    std::string key;
    if (!name.empty())
        mController.GetDatabase().executeText("SELECT key_id FROM Packs WHERE name = ?", {name}, key);
    return key;
}

std::string PresetInfoEditor::GetTypeKeyId(const std::string& name)
{
    std::string key;
    if (!name.empty())
        mController.GetDatabase().executeText("SELECT key_id FROM Types WHERE name = ?", {name}, key);
    return key;
}

// An index outside the keys, such as -1, asks for the union over the edited presets: DISTINCT
// lists a characteristic shared by two of them once.
void PresetInfoEditor::GetCharacteristicsOfPresets(std::vector<std::string>& names, int index)
{
    const std::string keys = index >= 0 && index < static_cast<int>(mData.keys.size())
        ? KeysText({mData.keys[static_cast<size_t>(index)]})
        : KeysText(mData.keys);
    if (keys.empty())
        return;
    mController.GetDatabase().execute("SELECT DISTINCT c.name FROM Characteristics c INNER JOIN Preset_Characteristics "
                                      "pc ON pc.characteristic_key = c.key_id WHERE pc.preset_key IN ("
                                          + keys + ") ORDER BY c.name ASC",
                                      CollectTexts, &names);
}

// Names are added to the table first because linkPresetToCharacteristics refuses a list with an
// unknown name. It also compares counts, so selected must not repeat a name.
bool PresetInfoEditor::ApplyCharacteristics(const std::vector<std::string>& selected,
                                            const std::vector<DisplayedCharacteristic>& items)
{
    Database& db = mController.GetDatabase();
    PresetRows rows(db);
    rows.AddCharacteristicNames(selected);
    if (mData.keys.size() == 1)
    {
        Transaction transaction(db);
        if (rows.linkPresetToCharacteristics(selected, std::atoll(mData.keys[0].c_str())))
            transaction.Commit();
        return true;
    }
    // With several presets, a characteristic the panel doesn't show, or shows ticked, is kept. A
    // preset with Bright and Warm, edited with Warm unticked and Dark ticked, ends with Bright and
    // Dark. The set removes repeats, which would upset the count check when linking.
    for (size_t i = 0; i < mData.keys.size(); ++i)
    {
        std::vector<std::string> current;
        GetCharacteristicsOfPresets(current, static_cast<int>(i));
        std::set<std::string> names;
        for (const std::string& name : current)
        {
            const auto item = std::find_if(items.begin(), items.end(),
                                           [&](const DisplayedCharacteristic& shown) { return shown.name == name; });
            if (item == items.end() || item->ticked)
                names.insert(name);
        }
        for (const DisplayedCharacteristic& item : items)
            if (item.ticked)
                names.insert(item.name);
        Transaction transaction(db);
        if (rows.linkPresetToCharacteristics({names.begin(), names.end()}, std::atoll(mData.keys[i].c_str())))
            transaction.Commit();
    }
    return true;
}

void PresetInfoEditor::AddComboEntry(InfoComboBox& box, const std::string& table)
{
    const std::vector<std::string> items = box.GetItems();
    const int selected = box.GetSelectedIndex();
    const std::string typed = box.GetTypedText();
    const bool validSelection = selected >= 0 && selected < static_cast<int>(items.size());
    // Nothing is added when the text is empty or still equals the selected item. Item 0 is
    // excepted from that comparison, so its text goes on to the insert.
    if ((validSelection && selected != 0 && typed == items[static_cast<size_t>(selected)]) || typed.empty())
        return;
    Database& db = mController.GetDatabase();
    // The name is bound twice, for the new row and for the check that no pack has it yet; the
    // factory flag plays no part in that check.
    if (table == "Packs")
        db.execute("INSERT INTO Packs (name, factory) SELECT ?, ? WHERE NOT EXISTS(SELECT name from Packs WHERE name = ?)",
                   {typed, std::int64_t{mController.IsSoundDesignMode() ? 1 : 0}, typed});
    else if (table == "Types")
        PresetRows(db).GetOrAddType(typed);
    else
        return;
    std::vector<std::string> reloaded;
    if (box.GetKind() == 0)
        mController.GetCategoryTypeNames(reloaded, box.GetCategory());
    else
        reloaded = mController.GetPackNames(2);
    box.SetItems(reloaded);
    if (std::find(reloaded.begin(), reloaded.end(), typed) == reloaded.end())
        box.SelectByText(typed);
}

// The column names decide which value is the key, and rows with other names are passed over. When
// a name occurs twice, the later key replaces the earlier one.
int NameKeyMapCallback(void* destination, int count, char** values, char** names)
{
    if (count != 2 || names[0] == nullptr || names[1] == nullptr)
        return 0;
    int keyColumn = -1;
    if (std::strcmp(names[0], "key_id") == 0 && std::strcmp(names[1], "name") == 0)
        keyColumn = 0;
    else if (std::strcmp(names[1], "key_id") == 0 && std::strcmp(names[0], "name") == 0)
        keyColumn = 1;
    if (keyColumn < 0)
        return 0;
    const char* key = values[keyColumn];
    const char* name = values[1 - keyColumn];
    if (key != nullptr && name != nullptr && *key != '\0' && *name != '\0')
        (*static_cast<std::map<std::string, std::string>*>(destination))[name] = key;
    return 0;
}

} // namespace Velmora::JuceVelmoraLib
