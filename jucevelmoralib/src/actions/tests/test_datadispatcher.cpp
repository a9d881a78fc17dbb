/*
 * Checks how DataDispatcher moves values between parameters in its two modes. With data_block
 * children it cuts the byte data of one parameter into consecutive blocks for several targets and,
 * if asked to, packs the targets back into that data. Without children it forwards a single value
 * from one parameter to another. Each test changes a parameter through Change or ChangeData, then
 * looks at values and write counters in mStore.
 */
#include "uiactionstestsupport.h"

#include "jucevelmoralib/src/actions/datadispatcher.h"

#include <cstring>

namespace {

using namespace ActionsTest;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Packs floats in the machine's own byte order behind lead zero bytes. memcpy is needed because
// lead may put a float at an unaligned address: with a lead of 1 the floats start at bytes 1 and
// 5.
std::vector<std::uint8_t> Bytes(std::initializer_list<float> floats, std::size_t lead = 0)
{
    std::vector<std::uint8_t> bytes(lead + 4 * floats.size(), 0);
    std::size_t at = lead;
    for (float f : floats)
    {
        std::memcpy(bytes.data() + at, &f, 4);
        at += 4;
    }
    return bytes;
}

class DataDispatchers : public ActionsLoggedTest
{
protected:
    void SetUp() override
    {
        ActionsLoggedTest::SetUp();
        mContext.mParamControllerGenerator = &mStore;
    }
    std::unique_ptr<DataDispatcher> Make(const std::string& xml)
    {
        GuiTest::XmlFragment node(xml);
        return DataDispatcher::Create(node.Root(), "dd", mContext);
    }
    // Changes a parameter the way the edit controller does: value, then notification.
    void Change(DataDispatcher& dispatcher, std::uint32_t id, float value)
    {
        // Assigning the field directly leaves valueWrites alone, so the counter shows just what
        // the dispatcher wrote.
        mStore.params[id].value = value;
        dispatcher.UpdateViewFromModel(id);
    }
    void ChangeData(DataDispatcher& dispatcher, std::uint32_t id, std::vector<std::uint8_t> data)
    {
        mStore.params[id].data = std::move(data);
        dispatcher.UpdateViewFromModel(id);
    }
    ParamStore::Param& P(std::uint32_t id) { return mStore.params[id]; }

    ParamStore mStore;
    UIBuilderContext mContext;
};

TEST_F(DataDispatchers, BlocksAtByteOffsetsBothWays)
{
    // A block without block_size takes 4 bytes, so after the skipped byte 0, parameter 11 gets
    // bytes 1 to 4 and parameter 12 bytes 5 to 8.
    auto dispatcher = Make(R"(<data_dispatcher param="10" build_data_when_children_changed="1">
        <data_block skip="1"/><data_block forward_to="11"/><data_block forward_to="12" block_size="4"/>
        </data_dispatcher>)");
    const std::vector<std::uint8_t> packed = Bytes({0.25f, 0.75f}, 1);
    ASSERT_EQ(packed.size(), 9u);
    ChangeData(*dispatcher, 10, packed);
    EXPECT_FLOAT_EQ(P(11).value, 0.25f);
    EXPECT_FLOAT_EQ(P(12).value, 0.75f);
    // The dispatch's own writes did not come back as a rebuild.
    EXPECT_EQ(P(10).dataWrites, 0);

    Change(*dispatcher, 12, 0.5f);
    EXPECT_EQ(P(10).dataWrites, 1);
    // A change of one target rebuilds the whole data: 0.25 is gathered again from parameter 11 and
    // the skipped byte is 0.
    EXPECT_EQ(P(10).data, Bytes({0.25f, 0.5f}, 1));
    // Forwarding the rebuilt data again gives the same targets.
    ChangeData(*dispatcher, 10, P(10).data);
    EXPECT_FLOAT_EQ(P(11).value, 0.25f);
    EXPECT_FLOAT_EQ(P(12).value, 0.5f);
}

TEST_F(DataDispatchers, ByteAndRawBlocksRoundTrip)
{
    auto dispatcher = Make(R"(<data_dispatcher param="10" build_data_when_children_changed="1">
        <data_block forward_to="11" block_size="1"/><data_block forward_to="12" block_size="1"/>
        <data_block forward_to="13" block_size="3"/><data_block forward_to="14"/></data_dispatcher>)");
    // The blocks take 1 + 1 + 3 bytes before the float, hence the lead of 5. A one-byte block maps
    // 0..255 to 0..1, so 255 arrives as 1.0 and, on the way back, 128 / 255 becomes byte 128.
    // Three bytes make no float and go to the target as raw data.
    std::vector<std::uint8_t> packed = Bytes({0.125f}, 5);
    packed[0] = 255;
    packed[2] = 7;
    packed[3] = 8;
    packed[4] = 9;
    ASSERT_EQ(packed.size(), 9u);
    ChangeData(*dispatcher, 10, packed);
    EXPECT_FLOAT_EQ(P(11).value, 1.0f);
    EXPECT_FLOAT_EQ(P(12).value, 0.0f);
    EXPECT_EQ(P(13).data, (std::vector<std::uint8_t>{7, 8, 9}));
    EXPECT_FLOAT_EQ(P(14).value, 0.125f);

    Change(*dispatcher, 12, 128.0f / 255.0f);
    packed[1] = 128;
    EXPECT_EQ(P(10).data, packed);
}

TEST_F(DataDispatchers, BlocksBeyondTheDataAreLoggedAndDropped)
{
    auto dispatcher = Make(R"(<data_dispatcher param="10" build_data_when_children_changed="1">
        <data_block forward_to="11"/><data_block forward_to="12"/></data_dispatcher>)");
    P(12).value = 0.9f;
    // Four bytes fill the first block and the two left over cannot fill the second. Parameter 12
    // must then keep its value, with no partial write.
    ChangeData(*dispatcher, 10, {0, 0, 128, 63, 1, 2});
    EXPECT_FLOAT_EQ(P(11).value, 1.0f);
    EXPECT_EQ(P(12).valueWrites, 0);
    EXPECT_EQ(CountMessages("Data Dispatcher : there is more target blocks than available data !"), 1);

    // Gathering keeps to the 6 bytes held: the first block rebuilt, the rest zero.
    Change(*dispatcher, 11, 0.5f);
    ASSERT_EQ(P(10).data.size(), 6u);
    EXPECT_EQ(std::vector<std::uint8_t>(P(10).data.begin(), P(10).data.begin() + 4), Bytes({0.5f}));
    // This byte held 1 before, so the tail is cleared on a rebuild and not carried over.
    EXPECT_EQ(P(10).data[4], 0);
    EXPECT_EQ(CountMessages("there is more target blocks"), 2);
}

TEST_F(DataDispatchers, TargetsChangeNothingWithoutRebuild)
{
    auto dispatcher = Make(R"(<data_dispatcher param="10"><data_block forward_to="11"/></data_dispatcher>)");
    P(10).data = Bytes({0.3f});
    Change(*dispatcher, 11, 0.6f);
    EXPECT_EQ(P(10).dataWrites, 0);
    EXPECT_EQ(P(10).data, Bytes({0.3f}));
}

TEST_F(DataDispatchers, SingleModeDiscreteOffsetAndCondition)
{
    auto dispatcher = Make(R"(<data_dispatcher param="1" forward_to="2" dest_offset="2.7"/>)");
    P(1).discreteCount = 5;
    P(2).discreteCount = 5;
    // Five values are 1/4 apart. The offset 2.7 is cut to 2, so index 1 becomes 3, which is 0.75;
    // rounding to 3 would have given 1.0. Sending the same value again writes nothing, as the
    // target already has it.
    Change(*dispatcher, 1, 0.25f); // index 1
    EXPECT_FLOAT_EQ(P(2).value, 0.75f);
    EXPECT_EQ(P(2).valueWrites, 1);
    Change(*dispatcher, 1, 0.25f);
    EXPECT_EQ(P(2).valueWrites, 1);

    auto conditional = Make(R"(<data_dispatcher param="3" forward_to="4" if_dest_equals="2"/>)");
    P(3).discreteCount = 5;
    P(4).discreteCount = 5;
    P(4).value = 0.25f; // index 1
    // The condition looks at the target's index before the write. It is 1 here and not 2, so no
    // source value gets through, not even 0.5, which is index 2 itself.
    for (float v : {0.0f, 0.5f, 1.0f})
        Change(*conditional, 3, v);
    EXPECT_EQ(P(4).valueWrites, 0);
    P(4).value = 0.5f; // index 2
    Change(*conditional, 3, 1.0f);
    EXPECT_FLOAT_EQ(P(4).value, 1.0f);
}

TEST_F(DataDispatchers, SingleModeContinuousCopies)
{
    auto dispatcher = Make(R"(<data_dispatcher param="1" forward_to="2"/>)");
    Change(*dispatcher, 1, 0.4f);
    EXPECT_FLOAT_EQ(P(2).value, 0.4f);
    Change(*dispatcher, 1, 0.4f);
    EXPECT_EQ(P(2).valueWrites, 1);
    // A target change goes nowhere in single mode.
    Change(*dispatcher, 2, 0.9f);
    EXPECT_FLOAT_EQ(P(1).value, 0.4f);
}

TEST_F(DataDispatchers, ConfigurationErrors)
{
    EXPECT_THAT(ErrorOf([&] { Make(R"(<data_dispatcher param="1"><block forward_to="2"/></data_dispatcher>)"); }),
                HasSubstr("[DATA DISPATCHER] Unknown node block"));
    // Without children the dispatcher is in single mode, where forward_to is mandatory.
    EXPECT_THAT(ErrorOf([&] { Make(R"(<data_dispatcher param="1"/>)"); }), HasSubstr("Attribute (forward_to) required not defined"));
    EXPECT_THROW(Make(R"(<data_dispatcher param="1" forward_to="2" dest_offset="abc"/>)"), std::invalid_argument);
}

} // namespace
