#pragma once

// A time ruler measured in musical steps: labels bars, beats and their subdivisions (1, 1.2,
// 1.2.3) and draws a tick and a faint grid line per step, showing finer levels as it zooms in.
// Zoom, scroll, slots and signals are the time ruler's.

#include "jucevelmoralib/src/widgets/rulers/timeruler.h"

#include <array>
#include <memory>
#include <string>

namespace Velmora::JuceVelmoraLib {

class SyncedTimeRuler : public TimeRuler
{
public:
    // Step levels: bar, beat, then three finer subdivisions.
    static constexpr int kLevelCount = 5;
    // Steps per bar of a controlling parameter's discrete index 0, 1, ...
    static constexpr std::array<int, 7> kResolutionOfIndex = {32, 24, 16, 12, 8, 6, 4};

    // The resolution must be supported and the length at least 1 (Create checks both).
    SyncedTimeRuler(const std::string& name, int rulerHeight, int resolution, int length, float defaultZoom);

    // Factory of "syncedtimeruler": with a "param" it builds a SyncedTimeRulerControlled.
    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& name,
                                                  DirovirarizOV::UIBuilderContext& context);

    // One of 1, 2, 3, 4, 6, 8, 12, 16, 24 and 32 (a bar of 1, 2 or 3 steps marks its steps at
    // the beats' level, the half of a bar of 2 labelled as its third beat).
    static bool IsSupportedResolution(int resolution);
    // The table entry of a discrete index; indices past the table take its last entry.
    static int ResolutionOfIndex(int index);
    // The level (0 bar .. 4) of a step in a bar of the given resolution.
    static int StepLevel(int step, int resolution);
    // "b", "b.c" or "b.c.d" numbered from 1, or empty for a step that carries no label.
    static std::string StepLabel(int step, int resolution);

    std::string GetStepLabel(int step) const { return StepLabel(step, mResolution); }
    // Which levels show labels and ticks, from the current width and ruler length.
    void UpdateLabelLevels();
    void UpdateTickLevels();

    int GetResolution() const { return mResolution; }
    int GetLength() const { return mLength; }
    bool HasLabels(int level) const { return mLabelLevels[static_cast<std::size_t>(level)]; }
    bool HasTicks(int level) const { return mTickLevels[static_cast<std::size_t>(level)]; }

    // Width of the label texts "XX.X" and "X.X.X" in the paint font, rounded up.
    int BarLabelWidth() const;
    int StepLabelWidth() const;

    void resizedChildren() override;
    void Paint(juce::Graphics& graphics) override;

protected:
    int mResolution;
    int mLength;
    std::array<bool, kLevelCount> mLabelLevels{};
    std::array<bool, kLevelCount> mTickLevels{};
};

} // namespace Velmora::JuceVelmoraLib
