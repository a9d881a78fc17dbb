// The engine's display values (the Nebulo position and rotation) on their way through the built
// bundle to its edit controller while a note is held: the audio component forwards them while an
// editor is shown, and the controller's parameters follow the engine's Nebulo.
#include "src/tests/directinstance.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <thread>

namespace {

using namespace PluginTest;
using namespace Steinberg;

// The controller's host parameter of a title ("Upper Nebulo X"); kNoParamId when there is none.
Vst::ParamID IdOfTitle(Vst::IEditController& controller, const std::string& title)
{
    for (int32 i = 0; i < controller.getParameterCount(); ++i)
    {
        Vst::ParameterInfo info{};
        if (controller.getParameterInfo(i, info) != kResultOk)
            continue;
        std::string text;
        for (int k = 0; k < 128 && info.title[k] != 0; ++k)
            text.push_back(static_cast<char>(info.title[k]));
        if (text == title)
            return info.id;
    }
    return Vst::kNoParamId;
}

// The note held in a DirectInstance whose component has been told that an editor shows its
// displays (the message the controller sends when its editor is attached to a host window).
class HeldNote
{
public:
    HeldNote() : mInstance(kBlock, kRate)
    {
        if (!mInstance.Valid())
            return;
        Vst::IConnectionPoint* point = nullptr;
        mInstance.Component()->queryInterface(Vst::IConnectionPoint::iid, reinterpret_cast<void**>(&point));
        if (point == nullptr)
            return;
        auto* shown = new Message();
        shown->setMessageID("velmorawrapperlibmsg");
        shown->getAttributes()->setInt("EditorShown", 1);
        point->notify(shown);
        shown->release();
        point->release();
    }
    DirectInstance& Instance() { return mInstance; }
    Vst::IEditController& Controller() { return *mInstance.Controller(); }

    // Blocks at the pace of real time (the audio component forwards on its message thread's timer),
    // a note held from the first, until the condition holds after a block or the time is out.
    bool PlayUntil(const std::function<bool()>& condition, double seconds)
    {
        Block& block = mInstance.GetBlock();
        if (!mNoteOn)
        {
            block.mEvents.Note(true, 0, 60, 0.9f);
            mNoteOn = true;
        }
        const auto blockTime = std::chrono::microseconds(static_cast<long>(1e6 * kBlock / kRate));
        for (double played = 0.0; played < seconds; played += kBlock / kRate)
        {
            mInstance.Process();
            block.mEvents.mEvents.clear();
            block.mChanges.ClearPoints();
            std::this_thread::sleep_for(blockTime);
            if (condition())
                return true;
        }
        return false;
    }
    // A host change of a parameter, given with the next block.
    void Change(Vst::ParamID id, double normalized) { mInstance.GetBlock().mChanges.Add(id, 0, normalized); }

    static constexpr int kBlock = 512;
    static constexpr double kRate = 48000.0;

private:
    DirectInstance mInstance;
    bool mNoteOn = false;
};

// A held note moves the Nebulo position in the controller, and its cosine and sine follow the
// Nebulo angle in every quarter (as (v + 1) / 2: the parameters hold 0..1).
TEST(EngineDisplays, NebuloPositionAndRotationReachTheControllerWhileANoteIsHeld)
{
    HeldNote held;
    ASSERT_TRUE(held.Instance().Valid()) << held.Instance().Failure();
    Vst::IEditController& controller = held.Controller();
    const Vst::ParamID x = IdOfTitle(controller, "Upper Nebulo X");
    const Vst::ParamID y = IdOfTitle(controller, "Upper Nebulo Y");
    const Vst::ParamID cosine = IdOfTitle(controller, "Upper Nebulo Cosine");
    const Vst::ParamID sine = IdOfTitle(controller, "Upper Nebulo Sine");
    const Vst::ParamID rate1 = IdOfTitle(controller, "Upper Nebulo LFO 1 Rate");
    const Vst::ParamID rate2 = IdOfTitle(controller, "Upper Nebulo LFO 2 Rate");
    const Vst::ParamID angle = IdOfTitle(controller, "Upper Nebulo Angle");
    for (Vst::ParamID id : {x, y, cosine, sine, rate1, rate2, angle})
        ASSERT_NE(id, Vst::kNoParamId);

    // LFOs 1 and 2 at a few hertz; LFO 3 stays at 0 Hz, so the rotation is the angle alone.
    held.Change(rate1, 0.5);
    held.Change(rate2, 0.45);
    // Ten positions besides the defaults (0, 0) that stand before the first report; a busy machine
    // may take longer than the second of sound they need.
    std::set<std::pair<double, double>> positions;
    const bool moved = held.PlayUntil(
        [&] {
            const std::pair<double, double> at{controller.getParamNormalized(x), controller.getParamNormalized(y)};
            if (at != std::pair<double, double>{0.0, 0.0})
                positions.insert(at);
            return positions.size() >= 10;
        },
        5.0);
    EXPECT_TRUE(moved) << "the position takes " << positions.size() << " values in five seconds of a held note";
    for (const auto& [px, py] : positions)
    {
        // 0.5 +- 0.35 for a position inside the unit square.
        EXPECT_TRUE(px >= 0.14 && px <= 0.86 && py >= 0.14 && py <= 0.86) << px << ", " << py;
    }

    struct Case
    {
        const char* what;
        double angle; // normalized: 0..1 is 0..360 degrees
    };
    for (const Case& c : {Case{"no turn", 0.0}, Case{"an eighth turn", 0.125}, Case{"three eighths", 0.375},
                          Case{"a half turn", 0.5}, Case{"three quarters", 0.75}})
    {
        SCOPED_TRACE(c.what);
        held.Change(angle, c.angle);
        // The engine's angle: 6.283 rad for the whole range.
        const double theta = c.angle * 6.283;
        const double wantCos = (std::cos(theta) + 1.0) / 2.0;
        const double wantSin = (std::sin(theta) + 1.0) / 2.0;
        const auto close = [&] {
            return std::fabs(controller.getParamNormalized(cosine) - wantCos) < 2e-3 &&
                   std::fabs(controller.getParamNormalized(sine) - wantSin) < 2e-3;
        };
        EXPECT_TRUE(held.PlayUntil(close, 3.0))
            << "cosine " << controller.getParamNormalized(cosine) << " for " << wantCos << ", sine "
            << controller.getParamNormalized(sine) << " for " << wantSin;
        // And it stays there: later ticks of the audio component do not take it back.
        held.PlayUntil([] { return false; }, 0.1);
        EXPECT_TRUE(close()) << "cosine " << controller.getParamNormalized(cosine) << ", sine "
                             << controller.getParamNormalized(sine);
    }
}

} // namespace
