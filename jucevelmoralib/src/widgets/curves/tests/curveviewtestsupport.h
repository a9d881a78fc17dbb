/*
 * Builds a widget from a generated XML element through the component registry and exchanges curves
 * with it as raw float bytes in the shared fake parameter store. SetUp places the fixture's own
 * generator in the builder context, so it has to run before Make for the widget to receive the
 * indexed controllers. The remaining helpers turn stored bytes or drawn paths back into numbers
 * that a test can compare.
 */
#pragma once

// The curve view and editor built from XML on the shared fake parameters, with controllers that
// also answer the discrete index (the stair role) from the value and the item count.

#include "../../tests/widgettestsupport.h"

#include "jucevelmoralib/src/dirovirarizov/componentregistry.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <cstring>
#include <string>
#include <vector>

namespace CurveViewTest {

class IndexedController : public WidgetTest::FakeController
{
public:
    using FakeController::FakeController;
    int GetDiscreteIndex() override
    {
        const int n = GetNbDiscreteValues();
        // An item count below 1 has to leave here, because clamp with an upper bound of -1 under a
        // lower bound of 0 is undefined.
        if (n < 1)
            return 0;
        // Each item covers an equal share of the 0 to 1 range: with n = 8, 0.5 gives 4, while 1.0
        // gives 8 and is clamped to the last index, 7.
        return std::clamp(static_cast<int>(static_cast<float>(n) * GetValue()), 0, n - 1);
    }
};

class IndexedGenerator : public Velmora::JuceVelmoraLib::IParameterControllerGenerator
{
public:
    explicit IndexedGenerator(WidgetTest::FakeParameterManager& manager) : mManager(manager) {}
    Velmora::JuceVelmoraLib::IParameterController* CreateParameterController(
        std::uint32_t id, Velmora::JuceVelmoraLib::SmartComponent*, Velmora::JuceVelmoraLib::IViewControlled* view) override
    {
        // The generator keeps no pointer to the new controller, so its lifetime is up to the
        // receiver.
        return new IndexedController(id, view, mManager);
    }
    void Rebind(Velmora::JuceVelmoraLib::IParameterController* controller, std::uint32_t id) override
    {
        controller->SetParamId(id);
    }

private:
    WidgetTest::FakeParameterManager& mManager;
};

inline std::string Bytes(const std::vector<float>& values)
{
    std::string bytes(values.size() * sizeof(float), '\0');
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

inline std::vector<float> Floats(const std::string& bytes)
{
    // The division rounds down, so trailing bytes that don't fill a float are dropped: 10 bytes
    // give 2 values.
    std::vector<float> values(bytes.size() / sizeof(float));
    std::memcpy(values.data(), bytes.data(), values.size() * sizeof(float));
    return values;
}

// Parameter ids of the roles in the tests.
constexpr std::uint32_t kCurve = 1, kTracking = 2, kRemanence = 3, kQuantization = 4, kActive = 5;

class CurveFixture : public WidgetTest::WidgetFixture
{
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        // Done after the base SetUp, so that this generator is the one left in the context.
        mContext.mParamControllerGenerator = &mIndexed;
    }
    // An element with one "multiple_params" child per role: "Curve" and the ones listed.
    template <class View>
    std::unique_ptr<View> Make(const std::string& element, const std::vector<std::string>& roles, int width = 320,
                               int height = 100, const std::string& attributes = "")
    {
        static const std::map<std::string, std::uint32_t> ids = {
            {"Curve", kCurve}, {"Tracking", kTracking}, {"Remanence", kRemanence},
            {"Quantization", kQuantization}, {"Active", kActive}, {"Other", 9}};
        std::string xml = "<" + element + " " + attributes + ">";
        // A role name absent from the table makes at() throw instead of building a widget with a
        // wrong id.
        for (const std::string& role : roles)
            xml += "<multiple_params param='" + std::to_string(ids.at(role)) + "' title='" + role + "'/>";
        xml += "</" + element + ">";
        GuiTest::XmlFragment fragment(xml);
        auto component = Velmora::JuceVelmoraLib::DirovirarizOV::ComponentRegistry::Instance().Create(
            element, fragment.Root(), "curve", mContext);
        std::unique_ptr<View> view(dynamic_cast<View*>(component.get()));
        EXPECT_NE(view, nullptr);
        // The view already holds the pointer, so component gives it up here; otherwise both would
        // delete the widget.
        component.release();
        view->setSize(width, height);
        view->UpdateAfterChildrenLoading();
        return view;
    }
    void SetCurve(const std::vector<float>& values) { mParams.data[kCurve] = Bytes(values); }

    IndexedGenerator mIndexed{mParams};
};

// The vertices of a path in order (each sub-path start and line end).
inline std::vector<juce::Point<float>> Vertices(const juce::Path& path)
{
    std::vector<juce::Point<float>> points;
    // Close-path elements and curve segments are skipped, so a closed outline doesn't repeat its
    // first vertex.
    for (juce::Path::Iterator it(path); it.next();)
        if (it.elementType == juce::Path::Iterator::startNewSubPath || it.elementType == juce::Path::Iterator::lineTo)
            points.emplace_back(it.x1, it.y1);
    return points;
}

} // namespace CurveViewTest
