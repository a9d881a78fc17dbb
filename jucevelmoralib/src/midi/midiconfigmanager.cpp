/*
 * Keeps named tables that map MIDI controllers to plug-in parameters, reads and writes them as
 * XML, and turns incoming controller values into parameter values. A manager holds a user list and
 * a controller list; incoming values look in the current user record first and then in the current
 * controller record. Records sit behind shared pointers in a process-wide pool, so an edit goes
 * through EditableCurrent, which makes the record private before it is changed. The current
 * configurations are chosen by name, and the cached indexes must be refreshed after a change to a
 * list or to a current name. Takeover state is kept per cell beside the records and is reset when
 * a cell is assigned or released, or when a different configuration is selected.
 */
#include "jucevelmoralib/src/midi/midiconfigmanager.h"

#include "basictools/cexception.h"
#include "basictools/clog.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>

namespace Velmora::JuceVelmoraLib {

using namespace MidiAssignmentConfig;

namespace {

// Parameter and controller positions run from 0 to 1. A gap of 0.005 counts as caught up, while
// 0.01 does not, since the limit is about 0.0078.
constexpr float kCatchUpDistance = 1.0f / 128.0f;
// Smallest step in scale mode when the parameter has more room left than the controller, about
// 0.0156.
constexpr float kMinScaleStep = 1.0f / 64.0f;
// Applied in scale mode when the controller has at least as much room left as the parameter, so
// that the parameter moves more slowly and the controller can close the gap.
constexpr float kScaleSlowdown = 0.8f;
// Must equal the centred value that ComputeValueFromCC gives for a legacy byte of 64, so that such
// a byte yields a step of exactly zero.
constexpr float kRelativeCentre = 64.0f / 127.0f;
// Largest value whose byte (value x 127, rounded) still fits into a cell bound.
constexpr double kMaxStoredBound = 255.0 / 127.0;

// Indexed directly by the takeover constants, with kTakeoverGlobal as the last entry. A new mode
// needs its name at the matching position, or the names read from files will select the wrong
// mode.
const char* const kTakeoverNames[] = {"none", "hook", "scale", "legacy_relative", "global"};

// Guards the direct indexing of the cell and takeover arrays. The value -1, used elsewhere for no
// controller, fails here too.
bool ValidCell(std::int32_t controller, std::int32_t channel)
{
    return controller >= 0 && controller < kNbControllersPerChannel && channel >= 0 && channel < kNbChannels;
}

// value x 127 rounded half away from zero, as a cell bound.
std::uint8_t ToBound(double value)
{
    // 0.5 gives 63.5 and is stored as 64; 1.0 is stored as 127. The clamp comes before the cast
    // because converting a double outside the byte range would be undefined.
    const double scaled = std::round(value * 127.0);
    return static_cast<std::uint8_t>(std::clamp(scaled, 0.0, 255.0));
}

// Takes the length from the attribute rather than looking for a terminator, and returns a copy
// that doesn't depend on the document. The attribute must not be null, so callers test it first.
std::string AttrText(const XmlAttribute* attribute)
{
    return std::string(attribute->value(), attribute->value_size());
}

const XmlAttribute* Attr(const XmlNode* node, const char* name)
{
    return node->first_attribute(name);
}

// The whole text as a decimal integer.
bool ParseInt(const std::string& text, std::int32_t& out)
{
    // std::from_chars accepts neither a leading plus sign nor blanks, so the plus is stepped over
    // by hand. Requiring the end to be reached refuses text such as "12a", and an empty string or
    // a lone "+" fails as well.
    const char* first = text.data();
    const char* last = first + text.size();
    if (first != last && *first == '+')
        ++first;
    const auto [end, error] = std::from_chars(first, last, out);
    return error == std::errc() && end == last && first != last;
}

// The whole text as a finite decimal number.
bool ParseNumber(const std::string& text, double& out)
{
    // std::from_chars ignores the locale, so "0.5" reads the same on a system that writes decimals
    // with a comma. The general format also takes exponents such as "5e-1". It can parse "inf" and
    // "nan" too, which is why the result must also be finite.
    const char* first = text.data();
    const char* last = first + text.size();
    if (first != last && *first == '+')
        ++first;
    const auto [end, error] = std::from_chars(first, last, out, std::chars_format::general);
    return error == std::errc() && end == last && first != last && std::isfinite(out);
}

std::string FixedSix(double value)
{
    // Independent of the locale, like ParseNumber. Six decimals are enough to get a bound back: 64
    // / 127 is written as 0.503937, and ToBound turns that into 64 again. The buffer is ample for
    // the small values passed here, and the result has no terminator, so its length comes from the
    // returned pointer.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, 6);
    return std::string(buffer, result.ptr);
}

// Writes the lowest byte first whatever the byte order of the machine, so 130 becomes the bytes
// 130, 0, 0, 0.
void PutInt(std::uint8_t* out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t GetInt(const std::uint8_t* in)
{
    // Each byte is widened to unsigned before the shift; as a plain int, a top byte of 128 or more
    // would be shifted into the sign bit. Reading byte by byte also removes any need for the input
    // to be aligned.
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= static_cast<std::uint32_t>(in[i]) << (8 * i);
    return value;
}

// Compares field by field, so that any bytes between the fields don't matter. The name is compared
// over its whole buffer, which works because SetName clears the tail behind the text. A field
// added to the entries must be added here too, or records that differ in it would be merged into
// one.
bool SameRecord(const MidiConfigRecord& a, const MidiConfigRecord& b)
{
    if (std::memcmp(a.name, b.name, sizeof(a.name)) != 0)
        return false;
    for (std::int32_t i = 0; i < kNbAssignableControllers; ++i)
    {
        const MidiAssignmentEntry& x = a.entries[i];
        const MidiAssignmentEntry& y = b.entries[i];
        if (x.assigned != y.assigned || x.paramId != y.paramId || x.relative != y.relative || x.min != y.min ||
            x.max != y.max || x.takeover != y.takeover)
            return false;
    }
    return true;
}

// The records of the process's managers: equal ones are one record (every instance reads the same
// files), kept while a manager holds it. Never destroyed: managers may end after the statics.
class SharedRecords
{
public:
    static SharedRecords& Get()
    {
        // The initialisation of a local static is thread-safe, so managers created on several
        // threads get the same pool.
        static SharedRecords& records = *new SharedRecords;
        return records;
    }

    // Returns the pooled record equal to the given one, or pools a copy of it. The search and the
    // insertion happen under one lock, so two managers loading the same file at once can't both
    // add the same record.
    std::shared_ptr<const MidiConfigRecord> Share(const MidiConfigRecord& record)
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        // Dropping entries whose holders are gone keeps the list down to records still in use, as
        // nothing else removes them when a manager ends.
        mRecords.erase(std::remove_if(mRecords.begin(), mRecords.end(), [](const auto& r) { return r.expired(); }),
                       mRecords.end());
        // A holder can let go of its record without taking the lock, so an entry that survived the
        // clean-up may still have expired by now. The null test after lock() covers that.
        for (const auto& weak : mRecords)
            if (auto shared = weak.lock(); shared != nullptr && SameRecord(*shared, record))
                return shared;
        std::shared_ptr<const MidiConfigRecord> made = std::make_shared<MidiConfigRecord>(record);
        mRecords.push_back(made);
        return made;
    }

    // The record made the holder's own to edit: itself when no other manager holds it (it leaves
    // the shared ones), else a copy put in its place. Records are made mutable, shared or not.
    MidiConfigRecord& Own(std::shared_ptr<const MidiConfigRecord>& record)
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        // The temporary pointer made by lock() is gone when the search ends, so it doesn't add to
        // the use count tested below.
        const auto shared = std::find_if(mRecords.begin(), mRecords.end(),
                                         [&](const auto& weak) { return weak.lock() == record; });
        // A record not found in the pool is already private to its holder and is edited in place.
        // That is the case from the second edit onwards, so a series of edits copies the record at
        // most once. A record with a single holder must leave the pool before it is edited, or
        // Share could hand the changing record to another manager.
        if (shared != mRecords.end())
        {
            // Only the pool's lock can add a holder, and it is held here.
            if (record.use_count() == 1)
                mRecords.erase(shared);
            else
                record = std::make_shared<MidiConfigRecord>(*record);
        }
        return const_cast<MidiConfigRecord&>(*record);
    }

private:
    std::mutex mMutex;
    std::vector<std::weak_ptr<const MidiConfigRecord>> mRecords;
};

// Stands in for a configuration that doesn't exist, so the getters can return a reference in every
// case. It is shared and must stay unchanged; EditableCurrent copies it instead of editing it.
const MidiConfigRecord& EmptyRecord()
{
    static const MidiConfigRecord& empty = *new MidiConfigRecord;
    return empty;
}

// Reader errors carry the reader's qualified name.
#define READER_ERROR(...)                                                                                       \
    VLOG("midi", kLogError, ::Velmora::LogDetail::FileBaseName(__FILE__), ':', __LINE__, " [ ",                 \
         "Velmora::JuceVelmoraLib::GetMidiConfigsFromXmlDocument", " ] ", __VA_ARGS__)

// Reads one "assignment" into the record; false (logged) when it is refused.
bool ReadAssignment(XmlNode* node, const ParamIdFromName& resolver, MidiConfigRecord& record)
{
    // Every check comes before the first write to the cell, so a refused assignment leaves the
    // record as it was. The caller ignores the result and carries on with the next node, so one
    // bad entry doesn't cost the rest of the configuration.
    const XmlAttribute* paramIdAttr = Attr(node, "paramid");
    const XmlAttribute* paramAttr = Attr(node, "param");
    if (paramIdAttr != nullptr && paramAttr != nullptr)
    {
        READER_ERROR(" Can't have both 'param' and 'paramid' attributes.");
        return false;
    }

    // Without both a valid controller and channel the entry has no cell.
    const XmlAttribute* controllerAttr = Attr(node, "controller");
    const XmlAttribute* channelAttr = Attr(node, "channel");
    if (controllerAttr == nullptr || channelAttr == nullptr)
    {
        READER_ERROR(" Assignment without 'controller' or 'channel' attribute skipped in config ",
                 record.name, ".");
        return false;
    }
    std::int32_t controller = -1;
    if (!ParseInt(AttrText(controllerAttr), controller) || controller < 0 || controller >= kNbControllersPerChannel)
    {
        READER_ERROR(" Bad controller : '", AttrText(controllerAttr),
                 "' (must be between 0 and 129), assignment skipped.");
        return false;
    }
    std::int32_t channel = -1;
    if (!ParseInt(AttrText(channelAttr), channel) || channel < 0 || channel >= kNbChannels)
    {
        READER_ERROR(" Bad channel : '", AttrText(channelAttr),
                 "' (must be between 0 and 15), assignment skipped.");
        return false;
    }

    // A numeric id is taken as written, without asking the resolver. A name needs a resolver,
    // whose answer of -1 means that the name is unknown.
    std::int32_t paramId = -1;
    if (paramIdAttr != nullptr && !ParseInt(AttrText(paramIdAttr), paramId))
    {
        READER_ERROR(" Bad paramid : '", AttrText(paramIdAttr), "', assignment skipped.");
        return false;
    }
    if (paramAttr != nullptr)
    {
        if (!resolver)
        {
            READER_ERROR("Can't use a param name in that context. Please use paramid instead.");
            return false;
        }
        const std::string name = AttrText(paramAttr);
        paramId = resolver(name);
        if (paramId == -1)
        {
            READER_ERROR("Can't load param name ", name);
            return false;
        }
    }

    double min = 0.0;
    if (const XmlAttribute* minAttr = Attr(node, "min"))
    {
        if (!ParseNumber(AttrText(minAttr), min))
        {
            READER_ERROR(" Bad min : '", AttrText(minAttr), "', assignment skipped.");
            return false;
        }
        if (min > kMaxStoredBound)
        {
            READER_ERROR(" min out of range : ", AttrText(minAttr),
                     " (must not be above 1), assignment skipped.");
            return false;
        }
        // A negative min is raised to 0 rather than refused, and a max above 1 is likewise lowered
        // to 1 below. Nothing requires min to be below max: a reversed pair is kept and makes the
        // parameter move against the controller.
        min = std::max(min, 0.0);
    }
    double max = 1.0;
    if (const XmlAttribute* maxAttr = Attr(node, "max"))
    {
        if (!ParseNumber(AttrText(maxAttr), max))
        {
            READER_ERROR(" Bad max : '", AttrText(maxAttr), "', assignment skipped.");
            return false;
        }
        if (max < 0.0)
        {
            READER_ERROR(" max out of range : ", AttrText(maxAttr),
                     " (must not be below 0), assignment skipped.");
            return false;
        }
        max = std::min(max, 1.0);
    }

    // Only a number equal to 1 switches this on. Other text, such as "true", reads as 0 and
    // doesn't cause the assignment to be refused.
    std::int32_t relative = 0;
    if (const XmlAttribute* relativeAttr = Attr(node, "isrelative"))
    {
        std::int32_t flag = 0;
        relative = ParseInt(AttrText(relativeAttr), flag) && flag == 1 ? 1 : 0;
    }

    // An absent attribute means no takeover, but an unknown name refuses the whole assignment
    // instead of falling back to that default.
    std::int32_t takeover = kTakeoverNone;
    if (const XmlAttribute* takeoverAttr = Attr(node, "takeover"))
    {
        if (!TakeoverModeFromName(AttrText(takeoverAttr), takeover))
        {
            READER_ERROR(" Unknown takeover mode : ", AttrText(takeoverAttr));
            return false;
        }
    }

    // If a configuration names the same controller and channel twice, the later assignment
    // replaces all the fields of the earlier one.
    MidiAssignmentEntry& cell = record.Cell(controller, channel);
    cell.assigned = true;
    cell.paramId = paramId;
    cell.relative = relative;
    cell.min = ToBound(min);
    cell.max = ToBound(max);
    cell.takeover = takeover;
    return true;
}

} // namespace

// --- names and records --------------------------------------------------------------------------

const char* TakeoverModeName(std::int32_t mode)
{
    // A mode outside the table gives an empty string rather than null, so the result can always be
    // used as text.
    return mode >= 0 && mode <= kTakeoverGlobal ? kTakeoverNames[mode] : "";
}

// The match is exact, including case. On failure the mode is left untouched, so a default set by
// the caller survives.
bool TakeoverModeFromName(std::string_view name, std::int32_t& mode)
{
    for (std::int32_t i = 0; i <= kTakeoverGlobal; ++i)
        if (name == kTakeoverNames[i])
        {
            mode = i;
            return true;
        }
    return false;
}

MidiConfigRecord::MidiConfigRecord()
{
    // Zeroing the whole object clears the name buffer and leaves every cell unassigned with both
    // bounds at 0. The full 0 to 127 range is set only when a cell is assigned. This holds only
    // while the record consists of plain data; a member such as a std::string would be destroyed
    // by it.
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
}

void MidiConfigRecord::SetName(std::string_view text)
{
    // Longer text is cut so that the last byte of the buffer stays zero. Clearing the buffer first
    // also wipes what is left of a longer earlier name, which SameRecord would otherwise see as a
    // difference.
    const std::size_t size = std::min(text.size(), kMidiConfigNameSize - 1);
    std::memset(name, 0, sizeof(name));
    std::memcpy(name, text.data(), size);
}

std::string MidiConfigRecord::StoredName(std::string_view text)
{
    // Gives what GetName would return after SetName with the same text: cut to the buffer, then
    // ended at the first zero byte. It lets a caller find out the stored form without making a
    // record.
    const std::string_view cut = text.substr(0, kMidiConfigNameSize - 1);
    return std::string(cut.substr(0, cut.find('\0')));
}

std::string MidiConfigRecord::GetName() const
{
    return std::string(name, strnlen(name, kMidiConfigNameSize - 1));
}

bool MidiConfigRecord::HasName(std::string_view text) const
{
    // Both the length and the bytes must match. Text longer than the buffer can hold therefore
    // never matches, even if its beginning equals the stored name.
    const std::size_t size = strnlen(name, kMidiConfigNameSize - 1);
    return text.size() == size && std::memcmp(name, text.data(), size) == 0;
}

// --- assignment messages -----------------------------------------------------------------------

std::array<std::uint8_t, MidiAssignmentMessage::kSize> MidiAssignmentMessage::Encode() const
{
    // The layout is fixed: five four-byte fields at offsets 0, 4, 8, 12 and 16, then the relative
    // flag as a single byte at offset 20. Floats travel as their bit patterns, so they arrive
    // exactly as sent. Decode must be changed together with any change here.
    std::array<std::uint8_t, kSize> out{};
    PutInt(out.data(), static_cast<std::uint32_t>(paramId));
    PutInt(out.data() + 4, static_cast<std::uint32_t>(controller));
    PutInt(out.data() + 8, static_cast<std::uint32_t>(channel));
    std::uint32_t bits = 0;
    std::memcpy(&bits, &min, 4);
    PutInt(out.data() + 12, bits);
    std::memcpy(&bits, &max, 4);
    PutInt(out.data() + 16, bits);
    out[20] = relative;
    return out;
}

bool MidiAssignmentMessage::Decode(const void* data, std::size_t size, MidiAssignmentMessage& out)
{
    // Only an exact size is accepted, and on refusal the output isn't touched. The field values
    // aren't checked here: ApplyAssignmentMessage checks the cell, and SetMIDICCMinMax deals with
    // bounds that aren't finite or lie outside 0 to 1.
    if (data == nullptr || size != kSize)
        return false;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out.paramId = static_cast<std::int32_t>(GetInt(bytes));
    out.controller = static_cast<std::int32_t>(GetInt(bytes + 4));
    out.channel = static_cast<std::int32_t>(GetInt(bytes + 8));
    std::uint32_t bits = GetInt(bytes + 12);
    std::memcpy(&out.min, &bits, 4);
    bits = GetInt(bytes + 16);
    std::memcpy(&out.max, &bits, 4);
    out.relative = bytes[20];
    return true;
}

// --- XML ---------------------------------------------------------------------------------------

void GetMidiConfigsFromXmlDocument(XmlNode* parent, const ParamIdFromName& resolver,
                                   std::vector<MidiConfigRecord>& outConfigs)
{
    // Records are appended, so what the vector already holds is kept. A configuration without a
    // name is skipped, since the lists find records by name, while one without assignments is
    // still added as an empty record.
    if (parent == nullptr)
        return;
    for (XmlNode* config = parent->first_node("midiconfig"); config != nullptr;
         config = config->next_sibling("midiconfig"))
    {
        const XmlAttribute* nameAttr = config->first_attribute("name");
        if (nameAttr == nullptr)
            continue;
        MidiConfigRecord record;
        record.SetName(AttrText(nameAttr));
        for (XmlNode* assignment = config->first_node("assignment"); assignment != nullptr;
             assignment = assignment->next_sibling("assignment"))
            ReadAssignment(assignment, resolver, record);
        outConfigs.push_back(record);
    }
}

void AddMidiConfigToXmlDocument(XmlDocument* document, XmlNode* parent, const MidiConfigRecord& record)
{
    XmlNode* config = XmlTools::AppendNode(document, "midiconfig", parent);
    XmlTools::AppendAttribute(document, config, "name", record.GetName());
    // Walks the cells in a fixed order, so equal records give the same nodes in the same sequence.
    for (std::int32_t channel = 0; channel < kNbChannels; ++channel)
        for (std::int32_t controller = 0; controller < kNbControllersPerChannel; ++controller)
        {
            const MidiAssignmentEntry& cell = record.Cell(controller, channel);
            if (!cell.IsAssigned())
                continue;
            XmlNode* node = XmlTools::AppendNode(document, "assignment", config);
            XmlTools::AppendAttribute(document, node, "controller", std::to_string(controller));
            XmlTools::AppendAttribute(document, node, "channel", std::to_string(channel));
            XmlTools::AppendAttribute(document, node, "paramid", std::to_string(cell.paramId));
            // Bounds are written as fractions, so a stored 127 becomes 1.000000. ReadAssignment
            // multiplies by 127 again.
            XmlTools::AppendAttribute(document, node, "min", FixedSix(cell.min / 127.0));
            XmlTools::AppendAttribute(document, node, "max", FixedSix(cell.max / 127.0));
            XmlTools::AppendAttribute(document, node, "isrelative", cell.relative == 1 ? "1" : "0");
        }
}

// --- manager -----------------------------------------------------------------------------------

MidiConfigManager::MidiConfigManager() = default;
MidiConfigManager::~MidiConfigManager() = default;

// Anything other than the user list selects the controller list.
MidiConfigManager::RecordList& MidiConfigManager::List(MidiConfigList list)
{
    return list == MidiConfigList::kUser ? mConfigs : mControllerConfigs;
}

const MidiConfigManager::RecordList& MidiConfigManager::List(MidiConfigList list) const
{
    return list == MidiConfigList::kUser ? mConfigs : mControllerConfigs;
}

void MidiConfigManager::UpdateCurrentIndexes()
{
    // The names decide what is current, and the indexes only cache where those records are.
    // Skipping this after an insertion, a removal or a change of name could leave an index on the
    // wrong record or past the end of the list. An index of -1 means that no record has the name.
    mCurrentIndex = FindMIDIConfigIndex(mCurrentConfigName, MidiConfigList::kUser);
    mCurrentControllerIndex = FindMIDIConfigIndex(mCurrentControllerConfigName, MidiConfigList::kController);
}

// Linear search that returns the first match, or -1. The name is compared with the one inside the
// record, not with a separate key.
std::int32_t MidiConfigManager::FindMIDIConfigIndex(const std::string& name, MidiConfigList list) const
{
    const RecordList& records = List(list);
    for (std::size_t i = 0; i < records.size(); ++i)
        if (records[i]->HasName(name))
            return static_cast<std::int32_t>(i);
    return -1;
}

void MidiConfigManager::DeleteMIDIConfig(const std::string& name)
{
    const std::int32_t index = FindMIDIConfigIndex(name, MidiConfigList::kUser);
    if (index < 0)
        return;
    // Must be worked out before the erase, while the index still refers to the record being
    // deleted.
    const bool wasCurrent = mConfigs[static_cast<std::size_t>(index)]->HasName(mCurrentConfigName);
    mConfigs.erase(mConfigs.begin() + index);
    // After the erase, the same index refers to the record that followed. With A, B and C in the
    // list and B current, deleting B makes C current.
    if (wasCurrent && static_cast<std::size_t>(index) < mConfigs.size())
        mCurrentConfigName = mConfigs[static_cast<std::size_t>(index)]->GetName();
    UpdateCurrentIndexes();
}

void MidiConfigManager::SetMIDIConfig(const std::string& name, const MidiConfigRecord& record, MidiConfigList list)
{
    RecordList& records = List(list);
    // The name only finds the record to replace, while later searches use the name inside the
    // record. The two should therefore agree, as they do when a caller passes the record's own
    // GetName. Replacing keeps the position in the list, and a new name goes to the end.
    const std::int32_t index = FindMIDIConfigIndex(name, list);
    auto shared = SharedRecords::Get().Share(record);
    if (index >= 0)
        records[static_cast<std::size_t>(index)] = std::move(shared);
    else
        records.push_back(std::move(shared));
    UpdateCurrentIndexes();
}

void MidiConfigManager::SetMIDIConfig(const std::string& name, const MidiConfigRecord& record)
{
    SetMIDIConfig(name, record, MidiConfigList::kUser);
}

bool MidiConfigManager::ExistsMIDIConfig(const std::string& name, MidiConfigList list) const
{
    return FindMIDIConfigIndex(name, list) >= 0;
}

bool MidiConfigManager::ExistsMIDIConfig(const std::string& name) const
{
    return ExistsMIDIConfig(name, MidiConfigList::kUser);
}

// The reference points into the shared record, so it shouldn't be kept across a call that
// replaces, deletes or edits configurations. An unknown name gives the empty record; use
// ExistsMIDIConfig to tell that apart from a configuration without assignments.
const MidiConfigRecord& MidiConfigManager::GetMIDIConfig(const std::string& name, MidiConfigList list) const
{
    const std::int32_t index = FindMIDIConfigIndex(name, list);
    return index >= 0 ? *List(list)[static_cast<std::size_t>(index)] : EmptyRecord();
}

const MidiConfigRecord& MidiConfigManager::GetMIDIConfig(const std::string& name) const
{
    return GetMIDIConfig(name, MidiConfigList::kUser);
}

std::vector<std::string> MidiConfigManager::GetMIDIConfigNames() const
{
    std::vector<std::string> names;
    names.reserve(mConfigs.size());
    for (const auto& record : mConfigs)
        names.push_back(record->GetName());
    return names;
}

std::int32_t MidiConfigManager::GetNbMIDIConfigs() const
{
    return static_cast<std::int32_t>(mConfigs.size());
}

const MidiConfigRecord& MidiConfigManager::GetCurrentMIDIConfig() const
{
    return mCurrentIndex >= 0 ? *mConfigs[static_cast<std::size_t>(mCurrentIndex)] : EmptyRecord();
}

const std::string& MidiConfigManager::GetCurrentMIDIConfigName() const
{
    return mCurrentConfigName;
}

void MidiConfigManager::SetCurrentMIDIConfig(const std::string& name)
{
    // Takeover progress belongs to the assignments in use. Selecting the same name again keeps it,
    // so a control that has caught up doesn't let go for no reason.
    if (name != mCurrentConfigName)
        ResetAllTakeoverStates();
    // An unknown name becomes an empty one instead of being kept, so a configuration must be in
    // the list before it is selected.
    mCurrentConfigName = ExistsMIDIConfig(name, MidiConfigList::kUser) ? name : std::string();
    UpdateCurrentIndexes();
}

const std::string& MidiConfigManager::GetCurrentControllerMIDIConfigName() const
{
    return mCurrentControllerConfigName;
}

void MidiConfigManager::SetCurrentControllerMIDIConfig(const std::string& name)
{
    // The takeover states are shared by both lists, one per cell, so changing the controller
    // configuration clears them for the user configuration as well.
    if (name != mCurrentControllerConfigName)
        ResetAllTakeoverStates();
    mCurrentControllerConfigName = ExistsMIDIConfig(name, MidiConfigList::kController) ? name : std::string();
    UpdateCurrentIndexes();
}

const MidiConfigRecord& MidiConfigManager::GetCurrentControllerMIDIConfig() const
{
    return mCurrentControllerIndex >= 0 ? *mControllerConfigs[static_cast<std::size_t>(mCurrentControllerIndex)]
                                        : EmptyRecord();
}

bool MidiConfigManager::ExistsControllerMIDIConfig(const std::string& name) const
{
    return ExistsMIDIConfig(name, MidiConfigList::kController);
}

// Every change to a cell goes through here. It makes sure that there is a current user record and
// that no other manager shares it, so an edit never shows up in another instance. The returned
// reference should be used at once, because a later call can replace the record.
MidiConfigRecord& MidiConfigManager::EditableCurrent()
{
    if (mCurrentIndex < 0)
    {
        // Edits without a current configuration are kept under the current (empty) name.
        auto record = std::make_shared<MidiConfigRecord>(EmptyRecord());
        record->SetName(mCurrentConfigName);
        mConfigs.push_back(std::move(record));
        UpdateCurrentIndexes();
    }
    return SharedRecords::Get().Own(mConfigs[static_cast<std::size_t>(mCurrentIndex)]);
}

void MidiConfigManager::SetMIDICCRelative(bool relative, std::int32_t controller, std::int32_t channel)
{
    const std::int32_t index = ControllerIndex(controller, channel);
    if (index < 0 || index >= kNbAssignableControllers)
        return;
    EditableCurrent().entries[index].relative = relative ? 1 : 0;
}

void MidiConfigManager::SetMIDICCMinMax(float min, float max, std::int32_t controller, std::int32_t channel)
{
    const std::int32_t index = ControllerIndex(controller, channel);
    if (index < 0 || index >= kNbAssignableControllers)
        return;
    MidiAssignmentEntry& cell = EditableCurrent().entries[index];
    // Values that aren't finite fall back to the full range, 0 for min and 1 for max. std::clamp
    // would pass a NaN through, and converting that to a byte is undefined.
    cell.min = ToBound(std::isfinite(min) ? std::clamp(min, 0.0f, 1.0f) : 0.0f);
    cell.max = ToBound(std::isfinite(max) ? std::clamp(max, 0.0f, 1.0f) : 1.0f);
}

// With controller -1 it releases the first cell that holds the parameter; otherwise it assigns the
// given cell. Assigning doesn't release other cells of the same parameter, which LearnAssignment
// sees to beforehand. The result is false when there was nothing to release or the cell is out of
// range.
bool MidiConfigManager::SetMIDICCAssigned(std::int32_t paramId, std::int32_t controller, std::int32_t channel)
{
    VLOG("midi", kLogInfo, "MidiConfigManager::SetMIDICCAssigned [CC ", controller, ",Ch", channel, "]");
    if (controller == -1)
    {
        std::int32_t foundController = -1;
        std::int32_t foundChannel = -1;
        GetMIDICCAssigned(paramId, foundController, foundChannel);
        // Tested before EditableCurrent is called, so a release that finds nothing neither copies
        // a shared record nor creates a new one.
        if (foundController < 0)
            return false;
        EditableCurrent().Cell(foundController, foundChannel).assigned = false;
        ResetTakeoverState(foundController, foundChannel);
        return true;
    }
    if (controller < 0 || controller >= kNbControllersPerChannel || channel < 0 || channel >= kNbChannels)
    {
        VASSERT("internal", false, VLOG_VAR(controller), VLOG_VAR(channel));
        return false;
    }
    // An assignment starts as absolute with the full range, whatever the cell held before, so a
    // caller that wants another range or relative mode must set it afterwards. The takeover mode
    // of the cell is left alone, but its progress is cleared, as it belonged to the earlier
    // assignment.
    MidiAssignmentEntry& cell = EditableCurrent().Cell(controller, channel);
    cell.assigned = true;
    cell.paramId = paramId;
    cell.relative = 0;
    cell.min = 0;
    cell.max = 127;
    ResetTakeoverState(controller, channel);
    return true;
}

void MidiConfigManager::SwitchToCurrentlyUsedConfig()
{
    if (mCurrentConfigName == kCurrentlyUsedConfigName)
        return;
    // A real copy, since it gets a new name while the original must stay unchanged. It is stored
    // before it is selected, because selecting a name that isn't in the list would clear the
    // current name. A record left from earlier under this name is replaced.
    MidiConfigRecord copy = GetCurrentMIDIConfig();
    copy.SetName(kCurrentlyUsedConfigName);
    SetMIDIConfig(kCurrentlyUsedConfigName, copy);
    SetCurrentMIDIConfig(kCurrentlyUsedConfigName);
}

void MidiConfigManager::GetMIDICCAssigned(std::int32_t paramId, std::int32_t& outController,
                                          std::int32_t& outChannel) const
{
    // Both outputs are set to -1 first, which is the answer when no cell holds the parameter. If
    // several do, the lowest channel wins, and within it the lowest controller.
    outController = -1;
    outChannel = -1;
    const MidiConfigRecord& record = GetCurrentMIDIConfig();
    for (std::int32_t channel = 0; channel < kNbChannels; ++channel)
        for (std::int32_t controller = 0; controller < kNbControllersPerChannel; ++controller)
        {
            const MidiAssignmentEntry& cell = record.Cell(controller, channel);
            if (cell.IsAssigned() && cell.paramId == paramId)
            {
                outController = controller;
                outChannel = channel;
                return;
            }
        }
}

std::int32_t MidiConfigManager::ControllerIndex(std::int32_t inMidiCC, std::int32_t channel) const
{
    VASSERT_THROW("internal", inMidiCC < MidiAssignmentConfig::kNbControllersPerChannel, "out of range CC");
    VASSERT_THROW("internal", channel < MidiAssignmentConfig::kNbChannels, "out of range channel");
    // Channels follow one another in blocks. With 130 controllers per channel, controller 7 on
    // channel 1 has index 137. The same formula is used for the takeover states, so the two
    // layouts have to stay in step.
    const std::int32_t result = channel * MidiAssignmentConfig::kNbControllersPerChannel + inMidiCC;
    VASSERT_THROW("internal", result >= 0 && result<MidiAssignmentConfig::kNbAssignableControllers,
                  "out of range controller index");
    return result;
}

void MidiConfigManager::ResetTakeoverState(std::int32_t controller, std::int32_t channel)
{
    if (ValidCell(controller, channel))
        mTakeoverStates[static_cast<std::size_t>(channel * kNbControllersPerChannel + controller)] = TakeoverState{};
}

void MidiConfigManager::ResetAllTakeoverStates()
{
    mTakeoverStates.fill(TakeoverState{});
}

void MidiConfigManager::SetGlobalTakeoverMode(std::int32_t mode)
{
    // Other modes are ignored and the earlier setting stays. Leaving out the global mode matters,
    // because ComputeValueFromCC replaces it only once and needs a concrete mode in return.
    if (mode >= kTakeoverNone && mode <= kTakeoverScale)
        mGlobalTakeoverMode = mode;
}

const TakeoverState& MidiConfigManager::GetTakeoverState(std::int32_t controller, std::int32_t channel) const
{
    // A cell out of range gets a constant default state, so callers receive a valid reference
    // without testing the range themselves.
    static const TakeoverState kOutside{};
    return ValidCell(controller, channel)
               ? mTakeoverStates[static_cast<std::size_t>(channel * kNbControllersPerChannel + controller)]
               : kOutside;
}

// On entry parameterValue holds the present value of the parameter, and on return the value to
// set. A result of false means that the parameter must not move; the value is then unchanged. For
// hook and scale, the caller should pass back the last returned value next time, because any
// difference is taken as a change made elsewhere.
bool MidiConfigManager::ComputeValueFromCC(std::int32_t controller, std::int32_t channel, std::int32_t mode,
                                           float value, float& parameterValue)
{
    if (mode == kTakeoverGlobal)
        mode = mGlobalTakeoverMode;
    if (mode == kTakeoverNone)
    {
        parameterValue = value;
        return true;
    }
    if (mode == kTakeoverLegacyRelative)
    {
        // For an input of n / 127, multiplying by 128 and cutting off the fraction gives n back
        // without a rounding error: 1 / 127 gives 1.008 and so 1, and the clamp brings 128 down to
        // 127.
        const std::int32_t v = std::clamp(static_cast<std::int32_t>(value * 128.0f), 0, 127);
        // Below 64 the byte is a step up, above 64 a step down of v - 64. So 1 becomes 65 / 127,
        // one above the centre, and 65 becomes 63 / 127, one below it. Both 0 and 64 give the
        // centre and mean no movement.
        if (v < 64)
            parameterValue = static_cast<float>(v + 64) / 127.0f;
        else if (v == 64)
            parameterValue = 64.0f / 127.0f;
        else
            parameterValue = static_cast<float>(128 - v) / 127.0f;
        return true;
    }
    if (mode != kTakeoverHook && mode != kTakeoverScale)
        return false;
    if (!ValidCell(controller, channel))
        return false;

    TakeoverState& state = mTakeoverStates[static_cast<std::size_t>(channel * kNbControllersPerChannel + controller)];
    bool result = false;
    // The parameter no longer has the value left by the last call, so something else has moved it.
    // The controller lets go and has to catch up again, which avoids a jump.
    if (state.caughtUp != 0 && state.lastParameterValue != parameterValue)
        state.caughtUp = 0;
    if (state.caughtUp == 0)
    {
        const float f = parameterValue;
        const float diff = value - f;
        if (std::fabs(diff) <= kCatchUpDistance)
            state.caughtUp = 1;
        else if (value == state.lastControllerValue)
        {
        }
        else if (mode == kTakeoverHook)
        {
            // Caught when the controller has reached or passed the parameter since its last
            // position. With the parameter at 0.5 and a move from 0.4 to 0.6, the product is -0.1
            // x 0.1, so it hooks on although neither position was close. A negative last position
            // means that none is known yet, so the first value can't count as a crossing.
            if (state.lastControllerValue >= 0.0f && (state.lastControllerValue - f) * diff <= 0.0f)
                state.caughtUp = 1;
        }
        else if (state.lastControllerValue >= 0.0f)
        {
            // Here g is the movement, h the room the parameter has left in that direction and l
            // the room the controller has left. The parameter follows in proportion to h / l, so
            // both tend to reach the end of the range together.
            const float g = value - state.lastControllerValue;
            const float h = g > 0.0f ? 1.0f - f : f;
            const float l = g > 0.0f ? 1.0f - value : value;
            float m = 0.0f;
            // With the controller at the end of its travel there is no room to divide by. The step
            // stays 0 and the parameter keeps its value.
            if (l != 0.0f)
            {
                if (h > l)
                    m = (g > 0.0f ? 1.0f : -1.0f) * std::max(std::fabs(g) * h / l, kMinScaleStep);
                else
                    m = g * h / l * kScaleSlowdown;
            }
            const float n = std::max(std::min(f + m, 1.0f), 0.0f);
            parameterValue = n;
            result = true;
            // If the step took the parameter to or past the controller, the two have met. The
            // block below then replaces the overshoot with the controller's own value in the same
            // call.
            if ((value - n) * diff <= 0.0f)
                state.caughtUp = 1;
        }
    }
    if (state.caughtUp != 0)
    {
        parameterValue = value;
        result = true;
    }
    // Stored even when nothing moved, as the next call needs this position to find the direction
    // or a crossing. The parameter value is stored after any change above, so that it matches what
    // the caller is about to set.
    state.lastControllerValue = value;
    state.lastParameterValue = parameterValue;
    return result;
}

// --- incoming controller values ----------------------------------------------------------------

const MidiAssignmentEntry* MidiConfigManager::FindIncomingAssignment(std::int32_t controller,
                                                                     std::int32_t channel) const
{
    if (!ValidCell(controller, channel))
        return nullptr;
    // Same index as in ControllerIndex, but without its assertions: a controller message outside
    // the table simply finds no assignment.
    const std::size_t index = static_cast<std::size_t>(channel * kNbControllersPerChannel + controller);
    if (mCurrentIndex >= 0)
    {
        const MidiAssignmentEntry& cell = mConfigs[static_cast<std::size_t>(mCurrentIndex)]->entries[index];
        // A cell unassigned in the user configuration doesn't end the search, so the controller
        // configuration fills the gaps the user has left. The returned pointer refers to the
        // record itself and shouldn't be kept across a change of configurations.
        if (cell.IsAssigned())
            return &cell;
    }
    if (mCurrentControllerIndex >= 0)
    {
        const MidiAssignmentEntry& cell =
            mControllerConfigs[static_cast<std::size_t>(mCurrentControllerIndex)]->entries[index];
        if (cell.IsAssigned())
            return &cell;
    }
    return nullptr;
}

float MidiConfigManager::ScaledControllerValue(const MidiAssignmentEntry& cell, float raw)
{
    // Maps a raw value from 0 to 1 onto the range of the cell. With min 127 and max 0 the range is
    // reversed, and a raw 0.25 gives 0.75.
    const float min = static_cast<float>(cell.min) / 127.0f;
    const float max = static_cast<float>(cell.max) / 127.0f;
    return min + raw * (max - min);
}

// Turns a raw controller value from 0 to 1 into the value for the parameter, given its current
// value. When it returns false the takeover is still waiting; outValue is then not written and the
// parameter should be left alone.
bool MidiConfigManager::ComputeParamValueFromIncomingCC(const MidiAssignmentEntry& cell, std::int32_t controller,
                                                        std::int32_t channel, float raw, float current,
                                                        float& outValue)
{
    const float min = static_cast<float>(cell.min) / 127.0f;
    const float max = static_cast<float>(cell.max) / 127.0f;
    // The clamp below needs ordered limits, and min may be above max in a reversed cell.
    const float low = std::min(min, max);
    const float high = std::max(min, max);
    // Relative handling comes before the other takeover modes: a cell marked relative ignores hook
    // and scale, since an encoder has no position to catch up with.
    if (cell.takeover == kTakeoverLegacyRelative || cell.relative == 1)
    {
        // A relative encoder steps from the current value: 64 is the centre. A legacy encoder
        // sends sign and magnitude, turned into the same centred form first.
        float centred = raw;
        if (cell.takeover == kTakeoverLegacyRelative)
            ComputeValueFromCC(controller, channel, kTakeoverLegacyRelative, raw, centred);
        // The step is scaled by the range. With the full range and a current value of 0.5, a
        // centred 65 / 127 gives 0.5 + 1 / 127, about 0.508. For a reversed range, max - min is
        // negative and the direction turns round.
        outValue = std::clamp(current + (centred - kRelativeCentre) * (max - min), low, high);
        return true;
    }
    const float target = min + raw * (max - min);
    if (cell.takeover == kTakeoverNone)
    {
        outValue = target;
        return true;
    }
    // Takeover compares the parameter with the scaled target, not with the raw value, so catching
    // up happens within the range of the cell. The global mode is passed on as it is and replaced
    // in ComputeValueFromCC.
    float value = current;
    if (!ComputeValueFromCC(controller, channel, cell.takeover, target, value))
        return false;
    outValue = value;
    return true;
}

// --- MIDI learn --------------------------------------------------------------------------------

std::int32_t MidiConfigManager::GetAssignedParamId(std::int32_t controller, std::int32_t channel) const
{
    // Looks only at the current user configuration. A cell filled by the controller configuration
    // alone reads as -1 here, even though FindIncomingAssignment would use it.
    if (!ValidCell(controller, channel))
        return -1;
    const MidiAssignmentEntry& cell = GetCurrentMIDIConfig().Cell(controller, channel);
    return cell.IsAssigned() ? cell.paramId : -1;
}

// Moves a parameter to the controller that was just touched. If parameter 5 is on controller 7 and
// learns controller 10, which holds parameter 9, then 9 is released, 5 leaves controller 7, and 5
// is put on 10. The result is true only when the assignment changed.
bool MidiConfigManager::LearnAssignment(std::int32_t paramId, std::int32_t controller, std::int32_t channel)
{
    if (paramId == -1 || !ValidCell(controller, channel))
        return false;
    std::int32_t oldController = -1;
    std::int32_t oldChannel = -1;
    GetMIDICCAssigned(paramId, oldController, oldChannel);
    // Returning early matters here: assigning again would reset the range and the relative flag of
    // the cell and lose its takeover progress.
    if (oldController == controller && oldChannel == channel)
        return false;
    const std::int32_t holder = GetAssignedParamId(controller, channel);
    if (holder != -1 && holder != paramId)
        SetMIDICCAssigned(holder, -1, -1);
    // The result is ignored, since false only means that the parameter had no cell before.
    SetMIDICCAssigned(paramId, -1, -1);
    return SetMIDICCAssigned(paramId, controller, channel);
}

// --- assignment messages -----------------------------------------------------------------------

MidiAssignmentMessage MidiConfigManager::BuildAssignmentMessage(std::int32_t paramId, std::int32_t controller,
                                                                std::int32_t channel) const
{
    MidiAssignmentMessage message;
    message.paramId = paramId;
    if (!ValidCell(controller, channel))
        return message; // unassignment: -1, -1, 0, 1, 0
    const MidiAssignmentEntry& cell = GetCurrentMIDIConfig().Cell(controller, channel);
    // The message describes what the cell holds now, not what the caller passed in, so it has to
    // be built after the edit it reports.
    message.paramId = cell.IsAssigned() ? cell.paramId : -1;
    message.controller = controller;
    message.channel = channel;
    message.min = static_cast<float>(cell.min) / 127.0f;
    message.max = static_cast<float>(cell.max) / 127.0f;
    message.relative = cell.relative == 1 ? 1 : 0;
    return message;
}

bool MidiConfigManager::ApplyAssignmentMessage(const MidiAssignmentMessage& message)
{
    // Controller -1 marks a release. It counts as applied even when no cell held the parameter.
    // The loop stops at the first call that finds nothing, and the number of cells bounds it in
    // any case.
    if (message.controller == -1)
    {
        // The sender released the parameter from every cell before sending one record: so do we
        // (SetMIDICCAssigned releases one cell per call).
        for (std::int32_t n = 0; n < kNbAssignableControllers && SetMIDICCAssigned(message.paramId, -1, -1); ++n)
        {
        }
        return true;
    }
    if (!ValidCell(message.controller, message.channel))
    {
        VLOG("midi", kLogError, "MidiConfigManager: assignment record out of range refused [CC ", message.controller,
             ",Ch", message.channel, "]");
        return false;
    }
    // The assignment must come first, because it sets the cell back to absolute mode and the full
    // range. Done last, it would wipe the flag and the bounds from the message.
    SetMIDICCAssigned(message.paramId, message.controller, message.channel);
    SetMIDICCRelative(message.relative != 0, message.controller, message.channel);
    SetMIDICCMinMax(message.min, message.max, message.controller, message.channel);
    return true;
}

// --- files -------------------------------------------------------------------------------------

bool MidiConfigManager::LoadMIDIConfigs(const std::string& path, bool toControllerList,
                                        const ParamIdFromName& resolver)
{
    const MidiConfigList target = toControllerList ? MidiConfigList::kController : MidiConfigList::kUser;
    XmlDocument document;
    std::string buffer;
    XmlNode* root = nullptr;
    // A failed open is treated alike whether it shows as an exception or as a null root: it is
    // logged and reported as false, before either list is touched.
    try
    {
        root = XmlTools::OpenRootNode(path, document, buffer, false);
    }
    catch (const std::exception&)
    {
        root = nullptr;
    }
    if (root == nullptr)
    {
        VLOG_LOC("midi", kLogError, " Error on opening XML file : filename_plug_prefmidi = ", path);
        return false;
    }
    try
    {
        std::vector<MidiConfigRecord> records;
        GetMidiConfigsFromXmlDocument(root, resolver, records);
        // Records go into the list before the default name is read. An exception further down
        // makes the call return false, but the configurations stored until then stay.
        for (const MidiConfigRecord& record : records)
        {
            const std::string name = record.GetName();
            // In the user list these two names are never replaced once present, while a record
            // with any other name replaces the earlier one. The test runs for each record, so it
            // also applies to a name repeated within the file.
            if (target == MidiConfigList::kUser && ExistsMIDIConfig(name, MidiConfigList::kUser) &&
                (name == kDefaultConfigName || name == kEmptyConfigName))
                continue;
            SetMIDIConfig(name, record, target);
        }
        XmlNode* defaultNode = root->first_node("defaultmidiconfig");
        XmlTools::RequireNode(defaultNode, __FILE__, __LINE__, "defaultmidiconfig");
        const XmlAttribute* nameAttr = defaultNode->first_attribute("name");
        XmlTools::RequireAttribute(nameAttr, __FILE__, __LINE__, "name");
        std::string defaultName = AttrText(nameAttr);
        if (!ExistsMIDIConfig(kEmptyConfigName, MidiConfigList::kUser))
        {
            MidiConfigRecord empty;
            empty.SetName(kEmptyConfigName);
            SetMIDIConfig(kEmptyConfigName, empty, target);
            if (defaultName.empty())
                defaultName = kEmptyConfigName;
        }
        // Comes last, because selecting needs the records in place: a default name not in the list
        // selects nothing.
        if (target == MidiConfigList::kUser)
            SetCurrentMIDIConfig(defaultName);
        else
            SetCurrentControllerMIDIConfig(defaultName);
        return true;
    }
    catch (const std::exception& error)
    {
        VLOG("description", kLogError, "[XML] Error on parse midi config file ", path, " : ", error.what());
    }
    catch (...)
    {
        VLOG("description", kLogError, "[XML] Error on parse midi config file ", path);
    }
    return false;
}

bool MidiConfigManager::LoadMIDIConfigs(const std::string& path)
{
    // Without a resolver, assignments that use the "param" attribute are refused, and those with
    // "paramid" are read normally.
    return LoadMIDIConfigs(path, false, ParamIdFromName());
}

void MidiConfigManager::LoadControllerMIDIConfigs(const std::string& path, const ParamIdFromName& resolver)
{
    // Turns the false result into an exception, so unlike the user file, a controller file that
    // can't be read has to be handled by the caller.
    if (!LoadMIDIConfigs(path, true, resolver))
        VTHROW("Failed to load controller MIDI Config on file " + path);
}

// With no single record it writes the default name and the whole user list. With one, it writes
// that record alone and no default node, a form that ImportMIDIConfigFromFile can read because it
// doesn't ask for a default.
bool MidiConfigManager::WriteDocument(const std::string& path, const std::string& defaultName,
                                      const MidiConfigRecord* single)
{
    try
    {
        XmlDocument document;
        XmlNode* root = XmlTools::CreateDocument(&document);
        if (root == nullptr)
        {
            VLOG_LOC("midi", kLogError, " Error on opening XML document.");
            return false;
        }
        if (single == nullptr)
        {
            XmlNode* defaultNode = XmlTools::AppendNode(&document, "defaultmidiconfig", root);
            XmlTools::AppendAttribute(&document, defaultNode, "name", defaultName);
            for (const auto& record : mConfigs)
                AddMidiConfigToXmlDocument(&document, root, *record);
        }
        else
            AddMidiConfigToXmlDocument(&document, root, *single);
        // A file that already holds these configurations is left as it is (every instance
        // writes the user's file as it ends).
        if (XmlTools::FileHoldsDocument(path, &document))
            return true;
        // Written beside the file and renamed over it once whole: a failed write leaves the
        // old file as it was.
        const std::string temporary = path + ".tmp";
        std::error_code ignored;
        if (!XmlTools::SaveDocument(temporary, &document))
        {
            // The clean-up removes only a regular file, so something else that happens to have the
            // temporary name is left in place. Its errors are ignored, as the failed save is what
            // gets reported.
            if (std::filesystem::is_regular_file(temporary, ignored))
                std::filesystem::remove(temporary, ignored);
            VLOG_LOC("midi", kLogError, " Failed to save midi config pref on file ", path);
            return false;
        }
        std::error_code renameError;
        // The temporary file is in the same directory as the target, so the rename stays within
        // one file system, and it replaces an existing file. The error code overload keeps a
        // failure here from throwing, so the temporary file can still be removed.
        std::filesystem::rename(temporary, path, renameError);
        if (renameError)
        {
            std::filesystem::remove(temporary, ignored);
            VLOG_LOC("midi", kLogError, " Failed to save midi config pref on file ", path, " : ", renameError.message());
            return false;
        }
        return true;
    }
    catch (const std::exception& error)
    {
        VLOG("description", kLogError, "[XML] Error on write midi config file ", path, " : ", error.what());
    }
    catch (...)
    {
        VLOG("description", kLogError, "[XML] Error on write midi config file ", path);
    }
    return false;
}

bool MidiConfigManager::SaveMIDIConfigs(const std::string& path)
{
    return WriteDocument(path, mCurrentConfigName, nullptr);
}

bool MidiConfigManager::ExportCurrentMIDIConfigOnFile(const std::string& path, const std::string& name)
{
    // Works on a copy, so the exported file can carry another name while the configuration in the
    // list keeps its own.
    MidiConfigRecord copy = GetCurrentMIDIConfig();
    copy.SetName(name);
    return WriteDocument(path, std::string(), &copy);
}

// Adds the configurations of a file to the user list under free names instead of replacing those
// already there. The current selection isn't changed, and a default named in the file isn't read.
bool MidiConfigManager::ImportMIDIConfigFromFile(const std::string& path)
{
    XmlDocument document;
    std::string buffer;
    XmlNode* root = nullptr;
    try
    {
        root = XmlTools::OpenRootNode(path, document, buffer, false);
    }
    catch (const std::exception&)
    {
        root = nullptr;
    }
    if (root == nullptr)
    {
        VLOG_LOC("midi", kLogError, " Error on opening XML file : filename_plug_prefmidi = ", path);
        return false;
    }
    try
    {
        std::vector<MidiConfigRecord> records;
        GetMidiConfigsFromXmlDocument(root, ParamIdFromName(), records);
        for (MidiConfigRecord& record : records)
        {
            std::string name = record.GetName();
            // If "Live" is taken, "Live_1" is tried and then "Live_1_1". The size limit makes the
            // loop end. Records are stored one at a time, so two with the same name in one file
            // are told apart as well.
            while (ExistsMIDIConfig(name) && name.size() < 100)
                name += "_1";
            record.SetName(name);
            // The name is read back from the record because SetName may have cut it. The search
            // must use the stored form.
            SetMIDIConfig(record.GetName(), record);
        }
        return true;
    }
    catch (const std::exception& error)
    {
        VLOG("description", kLogError, "[XML] Error on parse midi config file ", path, " : ", error.what());
    }
    catch (...)
    {
        VLOG("description", kLogError, "[XML] Error on parse midi config file ", path);
    }
    return false;
}

} // namespace Velmora::JuceVelmoraLib
