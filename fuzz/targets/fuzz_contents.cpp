// The processor contents file reader, on each input written to a file: the reader takes
// paths. The process-wide tables are emptied before every read, as in a new process.
#include "basictools/clog.h"
#include "fuzz/fuzzdriver.h"
#include "wrapperlib/src/velmoraprocessor/contentloader.h"
#include "wrapperlib/src/velmoraprocessor/processordescriptors.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

using namespace Velmora;
using namespace Velmora::WrapperLib;

namespace {

// Hands each input to the contents reader through one temporary file that is rewritten for every
// run. The setup silences the log, makes the file and registers the seed and dictionary words.
// Each run then writes the bytes, destroys the two shared tables and lets a new FuzzLoader read
// the path, so no loader is carried from one input to the next.
class Quiet : public CLog::Output
{
public:
    void Write(const std::string&) override {}
};

class FuzzLoader : public ContentLoader
{
public:
    FuzzLoader() : ContentLoader(0, {"Controller A", "Controller B"}) {}
    void SetPath(const std::string& path) { mPath = path; }
};

// The log is given this object's address, so it must be a global and not a local of the setup.
Quiet gQuiet;
std::string gPath;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    CLog::GetInstance()->SetOutput(&gQuiet);
    char pattern[] = "/tmp/halx_fuzz_contents_XXXXXX";
    // mkstemp replaces the X's in pattern itself, so gPath can be taken from it only after this
    // call.
    const int fd = ::mkstemp(pattern);
    if (fd < 0)
        std::exit(2);
    ::close(fd);
    gPath = pattern;
    std::atexit([] { std::remove(gPath.c_str()); });
    // The product's own contents file.
    std::ifstream seed(HALX_FUZZ_CONTENTS_SEED, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(seed)), std::istreambuf_iterator<char>());
    if (!text.empty())
        HalxFuzz::AddSeed(text.data(), text.size());
    for (const char* word : {"<rootnode version=\"1.0.0\">", "</rootnode>", "<processor ", "instance=\"",
                             "libname=\"", "libpath64=\"", "<constants>", "<item_list ", "<item ", "<vst>",
                             "<internal>", "<param ", "name=\"", "type=\"", "IDX_", "/>", "\"-1\"", "\"1e39\""})
        HalxFuzz::AddDictionaryWord(word);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    {
        // The inner scope closes the stream, which flushes it, before the loader opens the same
        // path.
        std::ofstream out(gPath, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    ProcessorDescriptors::DestroyInstance();
    InstrumentParamDescArray::DestroyInstance();
    FuzzLoader loader;
    loader.SetPath(gPath);
    std::string host = "Fuzz Host";
    loader.ReadContent(&host);
    return 0;
}
