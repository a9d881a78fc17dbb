/*
 * Turns a discrete index into a table entry and sends it on the one signal that fits the
 * converter's type. GetTypeAndChildrenInfo reads type and table from XML, and the constructor
 * takes them and registers the signals and slots by name. The parameter variant feeds Convert with
 * its parameter's current index, and can also write an index back to the parameter as a normalised
 * value.
 */
#include "jucevelmoralib/src/dirovirarizov/discreteconverter.h"

#include "basictools/cexception.h"
#include "jucevelmoralib/src/dirovirarizov/iparametercontroller.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"

#include <cstdlib>

namespace Velmora::JuceVelmoraLib::DirovirarizOV {

namespace {

// Copies by explicit length, so the result does not depend on a terminating zero in the XML text.
std::string Value(const XmlAttribute* attribute) { return std::string(attribute->value(), attribute->value_size()); }
std::string Kind(bool paramDriven) { return paramDriven ? "param" : "signal"; }

} // namespace

DiscreteSignalConverter::DiscreteSignalConverter(const std::string& title, int type,
                                                 std::vector<DiscreteConverterEntry> values)
    : ISmartComponentListener(title)
    , mType(type)
    , mValues(std::move(values))
{
    // These names are what connections refer to; the signal names must stay equal to those
    // GetSignalName returns.
    RegisterSlotInt("Convert", [this](int index) { Convert(index); });
    RegisterSignalString("StringChanged", &mStringChanged);
    RegisterSignalString("ColorChanged", &mColorChanged);
    RegisterSignalInt("IntChanged", &mIntChanged);
    RegisterSignalStringInt("StringIntChanged", &mStringIntChanged);
}

DiscreteSignalConverter::~DiscreteSignalConverter() = default;

// Replaces the contents of values and returns the type code. An unknown type throws before values
// is cleared; an unknown child node throws midway, leaving the entries read so far.
int DiscreteSignalConverter::GetTypeAndChildrenInfo(const XmlNode* element, UIBuilderContext& context,
                                                    std::vector<DiscreteConverterEntry>& values, bool paramDriven)
{
    const std::string prefix = "[discrete_" + Kind(paramDriven) + "_converter] ";
    const XmlAttribute* typeAttr = element->first_attribute("type");
    XmlTools::RequireAttribute(typeAttr, __FILE__, __LINE__, "type");
    const std::string typeText = Value(typeAttr);
    int type = -1;
    // The position in this list becomes the type code, so the order must match the Type enum:
    // "int" is at 2, which is kInt.
    const char* names[] = {"string", "color", "int", "string_int"};
    for (int i = 0; i < 4; ++i)
        if (typeText == names[i])
            type = i;
    if (type < 0)
        VTHROW(prefix + "Unknown type " + typeText);
    values.clear();
    for (const XmlNode* child = element->first_node(); child != nullptr; child = child->next_sibling())
    {
        const std::string name(child->name(), child->name_size());
        if (name != "child")
            VTHROW(prefix + "Unknown node " + name);
        // An entry is added even for a child without attributes, so that the child's position
        // stays its index in Convert.
        DiscreteConverterEntry entry;
        if (const XmlAttribute* value = child->first_attribute("value"))
            entry.text = ResolveConstants(Value(value), context.mStringConstants);
        // An "int" attribute sets the number for any type. Without it, only an "int" table derives
        // the number from the text, after constants are resolved: text "3" gives 3 there, but
        // leaves 0 in a "string_int" table.
        if (const XmlAttribute* number = child->first_attribute("int"))
            entry.number = std::atoi(Value(number).c_str());
        else if (type == kInt)
            entry.number = std::atoi(entry.text.c_str());
        values.push_back(std::move(entry));
    }
    return type;
}

std::string DiscreteSignalConverter::GetSignalName(int type, bool paramDriven)
{
    switch (type)
    {
    case kString: return "StringChanged";
    case kColour: return "ColorChanged";
    case kInt: return "IntChanged";
    case kStringInt: return "StringIntChanged";
    default:
        throw CException("[discrete_" + Kind(paramDriven) + "_converter] Unknown type ",
                         "Velmora::JuceVelmoraLib::DiscreteSignalConverter::GetSignalName", __LINE__);
    }
}

void DiscreteSignalConverter::Convert(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= mValues.size())
        return;
    const DiscreteConverterEntry& entry = mValues[static_cast<std::size_t>(index)];
    switch (mType)
    {
    case kString: mStringChanged(entry.text); break;
    case kColour: mColorChanged(entry.text); break;
    case kInt: mIntChanged(entry.number); break;
    case kStringInt: mStringIntChanged(entry.text, entry.number); break;
    default: break;
    }
}

DiscreteParamConverter::DiscreteParamConverter(const std::string& title, IParameterControllerGenerator* generator,
                                               std::uint32_t paramId, int type,
                                               std::vector<DiscreteConverterEntry> values)
    : DiscreteSignalConverter(title, type, std::move(values))
    , IViewControlled(generator, paramId, nullptr)
    , mParamId(paramId)
{
    // Lets another signal trigger the send, which also works while mSignalOnParamChanged is false.
    RegisterSlot<void()>("ConvertAndSignalParam", [this] { ConvertAndSignalParam(); });
    RegisterSlotInt("SetParamValue", [this](int index) {
        if (IParameterController* controller = GetParamController(mParamId))
        {
            const int count = controller->GetNbDiscreteValues();
            // Spreads the indices evenly over 0 to 1: with 5 values, index 2 becomes 2 / 4 = 0.5
            // and index 4 becomes 1. The check on count keeps the divisor above zero.
            if (count > 1)
                controller->SetValue(static_cast<float>(index) / static_cast<float>(count - 1), true);
        }
    });
}

// The id is ignored because the converter is attached to a single parameter.
void DiscreteParamConverter::UpdateViewFromModel(std::uint32_t /*paramId*/)
{
    if (mSignalOnParamChanged)
        ConvertAndSignalParam();
}

void DiscreteParamConverter::ConvertAndSignalParam()
{
    // Without a controller nothing is sent.
    if (IParameterController* controller = GetParamController(mParamId))
        Convert(controller->GetDiscreteIndex());
}

} // namespace Velmora::JuceVelmoraLib::DirovirarizOV
