/*
 * Moves one cable as a row of nodes and decides when its drawing must follow. Reset lays the nodes
 * on a straight line at rest. Simulate then turns elapsed time into sub-steps, each of which
 * updates velocities before positions. RefreshIfMoved compares the nodes with the points last
 * drawn and hands them to the style when the difference is large enough. Settings are read through
 * a pointer on every step, so a change by their owner takes effect at once.
 */
#include "jucevelmoralib/src/widgets/cables/cable.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Velmora::JuceVelmoraLib {

namespace {

// Keeps values far below the cable's scale out of the denormal range.
inline double Flushed(double increment, double old)
{
    // The order of operations matters: 1e-50 absorbs a sum such as 1e-310, leaving 0, but vanishes
    // in rounding beside ordinary values. Floating-point reassociation would cancel it.
    return ((increment + 1e-50) + old) - 1e-50;
}

} // namespace

Cable::Cable(const std::string& name, double x0, double y0, double x1, double y1,
             const CablePhysicsSettings* settings)
    : mStyle(std::make_unique<CableStyle>(name))
    , mSettings(settings)
{
    Reset(x0, y0, x1, y1);
}

void Cable::Reset(double x0, double y0, double x1, double y1)
{
    mNodes.assign(static_cast<std::size_t>(kNbNodes), CableNode{});
    const double mass = mSettings != nullptr ? mSettings->mass : CablePhysicsSettings{}.mass;
    for (int i = 0; i < kNbNodes; ++i)
    {
        CableNode& node = mNodes[static_cast<std::size_t>(i)];
        node.x = x0 + (x1 - x0) * i / (kNbNodes - 1);
        node.y = y0 + (y1 - y0) * i / (kNbNodes - 1);
        node.mass = mass;
        node.inverseMass = mass > 1e-25 ? 1.0 / mass : 0.0;
        // The links point into mNodes itself, so the vector must not be reallocated without
        // linking the nodes again.
        node.previous = i > 0 ? &mNodes[static_cast<std::size_t>(i - 1)] : nullptr;
        node.next = i + 1 < kNbNodes ? &mNodes[static_cast<std::size_t>(i + 1)] : nullptr;
    }
    mNodes.front().movable = false;
    mNodes.back().movable = false;
}

int Cable::Simulate(int now)
{
    if (mSettings == nullptr)
        return 0;
    const CablePhysicsSettings& s = *mSettings;
    // One sub-step per 10 ms, with the remainder dropped: 35 ms gives 3 steps, 0 ms still gives 1
    // and 5000 ms is cut to 100.
    const int steps = std::clamp(static_cast<int>((static_cast<double>(now) - mLastStepTime) * 0.1), 1, kMaxSubSteps);
    mLastStepTime = now;

    if (!s.fingerActive && !mHoverFadeSuppressed)
    {
        double nearest = std::numeric_limits<double>::max();
        for (const CableNode& node : mNodes)
            nearest = std::min(nearest, std::hypot(s.fingerX - node.x, s.fingerY - node.y));
        auto squared = [&s](const CableNode& node) {
            return (s.fingerX - node.x) * (s.fingerX - node.x) + (s.fingerY - node.y) * (s.fingerY - node.y);
        };
        // Here fingerStrength serves as a distance. The pointer must also be over 20 units from
        // both ends (400 is 20 squared), so cables do not fade around their jacks.
        const bool near = nearest < s.fingerStrength && squared(mNodes.front()) > 400.0 && squared(mNodes.back()) > 400.0;
        if (near)
        {
            if (now - mLastAwayTime > 300)
                mStyle->setAlpha(std::max(mStyle->getAlpha() - 0.1f, 0.2f));
        }
        else
        {
            mLastAwayTime = now;
            mStyle->setAlpha(std::min(mStyle->getAlpha() + 0.1f, 0.8f));
        }
    }
    for (int i = 0; i < steps; ++i)
        SubStep();
    return steps;
}

void Cable::SubStep()
{
    const CablePhysicsSettings& s = *mSettings;
    const double k = s.springStrength;
    // Positions stay fixed during both passes, so the second adds the same spring pull again; only
    // the damping sees the new velocity.
    for (int pass = 0; pass < 2; ++pass)
        for (CableNode& node : mNodes)
        {
            if (!node.movable || node.previous == nullptr || node.next == nullptr)
                continue;
            const CableNode& a = *node.previous;
            const CableNode& b = *node.next;
            double fx = k * (a.x - node.x) + k * (b.x - node.x) - s.airDamping * node.vx;
            double fy = k * (a.y - node.y) + k * (b.y - node.y) - s.airDamping * node.vy
                        + node.gravityFactor * s.gravity * node.mass;
            if (s.fingerActive)
            {
                const double dx = node.x - s.fingerX;
                const double dy = node.y - s.fingerY;
                const double distance = std::sqrt(dx * dx + dy * dy);
                // The reach grows with the stretch: neighbours 16 apart in x and level in y give
                // 20 * 4 = 80, and a node 40 away then gets half of fingerStrength.
                const double radius = s.fingerSize * std::sqrt(std::abs(a.x - b.x) + std::abs(a.y - b.y));
                if (distance < radius && distance * distance > 1e-25)
                {
                    const double push = s.fingerStrength * (1.0 - distance / radius) / distance;
                    fx += dx * push;
                    fy += dy * push;
                }
            }
            node.vx = Flushed(fx * node.inverseMass * s.deltaTime, node.vx);
            node.vy = Flushed(fy * node.inverseMass * s.deltaTime, node.vy);
        }
    // The fixed ends need no test here, as their velocity stays 0.
    for (CableNode& node : mNodes)
    {
        node.x = Flushed(s.deltaTime * node.vx, node.x);
        node.y = Flushed(s.deltaTime * node.vy, node.y);
    }
}

bool Cable::RefreshIfMoved()
{
    const auto& drawn = mStyle->GetDrawnPoints();
    int sum = 0;
    for (int i = 0; i < kNbNodes; ++i)
    {
        const CableNode& node = mNodes[static_cast<std::size_t>(i)];
        const int dx = static_cast<int>(node.x + 0.5) - drawn[static_cast<std::size_t>(i)].x;
        const int dy = static_cast<int>(node.y + 0.5) - drawn[static_cast<std::size_t>(i)].y;
        // Roots are truncated per node: a move of 3 across and 1 down counts 2, and a lone node
        // must move 121 to trigger a redraw.
        sum += static_cast<int>(std::sqrt(static_cast<double>(std::abs(dx) + std::abs(dy))));
        if (sum > 10)
        {
            mStyle->UpdatePath(mNodes);
            return true;
        }
    }
    return false;
}

void Cable::MoveFreeEnd(int x, int y)
{
    CableNode& last = mNodes.back();
    // Taken before the end is overwritten. Inner nodes follow in proportion to their place in the
    // chain, so the cable stretches evenly and the first node stays put.
    const int dx = static_cast<int>(x - last.x);
    const int dy = static_cast<int>(y - last.y);
    for (int i = 1; i < kNbNodes - 1; ++i)
    {
        mNodes[static_cast<std::size_t>(i)].x += static_cast<double>(dx * i) / (kNbNodes - 1);
        mNodes[static_cast<std::size_t>(i)].y += static_cast<double>(dy * i) / (kNbNodes - 1);
    }
    last.x = x;
    last.y = y;
    RefreshIfMoved();
}

} // namespace Velmora::JuceVelmoraLib
