// Result list query, look-ups and playlists of the browser controller.

#include "basictools/numbertools.h"
#include "jucevelmoralib/src/preset/instrumentcatalogue.h"
#include "jucevelmoralib/src/preset/ipresetmanager.h"
#include "jucevelmoralib/src/presetbrowser/presetbrowsercontroller.h"
#include "jucevelmoralib/src/presetbrowser/presetqueries.h"

#include "basictools/clog.h"
#include "basictools/ctiming.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <stdexcept>
#include <optional>
#include <set>
#include <utility>

namespace Velmora::JuceVelmoraLib {

// Turns the browser's selections into SQL on the preset database and maintains the playlists
// stored there. Column selections, search text and instrument category become where clauses and
// joins; the rows found replace mResultRows in the model, and the same clauses decide which column
// items still lead to a result. Opening a playlist fills those same rows with its slots, so the
// methods that move or clear entries use a row number as a slot number. Playlist edits are written
// to the database first and then handed to SavePlaylists. PlaylistKey uses mModel unchecked, so
// its callers test the model beforehand.
std::string PresetBrowserController::GetBaseCondition(bool /*columnItems*/)
{
    return "(pi.hide_in_browser = 0)";
}

namespace {

// The pieces of the filter query. Only the search clause holds a placeholder; it is always
// the last condition of a where text, so a text that holds it takes the search as its one
// parameter.
struct FilterClauses
{
    std::string base;
    std::string banks;
    std::string types;
    std::string styles;
    // Comes from the items selected in the instruments column, whereas instrumentClause limits the
    // query to the instrument keys that the product and the current category admit. Both can apply
    // at once.
    std::string instruments;
    std::string instrumentClause;
    std::string storeBanks;
    std::string search;
    // Shared by the columns: each BuildFilterClause call receives this same text, so it is
    // complete only after the last of them has run.
    std::string extraJoins;
    SqlParams searchParams;
};

// Joins the clauses to the base in the order given. A filter that is not in use arrives as an
// empty string, so this relies on AppendCondition to skip empty text and to supply the keyword
// between conditions.
std::string Where(const std::string& base, std::initializer_list<const std::string*> clauses)
{
    std::ostringstream stream;
    // The base is written into the stream instead of being passed to its constructor, which would
    // leave the write position at the start and let the next condition overwrite it.
    stream << base;
    for (const std::string* clause : clauses)
        AppendCondition(stream, *clause);
    return stream.str();
}

} // namespace

// Rebuilds the result rows from the current filters, then refreshes the items offered by the
// columns and, for the host, the available categories. The clauses are built once and recombined
// for each column, so a new filter has to be added to every Where list it should influence, with
// the search kept last.
void PresetBrowserController::RunFilterQuery()
{
    if (mModel == nullptr)
        return;
    CTiming timing("Time to filterPresetList", kLogNotice, true);
    // The rows are about to hold a filter result, so they no longer stand for the slots of a
    // playlist.
    mShownPlaylist = -1;
    Database& db = mModel->mDatabase;

    FilterClauses f;
    {
        std::ostringstream base;
        if (mMultiMode != 0 && !IsStoreBrowsing())
            AppendCondition(base, "(instrument_key!='1')");
        AppendCondition(base, GetBaseCondition(false));
        AppendCondition(base, BuildLegacyClause(mInstrumentIndex, mShowLegacyProducts));
        f.base = base.str();
    }
    // These calls come before the joins text is put together, because they also deliver the extra
    // joins that their clauses refer to. Styles are combined with AND: a preset must have each
    // selected style, while one matching bank, type or instrument is enough.
    mBanksColumn.BuildFilterClause(" OR ", f.banks, f.extraJoins);
    mTypesColumn.BuildFilterClause(" OR ", f.types, f.extraJoins);
    mStylesColumn.BuildFilterClause(" AND ", f.styles, f.extraJoins);
    mInstrumentsColumn.BuildFilterClause(" OR ", f.instruments, f.extraJoins);
    const bool storeBrowsing = IsStoreBrowsing();
    if (storeBrowsing)
        mStoreBanksColumn.BuildFilterClause(" OR ", f.storeBanks, f.extraJoins);
    std::vector<std::string> keys;
    // Category 0 admits each key of the model. For other categories the key is converted with
    // std::stoi, which throws on text that is not a number, so the keys have to be decimal
    // instrument numbers.
    for (const std::string& key : mModel->mInstrumentKeys)
        if (mInstrumentCategory == 0
            || GetInstrumentCategory(static_cast<std::uint32_t>(std::stoi(key))) == mInstrumentCategory)
            keys.push_back(key);
    // Store browsing asks for the clause as if legacy products were shown, whatever the preference
    // says.
    f.instrumentClause = BuildInstrumentClause(keys, true, mShowLegacyProducts || storeBrowsing);
    if (!mSearchText.empty())
    {
        // The typed text is bound: quotes and zero bytes stay text, % and _ keep their meaning.
        // LIKE ignores the case of ASCII letters, the only ones LOWER folds, so the names are
        // matched without lower-casing each of them first.
        f.search = " pi.name LIKE '%' || ? || '%' ";
        // Filled only together with the search clause, so the number of bound values matches the
        // number of placeholders in the where texts that include it.
        f.searchParams.emplace_back(mSearchText);
    }
    const std::string joins = std::string(kStandardJoins) + f.extraJoins;
    const std::string where =
        Where(f.base, {&f.banks, &f.types, &f.styles, &f.instrumentClause, &f.instruments, &f.storeBanks, &f.search});
    std::string grouping;
    // With two styles selected, a preset that has just one of them reaches a count of 1, fails the
    // test for 2 and is dropped. Without a selection there is no grouping.
    const size_t styles = mStylesColumn.GetSelectedItems().size();
    // The distinct styles are counted: the store banks' join may meet a preset more than once.
    if (mStylesColumn.IsEnabled() && styles > 0)
        grouping = " GROUP BY pi.key_id  HAVING COUNT(DISTINCT c0.key_id) = " + std::to_string(styles) + " ";

    // The standard joins meet one row per preset and the styles one comes with its grouping
    // by preset; only the store banks' join (one row per product of the preset) needs the
    // rows made distinct.
    const std::string query = std::string(storeBrowsing ? "SELECT DISTINCT pi.key_id," : "SELECT pi.key_id,")
        + kFilterColumns + " FROM Preset_Id pi "
        + joins + where + grouping
        + BuildOrderBy(mFavouritesFirst != 0 && !storeBrowsing, mPrimarySortKey, mPrimaryDescending, mSecondarySortKey,
                       mSecondaryDescending);
    VLOG("database", kLogDebug, "[Filter Query] ", query);
    // The collector receives the model's own vector, so the previous result is emptied first, and
    // the browse position is reset because it referred to a row of the old list.
    mModel->mResultRows.clear();
    mModel->mBrowsePosition = -1;
    db.execute(query, f.searchParams, CollectResultRow, &mModel->mResultRows);

    // Items of each column that still lead to results under the other columns' filters. A
    // column without a selection is filtered by exactly the result's conditions (one style at
    // most: the grouping then keeps every row), so its items are those of the result rows.
    const bool resultConditions = styles <= 1;
    // Takes the items from the rows already loaded and so saves a query. The set removes
    // duplicates and sorts the names.
    const auto fromRows = [&](SmartFilledController& column, auto field) {
        std::set<std::string> names;
        for (const PresetResultRow& row : mModel->mResultRows)
            names.insert(field(row));
        column.SetAvailableItems({names.begin(), names.end()});
    };
    // Asks the database for a column's remaining items. The search values are bound again on each
    // call, so the where text handed in must include the search clause whenever a search is
    // active.
    const auto refresh = [&](SmartFilledController& column, const std::string& columnWhere, const std::string& alias,
                             bool factoryFirst) {
        if (!column.IsEnabled())
            return;
        std::vector<std::string> names;
        db.execute(factoryFirst ? column.BuildItemsQueryFactoryFirst(joins, columnWhere, alias)
                                : column.BuildItemsQuery(joins, columnWhere, alias),
                   f.searchParams, CollectFirstValues, &names);
        column.SetAvailableItems(names);
    };
    // The styles query keeps the column's own selection and grouping, since a further style has to
    // occur together with those already chosen. The instruments, types and banks queries leave out
    // their own clause instead; otherwise choosing one type would make the other types unavailable
    // although they are alternatives.
    refresh(mStylesColumn, where + grouping, "c", false);
    refresh(mInstrumentsColumn,
            Where(f.base, {&f.banks, &f.types, &f.styles, &f.instrumentClause, &f.search}), "v", false);
    // The shortcut needs an empty types clause: with a type selected, the rows would contain only
    // that type and the alternatives would vanish from the column. The banks below follow the same
    // rule.
    if (mTypesColumn.IsEnabled() && f.types.empty() && resultConditions)
        fromRows(mTypesColumn, [](const PresetResultRow& row) { return row.id.mType; });
    else
        refresh(mTypesColumn, Where(f.base, {&f.banks, &f.styles, &f.instrumentClause, &f.instruments, &f.search}),
                "t", false);
    if (mBanksColumn.IsEnabled() && f.banks.empty() && resultConditions)
        fromRows(mBanksColumn, [](const PresetResultRow& row) { return row.id.mPack; });
    else
        refresh(mBanksColumn, Where(f.base, {&f.types, &f.styles, &f.instrumentClause, &f.instruments, &f.search}),
                "p", true);

    if (storeBrowsing)
    {
        std::vector<std::string> names;
        db.execute(mStoreBanksColumn.BuildItemsQuery(joins, where + grouping, "pp"), CollectFirstValues, &names);
        mStoreBanksColumn.SetAvailableItems(names);
    }
    // Runs after the columns have been refreshed, so the expression narrows the result rows but
    // not the items the columns offer.
    if (mSoundDesignMode)
        FilterBySoundDesignExpression();
    // Only the host player offers categories; the other products list every preset as "All".
    if (mInstrumentIndex != kSonariumInstrumentIndex)
        return;
    std::vector<std::string> instruments;
    // The where text leaves out the type, style and instrument conditions, including the one
    // derived from the current category. Being in one category therefore does not by itself mark
    // the others as unavailable.
    db.execute("SELECT DISTINCT v.instrument_id FROM Preset_Id pi " + joins + Where(f.base, {&f.banks, &f.search}),
               f.searchParams, CollectFirstValues, &instruments);
    // Starts at 1 because entry 0 stands for no category restriction and keeps its state.
    for (size_t c = 1; c < mCategoryEntries.size(); ++c)
        mCategoryEntries[c].available = false;
    for (const std::string& value : instruments)
    {
        const int index = std::atoi(value.c_str());
        // The catalogue is consulted only for numbers inside its size. Text that is not a number
        // becomes 0 through std::atoi and is looked up as instrument 0.
        if (index >= 0 && index < static_cast<int>(kInstrumentCatalogueSize))
        {
            const int category = GetInstrumentCategory(static_cast<std::uint32_t>(index));
            if (category >= 1 && category <= 4)
                mCategoryEntries[static_cast<size_t>(category)].available = true;
        }
    }
}

// Keeps the result rows whose preset file satisfies one comparison such as "cutoff > 0.5". The
// database is not asked; the file of each row is read, so the cost grows with the length of the
// result. An expression that cannot be parsed is logged and leaves the rows as they were.
void PresetBrowserController::FilterBySoundDesignExpression()
{
    if (mModel == nullptr || mSoundDesignExpression.empty())
        return;
    const std::string prefix = "Sound Design Mode Specific Filtering " + mSoundDesignExpression;
    VLOG("preset", kLogWarning, prefix);
    const std::string& expression = mSoundDesignExpression;
    // The first of the three characters splits the text. In "cutoff > 0.5" it is found at position
    // 7, giving the name "cutoff" and the value "0.5" once trimmed. The operator is a single
    // character, so anything after it belongs to the value.
    const size_t at = expression.find_first_of("=<>");
    if (at == std::string::npos)
    {
        VLOG("preset", kLogError, prefix, ". Delimiters not found");
        return;
    }
    if (at + 1 == expression.size())
    {
        VLOG("preset", kLogError, prefix, ". No value found");
        return;
    }
    // Strips spaces only, not tabs. Text made up entirely of spaces is handled apart, because
    // find_first_not_of then returns npos, which is no valid start for substr.
    const auto trim = [](std::string text) {
        const size_t first = text.find_first_not_of(' ');
        if (first == std::string::npos)
            return std::string();
        return text.substr(first, text.find_last_not_of(' ') - first + 1);
    };
    const char delimiter = expression[at];
    const std::string name = trim(expression.substr(0, at));
    const std::string valueText = trim(expression.substr(at + 1));
    // The parameter name is translated into the key used in preset files. A callback set in
    // mPresetParamName takes precedence over the manager; with neither present the key stays empty
    // and the filter gives up.
    const std::string key = mPresetParamName ? mPresetParamName(name)
        : mManager != nullptr                 ? mManager->GetPresetParamName(name)
                                              : std::string();
    if (key.empty())
    {
        VLOG("preset", kLogError, prefix, ". Invalid param name conversion");
        return;
    }
    float wanted = 0.0f;
    try
    {
        wanted = Velmora::Stof(valueText);
    }
    catch (const std::exception&)
    {
        VLOG("preset", kLogError, prefix, ". Invalid param value ", valueText);
        return;
    }
    std::vector<PresetResultRow> kept;
    for (const PresetResultRow& row : mModel->mResultRows)
    {
        PresetData preset;
        // A preset that cannot be read, or that does not store the parameter, counts as no match
        // and leaves the list.
        if (!PresetData::ReadPresetFile(row.path, preset, false, true))
            continue;
        const auto value = preset.mValues.find(key);
        if (value == preset.mValues.end())
            continue;
        const float stored = value->second;
        // Equality is an exact float comparison without tolerance, and the two inequalities are
        // strict, so a stored 0.5 matches neither "> 0.5" nor "< 0.5".
        const bool match = delimiter == '=' ? wanted == stored : delimiter == '>' ? stored > wanted : stored < wanted;
        if (!match)
            continue;
        VLOG("preset", kLogNotice, prefix, ". Added param ", key, " value ", stored);
        kept.push_back(row);
    }
    // Replaced only after the loop, since the loop reads the old rows. Positions in the list have
    // shifted, hence the reset of the browse position.
    mModel->mResultRows = std::move(kept);
    mModel->mBrowsePosition = -1;
}

// Reloads the full vocabulary of the columns, independent of what is selected in them or typed in
// the search. RunFilterQuery afterwards only marks which of these items are available, so this has
// to run when the instrument, the category or the database content changes.
void PresetBrowserController::UpdateSmartFilledControllers(bool refilter)
{
    if (mModel == nullptr)
        return;
    CTiming timing(refilter ? "UpdateSmartFilledControllers + Refilter" : "UpdateSmartFilledControllers", kLogNotice,
                   true);
    std::ostringstream base;
    AppendCondition(base, GetBaseCondition(true));
    AppendCondition(base, BuildLegacyClause(mInstrumentIndex, mShowLegacyProducts));
    std::vector<std::string> keys;
    for (const std::string& key : mModel->mInstrumentKeys)
        if (mInstrumentCategory == 0
            || GetInstrumentCategory(static_cast<std::uint32_t>(std::stoi(key))) == mInstrumentCategory)
            keys.push_back(key);
    const std::string instrumentClause = BuildInstrumentClause(keys, true, mShowLegacyProducts);
    const std::string joins = kStandardJoins;
    const std::string whereA = Where(base.str(), {&instrumentClause});
    mTypesColumn.LoadItems(mTypesColumn.BuildItemsQuery(joins, whereA, "t"));
    mStylesColumn.LoadItems(mStylesColumn.BuildItemsQuery(joins, whereA, "c"));
    mInstrumentsColumn.LoadItems(mInstrumentsColumn.BuildItemsQuery(joins, whereA, "v"));
    // In the host, banks, playlists and store banks are loaded for all instrument keys of the
    // model, so they do not shrink with the chosen category. Types, styles and instruments above
    // do follow it. In other products both conditions are the same.
    const std::string hostClause = mInstrumentIndex == kSonariumInstrumentIndex
        ? BuildInstrumentClause(mModel->mInstrumentKeys, true, mShowLegacyProducts)
        : instrumentClause;
    const std::string whereB = Where(base.str(), {&hostClause});
    mBanksColumn.LoadItems(mBanksColumn.BuildItemsQueryFactoryFirst(joins, whereB, "p"));
    mPlaylistsColumn.LoadItems(mPlaylistsColumn.BuildItemsQuery(joins, whereB, "Playlists"));
    mStoreBanksColumn.LoadItems(mStoreBanksColumn.BuildItemsQuery(joins, whereB, "pp"));
    // Comes before the refilter, because the filter query checks which columns are enabled and
    // skips the items of disabled ones.
    UpdateFilterColumns();
    if (refilter)
        filterResultList(true, true);
}

// Decides which columns take part in filtering and which are unfolded. Enabled and shown are
// separate states: a folded column can still be enabled and filter the result, while
// GetNavigableColumns asks for both.
void PresetBrowserController::UpdateFilterColumns()
{
    const bool host = mInstrumentIndex == kSonariumInstrumentIndex;
    bool instruments = true;
    bool types = true;
    bool styles = true;
    if (host)
    {
        // In the host, category 0 disables all three columns and category 4 disables only the
        // instruments; categories 1 to 3 leave all three enabled.
        instruments = mInstrumentCategory != 0 && mInstrumentCategory != 4;
        types = mInstrumentCategory != 0;
        styles = mInstrumentCategory != 0;
    }
    else
    {
        const auto& table = InstrumentVariationTable();
        const auto entry = table.find(mInstrumentIndex);
        // A product missing from the variation table has no instruments column, the same as one
        // whose entry does not expand.
        instruments = entry != table.end() && entry->second.expands;
    }
    for (const auto& [column, enabled] : {std::pair<SmartFilledController*, bool>{&mInstrumentsColumn, instruments},
                                          {&mTypesColumn, types},
                                          {&mStylesColumn, styles}})
    {
        column->SetEnabled(enabled);
        SmartFilledView* view = column->GetView();
        // The container is touched only if the view exists and both it and its container are
        // enabled.
        if (view != nullptr && view->IsViewEnabled() && view->IsContainerEnabled())
            view->SetContainerVisible(enabled);
    }

    // Folded columns, from the preferences (a value above 0 counts as shown).
    float value = 0.0f;
    if (Preference("Pref_PresetBrowserFilter_FoldCharacteristics", value))
        mStylesColumn.SetShown(value > 0.0f);
    else
        mStylesColumn.SetShown(!host);
    // The preference is read into value before the conditional looks at it, so value is used only
    // when the lookup succeeded. Without a stored preference the types are shown.
    mTypesColumn.SetShown(Preference("Pref_PresetBrowserFilter_FoldTypes", value) ? value > 0.0f : true);
    // Categories 2 and 3 share one preference and default to shown, while category 1 has its own
    // and defaults to folded. In other categories the column keeps its current state.
    if (mInstrumentCategory == 2 || mInstrumentCategory == 3)
        mInstrumentsColumn.SetShown(Preference("Pref_PresetBrowserFilter_FoldVariations", value) ? value > 0.0f : true);
    else if (mInstrumentCategory == 1)
        mInstrumentsColumn.SetShown(Preference("Pref_PresetBrowserFilter_FoldVariationsSynths", value) ? value > 0.0f
                                                                                                       : false);
    mPlaylistsColumn.SetShown(mPlaylistsColumn.IsShown());

    // RunFilterQuery fills in these flags only for the host, so other products clear them here and
    // their buttons end up disabled.
    if (!host)
        for (size_t c = 1; c < mCategoryEntries.size(); ++c)
            mCategoryEntries[c].available = false;
    for (CategoryEntry& entry : mCategoryEntries)
        if (entry.button != nullptr)
            entry.button->SetButtonEnabled(entry.available);
}

void PresetBrowserController::ClearAllFilters(bool refilter)
{
    ClearFilters(refilter, false);
}

// Resets the selections, both search texts, the category and multi mode, and refilters at most
// once at the end. With keepPlaylist the playlist selection survives.
void PresetBrowserController::ClearFilters(bool refilter, bool keepPlaylist)
{
    mSearchText.clear();
    mSoundDesignExpression.clear();
    if (!keepPlaylist)
        mPlaylistsColumn.ClearSelection(false);
    mBanksColumn.ClearSelection(false);
    mStoreBanksColumn.ClearSelection(false);
    mTypesColumn.ClearSelection(false);
    mStylesColumn.ClearSelection(false);
    mInstrumentsColumn.ClearSelection(false);
    if (mInstrumentCategory != 0)
        SetCategory(0);
    // Only the member: a category parked for multi mode stays parked.
    mMultiMode = 0;
    // The controller can work without a screen. The state above is reset regardless; only the
    // visible search bars, the favourite button and the selected row depend on one.
    PresetBrowserScreen* browser = Screen();
    if (browser != nullptr)
    {
        browser->ClearSearchBar();
        browser->ClearSoundDesignSearch();
        browser->SetFavouriteButton(false);
    }
    if (refilter)
        filterResultList(true, true);
    // Done after the refilter so that the selection is applied to the new rows.
    if (browser != nullptr && mModel != nullptr)
        browser->SetSelectedRow(mModel->mCurrentRow);
}

void PresetBrowserController::OnColumnSelectionChanged(SmartFilledController* column)
{
    // Playlist mode follows the column that changed last: a change in the playlists column turns
    // it on and a change in another column turns it off.
    SetPlaylistMode(column == &mPlaylistsColumn);
}

// Lists the columns in navigation order. Banks and playlists are included unconditionally, the
// other three only when enabled and shown, and in the host only when a category is chosen. The
// pointers refer to members, so they must not outlive the controller.
std::vector<SmartFilledController*> PresetBrowserController::GetNavigableColumns()
{
    std::vector<SmartFilledController*> columns;
    if (mInstrumentCategory != 0 || mInstrumentIndex != kSonariumInstrumentIndex)
        for (SmartFilledController* column :
             std::initializer_list<SmartFilledController*>{&mInstrumentsColumn, &mTypesColumn, &mStylesColumn})
            if (column->IsEnabled() && column->IsShown())
                columns.push_back(column);
    columns.push_back(&mBanksColumn);
    columns.push_back(&mPlaylistsColumn);
    return columns;
}

// Vocabularies ------------------------------------------------------------------------------

namespace {

// Placed as it stands between the parentheses of an SQL IN list, so it has to remain a
// comma-separated list of numbers.
const char* const kEffectInstruments = "24,29,30,31,32,33";

// Indexed by category. Category 0 has no defaults, 1 and 4 share one list, and 2 and 3 share the
// other. The table is built on first use and kept.
const std::array<std::vector<std::string>, 5>& DefaultTypeNames()
{
    static const std::array<std::vector<std::string>, 5> names = [] {
        const std::vector<std::string> synths = {"Bass", "Brass", "Keys", "Lead", "Organ", "Pad",
                                                 "Percussion", "Sequence", "SFX", "Strings", "Template"};
        const std::vector<std::string> keys = {"Standard", "Processed", "Experimental"};
        return std::array<std::vector<std::string>, 5>{std::vector<std::string>{}, synths, keys, keys, synths};
    }();
    return names;
}

// Same indexing as DefaultTypeNames, except that categories 2 and 3 each have their own list here.
const std::array<std::vector<std::string>, 5>& DefaultCharacteristicNames()
{
    static const std::array<std::vector<std::string>, 5> names = [] {
        const std::vector<std::string> synths = {
            "Acid", "Aggressive", "Ambient", "Bizarre", "Bright", "Complex", "Dark", "Digital", "Ensemble", "Evolving",
            "FM", "Funky", "Hard", "Initial", "Long", "Noise", "Quiet", "Short", "Simple", "Soft", "Soundtrack",
            "Multi/Split"};
        const std::vector<std::string> pianos = {"Ambient", "Amp", "Bizarre", "Bright", "Clean", "Dark",
                                                 "Mellow", "Overdrive", "Phase", "Thin", "Vibrato", "Wah"};
        const std::vector<std::string> organs = {"Additive", "Amp", "Bright", "Dark", "Leslie", "Long Release",
                                                 "Overdrive", "Phase", "Pop/Rock", "Reverb", "Sequence", "Thin",
                                                 "Vibrato"};
        return std::array<std::vector<std::string>, 5>{std::vector<std::string>{}, synths, pianos, organs, synths};
    }();
    return names;
}

// Adds the default names of a category that are not yet in the list. They go to the end, so names
// sorted by the database come first and the whole is not sorted again. The comparison is
// case-sensitive: "bass" in the list does not stop "Bass" from being added.
void AppendMissing(std::vector<std::string>& names, std::int32_t category,
                   const std::array<std::vector<std::string>, 5>& defaults)
{
    // Category 5 means no restriction in the callers' queries and has no row in the table, so it
    // must leave before the lookup. Other values outside 0 to 4 throw.
    if (category == 5)
        return;
    if (category < 0 || category > 5)
        throw std::out_of_range("invalid array<T, N> subscript");
    for (const std::string& name : defaults[static_cast<size_t>(category)])
        if (std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
}

int CollectPresetId(void* destination, int count, char** values, char**)
{
    // The row reader gets the bare array of values, so a row with fewer than 13 columns is ignored
    // instead of being read past its end.
    if (count >= 13)
    {
        auto& ids = *static_cast<std::vector<PresetDataId>*>(destination);
        ReadPresetIdFromInfoRow(ids.emplace_back(), values);
    }
    return 0;
}

} // namespace

// A packKind of 0 lists factory packs, 1 the others and 2 both. For an effect product the join
// with the presets also removes packs that hold no preset of the effect instruments.
std::vector<std::string> PresetBrowserController::GetPackNames(std::int32_t packKind)
{
    std::vector<std::string> names;
    if (mModel == nullptr)
        return names;
    std::string sql = "SELECT DISTINCT(p.name) FROM Packs p ";
    if (mEffectProduct)
        sql += " INNER JOIN Preset_Id pi ON pi.pack = p.key_id ";
    if (packKind == 0)
        sql += "WHERE factory = 1";
    else if (packKind == 1)
        sql += "WHERE factory = 0";
    // The keyword depends on whether a factory condition was written above: only kind 2 has none,
    // so its instrument condition starts the WHERE.
    if (mEffectProduct)
        sql += std::string(packKind == 2 ? " WHERE pi.instrument_key IN (" : " AND pi.instrument_key IN (")
            + kEffectInstruments + ")";
    mModel->mDatabase.execute(sql, CollectTexts, &names);
    return names;
}

// Lists packs that contain at least one matching preset, since the inner join drops packs without
// any. Mode 2, kind 2 and kAnyInstrumentIndex each lift their condition.
std::vector<std::string> PresetBrowserController::GetPackNamesFor(std::int32_t packKind, std::int32_t mode,
                                                                  std::int32_t instrument)
{
    std::vector<std::string> names;
    if (mModel == nullptr)
        return names;
    std::ostringstream conditions;
    if (mode != 2)
        AppendCondition(conditions, " pi.mode =" + std::to_string(mode));
    // The cast writes the index as an unsigned number, so -2 would appear as 4294967294 in the
    // SQL. The other look-ups by instrument do the same.
    if (instrument != kAnyInstrumentIndex)
        AppendCondition(conditions, " pi.instrument_key =" + std::to_string(static_cast<std::uint32_t>(instrument)));
    if (packKind == 0 || packKind == 1)
        AppendCondition(conditions, std::string("t.factory = ") + (packKind == 0 ? "1" : "0"));
    const std::string sql = "SELECT DISTINCT(t.name) FROM Packs t  INNER JOIN Preset_Id pi ON pi.pack = t.key_id "
        + std::string(instrument != kAnyInstrumentIndex ? " INNER JOIN Instruments i ON i.key_id = pi.instrument_key "
                                                        : "")
        + conditions.str() + " ORDER BY LOWER(t.name) ASC";
    mModel->mDatabase.execute(sql, CollectTexts, &names);
    return names;
}

// Lists the types used by presets that fit the given pack, mode and instrument. An empty pack name
// means any pack. The name is bound as a parameter, so quotes in it cannot disturb the SQL.
std::vector<std::string> PresetBrowserController::GetTypeNames(std::int32_t mode, const std::string& pack,
                                                               std::int32_t packKind, std::int32_t instrument)
{
    std::vector<std::string> names;
    if (mModel == nullptr)
        return names;
    std::ostringstream conditions;
    SqlParams params;
    if (!pack.empty())
    {
        AppendCondition(conditions, " p.name = ?");
        params.emplace_back(pack);
    }
    if (packKind != 2)
        AppendCondition(conditions, std::string(" p.factory = ") + (packKind == 1 ? "0" : "1"));
    if (mode != 2)
        AppendCondition(conditions, "  pi.mode =" + std::to_string(mode));
    if (instrument != kAnyInstrumentIndex)
        AppendCondition(conditions, " pi.instrument_key =" + std::to_string(static_cast<std::uint32_t>(instrument)));
    mModel->mDatabase.execute(
        "SELECT DISTINCT(t.name) FROM Types t INNER JOIN Preset_Id pi ON pi.type = t.key_id INNER JOIN Packs p ON "
        "pi.pack = p.key_id "
            + std::string(instrument != kAnyInstrumentIndex
                              ? " INNER JOIN Instruments i ON i.key_id = pi.instrument_key "
                              : "")
            + conditions.str() + " ORDER BY LOWER(t.name) ASC",
        params, CollectTexts, &names);
    return names;
}

// Appends to the caller's list instead of replacing it. Without a model the list still receives
// the defaults of the category. A category below 0 or above 5 ends in an exception from
// AppendMissing, after the query has already run.
void PresetBrowserController::GetCategoryTypeNames(std::vector<std::string>& names, std::int32_t category)
{
    if (mModel != nullptr)
    {
        std::string conditions;
        if (category != 0 && category != 5)
            conditions = " WHERE i.category_id =" + std::to_string(category);
        // The conditions text is empty for categories 0 and 5, and then the instrument list has to
        // open the WHERE itself.
        if (mEffectProduct)
            conditions += std::string(conditions.empty() ? " WHERE pi.instrument_key IN (" : " AND pi.instrument_key IN (")
                + kEffectInstruments + ")";
        mModel->mDatabase.execute("SELECT DISTINCT(t.name) FROM Types t  INNER JOIN Preset_Id pi ON pi.type = t.key_id "
                                  " INNER JOIN Instruments i ON i.key_id = pi.instrument_key "
                                      + conditions + " ORDER BY LOWER(t.name) ASC",
                                  CollectTexts, &names);
    }
    AppendMissing(names, category, DefaultTypeNames());
}

// Works like GetCategoryTypeNames, but without the restriction to effect instruments. In the
// ordering, the comparison with 'Vintage Factory' gives 1 or 0, so sorting it in descending order
// puts that name first and the others follow alphabetically.
void PresetBrowserController::GetCharacteristicNames(std::vector<std::string>& names, std::int32_t category)
{
    if (mModel != nullptr)
        mModel->mDatabase.execute(
            "SELECT DISTINCT c.name FROM Characteristics c INNER JOIN Preset_Characteristics pc ON "
            "pc.characteristic_key = c.key_id INNER JOIN Preset_Id pi ON pi.key_id = pc.preset_key INNER JOIN "
            "Instruments i ON i.key_id = pi.instrument_key "
                + (category != 0 && category != 5 ? " WHERE i.category_id =" + std::to_string(category)
                                                  : std::string())
                + " ORDER BY c.name == 'Vintage Factory' DESC, LOWER(c.name) ASC",
            CollectTexts, &names);
    AppendMissing(names, category, DefaultCharacteristicNames());
}

// Expects conditions to be empty or to start with its own WHERE, as text built by AppendCondition
// does. The parameters serve two queries, the count and the list, so they must fit the
// placeholders of conditions alone.
std::vector<PresetDataId> PresetBrowserController::PresetList(const std::string& conditions, const SqlParams& params)
{
    std::vector<PresetDataId> ids;
    if (mModel == nullptr)
        return ids;
    const std::string info = kPresetInfoSelect;
    // Cuts the joins out of the shared select text so that the count meets the same rows as the
    // list. The text must contain " INNER JOIN"; without it substr would throw.
    const std::string joins = info.substr(info.find(" INNER JOIN"));
    std::uint64_t count = 0;
    // The count only sizes the vector in advance. If it fails, the list is still read and grows as
    // needed.
    if (mModel->mDatabase.execute("SELECT COUNT(pi.key_id)  FROM Preset_Id pi " + joins + conditions, params,
                                  CollectUnsigned, &count)
        == 0)
        ids.reserve(count);
    mModel->mDatabase.execute(info + conditions + " ORDER BY LOWER(pi.name) ASC", params, CollectPresetId, &ids);
    return ids;
}

std::vector<PresetDataId> PresetBrowserController::GetPresetsOfInstrument(std::int32_t mode, std::int32_t instrument)
{
    std::ostringstream conditions;
    if (mode != 2)
        AppendCondition(conditions, "  pi.mode =" + std::to_string(mode));
    if (instrument != kAnyInstrumentIndex)
        AppendCondition(conditions, " pi.instrument_key =" + std::to_string(static_cast<std::uint32_t>(instrument)));
    return PresetList(conditions.str(), {});
}

// Combines the optional filters into one condition text for PresetList. Values are bound by
// position, so each one is added right after its condition: with both given, the pack fills the
// first placeholder and the type the second.
std::vector<PresetDataId> PresetBrowserController::GetPresetNames(std::int32_t mode, const std::string& pack,
                                                                  std::int32_t packKind, const std::string& type,
                                                                  std::int32_t instrument)
{
    std::ostringstream conditions;
    SqlParams params;
    if (!pack.empty())
    {
        AppendCondition(conditions, " p.name = ?");
        params.emplace_back(pack);
    }
    if (packKind != 2)
        AppendCondition(conditions, std::string(" p.factory = ") + (packKind == 1 ? "0" : "1"));
    if (!type.empty())
    {
        AppendCondition(conditions, "t.name = ? ");
        params.emplace_back(type);
    }
    if (mode != 2)
        AppendCondition(conditions, "  pi.mode =" + std::to_string(mode));
    if (instrument != kAnyInstrumentIndex)
        AppendCondition(conditions, " pi.instrument_key =" + std::to_string(static_cast<std::uint32_t>(instrument)));
    return PresetList(conditions.str(), params);
}

// Loads the slots of a playlist as result rows. The outer join keeps slots without a preset as
// rows with an empty path, and ordering by slot index makes row 5 the slot 5 as long as the
// playlist has its complete set of slots. Moving, clearing and closing gaps rely on this.
void PresetBrowserController::ShowPlaylistContent(std::int32_t position)
{
    if (mModel == nullptr)
        return;
    SelectPlaylist(position);
    mShownPlaylist = position;
    mModel->mResultRows.clear();
    mModel->mBrowsePosition = -1;
    mModel->mDatabase.execute(std::string("SELECT pi.key_id,") + kFilterColumns
                                  + " FROM Preset_Playlists ppl LEFT OUTER JOIN Preset_id pi ON pi.key_id = "
                                    "ppl.preset_key "
                                  + kOuterJoins
                                  + " INNER JOIN Playlists pl ON pl.key_id = ppl.playlist_key WHERE pl.idx = ? and "
                                    "pl.instrument_id = ? ORDER BY ppl.idx ASC",
                              {std::int64_t{position}, std::int64_t{mInstrumentIndex}}, CollectResultRow,
                              &mModel->mResultRows);
}

// Builds a complete id in steps: the main row first, then the characteristics and metadata by
// preset key. The condition goes into the SQL as it is, so changing values belong in params. If
// nothing matches, the key stays empty and the last two steps are skipped.
PresetDataId PresetBrowserController::GetPresetIdWhere(const std::string& condition, const SqlParams& params)
{
    OnePresetId result;
    if (mModel == nullptr)
        return result.id;
    Database& db = mModel->mDatabase;
    db.execute(std::string(kPresetInfoSelect) + (condition.empty() ? "" : " WHERE " + condition), params,
               CollectOnePresetId, &result);
    // After the query this field holds the database key of the variation; it is exchanged here for
    // the variation's index.
    result.id.mVariationIndex = PresetRows(db).GetVariationIndexOfKey(result.id.mVariationIndex);
    if (!result.key.empty())
    {
        const SqlParams key{std::int64_t{std::atoll(result.key.c_str())}};
        db.execute("SELECT name FROM Characteristics WHERE key_id IN (SELECT Characteristic_key FROM "
                   "Preset_Characteristics WHERE preset_key IN (?) )",
                   key, CollectTexts, &result.id.mCharacteristics);
        result.id.mMetadata.clear();
        db.execute("SELECT name,value FROM Preset_Metadata WHERE preset_key = ?", key, CollectNameValue,
                   &result.id.mMetadata);
    }
    return result.id;
}

PresetDataId PresetBrowserController::GetPresetIdByKey(std::int32_t key)
{
    return GetPresetIdWhere("pi.key_id=?", {std::int64_t{static_cast<std::uint32_t>(key)}});
}

// Identifies a preset by name, instrument, factory flag and pack name together. An empty result
// means there is no such preset, which PrepareImportedPlaylists uses as its test for a free name.
std::string PresetBrowserController::GetPresetFilePath(const PresetDataId& id)
{
    std::string path;
    if (mModel != nullptr)
        mModel->mDatabase.executeText(
            "SELECT file_path FROM Preset_Id pi INNER JOIN Packs p ON p.key_id = pi.pack WHERE pi.name=? AND "
            "pi.instrument_key=? AND p.factory=? AND p.name=?",
            {id.mName, std::int64_t{static_cast<std::uint32_t>(id.mInstrumentIndex)},
             std::int64_t{id.mIsFactory ? 1 : 0}, id.mPack},
            path);
    return path;
}

// Looks at the name alone, across packs and instruments. A preset stored with an empty file path
// is reported as not existing.
bool PresetBrowserController::PresetNameExists(const std::string& name)
{
    std::string path;
    if (mModel != nullptr)
        mModel->mDatabase.executeText("SELECT file_path FROM Preset_Id WHERE name=?", {name}, path);
    return !path.empty();
}

bool PresetBrowserController::PackExists(const std::string& name)
{
    std::string found;
    if (mModel != nullptr)
        mModel->mDatabase.executeText("SELECT name FROM Packs WHERE name=?", {name}, found);
    return !found.empty();
}

std::uint64_t PresetBrowserController::CountAllPresets()
{
    std::uint64_t count = 0;
    // A result other than 0 from execute means failure, and the count is set back to 0 so that no
    // partial value is returned.
    if (mModel != nullptr && mModel->mDatabase.execute("SELECT COUNT(key_id) FROM Preset_Id", CollectUnsigned, &count) != 0)
        count = 0;
    return count;
}

// The instrument clause follows directly after WHERE, so it must not be empty. Legacy products are
// asked for as not shown, and the base condition of the browser is not applied.
std::uint64_t PresetBrowserController::CountInstrumentPresets()
{
    std::uint64_t count = 0;
    if (mModel != nullptr
        && mModel->mDatabase.execute(
               "SELECT COUNT(pi.key_id) FROM Preset_Id pi INNER JOIN Packs p ON p.key_id = pi.pack WHERE "
                   + BuildInstrumentClause(mModel->mInstrumentKeys, true, false),
               CollectUnsigned, &count)
            != 0)
        count = 0;
    return count;
}

// Playlists ---------------------------------------------------------------------------------

void PresetBrowserController::SavePlaylists()
{
    // While the full update runs, the file is written once it has been taken in (or when the
    // controller goes).
    if (mBackgroundUpdate.valid())
        return;
    if (!mPlaylistHooks.saveToFile)
    {
        // Playlist edits call this often, so the missing file is logged once and later calls stay
        // silent.
        if (!mPlaylistFileMissLogged)
            VLOG("gui", kLogInfo, "No playlist file attached: the playlists are kept in the database only");
        mPlaylistFileMissLogged = true;
        return;
    }
    // By now the change is in the database. A file that cannot be written is therefore logged and
    // not passed on to the caller, who could not undo the edit.
    try
    {
        mPlaylistHooks.saveToFile(*this);
    }
    catch (const std::exception& error)
    {
        VLOG("gui", kLogError, "Saving the playlists failed : ", error.what());
    }
}

// Playlist positions count per instrument, so the instrument is part of the look-up. Returns an
// empty string if the position is unused; the callers use this to tell an existing playlist from a
// new one.
std::string PresetBrowserController::PlaylistKey(std::int32_t position)
{
    std::string key;
    mModel->mDatabase.executeText("SELECT key_id FROM Playlists WHERE idx = ? AND instrument_id = ?",
                                  {std::int64_t{position}, std::int64_t{mInstrumentIndex}}, key);
    return key;
}

// Renames the playlist at the position or creates it if there is none. An empty name or a negative
// position is ignored.
void PresetBrowserController::UpdatePlaylist(const std::string& name, std::int32_t position, bool reloadColumn)
{
    if (mModel == nullptr || name.empty() || position < 0)
        return;
    Database& db = mModel->mDatabase;
    const std::string key = PlaylistKey(position);
    if (!key.empty())
        db.execute("UPDATE Playlists SET name = ? WHERE key_id = ?", {name, std::int64_t{std::atoll(key.c_str())}});
    else
    {
        // The playlist and its 128 positions appear together or not at all.
        Transaction transaction(db);
        db.execute("INSERT INTO Playlists (name, idx, instrument_id) VALUES (?, ?, ?)",
                   {name, std::int64_t{position}, std::int64_t{mInstrumentIndex}});
        // The key is read back by position. If no row was created, the empty text becomes 0 and
        // the slots are not inserted.
        const std::int64_t created = std::atoll(PlaylistKey(position).c_str());
        std::string sql = "INSERT INTO Preset_Playlists (preset_key, playlist_key, idx) VALUES ";
        // Builds one statement with all slots. For playlist key 7 it reads (-1, 7, 0),(-1, 7, 1)
        // and so on up to (-1, 7, 127), where -1 marks a slot without a preset.
        for (int i = 0; i < 128; ++i)
            sql += (i == 0 ? "(-1, " : ",(-1, ") + std::to_string(created) + ", " + std::to_string(i) + ")";
        if (created != 0)
            db.execute(sql);
        transaction.Commit();
    }
    SavePlaylists();
    if (reloadColumn)
        ReloadPlaylistColumn();
}

// Puts a preset into a slot. An empty path clears the slot, and so does a path the database does
// not know, since both leave the preset key empty.
void PresetBrowserController::SetPlaylistEntry(const std::string& path, std::int32_t position, std::int32_t entry,
                                               bool reloadColumn)
{
    if (mModel == nullptr)
        return;
    Database& db = mModel->mDatabase;
    const std::string playlist = PlaylistKey(position);
    std::string preset;
    if (!path.empty())
        db.executeText("SELECT key_id FROM Preset_Id WHERE file_path = ?", {NormalisedPresetPath(path)}, preset);
    if (!playlist.empty())
    {
        const std::int64_t playlistKey = std::atoll(playlist.c_str());
        std::string entryKey;
        db.executeText("SELECT key_id FROM Preset_Playlists WHERE idx = ? AND playlist_key = ?",
                       {std::int64_t{entry}, playlistKey}, entryKey);
        const std::int64_t presetKey = preset.empty() ? -1 : std::atoll(preset.c_str());
        // An existing slot is updated in place. A missing one is created only for a known preset,
        // as there is nothing to clear otherwise.
        if (!entryKey.empty())
            db.execute("UPDATE Preset_Playlists SET preset_key = ? WHERE key_id = ?",
                       {presetKey, std::int64_t{std::atoll(entryKey.c_str())}});
        else if (!preset.empty())
            db.execute("INSERT OR IGNORE INTO Preset_Playlists (preset_key, playlist_key, idx) VALUES (?, ?, ?)",
                       {presetKey, playlistKey, std::int64_t{entry}});
    }
    SavePlaylists();
    if (reloadColumn)
        ReloadPlaylistColumn();
}

// Removes a playlist with its slots; the positions of the others stay as they are, and
// ResetPlaylistIndexes closes the gap. If the deleted playlist was selected, the selection is
// cleared.
void PresetBrowserController::DeletePlaylist(std::int32_t position, bool reloadColumn)
{
    if (mModel == nullptr)
        return;
    Database& db = mModel->mDatabase;
    const std::string key = PlaylistKey(position);
    if (!key.empty())
    {
        const SqlParams params{std::int64_t{std::atoll(key.c_str())}};
        Transaction transaction(db);
        // Both deletions or neither.
        if (db.execute("DELETE FROM Preset_Playlists WHERE playlist_key = ?", params) == 0
            && db.execute("DELETE FROM Playlists WHERE key_id = ?", params) == 0)
            transaction.Commit();
    }
    SavePlaylists();
    if (position == mPlaylistsColumn.mSelectedPlaylist)
        SelectPlaylist(-1);
    if (reloadColumn)
        ReloadPlaylistColumn();
}

// Affects only the playlists of the current instrument. Neither the selection nor the column is
// updated here.
void PresetBrowserController::DeleteAllPlaylists()
{
    if (mModel == nullptr)
        return;
    Database& db = mModel->mDatabase;
    const SqlParams instrument{std::int64_t{mInstrumentIndex}};
    Transaction transaction(db);
    // The slots go first, because they are found through the playlist rows that the second
    // statement deletes. The commit is reached only when both succeed.
    if (db.execute("DELETE FROM Preset_Playlists WHERE playlist_key IN (SELECT key_id FROM Playlists WHERE "
                   "instrument_id = ?)",
                   instrument)
            == 0
        && db.execute("DELETE FROM Playlists WHERE instrument_id = ?", instrument) == 0)
        transaction.Commit();
    SavePlaylists();
}

void PresetBrowserController::RemovePresetFromPlaylist(const std::string& path, std::int32_t position)
{
    if (mModel == nullptr)
        return;
    Database& db = mModel->mDatabase;
    const std::string playlist = PlaylistKey(position);
    std::string preset;
    db.executeText("SELECT key_id FROM Preset_Id WHERE file_path = ?", {NormalisedPresetPath(path)}, preset);
    // The slots are marked empty instead of being deleted, so the playlist keeps its full length
    // and the other entries their positions. If the preset occurs in several slots, each of them
    // is cleared.
    if (!playlist.empty() && !preset.empty())
        db.execute("UPDATE Preset_Playlists SET preset_key = -1 WHERE preset_key = ? AND playlist_key = ?",
                   {std::int64_t{std::atoll(preset.c_str())}, std::int64_t{std::atoll(playlist.c_str())}});
    SavePlaylists();
}

namespace {

int CollectPlaylistSummary(void* destination, int count, char** values, char**)
{
    // A database NULL arrives as a null pointer, which neither std::string nor std::atoi accepts,
    // so it is replaced by empty text. The query delivers index, name and count, while the summary
    // takes the name first.
    if (count >= 3)
        static_cast<std::vector<PlaylistSummary>*>(destination)
            ->push_back({values[1] != nullptr ? values[1] : "", std::atoi(values[0] != nullptr ? values[0] : ""),
                         std::atoi(values[2] != nullptr ? values[2] : "")});
    return 0;
}

int CollectPlaylistOfPreset(void* destination, int count, char** values, char**)
{
    if (count >= 2)
        static_cast<std::vector<PlaylistOfPreset>*>(destination)
            ->push_back({std::atoi(values[1] != nullptr ? values[1] : ""), values[0] != nullptr ? values[0] : ""});
    return 0;
}

int CollectPlaylistEntry(void* destination, int count, char** values, char**)
{
    // The path is NULL for a slot without a preset and becomes an empty string, which is how the
    // callers recognise an empty slot.
    if (count >= 2)
        static_cast<std::vector<PlaylistEntry>*>(destination)
            ->push_back({std::atoi(values[0] != nullptr ? values[0] : ""), values[1] != nullptr ? values[1] : ""});
    return 0;
}

} // namespace

std::vector<PlaylistSummary> PresetBrowserController::GetPlaylists()
{
    std::vector<PlaylistSummary> playlists;
    // Comparing a NULL path with '' is not true, so empty slots add 0 to the sum: 3 presets among
    // 128 slots give 3. A playlist without any slot rows does not appear, because the query starts
    // from the slots.
    if (mModel != nullptr)
        mModel->mDatabase.execute(
            "SELECT pl.idx, pl.name, SUM(CASE WHEN pi.file_path != '' THEN 1 ELSE 0 END) FROM Preset_Playlists pp "
            "INNER JOIN Playlists pl ON pl.key_id =  pp.playlist_key LEFT OUTER JOIN Preset_id pi ON pi.key_id = "
            "pp.preset_key WHERE instrument_id = ? GROUP BY pl.idx ORDER BY pl.idx ASC",
            {std::int64_t{mInstrumentIndex}}, CollectPlaylistSummary, &playlists);
    return playlists;
}

// Covers playlists of all instruments, as the query has no instrument condition. DISTINCT applies
// to name and index together, so a playlist holding the preset twice is listed once.
std::vector<PlaylistOfPreset> PresetBrowserController::GetPlaylistsOfPreset(const std::string& path)
{
    std::vector<PlaylistOfPreset> playlists;
    if (mModel == nullptr || path.empty())
        return playlists;
    mModel->mDatabase.execute(
        "SELECT DISTINCT(p.name), p.idx FROM Playlists p INNER JOIN Preset_Playlists pp ON pp.playlist_key = "
        "p.key_id INNER JOIN Preset_id pi ON pi.key_id = pp.preset_key WHERE pi.file_path = ? ORDER BY p.idx ASC",
        {NormalisedPresetPath(path)}, CollectPlaylistOfPreset, &playlists);
    return playlists;
}

std::vector<PlaylistEntry> PresetBrowserController::GetPlaylistEntries(std::int32_t position)
{
    std::vector<PlaylistEntry> entries;
    entries.reserve(128);
    if (mModel != nullptr)
        mModel->mDatabase.execute(
            "SELECT pp.idx, pi.file_path FROM Preset_Playlists pp INNER JOIN Playlists pl ON pl.key_id =  "
            "pp.playlist_key LEFT OUTER JOIN Preset_id pi ON pi.key_id = pp.preset_key WHERE instrument_id = ? AND "
            "pl.idx = ? ORDER BY pp.idx ASC",
            {std::int64_t{mInstrumentIndex}, std::int64_t{position}}, CollectPlaylistEntry, &entries);
    return entries;
}

// Changes only the position; the slots refer to the playlist by key and stay with it. The target
// is not checked, so the caller has to choose a free one. Matching the name as well means that of
// two playlists at the same position only the named one moves.
void PresetBrowserController::MovePlaylist(const std::string& name, std::int32_t from, std::int32_t to,
                                           bool reloadColumn)
{
    if (mModel == nullptr)
        return;
    mModel->mDatabase.execute("UPDATE Playlists SET idx = ? WHERE idx= ? AND name = ? AND instrument_id = ?",
                              {std::int64_t{to}, std::int64_t{from}, name, std::int64_t{mInstrumentIndex}});
    SavePlaylists();
    // The selection is stored as a position and has to follow the playlist it pointed to.
    if (from == mPlaylistsColumn.mSelectedPlaylist)
        SelectPlaylist(to);
    if (reloadColumn)
        ReloadPlaylistColumn();
}

// Gives the slot after the last filled one, ignoring gaps before it. If slot 4 is the last filled,
// the result is 5; if slot 127 is filled, nothing is left and the result is -1. An existing but
// empty playlist gives 0, an unknown one -1.
std::int32_t PresetBrowserController::GetPlaylistAppendIndex(std::int32_t position)
{
    bool exists = false;
    for (const PlaylistSummary& playlist : GetPlaylists())
        exists = exists || playlist.idx == position;
    if (!exists)
        return -1;
    const std::vector<PlaylistEntry> entries = GetPlaylistEntries(position);
    // Counts down with an unsigned index: the test compares before the decrement, so the loop ends
    // after element 0 and is skipped for an empty list.
    for (size_t i = entries.size(); i-- > 0;)
    {
        if (!entries[i].filePath.empty() && entries[i].idx < 128)
        {
            const auto n = static_cast<std::int32_t>(i + 1);
            return n < 128 ? n : -1;
        }
    }
    return 0;
}

// Appends the playlists and a copy of each preset in them to the two lists. A preset used in two
// slots is exported twice. Empty slots and unreadable files are left out, and the remaining
// entries keep their slot index.
void PresetBrowserController::ExportPlaylists(std::vector<PresetData>& presets, std::vector<SPlaylistInfo>& playlists)
{
    if (presets.capacity() < 16384)
        presets.reserve(16384);
    for (const PlaylistSummary& summary : GetPlaylists())
    {
        SPlaylistInfo info{summary.idx, summary.name, {}};
        for (const PlaylistEntry& entry : GetPlaylistEntries(summary.idx))
        {
            if (entry.filePath.empty())
                continue;
            PresetData preset;
            if (!PresetData::ReadPresetFile(entry.filePath, preset, true, true))
                continue;
            // The pack and factory flag are changed before the path is formed, so the path in the
            // playlist entry matches the id that the exported preset carries.
            preset.mId.mIsFactory = false;
            preset.mId.mPack = "Playlist";
            info.presets.push_back(
                {entry.idx,
                 preset.mId.GetFilePath(GetInstrumentDisplayName(static_cast<std::uint32_t>(preset.mId.mInstrumentIndex)))});
            presets.push_back(std::move(preset));
        }
        playlists.push_back(std::move(info));
    }
}

// Adapts imported playlists and presets to what the database already holds, changing both lists in
// place. Returns false, with both lists emptied, when there are fewer free positions than
// playlists.
bool PresetBrowserController::PrepareImportedPlaylists(std::vector<PresetData>& presets,
                                                       std::vector<SPlaylistInfo>& playlists)
{
    if (playlists.empty())
        return true;
    const std::vector<PlaylistSummary> existing = GetPlaylists();
    if (!existing.empty())
    {
        // Collects free positions in ascending order. With 0 and 2 taken, three imported playlists
        // receive 1, 3 and 4. If no playlist exists yet, the imported ones keep their own
        // positions.
        std::vector<std::int32_t> free;
        for (std::int32_t position = 0; position < 128; ++position)
            if (std::none_of(existing.begin(), existing.end(),
                             [&](const PlaylistSummary& playlist) { return playlist.idx == position; }))
                free.push_back(position);
        if (free.size() < playlists.size())
        {
            VLOG("gui", kLogError, "[Import Playlist] Not enough space to import playlist");
            presets.clear();
            playlists.clear();
            return false;
        }
        for (size_t j = 0; j < playlists.size(); ++j)
            playlists[j].idx = free[j];
    }
    for (PresetData& preset : presets)
    {
        PresetDataId& id = preset.mId;
        if (GetPresetFilePath(id).empty())
            continue;
        const std::string instrument = GetInstrumentDisplayName(static_cast<std::uint32_t>(id.mInstrumentIndex));
        // Must be formed before the name changes, because the playlist entries still refer to the
        // preset by this path.
        const std::string oldPath = id.GetFilePath(instrument);
        const std::string base = id.mName;
        // Tries suffixes until the database has no such preset: if "Pad" and "Pad_1" exist, the
        // import becomes "Pad_2". The suffix is added to the original name, so suffixes do not
        // pile up.
        for (int n = 1;; ++n)
        {
            id.mName = base + "_" + std::to_string(n);
            if (GetPresetFilePath(id).empty())
                break;
        }
        const std::string newPath = id.GetFilePath(instrument);
        // Entries find their preset by path, so each one that used the old path is redirected;
        // otherwise it would point at the preset already in the database.
        for (SPlaylistInfo& playlist : playlists)
            for (SPresetInfo& entry : playlist.presets)
                if (entry.path == oldPath)
                    entry.path = newPath;
    }
    return true;
}

// Moves the filled slots of the selected playlist together while keeping their order. It reads the
// slots from the result rows, so these must be showing that playlist.
void PresetBrowserController::ConcatenatePlaylistItems()
{
    if (mModel == nullptr)
        return;
    const std::int32_t playlist = mPlaylistsColumn.mSelectedPlaylist;
    std::int32_t hole = -1;
    // A copy, so that the paths and indexes used by the loop stay fixed while the entries are
    // being rewritten.
    const std::vector<PresetResultRow> rows = mModel->mResultRows;
    for (size_t j = 0; j < rows.size(); ++j)
    {
        const auto row = static_cast<std::int32_t>(j);
        const std::string& path = rows[j].path;
        // The variable hole is the first empty slot so far, and everything from it up to the
        // current row is empty. With A, empty, empty, B, C it starts at 1; B moves from 3 to 1,
        // hole becomes 2, and C moves from 4 to 2.
        if (!path.empty() && hole != -1)
        {
            SetPlaylistEntry(path, playlist, hole, true);
            SetPlaylistEntry("", playlist, row, true);
            if (mPlaylistsColumn.mSelectedEntry == row)
                mPlaylistsColumn.mSelectedEntry = hole;
            ++hole;
        }
        else if (path.empty() && hole == -1)
            hole = row;
    }
    filterResultList(true, true);
}

// Renumbers the playlists without gaps: positions 0, 2, 5 become 0, 1, 2. They arrive in ascending
// order, so each move goes down to a position that is already free.
void PresetBrowserController::ResetPlaylistIndexes()
{
    std::int32_t next = 0;
    for (const PlaylistSummary& playlist : GetPlaylists())
    {
        if (playlist.idx == next)
            ++next;
        else if (playlist.idx > next)
        {
            // The column is not reloaded for each move; one reload after the loop is enough.
            MovePlaylist(playlist.name, playlist.idx, next, false);
            ++next;
        }
    }
    SavePlaylists();
    ReloadPlaylistColumn();
}

// With swap the two entries change places. Without it the source preset is copied over the target
// and also stays where it was. Both positions must lie within the rows shown.
void PresetBrowserController::MovePlaylistEntry(std::int32_t target, std::int32_t source, bool swap)
{
    if (mModel == nullptr)
        return;
    const auto& rows = mModel->mResultRows;
    const auto count = static_cast<std::int32_t>(rows.size());
    if (target < 0 || target >= count || source < 0 || source >= count)
        return;
    const std::int32_t playlist = mPlaylistsColumn.mSelectedPlaylist;
    // Both rows are copied before the first write, since the second write still needs the target's
    // former path.
    const PresetResultRow sourceRow = rows[static_cast<size_t>(source)];
    const PresetResultRow targetRow = rows[static_cast<size_t>(target)];
    const std::string& sourcePath = sourceRow.path;
    const std::string& targetPath = targetRow.path;
    VLOG("preset", kLogNotice, "Update preset ", sourceRow.id.ToDebugString(), " on playlist ", playlist, " at idx ",
         target);
    SetPlaylistEntry(sourcePath, playlist, target, true);
    if (swap)
        SetPlaylistEntry(targetPath, playlist, source, true);
    // The else matters: two separate tests would first move the selection from source to target
    // and then straight back.
    if (source == mPlaylistsColumn.mSelectedEntry)
        mPlaylistsColumn.mSelectedEntry = target;
    else if (target == mPlaylistsColumn.mSelectedEntry)
        mPlaylistsColumn.mSelectedEntry = source;
    filterResultList(true, false);
}

// Clears slots without removing them, so the numbers of the remaining rows do not shift and the
// given rows can come in any order. Numbers outside the list are skipped.
void PresetBrowserController::ClearPlaylistEntries(const std::vector<std::int32_t>& rows)
{
    if (mModel == nullptr)
        return;
    const std::int32_t playlist = mPlaylistsColumn.mSelectedPlaylist;
    for (std::int32_t row : rows)
    {
        if (row < 0 || row >= static_cast<std::int32_t>(mModel->mResultRows.size()))
            continue;
        VLOG("preset", kLogNotice, "Clean preset on playlist ", playlist, " at idx ", row);
        SetPlaylistEntry("", playlist, row, true);
    }
    // Refilters once after the loop, not for each cleared slot.
    filterResultList(true, false);
}

} // namespace Velmora::JuceVelmoraLib
