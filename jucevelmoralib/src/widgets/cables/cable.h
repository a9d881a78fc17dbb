#pragma once

// A patch cable simulated as a chain of point masses pulled towards their neighbours, damped by
// the air and pulled down by gravity; the two ends are fixed by the owner. The pointer can push
// the cable away or, with the push switched off, make it fade while it rests over it.

#include "jucevelmoralib/src/widgets/cables/cablestyle.h"

#include <memory>
#include <string>
#include <vector>

namespace Velmora::JuceVelmoraLib {

// The physics of all cables of one board.
struct CablePhysicsSettings
{
    double gravity = 500.0;
    double springDamping = 2.0;
    double airDamping = 0.04;
    double springStrength = 15.0;
    double deltaTime = 0.01;
    double mass = 0.01;
    bool fingerActive = true;
    double fingerX = -40.0;
    double fingerY = -40.0;
    double fingerStrength = 50.0;
    double fingerSize = 20.0;
    double cableTension = 1.3;
};

struct CableNode
{
    double x = 0.0;
    double y = 0.0;
    double vx = 0.0;
    double vy = 0.0;
    double mass = 0.0;
    double inverseMass = 0.0;
    double gravityFactor = 1.0;
    bool movable = true;
    CableNode* previous = nullptr;
    CableNode* next = nullptr;
};

class Cable
{
public:
    static constexpr int kNbNodes = CableStyle::kNbPoints;
    static constexpr int kMaxSubSteps = 100;

    Cable(const std::string& name, double x0, double y0, double x1, double y1, const CablePhysicsSettings* settings);
    Cable(const Cable&) = delete;
    Cable& operator=(const Cable&) = delete;

    void Reset(double x0, double y0, double x1, double y1);
    // Advances to the time now (milliseconds of a monotonic clock); returns the sub-steps run.
    int Simulate(int now);
    // Redraws when the nodes moved enough since the last drawing; true when it did.
    bool RefreshIfMoved();
    void MoveFreeEnd(int x, int y);

    CableStyle& GetStyle() { return *mStyle; }
    const std::vector<CableNode>& GetNodes() const { return mNodes; }
    void SetHoverFadeSuppressed(bool suppressed) { mHoverFadeSuppressed = suppressed; }

private:
    void SubStep();

    std::unique_ptr<CableStyle> mStyle;
    int mLastStepTime = 0;
    int mLastAwayTime = 0;
    std::vector<CableNode> mNodes;
    const CablePhysicsSettings* mSettings;
    bool mHoverFadeSuppressed = false;
};

} // namespace Velmora::JuceVelmoraLib
