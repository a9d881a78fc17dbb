#pragma once

// The overlay of the declarative UI ("toplevel"): opened and closed on demand above the parent
// it was declared in, with a full-size transparent panel behind it that catches clicks outside
// (optionally darkening the parent). AWindow ("window") adds a title bar with a centred title,
// a separator line and a close button.

#include "jucevelmoralib/src/dirovirarizov/ismartcomponentlistener.h"
#include "jucevelmoralib/src/dirovirarizov/uibuildercontext.h"
#include "jucevelmoralib/src/widgets/opengl/openglrenderedsmartcomponent.h"

#include <memory>
#include <string>

namespace Velmora::JuceVelmoraLib {

class Button;

struct TopLevelAttributes
{
    bool closeOnClick = false;
    bool closeOnEscape = false;
    bool darkeningParent = false;
    bool resizeOnNewResOnly = false;
    bool centerOnOpening = true;
};

class ATopLevelComponent : public OpenGLRenderedSmartComponent, public DirovirarizOV::ISmartComponentListener
{
public:
    ATopLevelComponent(const std::string& name, bool closeOnClick, bool closeOnEscape, bool darkeningParent,
                       bool resizeOnNewResOnly, bool centerOnOpening);
    ~ATopLevelComponent() override;

    static TopLevelAttributes GetTopLevelAttribute(const XmlNode* node);
    // Factory of "toplevel".
    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& name,
                                                  DirovirarizOV::UIBuilderContext& context);

    void UpdateAfterChildrenLoading() override;
    void resizedChildren() override;
    void OpenComponent(const std::string& text) override;
    void CloseComponent(const std::string& text) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event) override;

    SmartComponent* GetTransparentPanel() const { return mPanel.get(); }
    SmartComponent* GetParentSmart() const { return mParent; }
    float GetRatio() const { return mRatio; }
    void SetRatio(float ratio) { mRatio = ratio; }
    bool IsCloseOnClick() const { return mCloseOnClick; }
    bool IsCloseOnEscape() const { return mCloseOnEscape; }
    bool IsResizeOnNewResOnly() const { return mResizeOnNewResOnly; }
    bool IsCenterOnOpening() const { return mCenterOnOpening; }

protected:
    std::unique_ptr<OpenGLRenderedSmartComponent> mPanel;
    SmartComponent* mParent = nullptr; // not owned
    bool mCloseOnClick;
    bool mCloseOnEscape;
    bool mResizeOnNewResOnly;
    float mRatio = 0.0f;
    bool mCenterOnOpening;
};

class AWindow : public ATopLevelComponent
{
public:
    AWindow(const std::string& name, const std::string& title, int titleHeight, bool showCloseButton,
            const TopLevelAttributes& attributes);
    ~AWindow() override;

    // Factory of "window".
    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& name,
                                                  DirovirarizOV::UIBuilderContext& context);

    void UpdateAfterChildrenLoading() override;
    void Paint(juce::Graphics& graphics) override;
    void onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event) override;

    Button* GetCloseButton() const { return mCloseButton; }
    const std::string& GetTitle() const { return mTitle; }
    int GetTitleHeight() const { return mTitleHeight; }
    float GetTitleRatio() const { return mTitleRatio; }

private:
    std::string mTitle;
    int mTitleHeight;
    bool mShowCloseButton;
    float mTitleRatio = 0.0f;
    Button* mCloseButton = nullptr; // a named child
};

} // namespace Velmora::JuceVelmoraLib
