#pragma once

// The record that a GUI build hands to every attribute reader and widget factory: the constant
// tables, the predefined styles, the components and listeners built so far by name and the
// build's switches. The UI builder owns one per build; readers only use it.

#include "basictools/xmltools.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>

namespace Velmora::JuceVelmoraLib {
class SmartComponent;
class IParameterControllerGenerator;
} // namespace Velmora::JuceVelmoraLib

namespace Velmora::JuceVelmoraLib::DirovirarizOV {

class ISmartComponentListener;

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
};

} // namespace Velmora::JuceVelmoraLib::DirovirarizOV
