#pragma once

// A content service that serves preset packs from a local folder: one sub-folder per product
// id holding the pack's "properties.json" and its download layout ("Presets", "Samples",
// "Shared"). Requests are queued and answered when Deliver runs (on the message thread), as
// the maker's service answers later from its own thread.

#include "jucevelmoralib/src/soundstore/storepackinfo.h"

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace Velmora::JuceVelmoraLib {

// Reads a pack description ("properties.json") into pack; false with error set when the file
// cannot be read whole. A "name" key sets the name, other keys the catalogue fields.
bool ReadPackProperties(const std::filesystem::path& file, StorePackInfo& pack, std::string& error);

class LocalPackSource
{
public:
    // The folder of the packs, or a folder whose "source" sub-folder holds them (the layout
    // that halx_make_test_pack writes).
    explicit LocalPackSource(const std::filesystem::path& folder) : mFolder(PacksFolder(folder)) {}
    static std::filesystem::path PacksFolder(const std::filesystem::path& folder);

    // False while unreachable or for an unknown product.
    bool RequestPackDownload(std::int32_t productId, const std::string& destination);
    bool RequestSynchronisation();
    // The packs of the folder, by product id.
    std::vector<StorePackInfo> GetCatalogue() const;
    // Runs the queued requests: a download copies the pack's layout into its destination and
    // reports (product id, ok); a synchronisation reports ok.
    void Deliver(const std::function<void(std::int32_t, bool)>& downloadDone,
                 const std::function<void(bool)>& synchronisationDone);
    void SetReachable(bool reachable) { mReachable = reachable; }
    size_t PendingCount() const { return mPending.size(); }

private:
    struct Request
    {
        std::int32_t productId = 0; // 0: synchronisation
        std::string destination;
    };
    std::filesystem::path mFolder;
    std::deque<Request> mPending;
    bool mReachable = true;
};

} // namespace Velmora::JuceVelmoraLib
