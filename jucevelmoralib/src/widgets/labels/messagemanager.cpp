#include "jucevelmoralib/src/widgets/labels/messagemanager.h"

#include "basictools/cexception.h"
#include "basictools/clog.h"
#include "jucevelmoralib/src/afont.h"
#include "jucevelmoralib/src/dirovirarizov/jucestring.h"
#include "jucevelmoralib/src/dirovirarizov/parametersattributes.h"
#include "jucevelmoralib/src/widgets/containers/atoplevelcomponent.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

namespace {

// The notification's text: one line, narrowed and then made smaller as far as a long name and
// its value need to fit the field, never cut.
class OneLineText : public SmartComponent
{
public:
    explicit OneLineText(const std::string& name)
        : SmartComponent(name)
    {
        mFitted = true;
        mFittedMaxLines = 1;
    }
};

} // namespace

MessageManager::MessageManager(const std::string& name)
    : SmartComponent(name)
    , DirovirarizOV::ISmartComponentListener(name)
    , mWindow(std::make_unique<ATopLevelComponent>(name + "_TopLevel", true, false, false, false, true))
    , mNotification(std::make_unique<OneLineText>(name + "_Notif"))
{
    setInterceptsMouseClicks(false, true);
}

MessageManager::~MessageManager()
{
    // Window and notification are children of the parent, not of the manager.
    mWindow.reset();
    mNotification.reset();
}

std::unique_ptr<SmartComponent> MessageManager::Create(const XmlNode* node, const std::string& name,
                                                       UIBuilderContext& context)
{
    std::unique_ptr<MessageManager> manager;
    if (node != nullptr && node->first_attribute("multiple_params") != nullptr)
    {
        const ParametersAttributes parameters = GetParametersAttributes(node, name, context);
        auto controlled = std::make_unique<MessageManagerControlled>(name, context.mParamControllerGenerator,
                                                                     parameters.ids.empty()
                                                                         ? std::vector<std::uint32_t>{static_cast<std::uint32_t>(parameters.id)}
                                                                         : parameters.ids);
        ApplyParametersAttributes(node, name, context, parameters, controlled.get(), false);
        manager = std::move(controlled);
    }
    else
        manager = std::make_unique<MessageManager>(name);
    // Its place, size, colours and font (when the element places it): the notification takes
    // its rectangle and colours.
    if (node != nullptr && node->first_attribute("x") != nullptr)
        SmartComponent::GetSmartComponentAttribute(node, manager.get(), &context);
    return manager;
}

bool MessageManager::GetSlotLazily(const std::string& name)
{
    if (name == "show-msg-window")
        RegisterSlotString(name, [this](const std::string& text) { ShowMessageWindow(text); });
    else if (name == "show-msg-notif")
        RegisterSlotString(name, [this](const std::string& text) { ShowNotification(text); });
    else
        return SmartComponent::GetSlotLazily(name);
    return true;
}

void MessageManager::parentHierarchyChanged()
{
    Guarded("parentHierarchyChanged", [&] { OnParentChanged(); });
}

void MessageManager::OnParentChanged()
{
    auto* parent = dynamic_cast<SmartComponent*>(getParentComponent());
    if (parent == nullptr || parent == mParent)
        return;
    if (mParent != nullptr && parent->getWidth() > 0)
        mFontRatio = static_cast<float>(mParent->getWidth()) * mFontRatio / static_cast<float>(parent->getWidth());
    mParent = parent;
    mWindow->setVisible(true);
    parent->addChildComponent(mWindow.get(), -1);
    parent->addChildComponent(mNotification.get(), -1);
    mNotification->setVisible(false);
    mWindow->UpdateAfterChildrenLoading();
}

void MessageManager::UpdateAfterChildrenLoading()
{
    OnParentChanged();
    if (mParent == nullptr)
        throw CException("The parent component of toplevel " + SmartComponent::GetName() + " should be a smartcomponent",
                         "messagemanager", __LINE__);
    mWindow->setAlwaysOnTop(false);
    mNotification->setAlwaysOnTop(false);
    mNotification->setInterceptsMouseClicks(false, true);
    mNotification->SetBackgroundColour(GetBackgroundColour());
    mNotification->SetTextColour(GetTextColour());
    mNotification->SetJustification(mJustification);
    try
    {
        SetFont(AFont::GetInstance()->LoadFont("RobotoCondensed-Regular.ttf").withPointHeight(36.0f));
    }
    catch (const std::exception& error)
    {
        VLOG("gui", kLogError, "Message manager font: ", error.what());
        SetFont(GetFont().withPointHeight(36.0f));
    }
    if (mParent->getWidth() > 0)
        mFontRatio = GetFont().getHeight() / static_cast<float>(mParent->getWidth());
}

void MessageManager::ApplyNotificationFontHeight()
{
    const float c = mParent != nullptr ? static_cast<float>(mParent->getWidth()) * mFontRatio : 0.0f;
    mNotification->SetFont(FontToFit(GetFont().withHeight(std::clamp(c, 0.1f, 10000.0f))));
}

juce::Font MessageManager::FontToFit(juce::Font font) const
{
    // A long name and its value: smaller, down to half the height, rather than cut.
    const float room = static_cast<float>(mNotification->getWidth()) * 0.96f;
    const float width = font.getStringWidthFloat(ToJuceString(mNotification->GetText()));
    if (room > 0.0f && width > room)
        font.setHeight(std::clamp(font.getHeight() * room / width, font.getHeight() * 0.5f, 10000.0f));
    return font;
}

void MessageManager::SetText(const std::string& text)
{
    if (mWindow->GetText() != text)
    {
        mWindow->SetText(text);
        mWindow->repaint();
    }
    if (text == mShownFrom)
        return;
    mShownFrom = text;
    const float b = GetFont().getHeight();
    const float c = mParent != nullptr ? static_cast<float>(mParent->getWidth()) * mFontRatio : 0.0f;
    if (b > 0.0f)
    {
        const float k = c / b;
        mNotification->setBounds(static_cast<int>(static_cast<float>(getX()) * k),
                                 static_cast<int>(static_cast<float>(getY()) * k),
                                 static_cast<int>(static_cast<float>(getWidth()) * k),
                                 static_cast<int>(static_cast<float>(getHeight()) * k));
    }
    const juce::Font font = GetFont().withHeight(std::clamp(c, 0.1f, 10000.0f));
    mNotification->SetText(ShortenedToFit(text, font));
    mNotification->SetFont(FontToFit(font));
    mNotification->repaint();
}

std::string MessageManager::ShortenedToFit(const std::string& text, const juce::Font& font) const
{
    const float room = static_cast<float>(mNotification->getWidth()) * 0.96f;
    const std::size_t colon = text.find(": ");
    if (room <= 0.0f || colon == std::string::npos)
        return text;
    std::string name = text.substr(0, colon);
    const std::string rest = text.substr(colon);
    const auto fits = [&] { return font.getStringWidthFloat(ToJuceString(name + rest)) <= room; };
    // A word followed by a number stays with it ("Param 7", "Step 3 Glide").
    for (std::size_t blank = name.find(' ');
         !fits() && blank != std::string::npos && !std::isdigit(static_cast<unsigned char>(name[blank + 1]));
         blank = name.find(' '))
        name.erase(0, blank + 1);
    return name + rest;
}

void MessageManager::ShowMessageWindow(const std::string& text)
{
    if (mParent == nullptr)
        return;
    SetText(text);
    const juce::Font font = mNotification->GetFont();
    const int textWidth = static_cast<int>(std::ceil(font.getStringWidthFloat(ToJuceString(text))));
    const int width = std::min(mParent->getWidth(), textWidth + 40);
    const int height = static_cast<int>(GetFont().getHeight()) + 46;
    mWindow->setBounds(mParent->getWidth() / 2 - width / 2, mParent->getHeight() / 2 - height / 2, width, height);
    mWindow->GetTransparentPanel()->SetBackgroundColour(juce::Colours::black.withAlpha(static_cast<juce::uint8>(127)));
    mWindow->OpenComponent(std::string());
}

void MessageManager::ShowText(const std::string& text)
{
    if (mParent == nullptr)
        return;
    SetText(text);
    mNotification->setVisible(true);
}

void MessageManager::ShowNotification(const std::string& text)
{
    ShowText(text);
}

void MessageManager::ShowNotificationScaled(const std::string& text)
{
    if (mParent == nullptr)
        return;
    SetText(text);
    ApplyNotificationFontHeight();
    mNotification->setVisible(true);
}

void MessageManager::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event)
{
    mWindow->onSmartComponentClicked(component, event);
}

// ---- following a parameter ----------------------------------------------------------------

MessageManagerControlled::MessageManagerControlled(const std::string& name, IParameterControllerGenerator* generator,
                                                   const std::vector<std::uint32_t>& paramIds)
    : MessageManager(name)
    , IViewControlled(generator, paramIds, this)
{
}

MessageManagerControlled::~MessageManagerControlled()
{
    mNameText.clear();
    mValueText.clear();
    stopTimer();
}

void MessageManagerControlled::WatchParameter(IViewControlled* binding)
{
    if (binding == nullptr)
    {
        mWatchedCode = -1;
        mValueText.clear();
        ShowNotification(std::string());
        stopTimer();
        return;
    }
    const int index = std::max(binding->GetCurrentParamIdx(), 0);
    const std::uint32_t id = binding->GetParamIdFromIdx(index);
    const int code = binding->GetProcessorParamId(id);
    if (code == mWatchedCode)
        return;
    mWatchedCode = code;
    mValueText = "waitingforengine";
    mNameText = binding->GetParamName(id);
    startTimer(kFollowMs);
}

void MessageManagerControlled::timerCallback()
{
    Guarded("timerCallback", [&] {
        SetValueOfParam(GetParamIdFromIdx(0), static_cast<float>(mWatchedCode), false);
    });
}

void MessageManagerControlled::UpdateViewFromModel(std::uint32_t paramId)
{
    if (mWatchedCode == -1 || mEntries.size() < 2 || paramId != GetParamIdFromIdx(1))
        return;
    Guarded("UpdateViewFromModel", [&] {
        mValueText = GetParamController(paramId)->GetDataAsString();
        if (!mValueText.empty() && mValueText.back() != '@')
            ShowNotificationScaled(mNameText + ": " + mValueText);
    });
}

void MessageManagerControlled::ShowNotification(const std::string& text)
{
    if (!mValueText.empty() && mValueText.back() == '@')
    {
        mValueText.back() = text.empty() ? ' ' : ',';
        mValueText += " " + text;
        ShowText(mValueText);
        return;
    }
    if (mWatchedCode != -1 && !mValueText.empty())
        return;
    ShowText(text);
}

} // namespace Velmora::JuceVelmoraLib
