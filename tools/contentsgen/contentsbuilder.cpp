/*
 * Turns the engine's parameter list and the display table into two XML texts: the contents file,
 * which declares the plug-in's parameters, and the mapping file, which lists the continuous
 * parameters a macro can be mapped to. Both builders start with Sort, which checks the names,
 * checks that program 2 mirrors program 1 and divides the parameters into sections; they then
 * write section by section through a Writer. Names come from the display table first, with the
 * engine's texts or the key itself as fallback. A contradiction between the inputs throws, so the
 * caller gets a complete text or none.
 */
#include "tools/contentsgen/contentsbuilder.h"

#include "tools/contentsgen/displaytable.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>

namespace Velmora::ContentsGen {

namespace {

// --- names ---------------------------------------------------------------------------------

// Host parameters linked to VST3 controller numbers, with the engine key behind them (empty:
// nothing in the engine stands behind that controller). A linked engine parameter is written
// under the controller's name only, unless it keeps a host parameter of its own as well.
struct ControllerLink
{
    const char* mName;
    const char* mDisplay;
    const char* mEngineKey;
    // When true, Sort leaves the key out of its linked set, so the parameter is written twice:
    // under the controller's name with the engine key as processor_paramname, and again under its
    // own name in its usual section.
    bool mEngineKeepsOwnParam = false;
};

// The mod wheel is the lever's push: it opens the performance LFO's gate (the "LFO Trigger"
// switch, which stays a preset parameter of its own), so the lever's LFO amounts to the
// oscillators and the filter follow the wheel.
constexpr ControllerLink kControllerLinks[] = {
    {"VST3_PitchBend", "Pitch Bend", "PWheel"},
    {"VST3_AfterTouch", "Aftertouch", "AFTERTOUCH"},
    {"VST3_CtrlSustainOnOff", "Sustain Pedal", "HoldPedal"},
    {"VST3_CtrlSustenutoOnOff", "Sostenuto Pedal", ""},
    {"VST3_CtrlSoftPedalOnOff", "Soft Pedal", ""},
    {"VST3_CtrlExpression", "Expression", ""},
    {"VST3_CtrlModWheel", "Mod Wheel", "LFOTrBtn", true},
    {"VST3_CtrlBreath", "Breath", ""},
    {"VST3_CtrlAllNotesOff", "All Notes Off", "PANIC"},
    {"VST3_CtrlAllSoundsOff", "All Sounds Off", ""},
    {"VST3_CtrlOmniModeOff", "Omni Mode Off", ""},
    {"VST3_CtrlOmniModeOn", "Omni Mode On", ""},
    {"VST3_CtrlPolyModeOnOff", "Mono Mode", ""},
    {"VST3_CtrlPolyModeOn", "Poly Mode", ""},
};

// Engine parameters that are internal: commands and state the plug-in drives itself.
bool IsInternalEngineKey(const std::string& key)
{
    // The set is built once, on the first call. Key colours are matched by prefix instead because
    // they are numbered; rfind with position 0 only tests the start of the key, so it acts as a
    // "starts with".
    static const std::set<std::string> keys = {"TOOLTIP_TEXT", "TOOLTIP_UPDATE", "PresetLoading", "UNUSED"};
    return keys.count(key) != 0 || key.rfind("NoteColor", 0) == 0;
}

// The read-only outputs the engine reports (Nebulo X/Y, cosine, sine, LFO LED, sequencer step).
bool IsEngineOutputKey(const std::string& key) { return key.rfind("kParameter", 0) == 0; }

// Written as processor_paramname where a parameter has no engine parameter behind it, such as the
// macros, the keyboard notes and controllers without an engine key.
const char* kDontTransmit = "DONT_TRANSMIT_TO_ENGINE";

// Name prefixes of the macros' mapping and amount parameters; the macro number and the mapping
// number (one digit each) follow, so that a macro's mappings share the family prefix up to the
// macro's digit.
const std::string kMappingPrefix = "MacroMap";
const std::string kAmountPrefix = "MacroAmt";
// Macros count from 1 and mappings from 0, hence the different limits. With two digits the joined
// names would collide: macro 1 mapping 11 and macro 11 mapping 1 would both end in 111.
static_assert(kMacroCount <= 9 && kMappingsPerMacro <= 10, "macro and mapping numbers are single digits");

// --- values ----------------------------------------------------------------------------------

// Shortest text that reads back as the same float.
std::string FloatText(float value)
{
    // to_chars ignores the locale, so the decimal separator is a point on every machine. It writes
    // no terminating zero, which is why the string is built from the returned end pointer.
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// Works character by character on the source text, so the ampersands it inserts are not escaped
// again. Text that is already escaped would be: "&lt;" becomes "&amp;lt;". Callers therefore pass
// plain text.
std::string Escape(const std::string& text)
{
    std::string out;
    for (char c : text)
        switch (c)
        {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += c;
        }
    return out;
}

// --- writer ----------------------------------------------------------------------------------

class Writer
{
public:
    // The text goes out as given, without escaping, so values must already have passed through
    // Attr. depth must not be negative, since it is cast to an unsigned length; each level indents
    // by two spaces.
    void Line(int depth, const std::string& text) { mOut << std::string(static_cast<std::size_t>(2 * depth), ' ') << text << '\n'; }
    std::string Text() const { return mOut.str(); }

private:
    std::ostringstream mOut;
};

// The leading space lets calls be chained directly behind an element name or each other. Only the
// value is escaped, so name has to be a valid XML attribute name.
std::string Attr(const char* name, const std::string& value) { return std::string(" ") + name + "=\"" + Escape(value) + "\""; }

// Attributes of one engine parameter (without the element's name). shown: a parameter that the
// user sees, which needs display data.
std::string EngineParamAttributes(const EngineParam& p, bool shown)
{
    // Three kinds of parameter get different attributes, and the order of the tests matters. Data
    // parameters are handled first, so they get a size and no default even if they report steps.
    // Stepped ones get nothing here, because WriteEngineParam adds their items and default. Only
    // continuous ones reach the display mapping and the normalised default.
    std::string a;
    if (p.mIsData)
    {
        a += Attr("datasize", std::to_string(p.mDataSize));
        a += Attr("notsetmodified", "1");
        return a;
    }
    if (p.mSteps > 0)
        return a; // items and default_item are written as children / by the caller
    if (shown)
    {
        // A visible continuous parameter without a display row stops the generation, so a new
        // engine parameter cannot reach the host without a range and unit having been decided.
        // Hidden ones pass shown = false and skip the lookup.
        const auto d = FindContinuousDisplay(p.mName);
        if (!d)
            throw std::runtime_error("the display table shows the continuous engine parameter " + p.mName +
                                     " in no way: add a row to tools/contentsgen/displaytable.inc");
        a += Attr("mapping", d->mCurve);
        a += Attr("mapping-min", FloatText(d->mMin));
        a += Attr("mapping-max", FloatText(d->mMax));
        // A negative precision and an empty unit both mean "not given", and the attribute is then
        // left out. A precision of 0 is a real setting and is written.
        if (d->mPrecision >= 0)
            a += Attr("mapping-precision", std::to_string(d->mPrecision));
        if (!d->mUnit.empty())
            a += Attr("unit", d->mUnit);
    }
    float def = p.mDefault;
    // The negated comparison also catches NaN, which fails every comparison and would slip through
    // a plain "def < 0" test. Both it and negative defaults become 0; values above 1 become 1.
    if (!(def >= 0.0f))
        def = 0.0f;
    if (def > 1.0f)
        def = 1.0f;
    a += Attr("defaultvalnorm", FloatText(def));
    return a;
}

} // namespace

// Starts from the engine's item texts and lets the display table replace the uninformative ones,
// then insists on a full set of distinct, non-empty names. Sort also calls it to compare the two
// programs, so a naming error can surface there before any text is written.
std::vector<std::string> ItemNamesFor(const EngineParam& p)
{
    const std::vector<std::string>& engine = p.mItemTexts;
    if (engine.size() != p.mSteps)
        throw std::runtime_error("the engine gave " + std::to_string(engine.size()) + " item texts for " + p.mName +
                                 ", which has " + std::to_string(p.mSteps) + " steps");
    std::vector<std::string> names = engine;
    std::optional<std::vector<std::string>> chosen;
    if (p.mStepSource == StepSource::Declared)
        chosen = FindDeclaredSteps(p.mName);
    else
        chosen = FindItemNames(p.mName);
    if (chosen)
    {
        // For steps the engine reports itself, the table may name just the first items: texts 0,
        // 1, 2 with the names Off, On give Off, On, 2. For declared steps the two counts must
        // agree exactly.
        if (chosen->size() > names.size() || (p.mStepSource == StepSource::Declared && chosen->size() != names.size()))
            throw std::runtime_error("the display table names " + std::to_string(chosen->size()) + " items of " +
                                     p.mName + ", which has " + std::to_string(names.size()));
        for (std::size_t i = 0; i < chosen->size(); ++i)
        {
            // A name may stand only where the engine's own text says nothing: a bare number, an
            // empty text or one repeated by another item.
            const std::string& text = engine[i];
            // Repeats are counted in the engine's untouched list, not in names, so replacements
            // made earlier in the loop cannot change the decision for later items. A table name
            // equal to the engine's text is accepted in any case.
            const bool repeated = std::count(engine.begin(), engine.end(), text) > 1;
            if (!IsBareNumber(text) && !repeated && text != (*chosen)[i])
                throw std::runtime_error("the display table calls item " + std::to_string(i) + " of " + p.mName +
                                         " '" + (*chosen)[i] + "', the engine '" + text + "'");
            names[i] = (*chosen)[i];
        }
    }
    // Checked after the replacements, because a table name can clash with an engine text that was
    // kept: 0, 1, Off with item 0 named Off would give two items called Off.
    std::set<std::string> distinct;
    for (std::size_t i = 0; i < names.size(); ++i)
    {
        if (names[i].empty())
            throw std::runtime_error("item " + std::to_string(i) + " of " + p.mName + " has no name");
        if (!distinct.insert(names[i]).second)
            throw std::runtime_error("two items of " + p.mName + " are called '" + names[i] + "'");
    }
    return names;
}

namespace {

void WriteItems(Writer& w, int depth, const EngineParam& p)
{
    for (const std::string& name : ItemNamesFor(p))
        w.Line(depth, "<item" + Attr("text", name) + "/>");
}

// The item the engine chooses for its initial value (the nearest step).
std::uint32_t DefaultItem(const EngineParam& p)
{
    // Spreads the 0 to 1 default over n - 1 intervals and rounds to the nearest item: with 4
    // items, 0.4 gives floor(1.2 + 0.5) = 1 and 0.5 gives floor(1.5 + 0.5) = 2. Zero, negative and
    // NaN defaults select item 0, and a default above 1 is held at the last item.
    const std::uint32_t n = p.mSteps;
    if (n <= 1 || !(p.mDefault > 0.0f))
        return 0;
    const double d = std::floor(static_cast<double>(n - 1) * static_cast<double>(p.mDefault) + 0.5);
    return d >= n ? n - 1 : static_cast<std::uint32_t>(d);
}

// One engine parameter as a "param" element. name: the file name (inside a block, the part after
// the block prefix); engineKey: the engine's key, written only when it differs from the name the
// file composes.
void WriteEngineParam(Writer& w, int depth, const EngineParam& p, const std::string& name, const std::string& display,
                      bool shown, const std::string& extra)
{
    // The caller passes any processor_paramname or flags in extra, as finished attributes. They
    // are appended unchecked, so extra must not repeat an attribute already written here; XML
    // forbids the same attribute twice in one element.
    std::string head = "<param" + Attr("name", name) + Attr("display_name", display);
    head += EngineParamAttributes(p, shown);
    // Item 0 is left implicit, so default_item appears only for another item. Data parameters are
    // excluded here and take the self-closing form below even when they report steps.
    if (p.mSteps > 0 && !p.mIsData)
        if (const std::uint32_t item = DefaultItem(p); item != 0)
            head += Attr("default_item", std::to_string(item));
    head += extra;
    if (p.mSteps == 0 || p.mIsData)
    {
        w.Line(depth, head + "/>");
        return;
    }
    w.Line(depth, head + ">");
    WriteItems(w, depth + 1, p);
    w.Line(depth, "</param>");
}

std::string ChooseDisplay(const std::string& key, const TableRow* row, bool inProgramBlock)
{
    // Inside the program block the name is used without "Upper" or "Lower", because the block
    // element carries those as its own display names. If the program table has no entry, the
    // general lookup runs on the full key.
    if (inProgramBlock)
    {
        if (auto d = FindProgramDisplayName(key.substr(6)))
            return *d;
    }
    return DisplayNameFor(key, row != nullptr ? row->mDisplayName : std::string());
}

} // namespace

std::string DisplayNameFor(const std::string& key, const std::string& tableDisplayName)
{
    // Keys have the form PROG1_Name: index 4 is the program digit, index 5 the underscore, and the
    // rest starts at 6. The size test guarantees that this rest is not empty.
    if (key.size() > 6 && key.rfind("PROG", 0) == 0 && key[5] == '_')
        if (auto d = FindProgramDisplayName(key.substr(6)))
            return (key[4] == '1' ? "Upper " : "Lower ") + *d;
    if (auto d = FindDisplayName(key))
        return *d;
    // The last source before splitting the key into words. A table name that merely repeats the
    // key or contains an underscore is treated as an identifier rather than a label and is passed
    // over.
    if (!tableDisplayName.empty() && tableDisplayName != key && tableDisplayName.find('_') == std::string::npos)
        return tableDisplayName;
    return SplitWords(key);
}

std::string MacroName(int macro) { return "Macro" + std::to_string(macro); }

std::string MappingParamName(int macro, int mapping)
{
    // The mapping number is zero-based, so macro 2 with mapping 3 gives MacroMap23, which
    // BuildContents displays as "Macro 2 Mapping 4".
    return kMappingPrefix + std::to_string(macro) + std::to_string(mapping);
}

std::string AmountParamName(int macro, int mapping)
{
    return kAmountPrefix + std::to_string(macro) + std::to_string(mapping);
}

namespace {

// The engine parameters sorted into the sections of the file.
struct Sections
{
    // The maps and lists hold pointers into the two vectors given to Sort, so a Sections object is
    // valid only while those vectors exist and are not resized. If a key has several table rows,
    // the last one wins.
    std::map<std::string, const TableRow*> rowsByKey;
    std::map<std::string, const EngineParam*> byName;
    std::vector<const EngineParam*> program1, program2, global, outputs, internal;

    const TableRow* RowOf(const std::string& key) const
    {
        auto it = rowsByKey.find(key);
        return it != rowsByKey.end() ? it->second : nullptr;
    }
};

Sections Sort(const std::vector<EngineParam>& engine, const std::vector<TableRow>& table)
{
    Sections sections;
    for (const TableRow& r : table)
        if (!r.mKey.empty())
            sections.rowsByKey[r.mKey] = &r;

    // Names are the lookup keys from here on, so empty and duplicate ones are rejected first;
    // otherwise byName would silently keep just the last of two equal names.
    std::set<std::string> seen;
    for (const EngineParam& p : engine)
    {
        if (p.mName.empty())
            throw std::runtime_error("engine parameter " + std::to_string(p.mId) + " has no name");
        if (!seen.insert(p.mName).second)
            throw std::runtime_error("engine parameter name used twice: " + p.mName);
    }

    std::set<std::string> linkedKeys;
    for (const ControllerLink& link : kControllerLinks)
        if (*link.mEngineKey != '\0' && !link.mEngineKeepsOwnParam)
            linkedKeys.insert(link.mEngineKey);

    // Per-program parameters: program 1 keys in id order; program 2 must mirror them.
    for (const EngineParam& p : engine)
    {
        // Entered before the linked keys are skipped, because BuildContents still has to find
        // those parameters when it writes the controllers. Skipping them afterwards keeps them out
        // of every section list.
        sections.byName[p.mName] = &p;
        const TableRow* row = sections.RowOf(p.mName);
        // The name pattern alone is not enough: the table row must also assign a program. A PROG1_
        // key without such a row ends up among the global parameters under its full name, unless
        // an earlier test claims it.
        const bool perProgram = row != nullptr && row->mProgram != 0 && p.mName.size() > 6 && p.mName[5] == '_' &&
                                p.mName.rfind("PROG", 0) == 0;
        if (linkedKeys.count(p.mName) != 0)
            continue;
        // The order of these tests decides the section. Data parameters count as internal whatever
        // their name, so the program, global and output lists never contain one.
        if (IsInternalEngineKey(p.mName) || p.mIsData)
            sections.internal.push_back(&p);
        else if (IsEngineOutputKey(p.mName))
            sections.outputs.push_back(&p);
        else if (perProgram && p.mName[4] == '1')
            sections.program1.push_back(&p);
        else if (perProgram && p.mName[4] == '2')
            sections.program2.push_back(&p);
        else
            sections.global.push_back(&p);
    }
    const auto& program1 = sections.program1;
    const auto& program2 = sections.program2;
    // The sizes must match before the loop, which uses program 1's positions to index program 2.
    // The comparison is by position, so both programs must also list their parameters in the same
    // order.
    if (program1.size() != program2.size())
        throw std::runtime_error("program 2 has " + std::to_string(program2.size()) + " parameters, program 1 " +
                                 std::to_string(program1.size()));
    for (std::size_t i = 0; i < program1.size(); ++i)
    {
        const EngineParam& a = *program1[i];
        const EngineParam& b = *program2[i];
        // Step counts are compared before item names, so ItemNamesFor runs only for parameters
        // with equally many steps. Since it looks names up by full key, a table entry that renames
        // an item in one program alone also fails here.
        if (a.mName.substr(6) != b.mName.substr(6) || a.mValuesNb != b.mValuesNb || a.mIsData != b.mIsData ||
            a.mSteps != b.mSteps || (a.mSteps > 0 && ItemNamesFor(a) != ItemNamesFor(b)))
            throw std::runtime_error("program 2 parameter " + b.mName + " does not mirror " + a.mName);
    }
    return sections;
}

} // namespace

std::string BuildMappingFile(const std::vector<EngineParam>& engine, const std::vector<TableRow>& table)
{
    const Sections sections = Sort(engine, table);
    Writer w;
    w.Line(0, "<?xml version=\"1.0\" encoding=\"utf-8\"?>");
    w.Line(0, std::string("<!-- ") + kRegenerateNote + " -->");
    w.Line(0, "<rootnode>");
    w.Line(1, std::string("<!-- one family per macro (") + kMappingPrefix +
                  "1 ...): the continuous parameters of both programs and of the performance section -->");
    w.Line(1, "<block" + Attr("name", kMappingPrefix) + Attr("nbblock", std::to_string(kMacroCount)) + ">");
    w.Line(2, "<param" + Attr("name", "") + Attr("dest_slot", "0") + Attr("default_mapping", "0") +
                  Attr("allow_empty", "1") + ">");
    // Only parameters without steps become destinations. Outputs, internal parameters and engine
    // keys written solely under a controller's name are in none of these three lists, so they
    // cannot be mapped.
    for (const auto* list : {&sections.program1, &sections.program2, &sections.global})
        for (const EngineParam* p : *list)
            if (p->mSteps == 0)
                w.Line(3, "<dest" + Attr("name", p->mName) + "/>");
    w.Line(2, "</param>");
    w.Line(1, "</block>");
    w.Line(0, "</rootnode>");
    return w.Text();
}

std::string BuildContents(const std::vector<EngineParam>& engine, const std::vector<TableRow>& table,
                          const std::string& version)
{
    const Sections sections = Sort(engine, table);
    auto rowOf = [&](const std::string& key) { return sections.RowOf(key); };
    const auto& byName = sections.byName;
    const auto& program1 = sections.program1;
    const auto& global = sections.global;
    const auto& outputs = sections.outputs;
    const auto& internal = sections.internal;

    Writer w;
    w.Line(0, "<?xml version=\"1.0\" encoding=\"utf-8\"?>");
    w.Line(0, std::string("<!-- ") + kRegenerateNote + " -->");
    w.Line(0, "<rootnode" + Attr("version", version) + ">");
    w.Line(1, "<processor" + Attr("instance", kProcessorInstance) + Attr("libname", kProcessorLibrary) +
                  Attr("libpath", kProcessorFolder) + Attr("libpath64", kProcessorFolder) + "/>");

    // --- host-visible ---
    w.Line(1, "<vst>");
    w.Line(2, "<!-- MIDI controllers the host may deliver as parameters -->");
    for (const ControllerLink& link : kControllerLinks)
    {
        const std::string engineKey = link.mEngineKey;
        auto it = byName.find(engineKey);
        // A controller whose engine key is unknown to this engine is written like one without a
        // key, so the host still sees the full set of controllers and generation does not fail.
        if (engineKey.empty() || it == byName.end())
        {
            w.Line(2, "<param" + Attr("name", link.mName) + Attr("display_name", link.mDisplay) +
                          Attr("processor_paramname", kDontTransmit) + Attr("notsetmodified", "1") + "/>");
            continue;
        }
        WriteEngineParam(w, 2, *it->second, link.mName, link.mDisplay, true,
                         Attr("processor_paramname", engineKey) + Attr("notsetmodified", "1"));
    }

    w.Line(2, "<!-- the two programs: Upper (PROG1_) and Lower (PROG2_) -->");
    w.Line(2, "<block" + Attr("name", "PROG") + Attr("nbblock", "2") + Attr("block1_displayname", "Upper") +
                  Attr("block2_displayname", "Lower") + ">");
    // Only program 1 is written, with PROG1_ cut from each name; nbblock makes the entries stand
    // for both programs. This relies on the mirror check in Sort, because defaults and display
    // data are also taken from program 1 alone.
    for (const EngineParam* p : program1)
        WriteEngineParam(w, 3, *p, p->mName.substr(6), ChooseDisplay(p->mName, rowOf(p->mName), true), true, "");
    w.Line(2, "</block>");

    w.Line(2, "<!-- performance, play mode, arpeggiator and stereo effects -->");
    for (const EngineParam* p : global)
        WriteEngineParam(w, 2, *p, p->mName, ChooseDisplay(p->mName, rowOf(p->mName), false), true, "");

    w.Line(2, "<!-- macros: each drives up to " + std::to_string(kMappingsPerMacro) + " parameters -->");
    for (int k = 1; k <= kMacroCount; ++k)
    {
        const std::string n = std::to_string(k);
        // Names just the first mapping and amount parameter; nb_mapping gives how many follow. The
        // matching parameters are declared in the internal section below, built by the same two
        // name functions, so the references stay in step.
        w.Line(2, "<param" + Attr("name", MacroName(k)) + Attr("display_name", "Macro " + n) +
                      Attr("processor_paramname", kDontTransmit) + Attr("mappable", "1") +
                      Attr("mapping_param", MappingParamName(k, 0)) + Attr("amount_param", AmountParamName(k, 0)) +
                      Attr("nb_mapping", std::to_string(kMappingsPerMacro)) + Attr("mapped_slot", "0") +
                      Attr("mapping", "linear") + Attr("mapping-min", "0") + Attr("mapping-max", "100") +
                      Attr("mapping-precision", "0") + Attr("unit", "%") + Attr("defaultvalnorm", "0") + "/>");
    }

    w.Line(2, "<!-- read-only engine outputs -->");
    for (const EngineParam* p : outputs)
        WriteEngineParam(w, 2, *p, p->mName, ChooseDisplay(p->mName, rowOf(p->mName), false), true,
                         Attr("automatable", "0") + Attr("enginelistener", "1") + Attr("notsetmodified", "1"));
    w.Line(1, "</vst>");

    // --- internal ---
    const std::string noEngine = Attr("processor_paramname", kDontTransmit);
    w.Line(1, "<internal>");
    w.Line(2, "<param" + Attr("name", "PluginEnabled") + Attr("display_name", "Plug-in Enabled") + noEngine +
                  Attr("defaultvalnorm", "1") + "/>");
    w.Line(2, "<param" + Attr("name", "MIDI Assign") + noEngine + Attr("defaultvalnorm", "0") +
                  Attr("notsetmodified", "1") + "/>");
    // The literal bypasses the clamping in EngineParamAttributes, so -1 reaches the file as
    // written.
    w.Line(2, "<param" + Attr("name", "CurrentParamIdSelectedForMidiCCAssignment") + noEngine +
                  Attr("defaultvalnorm", "-1") + Attr("notsetmodified", "1") + "/>");
    w.Line(2, "<param" + Attr("name", "MIDI Channel") + noEngine + Attr("savedinpreset", "0") + ">");
    w.Line(3, "<item text=\"All\"/>");
    w.Line(3, "<item from=\"1\" to=\"16\"/>");
    w.Line(2, "</param>");
    w.Line(2, "<param" + Attr("name", "ParamIdMidiAssignmentChanged") + Attr("datasize", "24") +
                  Attr("notsetmodified", "1") + noEngine + "/>");
    w.Line(2, "<param" + Attr("name", "CPU") + noEngine + Attr("defaultvalnorm", "0") + Attr("notsetmodified", "1") + "/>");

    w.Line(2, "<!-- keyboard display: key states from the audio component, key colours from the engine -->");
    for (int k = 1; k <= 128; ++k)
        w.Line(2, "<param" + Attr("name", "KeyboardNote" + std::to_string(k)) +
                      Attr("display_name", "Keyboard Note " + std::to_string(k)) + noEngine +
                      Attr("defaultvalnorm", "0") + Attr("notsetmodified", "1") + "/>");
    // All 128 colours are required, numbered from 1, and a gap throws. PresetLoading below is
    // optional by contrast and is simply left out when the engine lacks it.
    for (int k = 1; k <= 128; ++k)
    {
        const std::string name = "NoteColor" + std::to_string(k);
        auto it = byName.find(name);
        if (it == byName.end())
            throw std::runtime_error("the engine has no key colour parameter " + name);
        WriteEngineParam(w, 2, *it->second, name, DisplayNameFor(name, ""), false,
                         Attr("notsetmodified", "1") + Attr("enginelistener", "1"));
    }

    w.Line(2, "<!-- plug-in state and controls -->");
    {
        auto it = byName.find("PresetLoading");
        if (it != byName.end())
            WriteEngineParam(w, 2, *it->second, "PresetLoading", "Preset Loading", false, Attr("notsetmodified", "1"));
    }
    for (const ControlParam& c : ControlParams())
    {
        // Control parameters share one name space with the engine's, so a clash is an error even
        // if the engine parameter was written in another section.
        if (byName.count(c.mName) != 0)
            throw std::runtime_error("the control parameter " + c.mName + " has the name of an engine parameter");
        std::string head = "<param" + Attr("name", c.mName) + Attr("display_name", c.mDisplayName);
        if (c.mItems.empty())
        {
            // mAttributes is inserted as raw XML, unlike the values around it, so it must already
            // be escaped and must not repeat name, display_name or the default attribute.
            w.Line(2, head + Attr("defaultvalnorm", FloatText(c.mDefault)) + " " + c.mAttributes + "/>");
            continue;
        }
        // The negative test has to come first, since the cast would turn -1 into a huge index.
        // Valid items run from 0 to size - 1.
        if (c.mDefaultItem < 0 || static_cast<std::size_t>(c.mDefaultItem) >= c.mItems.size())
            throw std::runtime_error("the default item of " + c.mName + " is out of range");
        if (c.mDefaultItem != 0)
            head += Attr("default_item", std::to_string(c.mDefaultItem));
        w.Line(2, head + " " + c.mAttributes + ">");
        for (const ControlItem& item : c.mItems)
            w.Line(3, "<item" + Attr("text", item.mText) +
                          (item.mValue ? Attr("processorvalue", std::to_string(*item.mValue)) : std::string()) + "/>");
        w.Line(2, "</param>");
    }

    w.Line(2, "<!-- macro names, mappings and mapping amounts (slot 0) -->");
    for (int k = 1; k <= kMacroCount; ++k)
        w.Line(2, "<param" + Attr("name", "MacroName" + std::to_string(k)) +
                      Attr("display_name", "Macro " + std::to_string(k) + " Name") + noEngine +
                      Attr("datasize", std::to_string(kMacroNameSize)) + Attr("is_macro_name_param", "1") + "/>");
    // Mappings and amounts are written in two separate passes, so that each family stands
    // together, ordered by macro and then by slot. Amounts default to 1, while mappings carry no
    // default.
    for (int k = 1; k <= kMacroCount; ++k)
        for (int j = 0; j < kMappingsPerMacro; ++j)
            w.Line(2, "<param" + Attr("name", MappingParamName(k, j)) +
                          Attr("display_name", "Macro " + std::to_string(k) + " Mapping " + std::to_string(j + 1)) +
                          noEngine + Attr("is_mapping_param", "1") + "/>");
    for (int k = 1; k <= kMacroCount; ++k)
        for (int j = 0; j < kMappingsPerMacro; ++j)
            w.Line(2, "<param" + Attr("name", AmountParamName(k, j)) +
                          Attr("display_name", "Macro " + std::to_string(k) + " Amount " + std::to_string(j + 1)) +
                          noEngine + Attr("is_mapping_amount_param", "1") + Attr("defaultvalnorm", "1") + "/>");

    w.Line(2, "<!-- engine commands -->");
    for (const EngineParam* p : internal)
    {
        // These were already written above, in the keyboard and state parts; without the skip
        // their names would be declared twice.
        if (p->mName == "PresetLoading" || p->mName.rfind("NoteColor", 0) == 0)
            continue;
        WriteEngineParam(w, 2, *p, p->mName, DisplayNameFor(p->mName, ""), false,
                         p->mIsData ? std::string() : Attr("notsetmodified", "1"));
    }
    w.Line(1, "</internal>");
    w.Line(0, "</rootnode>");
    return w.Text();
}

} // namespace Velmora::ContentsGen
