#include "jucevelmoralib/src/dirovirarizov/animation.h"

#include "basictools/cexception.h"
#include "basictools/clog.h"
#include "basictools/numbertools.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"
#include "jucevelmoralib/src/dirovirarizov/uibuildercontext.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"
#include "jucevelmoralib/src/dirovirarizov/velmoraimagemanager.h"

#include <cstdlib>

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

namespace {
constexpr const char* kSource = "jucevelmoralib/src/dirovirarizov/animation";

std::string Value(const XmlAttribute* attribute)
{
    return std::string(attribute->value(), attribute->value_size());
}

// prefix + number + extension (appended piece by piece: GCC 12 misreads the chained form).
std::string Numbered(const std::string& prefix, int number, const std::string& extension)
{
    std::string text = prefix;
    text += std::to_string(number);
    text += extension;
    return text;
}

std::string StepFile(const AnimationAttributes& a, int step)
{
    return Numbered(a.mImgPath, a.mReverse ? a.mNbStep - step : step + 1, a.mImgExt);
}
} // namespace

AnimationAttributes Animation::GetAnimationAttributes(const XmlNode* node, UIBuilderContext* context)
{
    const std::string nodeName(node->name(), node->name_size());
    AnimationAttributes a;
    auto requiredAttribute = [&](const char* name) {
        const XmlAttribute* attribute = node->first_attribute(name);
        XmlTools::RequireAttribute(attribute, kSource, __LINE__, name);
        return attribute;
    };
    auto required = [&](const char* name) { return Value(requiredAttribute(name)); };
    auto flag = [&](const char* name) {
        const XmlAttribute* attribute = node->first_attribute(name);
        return attribute != nullptr && XmlTools::ReadBoolAttribute(attribute, nodeName);
    };
    a.mTimeMs = ReadIntegerAttribute(requiredAttribute("time-ms"));
    a.mNbStep = ReadIntegerAttribute(requiredAttribute("nb-step"));
    a.mType = required("type");
    if (const XmlAttribute* path = node->first_attribute("img-path"))
    {
        a.mImgPath = ResolveConstants(Value(path), context->mStringConstants);
        if (const XmlAttribute* ext = node->first_attribute("img-ext"))
        {
            a.mImgExt = ".";
            a.mImgExt += Value(ext);
        }
    }
    a.mReverse = flag("reverse");
    a.mAlphaFading = flag("alpha-fading");
    if (a.mAlphaFading)
    {
        a.mAlphaBegin = a.mType == "show" ? 0.0f : 1.0f;
        a.mAlphaEnd = a.mType == "show" ? 1.0f : 0.0f;
    }
    a.mDrawAsImage = flag("draw-as-image");
    if (const XmlAttribute* begin = node->first_attribute("alpha-begin"))
        a.mAlphaBegin = Velmora::StrToF(Value(begin).c_str(), nullptr);
    if (const XmlAttribute* end = node->first_attribute("alpha-end"))
        a.mAlphaEnd = Velmora::StrToF(Value(end).c_str(), nullptr);
    if (const XmlAttribute* easing = node->first_attribute("easing"))
        a.mEasing = EasingFromName(Value(easing));
    a.mTrigOnSignal = flag("trig-on-signal");
    a.mTrigEvenOnFirstTime = flag("trig-even-on-first-time");
    if (a.mNbStep < 2)
    {
        CLog::GetInstance()->Log("gui", kLogWarning, "Animation ", nodeName, ": nb-step ", a.mNbStep,
                                 " is below 2, 2 steps are played");
        a.mNbStep = 2;
    }
    if (!a.mImgPath.empty())
    {
        for (int step = 0; step < a.mNbStep; ++step)
        {
            std::string resolved;
            const std::string file = Numbered(a.mImgPath, step + 1, a.mImgExt);
            if (!VelmoraImageManager::GetInstance()->GetImageFromPath(file, resolved, false, true))
                throw CException("Can't find image " + file + " for animation. ",
                                 "Velmora::JuceVelmoraLib::DirovirarizOV::Animation::GetAnimationAttributes", __LINE__);
        }
    }
    return a;
}

Animation* Animation::Create(const XmlNode* node, const std::string& name, SmartComponent* target, UIBuilderContext* context)
{
    const AnimationAttributes attributes = GetAnimationAttributes(node, context);
    const std::string& type = attributes.mType;
    if (type == "on" || type == "off")
    {
        if (dynamic_cast<IButtonState*>(target) == nullptr)
            throw CException(name + " should be a button to have access to type on or off",
                             "Velmora::JuceVelmoraLib::DirovirarizOV::Animation::Create", __LINE__);
    }
    else if (type != "show" && type != "hide")
    {
        throw CException("Type not known for animation " + name + ". Enabled are show or hide", kSource, __LINE__);
    }
    return new Animation(name, target, attributes);
}

Animation::Animation(const std::string& name, SmartComponent* target, const AnimationAttributes& attributes)
    : ISmartComponentListener(name)
    , mTarget(target)
    , mAttributes(attributes)
    , mTimer(MakeAnimTimer())
{
    if (mAttributes.mNbStep < 2)
        mAttributes.mNbStep = 2;
    mTimer->SetCallback([this] { Tick(); });
    if (mTarget != nullptr)
    {
        mTarget->AddSmartComponentListener(this);
        if (!mAttributes.mImgPath.empty())
            for (int step = 0; step < mAttributes.mNbStep; ++step)
                mTarget->LoadNamedImage(StepImageName(step), StepFile(mAttributes, step), true);
    }
    RegisterSignal("AnimationStarted", &mSignalStarted);
    RegisterSignal("AnimationEnded", &mSignalEnded);
    RegisterSignal("AnimationLastStep", &mSignalLastStep);
    RegisterSlot("TrigAnimation", std::function<void()>([this] {
        if (mAttributes.mTrigOnSignal)
            Play(mPendingVisibility);
    }));
}

Animation::~Animation()
{
    ReleaseSlotTracking();
    mTimer->Stop();
    if (mTarget != nullptr)
        mTarget->RemoveSmartComponentListener(this);
}

std::string Animation::StepImageName(int step) const
{
    return Numbered(GetListenerName() + "img-path", step, "");
}

void Animation::Tick()
{
    if (mTarget == nullptr)
        return;
    const int n = mAttributes.mNbStep;
    if (mStep >= 0 && mStep < n)
    {
        if (mStep == n - 1)
            mSignalLastStep();
        if (mAttributes.mAlphaBegin >= 0.0f && mAttributes.mAlphaEnd >= 0.0f)
        {
            const float progress = static_cast<float>(mStep) / static_cast<float>(n - 1);
            const float alpha = (mAttributes.mAlphaEnd - mAttributes.mAlphaBegin) * progress + mAttributes.mAlphaBegin;
            mTarget->setAlpha(ApplyEasing(alpha, mAttributes.mEasing));
        }
        if (!mAttributes.mImgPath.empty() && !mAttributes.mDrawAsImage)
        {
            mTarget->CreateOffscreenImage();
            const juce::Image image = mTarget->GetNamedImage(StepImageName(mStep));
            if (image.isValid())
            {
                std::lock_guard<std::mutex> lock(mTarget->GetPaintMutex());
                if (juce::Graphics* graphics = mTarget->GetOffscreenGraphics())
                    graphics->drawImage(image, 0, 0, mTarget->getWidth(), mTarget->getHeight(), 0, 0, image.getWidth(),
                                        image.getHeight());
            }
        }
        mTarget->repaint();
        ++mStep;
        mTimer->Start(mAttributes.mTimeMs / (n - 1));
        return;
    }
    mSignalEnded();
    mStep = -1;
    if (mAttributes.mDrawAsImage)
        mTarget->SetFrozen(false, mTarget->IsSnapshotPending());
    mTimer->Stop();
    if (!mVisibleTarget)
        mTarget->juce::Component::setVisible(false);
    mTarget->ReleaseOffscreenImage();
    mTarget->repaint();
}

bool Animation::Play(bool show)
{
    if (mTarget == nullptr)
        return true;
    for (int step = 0; !mAttributes.mImgPath.empty() && step < mAttributes.mNbStep; ++step)
        mTarget->GetNamedImage(StepImageName(step));
    mVisibleTarget = show;
    CLog::GetInstance()->Log("gui", kLogNotice, "I'm visible ", show ? 1 : 0, " :", mTarget->GetName(), " for animation ",
                             GetListenerName());
    mStep = 0;
    mTimer->Stop();
    const std::string& type = mAttributes.mType;
    if (show)
    {
        mTarget->juce::Component::setVisible(true);
        if (type == "hide")
            return true;
        if (type != "show")
            return false;
    }
    else if (type != "hide")
    {
        return true;
    }
    if (mAttributes.mDrawAsImage)
        mTarget->SetFrozen(true, true);
    mSignalStarted();
    Tick();
    return false;
}

bool Animation::onSmartComponentVisibilityQuery(SmartComponent* /*component*/, bool visible)
{
    if (!mStarted)
    {
        mStarted = true;
        if (!mAttributes.mTrigEvenOnFirstTime)
        {
            mVisibleTarget = visible;
            return true;
        }
    }
    if (visible == mVisibleTarget)
        return false;
    if (!mAttributes.mTrigOnSignal)
        return Play(visible);
    mPendingVisibility = visible;
    if ((visible && mAttributes.mType == "hide") || (!visible && mAttributes.mType == "show"))
    {
        mVisibleTarget = visible;
        return true;
    }
    return false;
}

void Animation::onSmartComponentStateChanged(SmartComponent* component)
{
    const auto* button = dynamic_cast<IButtonState*>(component);
    if (button == nullptr)
        return;
    if ((button->IsOn() && mAttributes.mType != "on") || (!button->IsOn() && mAttributes.mType != "off"))
        return;
    mStep = 0;
    mTimer->Stop();
    Tick();
}

void Animation::onSmartComponentDeleted(SmartComponent* /*component*/)
{
    mTimer->Stop();
    mTarget = nullptr;
}

} // namespace Velmora::JuceVelmoraLib
