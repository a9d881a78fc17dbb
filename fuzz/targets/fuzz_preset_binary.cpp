// The portable binary archive: an audio sample reference as parameter values carry it, and
// the archive's own reads in an order the input picks.
#include "basictools/clog.h"
#include "fuzz/fuzzdriver.h"
#include "jucevelmoralib/src/preset/isamplesmanager.h"
#include "jucevelmoralib/src/preset/portablebinaryarchive.h"

#include <string>

using namespace Velmora;
using namespace Velmora::JuceVelmoraLib;

namespace {

class Quiet : public CLog::Output
{
public:
    void Write(const std::string&) override {}
};

Quiet gQuiet;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    CLog::GetInstance()->SetOutput(&gQuiet);
    ISamplesManager::AudioSample sample;
    sample.SetText("Samples/Kick 01.wav");
    sample.indexId = 3;
    sample.folderIndex = 1;
    std::string bytes;
    SerializeAudioSample(sample, bytes);
    const std::string seed = std::string(1, '\0') + bytes;
    HalxFuzz::AddSeed(seed.data(), seed.size());
    std::string values;
    {
        PortableBinaryOArchive archive(values);
        archive.SaveInteger(-5);
        archive.SaveUnsigned(1ull << 40);
        archive.SaveBytes("abc");
    }
    const std::string second = std::string(1, '\1') + values;
    HalxFuzz::AddSeed(second.data(), second.size());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] % 2 == 0)
    {
        const ISamplesManager::AudioSample sample(bytes);
        (void)sample.GetText();
        return 0;
    }
    try
    {
        PortableBinaryIArchive archive(bytes);
        char buffer[64];
        // The reads follow the input's own last bytes (what a reader of stored values does).
        for (std::size_t i = 0; i < 32; ++i)
        {
            const std::uint8_t op = data[(i * 7) % size];
            switch (op % 3)
            {
            case 0: archive.LoadInteger(1u + op % 8); break;
            case 1: archive.LoadUnsigned(1u + op % 8); break;
            default: archive.LoadBytes(buffer, op % sizeof(buffer)); break;
            }
        }
    }
    catch (const std::exception&)
    {
    }
    return 0;
}
