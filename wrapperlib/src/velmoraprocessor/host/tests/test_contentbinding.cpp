// The engine named by a processor contents file is found from the resources folder, loaded from
// the bundle and bound to the file's parameters.
#include "basictools/resources.h"
#include "wrapperlib/src/velmoraprocessor/contentloader.h"
#include "wrapperlib/src/velmoraprocessor/host/tests/hosttestsupport.h"
#include "wrapperlib/src/velmoraprocessor/pluginsmanager.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace HostTest;

TEST(ContentBinding, TheContentsFilesEngineLoadsFromTheBundleAndBinds)
{
    LogSink sink;
    const std::string resources = kRealBundle + "/Contents/Resources";
    std::filesystem::create_directories(resources);
    Resources::GetInstance()->AddNewResourcesPath(resources + "/");

    ContentLoader loader(0, {});
    ASSERT_EQ(loader.Load(std::string(HALX_HOST_FIXTURES) + "/realengine.xml", ""), ContentLoader::kReadOk);
    const ProcessorDescriptors& descriptors = *ProcessorDescriptors::GetInstance();
    ASSERT_EQ(descriptors.GetNbDescriptors(), 1u);
    EXPECT_EQ(descriptors.Get(0).mProcessorLibPath, "../x86_64-linux/halcyonxProcessor.so");

    FakeAudioComponent component;
    PlugInsManager manager;
    // The plug-in trusts its own bundle; this test program lies outside it.
    manager.SetLibraryRoot(kRealBundle);
    ASSERT_TRUE(manager.Init(&component));
    const bool loaded = manager.LoadPlugIns();
    EXPECT_TRUE(loaded) << sink.LinesAt("error");
    EXPECT_TRUE(sink.Contains("[XML] Binding between vst3 and engine parameters OK"));
    const InstrumentParamDesc& desc = InstrumentParamDescArray::GetInstance()->At(0);
    std::uint32_t index = 0;
    ASSERT_TRUE(desc.GetParamIdFromName("Key Colour 1", index));
    EXPECT_EQ(desc.mVstParamDescriptors[index].mProcessorParamId, 986);
    ASSERT_TRUE(desc.GetParamIdFromName("Key Colour 128", index));
    EXPECT_EQ(desc.mVstParamDescriptors[index].mProcessorParamId, 1113);
    ASSERT_TRUE(desc.GetParamIdFromName("Unused Slot", index));
    EXPECT_EQ(desc.GetDescriptor(index).mProcessorParamId, 967);
}

} // namespace
