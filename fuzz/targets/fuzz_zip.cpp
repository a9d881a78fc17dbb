// The zip reader, on archives from a stream; seeds are archives our writer made.
#include "basictools/clog.h"
#include "fuzz/fuzzdriver.h"
#include "ziptool/src/zipfile.h"

#include <sstream>
#include <string>

using namespace Velmora;
using Velmora::zip::ZipFile;

namespace {

// Gives each input to ZipFile::Read as a stream and then asks the archive for its directory
// entries. LLVMFuzzerInitialize first routes the log to an output that drops every message, then
// registers archives produced by ZipFile::Write as seeds.
class Quiet : public CLog::Output
{
public:
    void Write(const std::string&) override {}
};

// Global, so that the address handed to SetOutput stays valid for the whole run.
Quiet gQuiet;

void AddArchiveSeed(const std::vector<std::pair<std::string, std::string>>& files)
{
    ZipFile archive;
    for (const auto& [name, content] : files)
    {
        std::istringstream data(content);
        archive.AddFile(name, data);
    }
    std::ostringstream out;
    ZipFile::Write(out, archive);
    const std::string bytes = out.str();
    HalxFuzz::AddSeed(bytes.data(), bytes.size());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    CLog::GetInstance()->SetOutput(&gQuiet);
    AddArchiveSeed({{"preset.halxpreset", "22 serialization::archive 10 0 0 0"}});
    // Covers a plain entry, a 300-byte repetitive one inside a folder, and one with no content.
    AddArchiveSeed({{"a.txt", "alpha"}, {"folder/b.txt", std::string(300, 'b')}, {"empty", ""}});
    for (const char* word : {"PK\x03\x04", "PK\x01\x02", "PK\x05\x06", "../", "/"})
        HalxFuzz::AddDictionaryWord(word);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Built from pointer and size, so zero bytes inside the archive do not cut it short.
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    try
    {
        // A new archive per input keeps entries of an earlier one out of this run.
        ZipFile archive;
        archive.Read(in);
        (void)archive.GetDirectoryEntries().size();
    }
    catch (const std::exception&)
    {
        // Damaged archives are refused with an exception.
    }
    return 0;
}
