// The pack catalogue rows of the sound store's controller and the local test pack.

#include "jucevelmoralib/src/soundstore/soundstorecontroller.h"

#include "jucevelmoralib/src/preset/instrumentcatalogue.h"
#include "jucevelmoralib/src/soundstore/localpacksource.h"

#include "basictools/clog.h"
#include "basictools/ctiming.h"

#include <fstream>


namespace Velmora::JuceVelmoraLib {

namespace fs = std::filesystem;

namespace {

// Widened to 64 bits because the statements here bind their integers as std::int64_t.
std::int64_t Instrument()
{
    return GetProductInstrumentIndex();
}

// A NULL column arrives as a null pointer, from which a std::string must not be built; it reads as
// empty text.
std::string Column(char** values, int index)
{
    return values[index] != nullptr ? values[index] : "";
}

// Fills a pack by position, so the indexes must follow the column order of the SELECT in
// InitCurrentPresetPackInfo. A column added there needs its index here and a higher count in the
// check.
int CollectFullPack(void* destination, int count, char** v, char**)
{
    if (count < 15)
        return 0;
    StorePackInfo& p = *static_cast<StorePackInfo*>(destination);
    p.name = Column(v, 0);
    p.description = Column(v, 1);
    p.price = Column(v, 2);
    p.basePrice = Column(v, 3);
    // Only the text "1" means true; NULL and other values read as false.
    p.isFree = Column(v, 4) == "1";
    p.presetCount = LeadingInteger(Column(v, 5));
    p.iconsFolder = Column(v, 6);
    p.productId = LeadingInteger(Column(v, 7));
    p.parents = ReadParentsText(Column(v, 8));
    p.titleColour = Column(v, 9);
    p.backgroundColour = Column(v, 10);
    p.baseline = Column(v, 11);
    p.isCurrentlyFree = Column(v, 12) == "1";
    p.offerLabel = Column(v, 13);
    p.discount = Column(v, 14);
    return 0;
}

// Matches the shorter SELECT of GetPackInfo, whose order differs from the full one: here discount
// is 9 and the offer label 10, while CollectFullPack has the label at 13 and discount at 14.
int CollectFirstPart(void* destination, int count, char** v, char**)
{
    if (count < 11)
        return 0;
    StorePackInfo& p = *static_cast<StorePackInfo*>(destination);
    p.name = Column(v, 0);
    p.price = Column(v, 1);
    p.basePrice = Column(v, 2);
    p.isFree = Column(v, 3) == "1";
    p.isCurrentlyFree = Column(v, 4) == "1";
    p.presetCount = LeadingInteger(Column(v, 5));
    p.iconsFolder = Column(v, 6);
    p.productId = LeadingInteger(Column(v, 7));
    p.baseline = Column(v, 8);
    p.discount = Column(v, 9);
    p.offerLabel = Column(v, 10);
    return 0;
}

} // namespace

void SoundStoreController::InitCurrentPresetPackInfo()
{
    CTiming timing("[SoundStore] InitCurrentPresetPackInfo", kLogNotice, true);
    // Reset first, so that an empty selection or a name without a row does not leave the previous
    // pack's data behind.
    mSelectedPack = StorePackInfo();
    const std::vector<std::string> selected = GetStoreBanksColumn().GetSelectedItems();
    if (selected.empty())
        return;
    Database& db = GetDatabase();
    db.execute("SELECT name, description, price, base_price, is_free, preset_count, icons_folder, product_id, "
               "parents, title_color, bg_color, baseline, is_currently_free, offer_label, discount FROM "
               "`Purchasable_Packs` WHERE name = ? AND instrument_id = ?",
               {selected.front(), Instrument()}, CollectFullPack, &mSelectedPack);
    // Needs the product id that the first query has just filled in, so the two queries cannot
    // change places.
    db.execute("SELECT name FROM `Purchasable_Packs_Preview` WHERE product_id = ? AND instrument_id = ?",
               {std::int64_t{mSelectedPack.productId}, Instrument()}, CollectTexts, &mSelectedPack.previewNames);
}

// Gives a partial pack: description, parents, colours and preview names keep their defaults.
// Passing the result to UpdatePackRow would overwrite those columns and delete the stored
// previews.
StorePackInfo SoundStoreController::GetPackInfo(const std::string& name)
{
    StorePackInfo pack;
    GetDatabase().execute("SELECT name, price, base_price, is_free, is_currently_free, preset_count, icons_folder, "
                          "product_id, baseline, discount, offer_label FROM `Purchasable_Packs` WHERE name = ? AND "
                          "instrument_id = ?",
                          {name, Instrument()}, CollectFirstPart, &pack);
    return pack;
}

std::string SoundStoreController::GetPackNameById(std::int32_t productId)
{
    std::string name;
    // Rows are identified by product and instrument together, here and in the statements that
    // write them.
    GetDatabase().executeText("SELECT name FROM `Purchasable_Packs` WHERE product_id = ? AND instrument_id = ?",
                              {std::int64_t{productId}, Instrument()}, name);
    return name;
}

bool SoundStoreController::UpdatePackRow(const StorePackInfo& p)
{
    // Checked before anything is written, because the name later becomes part of folder paths such
    // as the pack's folder under Shared.
    if (!IsPlainPackName(p.name))
    {
        VLOG("internal", kLogError, "SoundStoreController: refused pack name: ", p.name);
        return false;
    }
    // The product id and instrument find the row, so the name itself can change. buy_url is not in
    // the list and keeps its value. The bound values must stay in the order of the question marks.
    GetDatabase().execute(
        "UPDATE `Purchasable_Packs` SET name = ?, baseline = ?, description = ?, price = ?, base_price = ?, "
        "is_free = ?, is_currently_free = ?, offer_label = ?, preset_count = ?, icons_folder = ?, parents = ?, "
        "title_color = ?, bg_color = ?, discount = ? WHERE product_id = ? AND instrument_id = ?",
        {p.name, p.baseline, p.description, p.price, p.basePrice, std::int64_t{p.isFree ? 1 : 0},
         std::int64_t{p.isCurrentlyFree ? 1 : 0}, p.offerLabel, std::int64_t{p.presetCount}, p.iconsFolder,
         WriteParentsText(p.parents), p.titleColour, p.backgroundColour, p.discount, std::int64_t{p.productId},
         Instrument()});
    WritePreviews(p);
    // True says that the name was accepted, not that a row matched; an update that finds no row
    // changes nothing in this table.
    return true;
}

bool SoundStoreController::InsertPackRow(const StorePackInfo& p)
{
    if (!IsPlainPackName(p.name))
    {
        VLOG("internal", kLogError, "SoundStoreController: refused pack name: ", p.name);
        return false;
    }
    // A row with the same key is replaced as a whole, which also resets buy_url to empty text.
    // That column is the one literal among the values, so the bound list has 16 entries for 17
    // columns.
    GetDatabase().execute(
        "INSERT OR REPLACE INTO `Purchasable_Packs` (product_id, instrument_id, name, buy_url, baseline, description, "
        "price, base_price, is_free, is_currently_free, offer_label, preset_count, icons_folder, parents, "
        "title_color, bg_color, discount) VALUES (?, ?, ?, '', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {std::int64_t{p.productId}, Instrument(), p.name, p.baseline, p.description, p.price, p.basePrice,
         std::int64_t{p.isFree ? 1 : 0}, std::int64_t{p.isCurrentlyFree ? 1 : 0}, p.offerLabel,
         std::int64_t{p.presetCount}, p.iconsFolder, WriteParentsText(p.parents), p.titleColour,
         p.backgroundColour, p.discount});
    WritePreviews(p);
    return true;
}

void SoundStoreController::WritePreviews(const StorePackInfo& p)
{
    Database& db = GetDatabase();
    // The old names go first, so the table ends up with exactly the pack's current list: with a
    // and b stored and b and c given, b and c remain.
    db.execute("DELETE FROM `Purchasable_Packs_Preview` WHERE product_id = ? AND instrument_id = ?",
               {std::int64_t{p.productId}, Instrument()});
    for (const std::string& name : p.previewNames)
        db.execute("INSERT OR IGNORE INTO `Purchasable_Packs_Preview` (product_id, instrument_id, name) VALUES (?, ?, ?)",
                   {std::int64_t{p.productId}, Instrument(), name});
}

void SoundStoreController::LoadTestPack()
{
    // The test pack exists only if its shared folder holds a properties.json. When that file is
    // absent or cannot be read, the function returns before touching the catalogue or the
    // temporary directory.
    const fs::path shared = GetSharedFolder() / kTestPackName;
    const fs::path file = shared / "properties.json";
    StorePackInfo pack;
    try
    {
        std::error_code error;
        const bool exists = fs::exists(file, error);
        if (error)
        {
            VLOG("gui", kLogError, "filesystem::exists failed: ", error.message());
            return;
        }
        if (!exists)
            return;
        // Set before the file is read, so the icons folder has a value to start from; the id and
        // name are set again afterwards.
        pack.productId = kTestPackId;
        pack.name = kTestPackName;
        pack.iconsFolder = shared.generic_string();
        std::string message;
        if (!ReadPackProperties(file, pack, message))
        {
            VLOG("gui", kLogError, "Failed to read ", file.string(), ": ", message);
            return;
        }
        // The test pack's own name and id, whatever the file says.
        pack.productId = kTestPackId;
        pack.name = kTestPackName;
    }
    catch (const std::exception& error)
    {
        VLOG("gui", kLogError, "Failed to read ", file.string(), ": ", error.what());
        return;
    }
    // Looked up by name, since that decides between updating the row, which keeps its buy_url, and
    // inserting a new one.
    std::string existing;
    GetDatabase().executeText("SELECT name FROM `Purchasable_Packs` WHERE name = ? AND instrument_id = ?",
                              {std::string(kTestPackName), Instrument()}, existing);
    if (existing == kTestPackName)
        UpdatePackRow(pack);
    else
        InsertPackRow(pack);
    std::error_code error;
    // The copy gives the test pack the place in the temporary directory that a download would
    // fill. GetBaseCondition lists hidden presets only from there.
    const fs::path copy = mTemporaryDirectory / kTestPackName;
    fs::create_directories(copy, error);
    // Either part may be absent from the pack and is then skipped.
    for (const char* part : {"Presets", "Samples"})
        if (fs::exists(shared / part, error))
            CopyStoreEntry(shared / part, copy);
    // Comes after the copying, so the files are in place when the presets are added. They are
    // added as hidden, which keeps them out of the list outside the store.
    AddPackPresetsToDB(kTestPackId, true);
}

} // namespace Velmora::JuceVelmoraLib
