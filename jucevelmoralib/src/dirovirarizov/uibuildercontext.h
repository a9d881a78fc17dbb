#pragma once

// The record that a GUI build hands to every attribute reader and widget factory: the constant
// tables, the predefined styles, the components and listeners built so far by name and the
// build's switches. The UI builder owns one per build; readers only use it.

#include "basictools/cexception.h"
#include "basictools/xmltools.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace Velmora::JuceVelmoraLib {
class SmartComponent;
class IParameterControllerGenerator;
class IMidiAssignmentManager;
class ParamTooltipManager;
class ISamplesManager;
} // namespace Velmora::JuceVelmoraLib

namespace Velmora::JuceVelmoraLib::DirovirarizOV {

class ISmartComponentListener;
class UIBuilder;

// One size the editor can be shown in: "90%"-style name, image-set value, root size.
struct UIResolution
{
    std::string name;
    std::string path;
    int width = 0;
    int height = 0;
};

struct UIBuilderContext
{
    // Number constants: the arithmetic expressions of attributes read them; the attribute
    // reader writes the layout keywords "PW", "PH", "PXB", "PXE", "PYB", "PYE", "FILL" here.
    std::map<std::string, double> mNumberConstants;
    // Text constants, substituted by ResolveConstants.
    std::map<std::string, std::string> mStringConstants;
    // Colour constants, looked up first by the colour reader.
    std::map<std::string, juce::Colour> mColourConstants;
    // Predefined styles by title.
    std::map<std::string, XmlNode*> mPredefinedStyles;

    std::map<std::string, SmartComponent*> mComponents;
    std::map<std::string, ISmartComponentListener*> mListeners;

    std::string mCurrentSkin;
    std::string mResourcesFolder;
    SmartComponent* mRootComponent = nullptr;
    IParameterControllerGenerator* mParamControllerGenerator = nullptr;

    // The names of colour attributes met while reading, when collecting is on.
    bool mCollectColourNames = false;
    std::set<std::string> mColourAttributeNames;
    // The attribute names looked up, when recording is on.
    bool mRecordElementNames = false;
    std::set<std::string> mUsedElementNames;

    // The plug-in runs hosted ("ignore-if-hosted").
    bool mHosted = false;
    // The GUI is built for a slot of the preset-player host ("hide-if-hosted", "disable-if-hosted").
    bool mSlotGui = false;
    // Bounds of components are checked against their parents.
    bool mCheckPositions = true;

    // Builder state shared with the readers.
    std::vector<UIResolution> mResolutions;
    std::string mCurrentResolution;
    float mScale = 1.0f;
    std::int32_t mSlotIndex = 0;
    std::string mCurrentSize;
    std::int32_t mSizeParamId = -1;
    bool mDebugToolbar = false;
    bool mNksHost = false;
    bool mStrictParamIds = false;
    // Built without the preset browser: its panel is a plain component.
    bool mWithoutPresetBrowser = false;
    SmartComponent* mMessageManager = nullptr;          // the builder owns it
    ParamTooltipManager* mParamTooltipManager = nullptr; // the builder owns it
    // The builder's; widgets bound to parameters make them MIDI-learnable through it (may be null).
    IMidiAssignmentManager* mMidiAssignmentManager = nullptr;
    ISamplesManager* mSamplesManager = nullptr;         // the edit controller's (may be null)
    UIBuilder* mBuilder = nullptr;
    // Parameter text -> id (all bits set when unknown); bound to the builder.
    std::function<std::uint32_t(const std::string&, const std::string&, bool&)> mParamIdLookup;

    // A description from outside the install (a slot instrument's or a downloaded pack's
    // files): no file-writing elements, included files stay inside mDescriptionFolder.
    bool mExternalDescription = false;
    std::string mDescriptionFolder;
    // Limits on the template language and nesting, for every description. The depth counts
    // nested components, included files and nested "for", "if" and "array" bodies.
    int mMaxExpansionDepth = kMaxNestingDepth;
    long long mMaxLoopValues = 20000;
    long long mMaxTotalExpansions = 500000;
    int mExpansionDepth = 0;
    long long mExpansionCount = 0;
    // The whole work of one build: every loop pass and every element handed to a builder
    // counts one step. The builder sets the bound by where the description comes from.
    long long mMaxBuildSteps = kMaxBuildSteps;
    long long mBuildSteps = 0;
    // The components one build makes: the first paint of a window visits every one of them and,
    // for each, every later sibling, so both the total and the siblings of one parent are bound.
    long long mComponentCount = 0;

    static constexpr int kMaxNestingDepth = 100;
    static constexpr long long kMaxComponents = 10000;
    static constexpr int kMaxSiblingComponents = 1000;
    static constexpr long long kMaxBuildSteps = 200000;
    static constexpr long long kMaxExternalBuildSteps = 25000;
};

// Raised when a description passes one of the bounds above: the builder refuses it whole.
// Reason() names the bound, without the source location that what() adds.
class DescriptionBoundExceeded : public CException
{
public:
    DescriptionBoundExceeded(const std::string& reason, const char* location, int line)
        : CException(reason, location, line)
        , mReason(reason)
    {
    }
    const std::string& Reason() const { return mReason; }

private:
    std::string mReason;
};

} // namespace Velmora::JuceVelmoraLib::DirovirarizOV
