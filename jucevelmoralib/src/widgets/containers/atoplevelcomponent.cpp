#include "jucevelmoralib/src/widgets/containers/atoplevelcomponent.h"

#include "basictools/cexception.h"
#include "basictools/clog.h"
#include "basictools/expr/arithmeticexpression.h"
#include "jucevelmoralib/src/afont.h"
#include "jucevelmoralib/src/dirovirarizov/jucestring.h"
#include "jucevelmoralib/src/widgets/buttons/button.h"

#include <algorithm>

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

namespace {

constexpr const char* kCloseGlyph = "\xEE\xA4\x85"; // U+E905 of the icon font

juce::Colour Palette(const char* name)
{
    return AColour::GetInstance()->GetColour(name);
}

} // namespace

// ---- overlay ------------------------------------------------------------------------------

ATopLevelComponent::ATopLevelComponent(const std::string& name, bool closeOnClick, bool closeOnEscape,
                                       bool darkeningParent, bool resizeOnNewResOnly, bool centerOnOpening)
    : OpenGLRenderedSmartComponent(name)
    , DirovirarizOV::ISmartComponentListener(name)
    , mPanel(std::make_unique<OpenGLRenderedSmartComponent>(name + "_TransparentPanel"))
    , mCloseOnClick(closeOnClick)
    , mCloseOnEscape(closeOnEscape)
    , mResizeOnNewResOnly(resizeOnNewResOnly)
    , mCenterOnOpening(centerOnOpening)
{
    mPanel->AddSmartComponentListener(this);
    mPanel->SetClickOnMouseDown(true);
    mPanel->SetBackgroundColour(darkeningParent ? juce::Colours::black.withAlpha(static_cast<juce::uint8>(127))
                                                : juce::Colours::white.withAlpha(static_cast<juce::uint8>(0)));
}

ATopLevelComponent::~ATopLevelComponent()
{
    mPanel->RemoveSmartComponentListener(this);
}

TopLevelAttributes ATopLevelComponent::GetTopLevelAttribute(const XmlNode* node)
{
    TopLevelAttributes result;
    const std::string elementName(node->name(), node->name_size());
    auto read = [&](const char* name, bool& target) {
        if (const XmlAttribute* a = node->first_attribute(name))
            target = XmlTools::ReadBoolAttribute(a, elementName);
    };
    read("close-on-click", result.closeOnClick);
    read("close-on-escape", result.closeOnEscape);
    read("darkening-parent", result.darkeningParent);
    read("resize-on-new-res-only", result.resizeOnNewResOnly);
    read("center-on-opening", result.centerOnOpening);
    return result;
}

std::unique_ptr<SmartComponent> ATopLevelComponent::Create(const XmlNode* node, const std::string& name,
                                                           UIBuilderContext& /*context*/)
{
    const TopLevelAttributes a = GetTopLevelAttribute(node);
    return std::make_unique<ATopLevelComponent>(name, a.closeOnClick, a.closeOnEscape, a.darkeningParent,
                                                a.resizeOnNewResOnly, a.centerOnOpening);
}

void ATopLevelComponent::UpdateAfterChildrenLoading()
{
    mParent = dynamic_cast<SmartComponent*>(getParentComponent());
    if (mParent == nullptr)
        throw CException("The parent component of toplevel " + SmartComponent::GetName() + " should be a smartcomponent",
                         "atoplevelcomponent", 45);
    mParent->addChildComponent(mPanel.get());
    mPanel->InheritRootView();
    if (mResizeOnNewResOnly && getWidth() > 0)
        mRatio = static_cast<float>(getHeight()) / static_cast<float>(getWidth());
}

void ATopLevelComponent::resizedChildren()
{
    if (mResizeOnNewResOnly && mRatio != 0.0f)
    {
        int height = static_cast<int>(static_cast<float>(getWidth()) * mRatio);
        if (const juce::Component* parent = getParentComponent())
            height = std::min(height, parent->getHeight());
        setBounds(getX(), getY(), getWidth(), height);
    }
    OpenGLRenderedSmartComponent::resizedChildren();
    if (isVisible() && isShowing())
        OpenComponent(std::string());
}

void ATopLevelComponent::OpenComponent(const std::string& text)
{
    if (mParent == nullptr)
        return;
    mPanel->setBounds(mPanel->getX(), mPanel->getY(), mParent->getWidth(), mParent->getHeight());
    mPanel->setVisible(true);
    if (mCenterOnOpening)
        setTopLeftPosition(mParent->getWidth() / 2 - getWidth() / 2, mParent->getHeight() / 2 - getHeight() / 2);
    SmartComponent::OpenComponent(text);
    // Above every overlay opened before it, with its panel just behind it: a panel raised only
    // to the front of what is not on top would come to lie above an overlay opened earlier
    // whose own overlay (a question it asked) was raised after it, and dim it and take its clicks.
    setAlwaysOnTop(true);
    toFront(false);
    if (mPanel->getParentComponent() == getParentComponent())
        mPanel->toBehind(this);
    else
        mPanel->toFront(false);
    setWantsKeyboardFocus(true);
    grabKeyboardFocus();
}

void ATopLevelComponent::CloseComponent(const std::string& text)
{
    mPanel->setVisible(false);
    SmartComponent::CloseComponent(text);
}

bool ATopLevelComponent::keyPressed(const juce::KeyPress& key)
{
    bool used = false;
    Guarded("keyPressed", [&] {
        const juce::ModifierKeys mods = key.getModifiers();
        if (key.getKeyCode() == juce::KeyPress::escapeKey && !mods.isShiftDown() && !mods.isCtrlDown() &&
            !mods.isAltDown() && mCloseOnEscape)
        {
            CloseComponent(std::string());
            used = true;
        }
    });
    return used;
}

void ATopLevelComponent::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& /*event*/)
{
    if (component != mPanel.get())
        return;
    VLOG("gui", kLogInfo, "Click on transparent panel " + SmartComponent::GetName());
    if (mCloseOnClick)
        CloseComponent(std::string());
}

// ---- window -------------------------------------------------------------------------------

AWindow::AWindow(const std::string& name, const std::string& title, int titleHeight, bool showCloseButton,
                 const TopLevelAttributes& a)
    : ATopLevelComponent(name, a.closeOnClick, a.closeOnEscape, a.darkeningParent, a.resizeOnNewResOnly,
                         a.centerOnOpening)
    , mTitle(title)
    , mTitleHeight(titleHeight)
    , mShowCloseButton(showCloseButton)
{
    auto button = std::make_unique<Button>(name + "_Close", false);
    const int side = std::max(titleHeight - 10, 40);
    button->setSize(side, side);
    try
    {
        button->SetFont(AFont::GetInstance()->LoadFont("Velmora.ttf"));
    }
    catch (const std::exception& error)
    {
        VLOG("gui", kLogError, "Window ", name, ": ", error.what());
    }
    button->SetText(kCloseGlyph);
    button->SetTextColour(Palette("window-title-text"));
    button->SetBackgroundColour(Palette("window-title-bg"));
    button->setVisible(showCloseButton);
    addChildComponent(button.get());
    button->AddSmartComponentListener(this);
    mCloseButton = button.get();
    AddSmartChild(button.release());
    SetBackgroundColour(Palette("window-bg"));
}

AWindow::~AWindow()
{
    if (mCloseButton != nullptr)
        mCloseButton->RemoveSmartComponentListener(this);
}

std::unique_ptr<SmartComponent> AWindow::Create(const XmlNode* node, const std::string& name, UIBuilderContext& context)
{
    const std::string elementName(node->name(), node->name_size());
    const std::string title = XmlTools::GetRequiredAttributeValue(node, "window-title");
    int titleHeight = 26;
    if (const XmlAttribute* a = node->first_attribute("title-height"))
        titleHeight = static_cast<int>(
            ArithmeticExpression::evaluate(std::string(a->value(), a->value_size()), context.mNumberConstants));
    bool showClose = true;
    if (const XmlAttribute* a = node->first_attribute("show-close-button"))
        showClose = XmlTools::ReadBoolAttributeWithConstants(a, elementName, context.mNumberConstants);
    return std::make_unique<AWindow>(name, title, titleHeight, showClose, GetTopLevelAttribute(node));
}

void AWindow::UpdateAfterChildrenLoading()
{
    ATopLevelComponent::UpdateAfterChildrenLoading();
    mCloseButton->setVisible(mShowCloseButton);
    const juce::Font windowFont = GetPaintFont();
    juce::Font closeFont = mCloseButton->GetFont();
    const float closeFactor = HeightToPoints(closeFont);
    if (closeFactor > 0.0f)
    {
        closeFont.setHeight(windowFont.getHeight() * HeightToPoints(windowFont) / closeFactor);
        mCloseButton->SetFont(closeFont);
    }
    mCloseButton->SetAlphaHitTest(false);
    // The square size given at construction (a layout before loading may have scaled it away).
    const int side = std::max(mTitleHeight - 10, 40);
    const int d = (mTitleHeight - side) / 2;
    mCloseButton->setBounds(getWidth() - d - side, d, side, side);
    SetChildRelativeBounds(mCloseButton, mCloseButton->getX(), mCloseButton->getY(), mCloseButton->getWidth(),
                           mCloseButton->getHeight());
    if (getHeight() > 0)
        mTitleRatio = static_cast<float>(mTitleHeight) / static_cast<float>(getHeight());
}

void AWindow::Paint(juce::Graphics& graphics)
{
    SmartComponent::Paint(graphics);
    const int width = getWidth();
    const float titleBottom = static_cast<float>(getHeight()) * mTitleRatio;
    const int titleHeight = static_cast<int>(titleBottom);
    graphics.setColour(Palette("window-title-bg"));
    graphics.fillRect(0, 0, width, titleHeight);
    graphics.setColour(Palette("window-title-text-inactive"));
    graphics.fillRect(16.0f, titleBottom, static_cast<float>(width - 32), 1.0f);
    graphics.setColour(Palette("window-title-text"));
    graphics.setFont(GetPaintFont());
    graphics.drawText(ToJuceString(mTitle), 0, 0, width, titleHeight, juce::Justification::centred,
                      false);
}

void AWindow::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event)
{
    if (component == mCloseButton)
    {
        CloseComponent(std::string());
        return;
    }
    ATopLevelComponent::onSmartComponentClicked(component, event);
}

} // namespace Velmora::JuceVelmoraLib
