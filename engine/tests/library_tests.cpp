// Loads the built engine library the way the plug-in does.
#include "engine/include/halcyonx/processorinterface.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <elf.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

using namespace Velmora::Processor;

namespace {

// Names of the symbols the library defines in its dynamic symbol table.
std::set<std::string> ExportedSymbols(const char* path) {
    // An unreadable path yields an empty buffer, which the size check below turns into an empty
    // set, so the export test fails on its comparison instead of reading headers that are not
    // there.
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::set<std::string> names;
    if (file.size() < sizeof(Elf64_Ehdr))
        return names;
    Elf64_Ehdr eh;
    // Headers and symbols are copied out with memcpy because a char buffer promises no alignment
    // for the ELF structs.
    std::memcpy(&eh, file.data(), sizeof eh);
    std::vector<Elf64_Shdr> sections(eh.e_shnum);
    for (int i = 0; i < eh.e_shnum; ++i)
        std::memcpy(&sections[static_cast<std::size_t>(i)], file.data() + eh.e_shoff + i * sizeof(Elf64_Shdr),
                    sizeof(Elf64_Shdr));
    for (const Elf64_Shdr& s : sections) {
        if (s.sh_type != SHT_DYNSYM)
            continue;
        // For a SHT_DYNSYM section, sh_link is the index of the string table that holds its names;
        // st_name is an offset into that table.
        const Elf64_Shdr& strtab = sections[s.sh_link];
        for (std::size_t off = 0; off + sizeof(Elf64_Sym) <= s.sh_size; off += sizeof(Elf64_Sym)) {
            Elf64_Sym sym;
            std::memcpy(&sym, file.data() + s.sh_offset + off, sizeof sym);
            const int bind = ELF64_ST_BIND(sym.st_info);
            // Undefined entries are imports the library needs from elsewhere, and local ones
            // cannot be bound from outside, so neither counts as exported. Weak definitions do
            // count.
            if (sym.st_shndx == SHN_UNDEF || sym.st_name == 0 || (bind != STB_GLOBAL && bind != STB_WEAK))
                continue;
            names.insert(file.data() + strtab.sh_offset + sym.st_name);
        }
    }
    return names;
}

class EngineLibrary : public testing::Test {
protected:
    void SetUp() override {
        // RTLD_NOW resolves every function reference at load, so a missing dependency fails here
        // and not in the middle of a test. RTLD_LOCAL keeps the library's symbols out of later
        // lookups.
        mHandle = dlopen(HALX_ENGINE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(mHandle, nullptr) << dlerror();
        mGetFactory = reinterpret_cast<GetProcessorFactoryFn>(dlsym(mHandle, kGetProcessorFactoryName));
        ASSERT_NE(mGetFactory, nullptr);
    }
    // Runs even when an assertion in SetUp failed, hence the null check.
    void TearDown() override {
        if (mHandle != nullptr)
            dlclose(mHandle);
    }
    // Code and vtables of the factories and processors live in the library, so a test has to
    // delete them before TearDown closes this handle.
    void* mHandle = nullptr;
    GetProcessorFactoryFn mGetFactory = nullptr;
};

} // namespace

TEST(EngineLibraryFile, ExportsOnlyTheFactory) {
    const std::set<std::string> names = ExportedSymbols(HALX_ENGINE_LIBRARY);
    // Set equality works both ways: an extra export fails the test just as a missing factory does.
    EXPECT_EQ(names, (std::set<std::string>{"GetProcessorFactory"}));
}

TEST_F(EngineLibrary, FactoryAndProcessorLifeCycle) {
    IProcessorFactory* factory = mGetFactory();
    ASSERT_NE(factory, nullptr);
    EXPECT_STREQ(factory->mVersion, "?.?.?");
    EXPECT_STREQ(factory->mVendor, "Velmora");
    EXPECT_STREQ(factory->mName, "HalcyonX");
    EXPECT_EQ(factory->GetInterfaceVersion(), 3u);
    IProcessor* processor = factory->CreateProcessor();
    delete factory;   // the processor outlives its factory
    ASSERT_NE(processor, nullptr);

    // The pointer is taken before Initialize and read again after it, so it must stay valid and
    // show the updated counts: 0 parameters before, 1114 after.
    const ProcessorInfo* info = processor->GetInfo();
    EXPECT_EQ(info->mParameterNumber, 0u);
    EXPECT_EQ(info->mInterfaceVersion, 3u);
    ASSERT_TRUE(processor->Initialize(nullptr));
    EXPECT_EQ(info->mParameterNumber, 1114u);
    EXPECT_EQ(info->mOutputNumber, 2u);
    EXPECT_EQ(info->mInputNumber, 0u);
    EXPECT_EQ(info->mFeedbackNumber, 0u);
    EXPECT_EQ(info->mBlockSize, 32u);

    auto* v2 = dynamic_cast<IProcessor_V2*>(processor);
    ASSERT_NE(v2, nullptr);
    EXPECT_EQ(v2->GetPreferredBlockSize(48000.0f), 32u);
    ProcessSetup setup;
    setup.mSampleRate = 48000.0f;
    EXPECT_TRUE(processor->Setup(&setup));

    for (std::uint32_t i = 0; i < info->mParameterNumber; ++i) {
        ParamInfo p;
        std::uint32_t id = 0;
        ASSERT_TRUE(processor->GetParameterIdAndInfo(i, &id, &p));
        // Parameter ids equal their indices, running from 0 to 1113 without gaps.
        ASSERT_EQ(id, i);
        ASSERT_LT(std::strlen(p.mName), sizeof p.mName);
    }

    // One host block of 70 samples in engine blocks of 32, as the plug-in drives it.
    std::vector<float> left(70, -1.0f), right(70, -1.0f);
    // Starts are 0, 32 and 64, so the blocks hold 32, 32 and 6 samples; the last one checks that a
    // block shorter than mBlockSize is accepted.
    for (std::uint32_t start = 0; start < 70; start += 32) {
        float* ch[2] = {left.data() + start, right.data() + start};
        EngineProcessData data{};
        data.mOutputs = ch;
        data.mNumOutputs = 2;
        data.mNumSamples = std::min<std::uint32_t>(32, 70 - start);
        data.mTimeInfo.mTempo = 120.0f;
        EXPECT_TRUE(v2->BeginParameterChanges());
        EXPECT_TRUE(processor->SetParameter(10, 0.5f));
        EXPECT_TRUE(v2->EndParameterChanges());
        MidiPacket note;
        // Note-on for channel 1, key 60, velocity 100: three bytes, sent ahead of the block that
        // should play it.
        note.mStatus = 0x90;
        note.mData1 = 60;
        note.mData2 = 100;
        note.mLength = 3;
        EXPECT_TRUE(v2->ProcessMidiMessage(&note));
        EXPECT_TRUE(v2->ProcessBlock(&data));
    }
    // The buffers were filled with -1, so a sample still at -1 was never written by any of the
    // three blocks.
    for (float v : left)
        ASSERT_TRUE(std::isfinite(v) && v != -1.0f);
    ParameterPacket* changes = nullptr;
    std::uint32_t count = 0;
    EXPECT_TRUE(v2->GetOutputParameterChanges(&changes, &count));

    std::uint64_t size = 0;
    // With a null buffer the call only reports the size; the second call fills a buffer of that
    // size.
    ASSERT_TRUE(processor->GetState(nullptr, &size));
    std::vector<std::uint8_t> state(size);
    ASSERT_TRUE(processor->GetState(state.data(), &size));
    EXPECT_TRUE(processor->SetState(state.data(), state.size()));
    // A state cut in half must be refused, not partly accepted.
    EXPECT_FALSE(processor->SetState(state.data(), state.size() / 2));

    EXPECT_TRUE(processor->Terminate());
    delete processor;
}

TEST_F(EngineLibrary, EveryCallMakesANewFactory) {
    IProcessorFactory* a = mGetFactory();
    IProcessorFactory* b = mGetFactory();
    // Neither the factory nor the processor may be a shared instance, or deleting one would break
    // the other.
    EXPECT_NE(a, b);
    IProcessor* p1 = a->CreateProcessor();
    IProcessor* p2 = b->CreateProcessor();
    EXPECT_NE(p1, p2);
    delete p1;
    delete a;
    // The second instance still works after the first is gone.
    ASSERT_TRUE(p2->Initialize(nullptr));
    auto* v2 = dynamic_cast<IProcessor_V2*>(p2);
    ASSERT_NE(v2, nullptr);
    std::vector<float> l(32), r(32);
    float* ch[2] = {l.data(), r.data()};
    EngineProcessData data{};
    data.mOutputs = ch;
    data.mNumOutputs = 2;
    data.mNumSamples = 32;
    // Setup is not called here: after Initialize alone the processor must already render a block.
    EXPECT_TRUE(v2->ProcessBlock(&data));
    delete p2;
    delete b;
}
