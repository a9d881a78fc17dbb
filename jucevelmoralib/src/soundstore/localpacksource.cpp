/*
 * Serves packs out of a local folder, in which the sub-folders are named by product number. The
 * catalogue is read straight from the folder on each call, while downloads and synchronisations
 * are put in a queue. Deliver empties that queue in order, copies the files and reports through
 * its callbacks, so a caller gets its result after the request has returned. Product id 0 marks a
 * synchronisation in the queue, which is why downloads need a positive id.
 */
#include "jucevelmoralib/src/soundstore/localpacksource.h"

#include "basictools/clog.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

namespace Velmora::JuceVelmoraLib {

namespace fs = std::filesystem;
namespace pt = boost::property_tree;

namespace {

// The fallback is used both for a missing key and for a value that does not convert to T, such as
// "abc" for a number.
template <typename T>
T Read(const pt::ptree& tree, const char* key, T fallback)
{
    const auto value = tree.get_optional<T>(key);
    return value ? *value : fallback;
}

// The property tree stores JSON scalars as text, so true, "true", 1 and "1" all count as set; a
// missing key or another text is false.
bool ReadFlag(const pt::ptree& tree, const char* key)
{
    const auto text = tree.get_optional<std::string>(key);
    return text && (*text == "true" || *text == "1");
}

// Refuses texts nested deeper than the reader should recurse.
bool NestingIsShallow(const std::string& text)
{
    // Counts open brackets outside strings: 32 levels pass, the 33rd is refused. Whether brackets
    // match is left to the parser.
    int depth = 0;
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        if (quoted)
        {
            // Skips the escaped character, so that \" does not end the string and bring its
            // brackets into the count.
            if (c == '\\')
                ++i;
            else if (c == '"')
                quoted = false;
        }
        else if (c == '"')
            quoted = true;
        else if ((c == '{' || c == '[') && ++depth > 32)
            return false;
        else if (c == '}' || c == ']')
            --depth;
    }
    return true;
}

} // namespace

bool ReadPackProperties(const fs::path& file, StorePackInfo& pack, std::string& error)
{
    try
    {
        std::ifstream stream(file, std::ios::binary);
        if (!stream.is_open())
        {
            error = "cannot open file";
            return false;
        }
        // The text is held whole because the nesting must be checked before the recursive parser
        // sees it.
        const std::string text((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
        if (!NestingIsShallow(text))
        {
            error = "nesting too deep";
            return false;
        }
        std::istringstream in(text);
        pt::ptree tree;
        pt::read_json(in, tree);
        // Work goes on in a copy, so a failure halfway leaves the caller's pack unchanged. Name
        // and product id keep the caller's values when their keys are missing; the fields read
        // below them are reset to empty, zero or false.
        StorePackInfo read = pack;
        read.name = Read<std::string>(tree, "name", read.name);
        read.productId = Read<std::int32_t>(tree, "product_id", read.productId);
        read.baseline = Read<std::string>(tree, "baseline", "");
        read.description = Read<std::string>(tree, "description", "");
        read.backgroundColour = Read<std::string>(tree, "bg_color", "");
        read.titleColour = Read<std::string>(tree, "title_color", "");
        read.presetCount = Read<std::int32_t>(tree, "preset_count", 0);
        read.isFree = ReadFlag(tree, "is_free");
        read.isCurrentlyFree = ReadFlag(tree, "is_currently_free");
        read.price = Read<std::string>(tree, "price", "");
        read.basePrice = Read<std::string>(tree, "base_price", "");
        read.offerLabel = Read<std::string>(tree, "offer_label", "");
        read.discount = Read<std::string>(tree, "discount", "");
        // A parent without a usable "id" or "name" throws, which fails the whole read rather than
        // dropping that parent.
        read.parents.clear();
        if (const auto parents = tree.get_child_optional("parents"))
            for (const auto& [key, parent] : *parents)
                read.parents.push_back({parent.get<std::int32_t>("id"), parent.get<std::string>("name")});
        pack = std::move(read);
        return true;
    }
    catch (const std::exception& exception)
    {
        error = exception.what();
    }
    return false;
}

fs::path LocalPackSource::PacksFolder(const fs::path& folder)
{
    std::error_code error;
    // One entry with a positive leading number is enough to take the folder itself. A folder that
    // cannot be opened gives no entries and falls through to the "source" test.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
        if (LeadingInteger(entry.path().filename().string()) > 0)
            return folder;
    const fs::path source = folder / "source";
    return fs::is_directory(source, error) ? source : folder;
}

bool LocalPackSource::RequestPackDownload(std::int32_t productId, const std::string& destination)
{
    std::error_code error;
    // A refused request is not queued, so no callback follows for it.
    if (!mReachable || productId <= 0 || !fs::is_directory(mFolder / std::to_string(productId), error))
        return false;
    mPending.push_back({productId, destination});
    return true;
}

bool LocalPackSource::RequestSynchronisation()
{
    if (!mReachable)
        return false;
    mPending.push_back({0, {}});
    return true;
}

std::vector<StorePackInfo> LocalPackSource::GetCatalogue() const
{
    std::vector<StorePackInfo> packs;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(mFolder, error))
    {
        StorePackInfo pack;
        pack.productId = LeadingInteger(entry.path().filename().string());
        // Set before the read, which starts from this pack and so keeps the icons folder and the
        // folder's number as defaults.
        pack.iconsFolder = (entry.path() / "Shared").generic_string();
        std::string message;
        // Entries without a positive number skip the read and leave the message empty, so they are
        // passed over silently; a numbered folder that fails to read is logged.
        if (pack.productId > 0 && ReadPackProperties(entry.path() / "properties.json", pack, message))
            packs.push_back(std::move(pack));
        else if (!message.empty())
            VLOG("internal", kLogError, "Failed to read ", entry.path().string(), ": ", message);
    }
    // Directory iteration has no defined order.
    std::sort(packs.begin(), packs.end(),
              [](const StorePackInfo& a, const StorePackInfo& b) { return a.productId < b.productId; });
    return packs;
}

void LocalPackSource::Deliver(const std::function<void(std::int32_t, bool)>& downloadDone,
                              const std::function<void(bool)>& synchronisationDone)
{
    while (!mPending.empty())
    {
        // Copied and removed before any callback runs, so a callback may queue another request;
        // the loop then handles it in this same call.
        const Request request = mPending.front();
        mPending.pop_front();
        if (request.productId == 0)
        {
            if (synchronisationDone)
                synchronisationDone(true);
            continue;
        }
        // One error code serves all the steps: after a failure the remaining parts are skipped and
        // the download is reported as failed. A part that the pack does not have is no failure.
        // Existing files are overwritten, but files that are just in the destination stay.
        std::error_code error;
        const fs::path pack = mFolder / std::to_string(request.productId);
        fs::create_directories(request.destination, error);
        for (const char* part : {"Presets", "Samples", "Shared"})
            if (!error && fs::exists(pack / part))
                fs::copy(pack / part, fs::path(request.destination) / part,
                         fs::copy_options::recursive | fs::copy_options::overwrite_existing, error);
        if (downloadDone)
            downloadDone(request.productId, !error);
    }
}

} // namespace Velmora::JuceVelmoraLib
