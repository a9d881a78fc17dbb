// General-purpose mappers: one continuous module parameter, one stepped module
// parameter, and a modulation routing (source, destination, amount).
#pragma once

#include "parametermapper.h"

#include <cstdint>
#include <string>
#include <vector>

namespace halcyonx {
class HalcyonKernelProgram;
}
class HalcyonParameters;

// A connection of a program's list, named by its five key fields.
struct MapperConnection {
    // The defaults name no connection: a negative slot, output or input is what the router's
    // RouteUsable rejects before a key is built.
    int sourceSlot = -1;
    int sourceOutput = -1;
    int kind = 0;
    int destSlot = -1;
    int destInput = -1;

    int Find(const halcyonx::HalcyonKernelProgram& kp, int program) const;
    // Only the sign of Find's result counts here: 0 is already a hit, and a negative result means
    // the program has no such connection.
    bool Exists(const halcyonx::HalcyonKernelProgram& kp, int program) const { return Find(kp, program) >= 0; }
    std::int16_t Amount(const halcyonx::HalcyonKernelProgram& kp, int program) const;
    int SetAmount(halcyonx::HalcyonKernelProgram& kp, int program, std::int16_t amount) const;
    int Add(halcyonx::HalcyonKernelProgram& kp, int program, std::int16_t amount, std::uint16_t shape) const;
    int Remove(halcyonx::HalcyonKernelProgram& kp, int program) const;
};

// Signed word k of (program, slot), or false when the array has no such word.
bool ReadModuleWord(const halcyonx::HalcyonKernelProgram& kp, int program, int slot, int parameter,
                    std::int16_t& word);

// Keeps no copy of the value: GetValue reads the module word afresh on each call, so it also sees
// changes that did not come through Apply.
class ParameterMapperNormal : public ParameterMapper {
public:
    ParameterMapperNormal(std::string key, std::string name, halcyonx::HalcyonKernelProgram* kernelProgram,
                          int program, int slot, int parameter);

    void Apply(int id, float value) override;
    float GetValue(int id) override;

    int Program() const { return mProgram; }
    int Slot() const { return mSlot; }
    int Parameter() const { return mParameter; }

protected:
    // A plain pointer that the mapper dereferences without a null test and does not delete, so the
    // program must outlive the mapper.
    halcyonx::HalcyonKernelProgram* mKernelProgram;
    int mSlot;
    int mParameter;
    int mProgram;
};

class ParameterMapperDiscrete : public ParameterMapper {
public:
    ParameterMapperDiscrete(std::string key, std::string name, halcyonx::HalcyonKernelProgram* kernelProgram,
                            int program, int slot, int parameter, int stepCount, int textOffset = 0);

    void Apply(int id, float value) override;
    float GetValue(int id) override;
    std::string ValueToText(int id, float value) const override;

    int StepCount() const { return mStepCount; }
    // Indexes the vector without a range check, so choice must lie in 0 to mStepCount - 1;
    // SetRawValue, by contrast, ignores a choice outside that range.
    int RawValue(int choice) const { return mRawValues[static_cast<std::size_t>(choice)]; }
    void SetRawValue(int choice, int raw);
    int ChoiceOf(float value) const { return Choice(mStepCount, value); }

protected:
    halcyonx::HalcyonKernelProgram* mKernelProgram;
    int mSlot;
    int mParameter;
    int mProgram;
    // Must stay declared before mRawValues: members are initialised in declaration order, and the
    // vector takes its size from this count.
    int mStepCount;
    std::vector<int> mRawValues;
    int mTextOffset;
};

// One object answers for up to three parameter ids, the source selector, destination selector and
// amount, which together describe a single connection in the program's list.
class ParameterMapperRouter : public ParameterMapper {
public:
    static constexpr int kMaxEntries = 16;

    ParameterMapperRouter(std::string key, std::string name, HalcyonParameters* table,
                          halcyonx::HalcyonKernelProgram* kernelProgram, int program, int sourceSelectorId,
                          int destinationSelectorId, int amountId, int kind);

    void AddSource(int slot, int output);
    void AddDestination(int slot, int input, std::uint16_t shape);
    // 0: "%.3f" of the value; 1: "%+.3f" of 2 x value - 1; other: empty text.
    void SetTextMode(int mode) { mTextMode = mode; }

    void Apply(int id, float value) override;
    float GetValue(int id) override;
    std::string GetKey(int id) const override;
    std::string ValueToText(int id, float value) const override;

    // With tryGiven, the route (s, d) first; then the first present route in list order.
    bool FindActiveRoute(int& s, int& d, float& amount, bool tryGiven) const;
    void AddRoute(int s, int d, float amount);
    void RemoveRoute(int s, int d);
    void SetRouteAmount(int s, int d, float amount);

    int SourceCount() const { return mSourceCount; }
    int DestinationCount() const { return mDestinationCount; }
    int SourceSelectorId() const { return mSourceSelectorId; }
    int DestinationSelectorId() const { return mDestinationSelectorId; }
    int AmountId() const { return mAmountId; }

protected:
    struct Source {
        int slot = -1;
        int output = -1;
    };
    struct Destination {
        int slot = -1;
        int input = -1;
        std::uint16_t shape = 0;
    };

    // Does not check its indices; RouteUsable(s, d) has to hold first.
    MapperConnection RouteConnection(int s, int d) const;
    bool RouteUsable(int s, int d) const;
    float StoredValue(int id) const;

    // StoredValue dereferences it for each valid selector or amount id, so it may be null only if
    // no such id is used.
    HalcyonParameters* mTable;
    halcyonx::HalcyonKernelProgram* mKernelProgram;
    int mKind;
    int mProgram;
    // A negative id means the route has no such control: Apply then uses entry 0 for a selector
    // and 1.0 for the amount, unless an existing route supplies them.
    int mSourceSelectorId;
    int mDestinationSelectorId;
    int mAmountId;
    int mSourceCount = 0;
    Source mSources[kMaxEntries];
    int mDestinationCount = 0;
    Destination mDestinations[kMaxEntries];
    int mTextMode = 0;
};
