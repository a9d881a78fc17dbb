#include "jucevelmoralib/src/widgets/labels/spinner.h"

#include "basictools/cexception.h"
#include "basictools/expr/arithmeticexpression.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"

#include <cmath>

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

Spinner::Spinner(const std::string& name, bool spinning, double periodSeconds)
    : SmartComponent(name)
    , mSpinning(spinning)
    , mAngleStep(static_cast<float>(40.0 * juce::MathConstants<double>::pi / (periodSeconds * 1000.0)))
    , mTimer(MakeAnimTimer())
{
    mTimer->SetCallback([this] { TimerCallback(); });
    RegisterSlotInt("SetSpinning", [this](int value) { SetSpinning(value != 0); });
    SetSpinning(spinning);
}

Spinner::~Spinner()
{
    mTimer->Stop();
    ReleaseSlotTracking();
}

std::unique_ptr<SmartComponent> Spinner::Create(const XmlNode* node, const std::string& name,
                                                UIBuilderContext& context)
{
    const XmlNode* style = GetPredefinedStyleNode(node, context);
    bool spinning = true;
    if (const XmlAttribute* attribute = GetNodeAttribute("spinning", node, style))
        spinning = XmlTools::ReadBoolAttribute(attribute, "spinner");
    const XmlAttribute* period = GetNodeAttribute("period", node, style);
    XmlTools::RequireAttribute(period, "Velmora::JuceVelmoraLib::Spinner::Create", 72, "period", name);
    const std::string text(period->value(), period->value_size());
    const double seconds = ArithmeticExpression::evaluate(text, context.mNumberConstants);
    if (!(seconds > 0.0) || !std::isfinite(seconds))
        throw CException("spinner " + name + ": period must be above 0, not " + text,
                         "Velmora::JuceVelmoraLib::Spinner::Create", __LINE__);
    return std::make_unique<Spinner>(name, spinning, seconds);
}

void Spinner::StartIfVisible()
{
    if (isVisible() && !mTimer->IsRunning())
        mTimer->Start(kTickMs);
}

void Spinner::SetSpinning(bool spinning)
{
    mSpinning = spinning;
    if (spinning)
    {
        StartIfVisible();
        return;
    }
    mTimer->Stop();
    mTextRotation = 0.0f;
    mTextRotationStyle = 0;
    repaint();
}

void Spinner::visibilityChanged()
{
    if (mSpinning && isVisible())
        StartIfVisible();
    else
        mTimer->Stop();
}

void Spinner::TimerCallback()
{
    mTextRotation = std::fmod(mTextRotation + mAngleStep, juce::MathConstants<float>::twoPi);
    mTextRotationStyle = 0;
    repaint();
}

} // namespace Velmora::JuceVelmoraLib
