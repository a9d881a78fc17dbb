/*
 * Checks how ViewLinked keeps a group of parameters together and how ViewLinkedControlled lets a
 * further parameter switch that link. A test changes one parameter through Change(), which stores
 * the value and notifies the view, and then reads the neighbours from the same mStore. Depending
 * on the mode, the view copies the value or only moves neighbours that would break the order. The
 * link can be inactive, single entries can be excluded, and nothing spreads while mLoading is set.
 */
#include "uiactionstestsupport.h"

#include "jucevelmoralib/src/actions/viewlinked.h"

namespace {

using namespace ActionsTest;
using ::testing::HasSubstr;

class ViewLinks : public ActionsLoggedTest
{
protected:
    void SetUp() override
    {
        ActionsLoggedTest::SetUp();
        mContext.mParamControllerGenerator = &mStore;
    }
    template <class T = ViewLinked>
    std::unique_ptr<T> Make(const std::string& xml)
    {
        GuiTest::XmlFragment node(xml);
        // The lambda reads mLoading at each call, so a test can switch loading on after the view
        // has been created.
        return T::CreateVL(node.Root(), "vl", [this] { return mLoading; }, mContext);
    }
    // The edit controller's change: value, then notification.
    void Change(IViewControlled& view, std::uint32_t id, float value)
    {
        mStore.params[id].value = value;
        view.UpdateViewFromModel(id);
    }
    ParamStore::Param& P(std::uint32_t id) { return mStore.params[id]; }

    ParamStore mStore;
    UIBuilderContext mContext;
    bool mLoading = false;
};

constexpr const char* kThree = R"(<multiple_params param="1"/><multiple_params param="2"/><multiple_params param="3"/>)";

std::string Linked(const std::string& attributes, const std::string& children = kThree)
{
    return "<view_linked " + attributes + ">" + children + "</view_linked>";
}

TEST_F(ViewLinks, NotifiedModeSpreadsToActiveEntries)
{
    auto linked = Make(Linked(""));
    Change(*linked, 2, 0.7f);
    EXPECT_FLOAT_EQ(P(1).value, 0.7f);
    EXPECT_FLOAT_EQ(P(3).value, 0.7f);
    // The writes notified back did not spread again.
    EXPECT_EQ(P(2).valueWrites, 0);

    // Takes the entry at index 2, parameter 3, out of the link: it keeps 0.7 while parameter 2
    // follows to 0.2.
    EXPECT_TRUE(CallSlot<void(int, int)>(*linked, "Parameter_NotifyIdx", 2, 0));
    Change(*linked, 1, 0.2f);
    EXPECT_FLOAT_EQ(P(2).value, 0.2f);
    EXPECT_FLOAT_EQ(P(3).value, 0.7f);

    mLoading = true;
    Change(*linked, 1, 0.9f);
    EXPECT_FLOAT_EQ(P(2).value, 0.2f);
}

TEST_F(ViewLinks, IncreasingModeKeepsTheOrder)
{
    auto linked = Make(Linked(R"(mode="increasing")"));
    P(1).value = 0.2f;
    P(3).value = 0.8f;
    // The order to keep is 1 <= 2 <= 3. Raising 2 to 0.9 pushes 3 up from 0.8 and leaves 1 alone;
    // lowering it to 0.1 pulls 1 down from 0.2 and leaves 3 at 0.9.
    Change(*linked, 2, 0.9f);
    EXPECT_FLOAT_EQ(P(1).value, 0.2f);
    EXPECT_FLOAT_EQ(P(3).value, 0.9f);
    Change(*linked, 2, 0.1f);
    EXPECT_FLOAT_EQ(P(1).value, 0.1f);
    EXPECT_FLOAT_EQ(P(3).value, 0.9f);
}

TEST_F(ViewLinks, DiscreteIncreasingWritesIndicesThatReadBack)
{
    // Every pair of value counts up to 128: the neighbour reads back the index it was given.
    for (int n = 2; n <= 128; ++n)
        for (int d : {1, n / 2, n - 1})
        {
            // The counts are set before Make() because creation in this mode refuses parameters
            // that are not discrete.
            P(1).discreteCount = n;
            P(2).discreteCount = n;
            P(1).value = 1.0f;
            P(2).value = 0.0f;
            auto linked = Make(Linked(R"(mode="discrete-increasing")",
                                      R"(<multiple_params param="1"/><multiple_params param="2"/>)"));
            P(2).value = static_cast<float>(d) / static_cast<float>(n - 1);
            linked->UpdateViewFromModel(2);
            // Index d is stored as d / (n - 1) and read as the whole part of n times the value.
            // For n = 5 and d = 2 that is 0.5, then 2.5, then 2. The top index gives n itself,
            // hence the min.
            const int readBack = std::min(static_cast<int>(static_cast<float>(n) * P(1).value), n - 1);
            ASSERT_EQ(readBack, d) << "n " << n << " d " << d;
        }
    // Mixed counts: index 2 of 4 values pushes an 8-value neighbour at index 5 down to 2.
    P(1).discreteCount = 8;
    P(2).discreteCount = 4;
    P(1).value = 5.0f / 7.0f;
    auto linked = Make(Linked(R"(mode="discrete-increasing")", R"(<multiple_params param="1"/><multiple_params param="2"/>)"));
    Change(*linked, 2, 2.0f / 3.0f);
    EXPECT_FLOAT_EQ(P(1).value, 2.0f / 7.0f);
    // The default children include parameter 3, which was never given a value count.
    EXPECT_THAT(ErrorOf([&] { Make(Linked(R"(mode="discrete-increasing")")); }),
                HasSubstr("Trying to use the discrete inscreasing mode with non discrete parameters"));
}

TEST_F(ViewLinks, SwitchingLinkOnAndOff)
{
    auto linked = Make(Linked(R"(start-as-unlinked="1" link-affinity="min" rst-on-unlink="0;2")"));
    EXPECT_FALSE(linked->IsActive());
    P(1).value = 0.6f;
    P(2).value = 0.3f;
    P(3).value = 0.9f;
    Change(*linked, 1, 0.6f);
    EXPECT_FLOAT_EQ(P(2).value, 0.3f);
    // Linking with the min affinity brings all three to the lowest value, min(0.6, 0.3, 0.9) =
    // 0.3.
    EXPECT_TRUE(CallSlot<void(int)>(*linked, "ToggleLinkedViewActive", 1));
    EXPECT_FLOAT_EQ(P(1).value, 0.3f);
    EXPECT_FLOAT_EQ(P(3).value, 0.3f);
    P(1).value = 0.4f;
    P(2).value = 0.4f;
    P(3).value = 0.4f;
    // Unlinking resets the entries listed in rst-on-unlink. They are indices, so 0 and 2 mean
    // parameters 1 and 3.
    linked->SetActive(0);
    // The default of every parameter of the store is 0.
    EXPECT_FLOAT_EQ(P(1).value, 0.0f);
    EXPECT_FLOAT_EQ(P(2).value, 0.4f);
    EXPECT_FLOAT_EQ(P(3).value, 0.0f);
}

TEST_F(ViewLinks, ControlledByAParameter)
{
    auto linked = Make<ViewLinkedControlled>(R"(<view_linked_controlled param="9">
        <multiple_params param="1"/><multiple_params param="2"/></view_linked_controlled>)");
    P(9).value = 0.0f;
    Change(*linked, 9, 0.0f);
    EXPECT_FALSE(linked->IsActive());
    Change(*linked, 1, 0.5f);
    EXPECT_FLOAT_EQ(P(2).value, 0.0f);
    // Switching on aligns the group at once: parameter 2 takes the 0.5 it missed while the link
    // was off. Parameter 9 is only the switch and keeps its own value.
    Change(*linked, 9, 1.0f);
    EXPECT_TRUE(linked->IsActive());
    EXPECT_FLOAT_EQ(P(2).value, 0.5f);
    EXPECT_FLOAT_EQ(P(9).value, 1.0f);

    EXPECT_THROW(Make<ViewLinkedControlled>(R"(<view_linked_controlled>
        <multiple_params param="1"/><multiple_params param="2"/></view_linked_controlled>)"),
                 std::runtime_error);
}

TEST_F(ViewLinks, DescriptionErrors)
{
    EXPECT_THAT(ErrorOf([&] { Make(Linked(R"(mode="sideways")")); }), HasSubstr("Unknown mode sideways for ViewLinked"));
    EXPECT_THAT(ErrorOf([&] { Make(Linked(R"(link-affinity="max")")); }), HasSubstr("Unknown affinity max for ViewLinked"));
    // Three parameters have indices 0 to 2, so 3 is the first one refused.
    EXPECT_THAT(ErrorOf([&] { Make(Linked(R"(rst-on-unlink="1;3")")); }),
                HasSubstr("[ViewLinked] Resettable idx bigger than param list size."));
}

} // namespace
