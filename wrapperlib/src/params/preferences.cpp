/*
 * Keeps named float, data and GUI values in memory and moves them to and from one XML file. Load
 * rebuilds the three tables from the elements under the root, and Save turns them back into
 * elements, compares the text with the stored file and replaces that file only when they differ.
 * Floats and data blocks share the element name "param"; the presence of a "data" attribute tells
 * them apart. Both directions log their failures and return false instead of letting exceptions
 * out.
 */
#include "wrapperlib/src/params/preferences.h"

#include "basictools/cexception.h"
#include "basictools/clog.h"
#include "basictools/numbertools.h"
#include "basictools/pathtools.h"
#include "basictools/resources.h"
#include "basictools/xmltools.h"

#include <juce_core/juce_core.h>
#include <rapidxml/rapidxml_print.hpp>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <system_error>

namespace Velmora::WrapperLib {

namespace {

constexpr const char* kPrefFileSuffix = "/tmp/plugin.pref.xml";

// Linear search for the first entry with this name. Being a template, it gives a writable iterator
// for the setters and a const one for HasName.
template <class Entries>
auto FindByName(Entries& entries, const std::string& name)
{
    return std::find_if(entries.begin(), entries.end(), [&name](const auto& entry) { return entry.first == name; });
}

// Float and data names are separate sets: a name used by a float does not block a data entry of
// the same name.
bool HasName(const std::vector<Preferences::FloatPref>& floats, const std::vector<Preferences::DataPref>& data,
             const std::string& name, bool isData)
{
    return isData ? FindByName(data, name) != data.end() : FindByName(floats, name) != floats.end();
}

} // namespace

std::string Preferences::FormatValue(float value)
{
    // The longest float text has a sign, 39 digits, a point and six decimals, 47 characters in
    // all, so it fits. Six decimals also limit what survives a save: 0.0000001 is written as
    // 0.000000.
    char buffer[128] = {};
    SnprintfC(buffer, sizeof(buffer), "%f", static_cast<double>(value));
    return buffer;
}

double Preferences::ParseValue(const std::string& text)
{
    return AtoF(text.c_str());
}

std::string Preferences::GetFilePath() const
{
    return GetFolderOfPath(Resources::GetInstance()->GetResourcesFolder()) + kPrefFileSuffix;
}

void Preferences::SetFloat(const std::string& name, float value)
{
    // New names go to the end, so the list keeps the order in which names were first set, and Save
    // writes them in that order.
    const auto found = FindByName(mFloatPrefs, name);
    if (found != mFloatPrefs.end())
        found->second = value;
    else
        mFloatPrefs.emplace_back(name, value);
}

void Preferences::SetData(const std::string& name, const void* bytes, std::size_t size)
{
    // The bytes are copied before the old entry is replaced, so they may come from that entry
    // itself. Null or zero-sized input stores an empty block; it does not remove the entry.
    std::vector<std::uint8_t> copy;
    if (bytes != nullptr && size > 0)
        copy.assign(static_cast<const std::uint8_t*>(bytes), static_cast<const std::uint8_t*>(bytes) + size);
    const auto found = FindByName(mDataPrefs, name);
    if (found != mDataPrefs.end())
        found->second = std::move(copy);
    else
        mDataPrefs.emplace_back(name, std::move(copy));
}

bool Preferences::Load()
{
    // Clearing comes first, so a failed load does not bring the old values back. An exception
    // midway leaves the entries read up to then in place.
    mFloatPrefs.clear();
    mGuiPrefs.clear();
    mDataPrefs.clear();
    const std::string path = GetFilePath();
    try
    {
        // rapidxml names and values point into the parsed text, so document and buffer must both
        // outlive the loop.
        XmlDocument document;
        std::string buffer;
        XmlNode* root = XmlTools::OpenRootNode(path, document, buffer, false);
        if (root == nullptr)
        {
            VLOG_LOC("gui", kLogError, " Error on opening preferences XML file : ", path);
            return false;
        }
        for (XmlNode* node = root->first_node(); node != nullptr; node = node->next_sibling())
        {
            if (node->type() != rapidxml::node_element)
                continue;
            const XmlAttribute* nameAttribute = node->first_attribute("name");
            XmlTools::RequireAttribute(nameAttribute, "Velmora::WrapperLib::Preferences::Load", __LINE__, "name");
            const std::string name = nameAttribute->value();
            // Tested before "value" and without regard to the element name, because data entries
            // are "param" elements too and carry no "value".
            if (const XmlAttribute* dataAttribute = node->first_attribute("data"))
            {
                juce::MemoryOutputStream decoded;
                if (!juce::Base64::convertFromBase64(decoded, juce::StringRef(dataAttribute->value())))
                    VLOG_LOC("Preferences ", kLogError, " Error while reading preference (bad data for data pref ", name,
                             ")");
                const auto* bytes = static_cast<const std::uint8_t*>(decoded.getData());
                if (HasName(mFloatPrefs, mDataPrefs, name, true))
                    VLOG("gui", kLogWarning, "preference ", name, " is stored twice; the first entry is kept");
                else
                    mDataPrefs.emplace_back(name, std::vector<std::uint8_t>(bytes, bytes + decoded.getDataSize()));
                continue;
            }
            const XmlAttribute* valueAttribute = node->first_attribute("value");
            XmlTools::RequireAttribute(valueAttribute, "Velmora::WrapperLib::Preferences::Load", __LINE__, "value");
            const float value = static_cast<float>(ParseValue(valueAttribute->value()));
            // Elements with another name are passed over. A GUI name stored twice ends with its
            // last value, unlike the two lists, which keep the first.
            if (std::strcmp(node->name(), "param") == 0)
            {
                if (HasName(mFloatPrefs, mDataPrefs, name, false))
                    VLOG("gui", kLogWarning, "preference ", name, " is stored twice; the first entry is kept");
                else
                    mFloatPrefs.emplace_back(name, value);
            }
            else if (std::strcmp(node->name(), "gui") == 0)
                mGuiPrefs[name] = value;
        }
        return true;
    }
    catch (const std::exception& error)
    {
        VLOG("gui", kLogError, "[XML] Error on parse preferences file ", path, " : ", error.what());
    }
    catch (...)
    {
        VLOG("gui", kLogError, "[XML] Error on parse preferences file ", path);
    }
    return false;
}

bool Preferences::Save()
{
    const std::string path = GetFilePath();
    const std::string temporaryPath = path + ".tmp";
    try
    {
        // A rapidxml document carries its first memory pool inside the object, 64 KB by default,
        // so on the heap it does not weigh on the caller's stack.
        auto document = std::make_unique<XmlDocument>();
        XmlNode* root = XmlTools::CreateDocument(document.get());
        if (root == nullptr)
        {
            VLOG_LOC("gui", kLogError, " Error on opening XML document.");
            return false;
        }
        for (const auto& [name, value] : mFloatPrefs)
        {
            XmlNode* node = XmlTools::AppendNode(document.get(), "param", root);
            XmlTools::AppendAttribute(document.get(), node, "name", name);
            XmlTools::AppendAttribute(document.get(), node, "value", FormatValue(value));
        }
        // The map runs in name order, so the same GUI values give the same text whatever order
        // they were set in.
        for (const auto& [name, value] : mGuiPrefs)
        {
            XmlNode* node = XmlTools::AppendNode(document.get(), "gui", root);
            XmlTools::AppendAttribute(document.get(), node, "name", name);
            XmlTools::AppendAttribute(document.get(), node, "value", FormatValue(value));
        }
        for (const auto& [name, bytes] : mDataPrefs)
        {
            XmlNode* node = XmlTools::AppendNode(document.get(), "param", root);
            XmlTools::AppendAttribute(document.get(), node, "name", name);
            // Base64 lets arbitrary bytes sit in an XML attribute. An empty block still gets its
            // "data" attribute, which sends it to the data branch of Load.
            XmlTools::AppendAttribute(document.get(), node, "data",
                                      juce::Base64::toBase64(bytes.data(), bytes.size()).toStdString());
        }
        // A file that already holds these preferences is left as it is (every instance saves
        // them as it starts and ends).
        std::string text;
        // The comparison below pays off only while this text equals what SaveDocument writes; a
        // difference in layout costs no data, just a rewrite on each save.
        rapidxml::print(std::back_inserter(text), *document, 0);
        {
            // The inner scope closes the stream before the rename, since Windows can refuse to
            // replace a file that is still open.
            std::ifstream current(path, std::ios::binary);
            if (current.is_open())
            {
                const std::string stored((std::istreambuf_iterator<char>(current)), std::istreambuf_iterator<char>());
                // A read error may leave only part of the file in the string, so such a result
                // does not count as a match.
                if (!current.bad() && stored == text)
                    return true;
            }
        }
        // The previous file stays intact until the new one is complete.
        std::error_code ignored;
        if (!XmlTools::SaveDocument(temporaryPath, document.get()))
        {
            std::filesystem::remove(temporaryPath, ignored);
            VLOG_LOC("gui", kLogError, " Failed to save preferences on file ", path);
            return false;
        }
        std::error_code error;
        // The temporary file lies in the same folder as the target, which keeps the rename within
        // one file system. Readers find either the old file or the complete new one.
        std::filesystem::rename(temporaryPath, path, error);
        if (error)
        {
            std::filesystem::remove(temporaryPath, ignored);
            VLOG_LOC("gui", kLogError, " Failed to save preferences on file ", path);
            return false;
        }
        return true;
    }
    catch (const std::exception& error)
    {
        VLOG("gui", kLogError, "[XML] Error on write preferences file ", path, " : ", error.what());
    }
    catch (...)
    {
        VLOG("gui", kLogError, "[XML] Error on write preferences file ", path);
    }
    // An exception may have left a temporary file behind. The error_code overload keeps a failed
    // removal from throwing out of Save.
    std::error_code ignored;
    std::filesystem::remove(temporaryPath, ignored);
    return false;
}

} // namespace Velmora::WrapperLib
