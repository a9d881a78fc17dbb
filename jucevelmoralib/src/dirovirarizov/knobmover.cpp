/*
 * Plays a short stepped animation with look-alike copies of components inside a container. Create
 * reads the settings, and GetComponents pairs each named component with a fake that stays hidden
 * until Start, which copies the current bounds and sets the start and end values. The timer then
 * calls Tick, which moves the fake sliders, fades the other fakes and, on the final tick, signals
 * the end and hides the container. The mover owns the fakes but not the real components, so it
 * listens for their deletion and drops all fakes when one goes.
 */
#include "jucevelmoralib/src/dirovirarizov/knobmover.h"

#include "basictools/cexception.h"
#include "basictools/clog.h"
#include "jucevelmoralib/src/dirovirarizov/uibuildercontext.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

namespace {
constexpr const char* kSource = "jucevelmoralib/src/dirovirarizov/knobmover";

std::string Value(const XmlAttribute* attribute)
{
    return std::string(attribute->value(), attribute->value_size());
}

// Dereferences real, so both fake classes need a non-null component at construction; GetComponents
// checks this before it creates one.
std::string FakeName(const SmartComponent* real)
{
    std::string name = "Fake ";
    name += real->GetName();
    return name;
}
} // namespace

FakeSlider::FakeSlider(SmartComponent* realSlider, ISliderFace* face)
    : SmartComponent(FakeName(realSlider))
    , mFace(face)
    , mReal(realSlider)
{
}

void FakeSlider::Paint(juce::Graphics& graphics)
{
    if (mFace == nullptr)
        return;
    const int frames = mFace->GetFrameCount();
    const float v = mValue;
    const int width = getWidth();
    const int height = getHeight();
    const ISliderFace::View view = mFace->GetView();
    if (view == ISliderFace::View::Other)
        return;
    if (view == ISliderFace::View::FrameStrip || frames > 0)
    {
        // The range 0..1 is split evenly over the frames: with 101 frames, 0.5 gives index 50 and
        // so frame 51, while 1.0 gives 101 and is clamped to 100, the last frame. A strip that
        // reports no frames still asks for frame 1.
        const int index = std::clamp(static_cast<int>(static_cast<float>(frames) * v), 0, std::max(frames - 1, 0));
        const juce::Image image = mFace->GetFaceImage(index + 1);
        if (image.isValid())
            graphics.drawImage(image, 0, 0, width, height, 0, 0, image.getWidth(), image.getHeight());
        return;
    }
    const juce::Image image = mFace->GetFaceImage(0);
    if (!image.isValid())
        return;
    if (view == ISliderFace::View::VerticalCap)
    {
        // The cap is scaled to the full width and travels over the height that remains, with 1 at
        // the top: a 40x20 cap in a 20x100 area becomes 10 high, and at 0.25 its top lies at 0.75
        // * 90, cut to 67.
        const int h = image.getHeight() * width / std::max(image.getWidth(), 1);
        graphics.drawImage(image, 0, static_cast<int>((1.0f - v) * static_cast<float>(height - h)), width, h, 0, 0,
                           image.getWidth(), image.getHeight());
    }
    else
    {
        const int w = image.getWidth() * height / std::max(image.getHeight(), 1);
        graphics.drawImage(image, static_cast<int>(static_cast<float>(width - w) * v), 0, w, height, 0, 0, image.getWidth(),
                           image.getHeight());
    }
}

FakeComponent::FakeComponent(SmartComponent* real)
    : SmartComponent(FakeName(real))
    , mReal(real)
{
}

void FakeComponent::Paint(juce::Graphics& graphics)
{
    // Drawn by the real component itself, so the fake shows its present state and not a snapshot.
    if (mReal != nullptr)
        mReal->Paint(graphics);
}

KnobMover::KnobMover(const std::string& name, SmartComponent* container, int timeMs, int nbStep, const std::string& type)
    : ISmartComponentListener(name)
    , mContainer(container)
    , mTimeMs(timeMs)
    , mNbStep(nbStep)
    , mType(type)
    , mTimer(MakeAnimTimer())
{
    // Start and Tick divide by mNbStep, so it must be at least 1.
    if (mNbStep < 1)
    {
        CLog::GetInstance()->Log("gui", kLogWarning, "Knob mover ", name, ": nb-step ", nbStep, " is below 1, 1 step is played");
        mNbStep = 1;
    }
    mTimer->SetCallback([this] { Tick(); });
    RegisterSignal("AnimationEnded", &mSignalEnded);
    RegisterSignal("AnimationLastStep", &mSignalLastStep);
    RegisterSlot("StartAnimation", std::function<void()>([this] { Start(); }));
    RegisterSlot("StopAnimation", std::function<void()>([this] { Stop(); }));
    if (mContainer != nullptr)
        mContainer->AddSmartComponentListener(this);
}

KnobMover::~KnobMover()
{
    ReleaseSlotTracking();
    mTimer->Stop();
    if (mContainer != nullptr)
        mContainer->RemoveSmartComponentListener(this);
    for (auto& fake : mFakeSliders)
        if (fake->GetReal() != nullptr)
            fake->GetReal()->RemoveSmartComponentListener(this);
    for (auto& fake : mFakeComponents)
        if (fake->GetReal() != nullptr)
            fake->GetReal()->RemoveSmartComponentListener(this);
}

KnobMover* KnobMover::Create(const XmlNode* node, const std::string& name, SmartComponent* container, UIBuilderContext* context)
{
    auto requiredAttribute = [&](const char* attributeName) {
        const XmlAttribute* attribute = node->first_attribute(attributeName);
        XmlTools::RequireAttribute(attribute, kSource, __LINE__, attributeName);
        return attribute;
    };
    auto required = [&](const char* attributeName) { return Value(requiredAttribute(attributeName)); };
    const int timeMs = ReadIntegerAttribute(requiredAttribute("time-ms"));
    const int nbStep = ReadIntegerAttribute(requiredAttribute("nb-step"));
    const std::string type = required("type");
    // Start tests for "show" and Tick for "hide": a third word would move the knobs as for hide
    // but fade as for show.
    if (type != "show" && type != "hide")
        throw CException("Invalid type for knob mover: valid types are 'show' and 'hide'.", kSource, __LINE__);
    // Held by a unique_ptr while the children are read: if GetComponents throws, the destructor
    // removes the listeners added so far. On success the caller receives ownership.
    auto mover = std::make_unique<KnobMover>(name, container, timeMs, nbStep, type);
    mover->GetComponents(node, context);
    return mover.release();
}

void KnobMover::GetComponents(const XmlNode* node, UIBuilderContext* context)
{
    for (const XmlNode* child = node->first_node(); child != nullptr; child = child->next_sibling())
    {
        if (child->type() != rapidxml::node_element)
            continue;
        const std::string element(child->name(), child->name_size());
        if (element != "knob" && element != "smartcomponent")
            throw CException("[Fake Animator] Unknown node " + element,
                             "Velmora::JuceVelmoraLib::DirovirarizOV::KnobMover::GetComponents", __LINE__);
        const XmlAttribute* title = child->first_attribute("title");
        XmlTools::RequireAttribute(title, kSource, __LINE__, "title");
        const std::string name = ResolveConstants(Value(title), context->mStringConstants);
        const auto found = context->mComponents.find(name);
        if (found == context->mComponents.end() || found->second == nullptr)
            throw CException("The child component " + name + " has not been found.", kSource, __LINE__);
        SmartComponent* real = found->second;
        if (element == "knob")
        {
            auto* face = dynamic_cast<ISliderFace*>(real);
            if (face == nullptr)
                throw CException("The child component " + name + " is not a slider.", kSource, __LINE__);
            mFakeSliders.push_back(std::make_unique<FakeSlider>(real, face));
        }
        else
        {
            mFakeComponents.push_back(std::make_unique<FakeComponent>(real));
        }
        real->AddSmartComponentListener(this);
    }
    auto install = [this](SmartComponent* fake, SmartComponent* real) {
        // The bounds are copied unconverted, so a fake covers its real component only if the
        // container has the same origin as that component's parent. addChildComponent leaves the
        // fake invisible until Start.
        fake->setBounds(real->getBounds());
        fake->ADrawable::SetSize(real->getWidth(), real->getHeight());
        if (mContainer != nullptr)
            mContainer->addChildComponent(fake);
    };
    for (auto& fake : mFakeSliders)
        install(fake.get(), fake->GetReal());
    for (auto& fake : mFakeComponents)
        install(fake.get(), fake->GetReal());
    if (mContainer != nullptr)
        mContainer->juce::Component::setVisible(false);
    mReady = true;
}

void KnobMover::Start()
{
    mTimer->Stop();
    const bool show = mType == "show";
    for (auto& fake : mFakeSliders)
    {
        if (fake->GetReal() != nullptr)
            fake->setBounds(fake->GetReal()->getBounds());
        fake->juce::Component::setVisible(true);
        // Read once per run, so a later parameter change does not move the target. At position
        // 0.9, show runs from 0.5 to 0.9 and hide from 0.9 to 0.5; without a face the knob stays
        // at 0.5.
        const float real = fake->mFace != nullptr ? fake->mFace->GetSliderPosition() : 0.5f;
        fake->mStartValue = show ? 0.5f : real;
        fake->mEndValue = show ? real : 0.5f;
        fake->mValue = fake->mStartValue;
    }
    for (auto& fake : mFakeComponents)
    {
        if (fake->GetReal() != nullptr)
            fake->setBounds(fake->GetReal()->getBounds());
        fake->juce::Component::setVisible(true);
        fake->setAlpha(show ? 0.0f : 1.0f);
    }
    if (mContainer != nullptr)
        mContainer->juce::Component::setVisible(true);
    mTimer->Start(mTimeMs / mNbStep);
}

void KnobMover::Stop()
{
    mTimer->Stop();
}

void KnobMover::Tick()
{
    // With 4 steps, three ticks move the fakes and the fourth ends the run: a knob going from 0.5
    // to 0.9 shows 0.6, 0.7 and 0.8 and is then hidden. With 1 step the first tick ends the run
    // and AnimationLastStep is not sent.
    if (mStep >= mNbStep - 1)
    {
        mTimer->Stop();
        for (auto& fake : mFakeSliders)
            fake->juce::Component::setVisible(false);
        mSignalEnded();
        mStep = 0;
        if (mContainer != nullptr)
            mContainer->juce::Component::setVisible(false);
        return;
    }
    if (mStep + 2 == mNbStep)
        mSignalLastStep();
    for (auto& fake : mFakeSliders)
    {
        fake->mValue += (fake->mEndValue - fake->mStartValue) / static_cast<float>(mNbStep);
        fake->repaint();
    }
    // With 4 steps, show passes through 0, 0.25 and 0.5, and hide through 1, 0.75 and 0.5. The
    // rounding below keeps to 256 levels, so 0.25 becomes 64/255.
    float x = static_cast<float>(mStep) / static_cast<float>(mNbStep);
    if (mType == "hide")
        x = 1.0f - x;
    for (auto& fake : mFakeComponents)
        fake->setAlpha(std::round(x * 255.0f) / 255.0f);
    if (mContainer != nullptr)
        mContainer->repaint();
    ++mStep;
}

void KnobMover::onSmartComponentDeleted(SmartComponent* component)
{
    mTimer->Stop();
    if (component == mContainer)
        mContainer = nullptr;
    // The dying component is skipped. The others must forget this mover now, because the lists are
    // emptied below and the destructor can no longer reach them.
    for (auto& fake : mFakeSliders)
        if (fake->GetReal() != nullptr && fake->GetReal() != component)
            fake->GetReal()->RemoveSmartComponentListener(this);
    for (auto& fake : mFakeComponents)
        if (fake->GetReal() != nullptr && fake->GetReal() != component)
            fake->GetReal()->RemoveSmartComponentListener(this);
    // JUCE's Component destructor removes a component from its parent, so destroying the fakes
    // also takes them out of the container.
    mFakeSliders.clear();
    mFakeComponents.clear();
}

} // namespace Velmora::JuceVelmoraLib
