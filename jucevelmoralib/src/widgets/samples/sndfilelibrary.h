#pragma once

// The process-wide run-time binding of libsndfile: eleven entry points resolved from the
// library shipped beside the product or, failing that, the system's "libsndfile.so.1". The
// process's working folder is never searched.

#include "basictools/platform/library.h"

#include <sndfile.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Velmora::JuceVelmoraLib {

class SndFileLibrary
{
public:
    // Where the library is looked for.
    struct Search
    {
        std::string resourcesFolder; // the resources folder in use
        std::string modulePath;      // the plug-in's own module file
        std::string dataFolder;      // the machine-wide application-data folder
        std::string systemName = "libsndfile.so.1";
    };

    // The instance, built on the first call (thread-safe); destroyed when the library unloads.
    // Throws std::runtime_error when no libsndfile can be loaded.
    static SndFileLibrary& GetInstance();
    // The search of the installed product.
    static Search ProductSearch();

    // The files tried before the system's library, in order: beside the resources folder
    // ("../Shared/"), the "Shared" folder three levels above the module file, and the data
    // folder's "Velmora/Shared/". Empty inputs give no candidate.
    static std::vector<std::string> CandidateFiles(const Search& search);

    // Loads the first existing candidate, else the system's library; throws std::runtime_error
    // "ERROR : unable to find libsndfile (tried ...)" with the loader's reason otherwise.
    explicit SndFileLibrary(const Search& search);
    ~SndFileLibrary();
    SndFileLibrary(const SndFileLibrary&) = delete;
    SndFileLibrary& operator=(const SndFileLibrary&) = delete;

    // The file that was loaded (the bare system name for the system's library).
    const std::string& GetLoadedPath() const { return mLibrary.GetPath(); }

    // Empty when the library lacks the symbol; calling an empty one throws std::bad_function_call.
    std::function<SNDFILE*(const char*, int, SF_INFO*)> sf_open;
    std::function<SNDFILE*(const wchar_t*, int, SF_INFO*)> sf_wchar_open;
    std::function<int(SNDFILE*)> sf_close;
    std::function<sf_count_t(SNDFILE*, float*, sf_count_t)> sf_readf_float;
    std::function<sf_count_t(SNDFILE*, sf_count_t, int)> sf_seek;
    std::function<const char*(SNDFILE*)> sf_strerror;
    std::function<void(SNDFILE*)> sf_write_sync;
    std::function<sf_count_t(SNDFILE*, const float*, sf_count_t)> sf_writef_float;
    std::function<SF_CHUNK_ITERATOR*(SNDFILE*, const SF_CHUNK_INFO*)> sf_get_chunk_iterator;
    std::function<int(const SF_CHUNK_ITERATOR*, SF_CHUNK_INFO*)> sf_get_chunk_size;
    std::function<int(const SF_CHUNK_ITERATOR*, SF_CHUNK_INFO*)> sf_get_chunk_data;

private:
    Platform::SharedLibrary mLibrary;
};

// Closes an open libsndfile file through the binding; a failed close is logged.
struct SndFileCloser
{
    void operator()(SNDFILE* file) const noexcept;
};
using SndFilePtr = std::unique_ptr<SNDFILE, SndFileCloser>;

} // namespace Velmora::JuceVelmoraLib
