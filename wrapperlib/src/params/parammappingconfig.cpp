// Reading of the parameter mapping file ("mapping.pref.xml") into the mapping families.

#include "basictools/cexception.h"
#include "basictools/clog.h"
#include "basictools/numbertools.h"
#include "basictools/resources.h"
#include "basictools/xmltools.h"
#include "jucevelmoralib/src/preset/instrumentcatalogue.h"
#include "wrapperlib/src/params/parammappingmgr.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace Velmora::WrapperLib {

namespace {

// Turns the nested block and param nodes of an XML file into a flat list of mapping families.
// LoadConfigFile copies the manager's current families, points mParsing at the copy and lets
// LoadMappedParams walk the tree; ReadFamily appends a family for each visit of a param node and
// passes it to the reader for its kind of page. Failures travel as a false return or as an
// exception, and both end in LoadConfigFile, which stores the copy whichever way the reading went.
// ShareFamilies then lets managers with equal lists hold one immutable copy.
constexpr const char* kLoadLocation = "Velmora::WrapperLib::ParamMappingMgr::LoadMappedParams";

bool HasChild(XmlNode* node, const char* name)
{
    return node->first_node(name) != nullptr;
}

std::string RequiredText(XmlNode* node, const char* attribute)
{
    const XmlAttribute* found = node->first_attribute(attribute);
    // The pointer is dereferenced right after this call, so a null one must not get past it.
    XmlTools::RequireAttribute(found, kLoadLocation, __LINE__, attribute);
    return std::string(found->value(), found->value_size());
}

std::uint32_t ToUnsigned(const std::string& text)
{
    std::size_t used = 0;
    const unsigned long value = std::stoul(text, &used);
    // stoul accepts a minus sign and wraps the result. Where unsigned long has 32 bits, "-1"
    // becomes 4294967295 and passes the range test, so the sign is looked for in the text. Where
    // it has 64 bits, the range test stops values such as 4294967296, which the cast would cut to
    // 0.
    if (value > std::numeric_limits<std::uint32_t>::max() || text.find('-') != std::string::npos)
        throw std::out_of_range("stoul");
    return static_cast<std::uint32_t>(value);
}

bool OptionalBool(XmlNode* node, const char* attribute, bool fallback)
{
    const XmlAttribute* found = node->first_attribute(attribute);
    return found == nullptr ? fallback : XmlTools::ReadBoolAttribute(found, node->name());
}

} // namespace

bool ParamMappingMgr::LoadConfig()
{
    return LoadConfigFile(Resources::GetInstance()->GetResourcesFolder() + "/mapping.pref.xml");
}

// False with the families untouched if the file can't be opened; true once the whole tree was
// read. Loading adds to the families already held, so reading the same file twice stores its
// entries twice, and FindFamily then returns the earlier ones.
bool ParamMappingMgr::LoadConfigFile(const std::string& path)
{
    {
        std::ifstream probe(path);
        if (!probe.is_open())
        {
            VLOG_LOC("parameters", kLogInfo, " No param mapping file : ", path);
            return false;
        }
    }
    // Families read before a failure stay, as they were appended.
    std::vector<MappingFamily> families = *mFamilies;
    // ReadFamily appends through this pointer. It refers to a local, so it must be cleared before
    // the function ends, also after an exception; the catch blocks therefore fall through to the
    // reset instead of returning.
    mParsing = &families;
    bool loaded = false;
    try
    {
        // rapidxml nodes point into the parsed text instead of copying it, so document and buffer
        // have to stay in scope until LoadMappedParams is done.
        XmlDocument document;
        std::string buffer;
        XmlNode* root = XmlTools::OpenRootNode(path, document, buffer, false);
        if (root == nullptr)
            VLOG_LOC("parameters", kLogError, " Error on opening mapping XML file : ", path);
        else
            loaded = LoadMappedParams(root, std::string());
    }
    catch (const std::exception& error)
    {
        VLOG("parameters", kLogError, "[XML] Error on parse mapping file ", path, " : ", error.what());
    }
    catch (...)
    {
        VLOG("parameters", kLogError, "[XML] Error on parse mapping file ", path);
    }
    mParsing = nullptr;
    mFamilies = ShareFamilies(std::move(families));
    return loaded;
}

// Returns a live list equal to the given one, or takes over the given one. Sharing works because
// the lists are const: a manager that loads more builds a new list and swaps its own pointer, so
// the other holders see no change.
std::shared_ptr<const std::vector<MappingFamily>> ParamMappingMgr::ShareFamilies(std::vector<MappingFamily>&& families)
{
    // Never destroyed: a host may destroy an instance from an exit handler or a static destructor.
    static std::mutex& mutex = *new std::mutex;
    static auto& shared = *new std::vector<std::weak_ptr<const std::vector<MappingFamily>>>;
    // Held across search and insertion, so two threads arriving with equal lists can't both add
    // one.
    const std::lock_guard<std::mutex> lock(mutex);
    // The pool holds weak pointers and keeps no list alive. Without this step, entries whose last
    // owner has gone would pile up.
    shared.erase(std::remove_if(shared.begin(), shared.end(), [](const auto& s) { return s.expired(); }),
                 shared.end());
    for (const auto& weak : shared)
        if (auto copy = weak.lock(); copy != nullptr && *copy == families)
            return copy;
    auto made = std::make_shared<const std::vector<MappingFamily>>(std::move(families));
    shared.push_back(made);
    return made;
}

// Walks the tree depth first and composes family names from the block names above a param. A block
// "osc" with nbblock 2 around a param "mod" gives "osc1_mod" and "osc2_mod"; with nbblock 1 no
// number is added and the result is "osc_mod". Other elements are skipped, but they too have to
// carry a name.
bool ParamMappingMgr::LoadMappedParams(XmlNode* parent, const std::string& prefix)
{
    for (XmlNode* child = parent->first_node(); child != nullptr; child = child->next_sibling())
    {
        if (child->type() != rapidxml::node_element)
            continue;
        const XmlAttribute* nameAttribute = child->first_attribute("name");
        XmlTools::RequireAttribute(nameAttribute, kLoadLocation, __LINE__, child->name());
        const std::string name(nameAttribute->value(), nameAttribute->value_size());
        const std::string composed = prefix.empty() ? name : name.empty() ? prefix : prefix + "_" + name;
        if (std::strcmp(child->name(), "block") == 0)
        {
            const std::uint32_t count = ToUnsigned(RequiredText(child, "nbblock"));
            // The same child nodes are read again for each repetition under another prefix; a
            // count of 0 skips them.
            for (std::uint32_t k = 1; k <= count; ++k)
            {
                const std::string blockPrefix = count == 1 ? composed : composed + std::to_string(k);
                if (!LoadMappedParams(child, blockPrefix))
                    return false;
            }
        }
        else if (std::strcmp(child->name(), "param") == 0)
        {
            if (!ReadFamily(child, composed))
                return false;
        }
    }
    return true;
}

bool ParamMappingMgr::ReadFamily(XmlNode* node, const std::string& name)
{
    const bool hasInstrument = HasChild(node, "instrument");
    const bool hasSlot = HasChild(node, "slot");
    const bool hasDest = HasChild(node, "dest");
    // The three kinds exclude each other, since the kind decides how mPages is indexed: by
    // instrument, by slot, or a single page 0.
    if (static_cast<int>(hasInstrument) + static_cast<int>(hasSlot) + static_cast<int>(hasDest) != 1)
    {
        VLOG(
            "parameters", kLogError, LogDetail::FileBaseName(__FILE__), ':', __LINE__, " [ ", kLoadLocation, " ] ",
            "mapping file: 'param' node must have either 'instrument' or 'slot' or 'default_param_name' as children");
        return false;
    }
    MappingFamily family;
    family.mFamilyName = name;
    family.mDefaultMapping = OptionalBool(node, "default_mapping", true);
    const std::string destSlot = RequiredText(node, "dest_slot");
    // A number is the slot itself. Other text makes stoi throw, which ends the whole load.
    family.mDestSlot = destSlot == "current" ? kDestSlotCurrent : destSlot == "any" ? kDestSlotAny : std::stoi(destSlot);
    family.mAllowEmpty = OptionalBool(node, "allow_empty", true);
    for (std::size_t i = 0; i < 3; ++i)
    {
        const std::string attribute = "prefix_slot" + std::to_string(i);
        const XmlAttribute* prefix = node->first_attribute(attribute.c_str());
        family.mSlotPrefixes[i] = prefix != nullptr ? std::string(prefix->value(), prefix->value_size()) : std::string();
    }
    // Appended before its pages are read, so a bad page leaves the family in the list with what
    // was read so far, whereas a bad attribute above leaves no entry. The reference taken next
    // holds only while nothing else is appended to mParsing; the page readers change just the
    // family they are given.
    mParsing->push_back(family);
    MappingFamily& appended = mParsing->back();
    if (hasInstrument)
    {
        appended.mKind = kMappingInstrument;
        return ReadInstrumentPages(node, appended);
    }
    if (hasSlot)
    {
        appended.mKind = kMappingSlot;
        return ReadSlotPages(node, appended);
    }
    appended.mKind = kMappingDest;
    appended.mPages.resize(1);
    return ReadDestEntries(node, appended, 0);
}

// Fills one page and returns false if it ends up empty. Since the page is cleared first, a second
// node for the same instrument or slot replaces the first one's entries instead of adding to them.
bool ParamMappingMgr::ReadDestEntries(XmlNode* node, MappingFamily& family, std::size_t pageIndex)
{
    std::vector<MappingDest>& page = family.mPages.at(pageIndex);
    page.clear();
    for (XmlNode* child = node->first_node("dest"); child != nullptr; child = child->next_sibling("dest"))
    {
        MappingDest dest;
        dest.mTargetName = RequiredText(child, "name");
        dest.mSelectable = OptionalBool(child, "selectable", true);
        const XmlAttribute* linked = child->first_attribute("linked_param");
        const XmlAttribute* linkedValue = child->first_attribute("linked_value");
        // A link needs both its parameter and its value; with one of them missing it is ignored,
        // condition included.
        if (linked != nullptr && linkedValue != nullptr)
        {
            dest.mLinkedParam = linked->value();
            dest.mLinkedValue = Velmora::Stof(linkedValue->value());
            if (const XmlAttribute* condition = child->first_attribute("linked_if_value"))
                dest.mLinkedIfValue = Velmora::Stof(condition->value());
        }
        const XmlAttribute* linked2 = child->first_attribute("linked_param2");
        const XmlAttribute* linkedValue2 = child->first_attribute("linked_value2");
        if (linked2 != nullptr && linkedValue2 != nullptr)
        {
            dest.mLinkedParam2 = linked2->value();
            dest.mLinkedValue2 = Velmora::Stof(linkedValue2->value());
            if (const XmlAttribute* condition = child->first_attribute("linked_if_value2"))
                dest.mLinkedIfValue2 = Velmora::Stof(condition->value());
        }
        page.push_back(dest);
    }
    return !page.empty();
}

bool ParamMappingMgr::ReadInstrumentPages(XmlNode* node, MappingFamily& family)
{
    // One page per catalogue index, so an instrument the file doesn't mention keeps an empty page.
    family.mPages.assign(JuceVelmoraLib::kInstrumentCatalogueSize, {});
    for (XmlNode* child = node->first_node("instrument"); child != nullptr; child = child->next_sibling("instrument"))
    {
        const std::string name = RequiredText(child, "name");
        std::int32_t index = JuceVelmoraLib::GetInstrumentIndexFromName(name);
        // Index 0 counts as "not found", so the display name is tried next; if that gives 0 too,
        // the load fails. Page 0 therefore stays empty.
        if (index == 0)
            index = JuceVelmoraLib::GetInstrumentIndexFromDisplayName(name);
        if (index <= 0 || static_cast<std::uint32_t>(index) >= JuceVelmoraLib::kInstrumentCatalogueSize)
        {
            VLOG("parameters", kLogError, "[XML] Mapping : bad instrument name found : ", name);
            return false;
        }
        if (!ReadDestEntries(child, family, static_cast<std::size_t>(index)))
        {
            VLOG("parameters", kLogError, "[XML] Mapping : instrument ",
                 JuceVelmoraLib::GetInstrumentName(static_cast<std::uint32_t>(index)), " not found.");
            return false;
        }
    }
    return true;
}

bool ParamMappingMgr::ReadSlotPages(XmlNode* node, MappingFamily& family)
{
    std::size_t pageCount = 0;
    // A first pass finds the highest id, so that the second can index pages directly. Ids 0 and 2
    // give three pages, with page 1 left empty.
    for (XmlNode* child = node->first_node("slot"); child != nullptr; child = child->next_sibling("slot"))
        pageCount = std::max<std::size_t>(pageCount, std::size_t(ToUnsigned(RequiredText(child, "id"))) + 1);
    family.mPages.assign(pageCount, {});
    for (XmlNode* child = node->first_node("slot"); child != nullptr; child = child->next_sibling("slot"))
    {
        const std::uint32_t id = ToUnsigned(RequiredText(child, "id"));
        if (!ReadDestEntries(child, family, id))
            return false;
    }
    return true;
}

} // namespace Velmora::WrapperLib
