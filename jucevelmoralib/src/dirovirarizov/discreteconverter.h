#pragma once

// Discrete converters: an incoming discrete value picks one entry of a configured table, which
// goes out as a text, a colour, an integer or a text with an integer. The parameter kind takes
// its input from a discrete parameter instead of its "Convert" slot.

#include "basictools/xmltools.h"
#include "jucevelmoralib/src/dirovirarizov/ismartcomponentlistener.h"
#include "jucevelmoralib/src/dirovirarizov/iviewcontrolled.h"
#include "jucevelmoralib/src/dirovirarizov/signals.h"
#include "jucevelmoralib/src/dirovirarizov/uibuildercontext.h"

#include <string>
#include <vector>

namespace Velmora::JuceVelmoraLib::DirovirarizOV {

struct DiscreteConverterEntry
{
    std::string text;
    int number = 0;
};

class DiscreteSignalConverter : public ISmartComponentListener, public Signals, public Slots
{
public:
    enum Type : int
    {
        kString = 0,
        kColour = 1,
        kInt = 2,
        kStringInt = 3
    };

    DiscreteSignalConverter(const std::string& title, int type, std::vector<DiscreteConverterEntry> values);
    ~DiscreteSignalConverter() override;

    // The "type" attribute and the "child" entries ("value", and "int" for string_int).
    static int GetTypeAndChildrenInfo(const XmlNode* element, UIBuilderContext& context,
                                      std::vector<DiscreteConverterEntry>& values, bool paramDriven);
    // The output signal of a type code.
    static std::string GetSignalName(int type, bool paramDriven);

    void onSmartComponentClicked(SmartComponent*, const juce::MouseEvent&) override {}
    // Sends the entry of the index; an index outside the table sends nothing.
    void Convert(int index);

    int GetType() const { return mType; }
    const std::vector<DiscreteConverterEntry>& GetValues() const { return mValues; }

protected:
    int mType;
    std::vector<DiscreteConverterEntry> mValues;
    SignalString mStringChanged;
    SignalString mColorChanged;
    SignalInt mIntChanged;
    SignalStringInt mStringIntChanged;
};

class DiscreteParamConverter : public DiscreteSignalConverter, public IViewControlled
{
public:
    DiscreteParamConverter(const std::string& title, IParameterControllerGenerator* generator, std::uint32_t paramId,
                           int type, std::vector<DiscreteConverterEntry> values);

    void UpdateViewFromModel(std::uint32_t paramId) override;
    // Sends the entry of the parameter's current discrete index.
    void ConvertAndSignalParam();

    bool mSignalOnParamChanged = true;

private:
    std::uint32_t mParamId;
};

} // namespace Velmora::JuceVelmoraLib::DirovirarizOV
