/*
 * Loads libsndfile at run time and fills one std::function for each entry point. CandidateFiles
 * turns the folders of a Search into absolute file paths; the constructor tries the existing ones
 * in order, then the system name, and throws when that fails too. Binding starts only after a
 * successful load. SndFileCloser reaches the library through GetInstance, so a file must have been
 * opened by that same binding.
 */
#include "jucevelmoralib/src/widgets/samples/sndfilelibrary.h"

#include "basictools/clog.h"
#include "basictools/platform/knownfolders.h"
#include "basictools/platform/module.h"
#include "basictools/resources.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace Velmora::JuceVelmoraLib {

namespace {

// Names the file in the candidate folders; the name for the system's library is
// Search::systemName, which has its own default.
constexpr const char* kLibraryFile = "libsndfile.so.1";

std::string WithoutTrailingSeparators(std::string folder)
{
    // The size check keeps the root folder "/" from becoming an empty string.
    while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\'))
        folder.pop_back();
    return folder;
}

// Uses the overload with an error code, so an unreadable or missing path counts as no file instead
// of throwing. It follows links, which leaves the decision about a link's target to OpenInside.
bool IsRegularFile(const std::string& path)
{
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

// Function is deduced from the holder, so the symbol is cast to the exact signature declared in
// the header. A symbol that is not found leaves the holder empty.
template <class Function>
void Bind(const Platform::SharedLibrary& library, const char* name, std::function<Function>& holder)
{
    if (void* symbol = library.GetSymbol(name))
        holder = reinterpret_cast<Function*>(symbol);
}

} // namespace

SndFileLibrary& SndFileLibrary::GetInstance()
{
    // If the constructor throws, the static stays uninitialised and the next call tries the whole
    // search again.
    static SndFileLibrary instance(ProductSearch());
    return instance;
}

SndFileLibrary::Search SndFileLibrary::ProductSearch()
{
    Search search;
    search.resourcesFolder = Resources::GetInstance()->GetResourcesFolder();
    search.modulePath = Platform::GetOwnModulePath();
    Platform::GetKnownFolder(Platform::KnownFolder::ProgramData, search.dataFolder);
    return search;
}

std::vector<std::string> SndFileLibrary::CandidateFiles(const Search& search)
{
    std::vector<std::string> files;
    // A relative folder would be resolved against the working folder, so only paths that start
    // with "/" give a candidate.
    if (!search.resourcesFolder.empty() && search.resourcesFolder.front() == '/')
        files.push_back(WithoutTrailingSeparators(search.resourcesFolder) + "/../Shared/" + kLibraryFile);
    if (!search.modulePath.empty() && search.modulePath.front() == '/')
    {
        // The module's folder, the folder above it, and the one above that.
        const std::filesystem::path module(search.modulePath);
        const std::filesystem::path top = module.parent_path().parent_path().parent_path();
        if (!top.empty())
            files.push_back(WithoutTrailingSeparators(top.string()) + "/Shared/" + kLibraryFile);
    }
    if (!search.dataFolder.empty() && search.dataFolder.front() == '/')
        files.push_back(WithoutTrailingSeparators(search.dataFolder) + "/Velmora/Shared/" + kLibraryFile);
    return files;
}

SndFileLibrary::SndFileLibrary(const Search& search)
{
    std::string tried;
    std::string error;
    bool loaded = false;
    for (const std::string& file : CandidateFiles(search))
    {
        tried += file + ", ";
        // A missing candidate is skipped silently, though it stays in the tried list; one that
        // exists but cannot be opened is logged, and the search goes on.
        if (!IsRegularFile(file))
            continue;
        // The file's own folder is the trusted one: a link out of it is refused.
        const std::string folder = std::filesystem::path(file).parent_path().string();
        if (mLibrary.OpenInside(file, Platform::CanonicalPath(folder), error))
        {
            loaded = true;
            break;
        }
        VLOG("audio_engine", kLogWarning, "libsndfile: ", file, " not loaded: ", error);
    }
    if (!loaded)
    {
        tried += search.systemName;
        if (!mLibrary.OpenSystemLibrary(search.systemName, error))
            throw std::runtime_error("ERROR : unable to find libsndfile (tried " + tried + "): " + error);
    }
    Bind(mLibrary, "sf_open", sf_open);
    Bind(mLibrary, "sf_wchar_open", sf_wchar_open);
    Bind(mLibrary, "sf_close", sf_close);
    Bind(mLibrary, "sf_readf_float", sf_readf_float);
    Bind(mLibrary, "sf_seek", sf_seek);
    Bind(mLibrary, "sf_strerror", sf_strerror);
    Bind(mLibrary, "sf_write_sync", sf_write_sync);
    Bind(mLibrary, "sf_writef_float", sf_writef_float);
    Bind(mLibrary, "sf_get_chunk_iterator", sf_get_chunk_iterator);
    Bind(mLibrary, "sf_get_chunk_size", sf_get_chunk_size);
    Bind(mLibrary, "sf_get_chunk_data", sf_get_chunk_data);
}

SndFileLibrary::~SndFileLibrary()
{
    // The holders point into the library's code, so they are emptied before it is closed.
    sf_open = nullptr;
    sf_wchar_open = nullptr;
    sf_close = nullptr;
    sf_readf_float = nullptr;
    sf_seek = nullptr;
    sf_strerror = nullptr;
    sf_write_sync = nullptr;
    sf_writef_float = nullptr;
    sf_get_chunk_iterator = nullptr;
    sf_get_chunk_size = nullptr;
    sf_get_chunk_data = nullptr;
    mLibrary.Close();
}

void SndFileCloser::operator()(SNDFILE* file) const noexcept
{
    if (file == nullptr)
        return;
    // The operator is noexcept, so an escaping exception would end the process. GetInstance can
    // throw when no library loads, and an empty sf_close throws std::bad_function_call.
    try
    {
        if (SndFileLibrary::GetInstance().sf_close(file) != 0)
            VLOG("audio_engine", kLogError, "libsndfile: error while closing sample file");
    }
    catch (const std::exception& error)
    {
        VLOG("audio_engine", kLogError, "libsndfile: error while closing sample file: ", error.what());
    }
}

} // namespace Velmora::JuceVelmoraLib
