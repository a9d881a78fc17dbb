#pragma once

// One key (or the lower part of a white key) of the eight-positions keyboard: a parameter-bound
// toggle that never toggles itself, drawn from one of up to eight pictures. The picture follows
// three bits: the key is down, the black key below it is down, the white key below it is down.
// Only the opaque pixels of the picture are the key.

#include "jucevelmoralib/src/widgets/buttons/buttoncontrolled.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Velmora::JuceVelmoraLib {

class EightPositionsKeyboardKey : public ButtonControlled
{
public:
    static constexpr int kPositions = 8;

    // A discrete parameter throws CException.
    EightPositionsKeyboardKey(const std::string& name, int note, IParameterControllerGenerator* generator,
                              std::uint32_t paramId);

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    bool hitTest(int x, int y) override;
    void Paint(juce::Graphics& graphics) override;

    // The path of a position with "__SIZE__" resolved; empty (logged) outside the known ones.
    std::string GetKeyPositionImagePath(int index) const;
    // Stores the index of the present bits and reloads the picture when it changed; returns it.
    int UpdatePositionIndex();
    void ReloadPositionImage();
    // Writes velocity / 127 into the key's parameter inside a gesture.
    void SetVelocity(int velocity);

    int GetNote() const { return mNote; }
    int GetPositionIndex() const { return mPositionIndex; }
    bool IsDown() const { return GetState(); }
    void SetWhiteBelowDown(bool down) { mWhiteBelowDown = down; }
    void SetBlackBelowDown(bool down) { mBlackBelowDown = down; }
    bool IsWhiteBelowDown() const { return mWhiteBelowDown; }
    bool IsBlackBelowDown() const { return mBlackBelowDown; }
    void AddPositionPath(const std::string& path) { mPositionPaths.push_back(path); }
    const std::vector<std::string>& GetPositionPaths() const { return mPositionPaths; }
    const juce::Image& GetCurrentImage() const { return mCurrentImage; }

private:
    int mNote;
    int mPositionIndex = 0;
    bool mWhiteBelowDown = false;
    bool mBlackBelowDown = false;
    std::vector<std::string> mPositionPaths;
    juce::Image mCurrentImage;
};

} // namespace Velmora::JuceVelmoraLib
