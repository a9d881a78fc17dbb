/*
 * Turns the value of a discrete parameter into a routing matrix read from an XML file, and sends
 * it to another parameter. Create resolves both parameters, collects one file path per source
 * value in document order and registers the action as a listener. Each later change of the source
 * picks a path by the value's index, parses that file and sends the result. The files are parsed
 * on each change, not when the action is created, so errors inside them are logged at that point,
 * while a wrong setup throws from Create.
 */
#include "wrapperlib/src/actions/xmldataloader.h"

#include "basictools/cexception.h"
#include "basictools/clog.h"
#include "basictools/resources.h"

#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace Velmora::WrapperLib {

namespace {

constexpr const char* kLocation = "Velmora::WrapperLib::XMLDataLoader::Create";

// std::stoi in base 10 with the messages of the product's other platforms.
int ReadId(const XmlNode& node)
{
    // ReadMatrix looks for the attribute before calling this, so -1 is a fallback; it would fail
    // the range check there.
    const XmlAttribute* attribute = node.first_attribute("id");
    if (attribute == nullptr)
        return -1;
    try
    {
        // stoi skips leading blanks and stops at the first character that is no digit, so "3x"
        // reads as 3 while "x3" throws.
        return std::stoi(attribute->value());
    }
    catch (const std::invalid_argument&)
    {
        // The text of stoi's own exception differs between standard libraries. The type is kept,
        // so the handler in ReadMatrix still catches it and logs this text.
        throw std::invalid_argument("invalid stoi argument");
    }
    catch (const std::out_of_range&)
    {
        throw std::out_of_range("stoi argument out of range");
    }
}

// A dest or src element without "id".
struct MissingId
{
};

} // namespace

// Registration comes last, so a throw from any check before it leaves no listener behind.
std::unique_ptr<XMLDataLoader> XMLDataLoader::Create(const XmlNode& node, const ParamIdLookup& lookup,
                                                     IParamActionHost& host, ActionBuildContext& context)
{
    const std::uint32_t sourceId = lookup(ResolveConstants(RequiredAttribute(node, "src"), context.mStringConstants));
    const std::uint32_t destId = lookup(ResolveConstants(RequiredAttribute(node, "dest"), context.mStringConstants));
    const ParamDescriptor& source = host.GetDescriptors().GetDescriptor(sourceId);
    // The files are matched to values by position, which needs a finite list of values.
    if (!source.mIsDiscrete)
        throw CException("[XMLDataLoader] SrcParam must be discrete: " + source.mName, kLocation, __LINE__);
    const std::size_t valueCount = source.mDiscreteValues.size();
    std::vector<std::string> paths;
    ForEachActionChild(
        node, context,
        [&](const XmlNode& child) {
            if (std::strcmp(child.name(), "child") != 0)
                throw CException(std::string("[XMLDataLoader] Unknown node ") + child.name(), kLocation, __LINE__);
            const std::string path = RequiredAttribute(child, "path");
            std::string folder;
            // A file that is not found is skipped here without a message. The count check below
            // then refuses the action, so a gap cannot shift later files onto the wrong values:
            // four values with one missing file give 3 against 4.
            if (Resources::GetInstance()->FindFile(path, folder, true))
                paths.push_back(folder + path);
        },
        kPreprocessNumberConstants);
    if (paths.size() != valueCount || valueCount == 0)
        throw CException("[XMLDataLoader] Number of child:  " + std::to_string(paths.size()) +
                             " != Numbers of param values: " + std::to_string(valueCount),
                         kLocation, __LINE__);
    // The constructor is private, so make_unique could not call it.
    std::unique_ptr<XMLDataLoader> action(new XMLDataLoader(host, sourceId, destId, std::move(paths)));
    host.GetParamManager().GetParamInterface(sourceId)->AddListener(action.get());
    return action;
}

XMLDataLoader::XMLDataLoader(IParamActionHost& host, std::uint32_t sourceId, std::uint32_t destId,
                             std::vector<std::string> paths)
    : mHost(host), mSourceId(sourceId), mDestId(destId), mPaths(std::move(paths))
{
}

XMLDataLoader::~XMLDataLoader()
{
    try
    {
        // An exception leaving a destructor would end the program, so a failed lookup is
        // swallowed.
        mHost.GetParamManager().GetParamInterface(mSourceId)->RemoveListener(this);
    }
    catch (const std::exception&)
    {
    }
}

// Fills a local matrix and copies it to mMatrix after the whole file has been read, so a bad entry
// halfway leaves the previous matrix untouched.
bool XMLDataLoader::ReadMatrix(const std::string& path)
{
    // With an error code, exists does not throw; this matters because the call stands outside the
    // try block.
    std::error_code error;
    if (!std::filesystem::exists(std::filesystem::u8path(path), error) || error)
    {
        VLOG_LOC("description", kLogError, "[XML] Error on parse algorithm file ", path);
        return false;
    }
    try
    {
        XmlDocument document;
        std::string buffer;
        const XmlNode* root = XmlTools::ParseFile(path, document, buffer, false) ? document.first_node(XmlTools::kRootNodeName) : nullptr;
        if (root == nullptr)
        {
            VLOG_LOC("midi", kLogError, " Error on opening XML file : algorithm = ", path);
            return false;
        }
        // Starts with all bits clear, so a routing the file does not list is off.
        RoutingMatrix matrix{};
        for (const XmlNode* dest = root->first_node("dest"); dest != nullptr; dest = dest->next_sibling("dest"))
        {
            if (dest->first_attribute("id") == nullptr)
                throw MissingId{};
            const int d = ReadId(*dest);
            for (const XmlNode* src = dest->first_node("src"); src != nullptr; src = src->next_sibling("src"))
            {
                if (src->first_attribute("id") == nullptr)
                    throw MissingId{};
                const int s = ReadId(*src);
                // Ids outside the matrix would address bits beyond its 6 bytes.
                if (d < 0 || d > 7 || s < 1 || s > 6)
                {
                    VLOG_LOC("description", kLogError, "[XML] Error on parse XML data file ", path,
                             " : routing dest ", d, " src ", s, " outside dest 0..7, src 1..6");
                    return false;
                }
                // Dest 2 with src 3 gives bit 2 + 12 = 14, which is byte 1, bit 6. The highest
                // pair, dest 7 with src 6, gives bit 47, the last one of byte 5. A pair listed
                // twice sets the same bit again and changes nothing.
                const int bit = (s - 1) + 6 * d;
                matrix[static_cast<std::size_t>(bit / 8)] |= static_cast<std::uint8_t>(1u << (bit % 8));
            }
        }
        mMatrix = matrix;
        return true;
    }
    catch (const MissingId&)
    {
        VLOG_LOC("description", kLogError, "[XML] Error on parse XML data file ", path, " : ",
                 "Attribute (id) required not defined");
    }
    catch (const std::exception& e)
    {
        VLOG_LOC("description", kLogError, "[XML] Error on parse XML data file ", path, " : ", e.what());
    }
    catch (...)
    {
        VLOG_LOC("description", kLogError, "[XML] Error on parse XML data file ", path);
    }
    return false;
}

void XMLDataLoader::OnParamValueChanged(std::uint32_t id, const ParamValue* value, std::int32_t /*kind*/)
{
    // Repeats of the last value are dropped here, which saves parsing the same file again.
    if (id != mSourceId || value == nullptr || !value->IsFloat() || value->EqualsFloat(mLastValue))
        return;
    // Stored before the file is read, so a file that failed is not tried again until the source
    // takes another value.
    mLastValue = value->GetFloat();
    const std::size_t n = mHost.GetDescriptors().GetDescriptor(mSourceId).mDiscreteValues.size();
    const std::size_t index = NormalizedToRangeIndex(mLastValue, n);
    if (index >= mPaths.size())
        return;
    // After a failed read nothing is sent, and the destination keeps the value it had.
    if (ReadMatrix(mPaths[index]))
        mHost.SetInternalValue(mDestId, mMatrix.data(), mMatrix.size(), kActionChangeKind);
}

} // namespace Velmora::WrapperLib
