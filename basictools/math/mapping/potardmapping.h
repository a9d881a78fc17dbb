#pragma once

#include <vector>

// Curves that shape a normalised position (0..1) before it is scaled into a
// parameter's range. Curves are immutable once made and shared by every
// mapping that names them; the curve caches own them.

namespace Velmora::MappingTools {

class IPotardMapping
{
public:
    virtual ~IPotardMapping() = default;

    // Position (0..1) to shaped value.
    virtual float Forward(float x) const = 0;
    // Shaped value back to position.
    virtual float Inverse(float y) const = 0;
    // Forward in place on a buffer of count floats (16-byte aligned).
    virtual void ForwardBlock(float* buffer, unsigned count) const;
    // True when the curve yields plain values, so the range must not scale it.
    virtual bool IsAbsolute() const { return false; }
};

class LinearPotardMapping : public IPotardMapping
{
public:
    float Forward(float x) const override;
    float Inverse(float y) const override;
    void ForwardBlock(float* buffer, unsigned count) const override;
};

class ReversePotardMapping : public IPotardMapping
{
public:
    float Forward(float x) const override;
    float Inverse(float y) const override;
    void ForwardBlock(float* buffer, unsigned count) const override;
};

class PolynomialPotardMapping : public IPotardMapping
{
public:
    explicit PolynomialPotardMapping(float order) : mOrder(order) {}
    float Forward(float x) const override;
    float Inverse(float y) const override;
    void ForwardBlock(float* buffer, unsigned count) const override;
    float GetOrder() const { return mOrder; }

protected:
    float mOrder;
};

class InvPolynomialPotardMapping : public IPotardMapping
{
public:
    explicit InvPolynomialPotardMapping(float order) : mOrder(order) {}
    float Forward(float x) const override;
    float Inverse(float y) const override;
    void ForwardBlock(float* buffer, unsigned count) const override;
    float GetOrder() const { return mOrder; }

protected:
    float mOrder;
};

class BipolarVariableCenterInvPowPotardMapping : public InvPolynomialPotardMapping
{
public:
    BipolarVariableCenterInvPowPotardMapping(float order, float center)
        : InvPolynomialPotardMapping(order), mCenter(center) {}
    float Forward(float x) const override;
    float Inverse(float y) const override;
    void ForwardBlock(float* buffer, unsigned count) const override;
    float GetCenter() const { return mCenter; }

protected:
    float mCenter;
};

class BipolarPolynomialPotardMapping : public IPotardMapping
{
public:
    explicit BipolarPolynomialPotardMapping(float order) : mOrder(order) {}
    float Forward(float x) const override;
    float Inverse(float y) const override;
    float GetOrder() const { return mOrder; }

protected:
    float mOrder;
};

class ExponentialPotardMapping : public IPotardMapping
{
public:
    // scale = 1 / (e^steepness - 1), so that Forward(1) = 1.
    explicit ExponentialPotardMapping(float steepness);
    float Forward(float x) const override;
    float Inverse(float y) const override;
    void ForwardBlock(float* buffer, unsigned count) const override;
    float GetSteepness() const { return mSteepness; }
    float GetScale() const { return mScale; }

protected:
    float mSteepness;
    float mScale;
};

class BipolarExpPotardMapping : public ExponentialPotardMapping
{
public:
    explicit BipolarExpPotardMapping(float steepness) : ExponentialPotardMapping(steepness) {}
    float Forward(float x) const override;
    float Inverse(float y) const override;
    void ForwardBlock(float* buffer, unsigned count) const override;
};

// Maps 0..1 onto 1/h..h with 1 at the centre; yields plain values.
class HarmonicMapping : public IPotardMapping
{
public:
    explicit HarmonicMapping(float ratio) : mRatio(ratio) {}
    float Forward(float x) const override;
    float Inverse(float y) const override;
    void ForwardBlock(float* buffer, unsigned count) const override;
    bool IsAbsolute() const override { return true; }
    float GetRatio() const { return mRatio; }

protected:
    float mRatio;
};

// Audio-taper potentiometer; no inverse (0).
class PotAMapping : public IPotardMapping
{
public:
    float Forward(float x) const override;
    float Inverse(float y) const override;
};

// Envelope times in milliseconds from a 21-point table; no inverse (0).
class EnveloppeTimeMapping : public IPotardMapping
{
public:
    static constexpr int kPoints = 21;
    static const float kTable[kPoints];
    float Forward(float x) const override;
    float Inverse(float y) const override;
};

// Mixer times in milliseconds from a 10-point table; no inverse (0).
class MixerTimeMapping : public IPotardMapping
{
public:
    static constexpr int kPoints = 10;
    static const float kTable[kPoints];
    float Forward(float x) const override;
    float Inverse(float y) const override;
};

// Meter scale: the inverse turns a level into a meter position.
class VuMeterMapping : public IPotardMapping
{
public:
    float Forward(float x) const override;
    float Inverse(float y) const override;
};

// A shape given by points at equal steps of the position (the first at 0, the last at 1), read
// with linear interpolation: the display of a parameter whose engine reads a lookup table. The
// inverse is the smallest position that reaches a value.
class PointsPotardMapping : public IPotardMapping
{
public:
    // At least two points.
    explicit PointsPotardMapping(std::vector<float> points);
    float Forward(float x) const override;
    float Inverse(float y) const override;
    const std::vector<float>& GetPoints() const { return mPoints; }

private:
    std::vector<float> mPoints;
};

} // namespace Velmora::MappingTools
