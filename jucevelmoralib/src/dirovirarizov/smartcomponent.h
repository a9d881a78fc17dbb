#pragma once

// The base of every visual element built from the GUI description: a JUCE component that paints
// its own background, border and text (ADrawable), keeps named owned children whose geometry
// follows its size, tells listeners about mouse, size, visibility and destruction, holds named
// images, and answers a built-in vocabulary of signals and slots created on first request.
//
// The class lives in Velmora::JuceVelmoraLib; DirovirarizOV names it too (using-declaration),
// so declare it forward only in Velmora::JuceVelmoraLib.

#include "jucevelmoralib/src/adrawable.h"
#include "jucevelmoralib/src/dirovirarizov/glclipstack.h"
#include "jucevelmoralib/src/dirovirarizov/ismartcomponentlistener.h"
#include "jucevelmoralib/src/dirovirarizov/signals.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace Velmora::JuceVelmoraLib {

namespace DirovirarizOV {
struct UIBuilderContext;
}

class SmartComponent : public juce::Component,
                       public ADrawable,
                       public DirovirarizOV::Slots,
                       public DirovirarizOV::Signals
{
public:
    using ISmartComponentListener = DirovirarizOV::ISmartComponentListener;
    using UIBuilderContext = DirovirarizOV::UIBuilderContext;

    static constexpr std::int32_t kDebugTrace = 1;

    struct ChildEntry
    {
        std::string mName;
        std::unique_ptr<SmartComponent> mChild;
        double mRatioX = 0.0, mRatioY = 0.0, mRatioW = 0.0, mRatioH = 0.0;
        double mAbsX = 0.0, mAbsY = 0.0, mAbsW = 0.0, mAbsH = 0.0;
    };
    struct NamedImage
    {
        std::string mName;
        std::string mPath;
    };
    // Builds a drawable child of a "graphics" element: (element, title, owner, context).
    using DrawableFactory =
        std::function<std::unique_ptr<IDrawable>(const XmlNode*, const std::string&, SmartComponent*, UIBuilderContext*)>;

    explicit SmartComponent(const std::string& name);
    ~SmartComponent() override;

    const std::string& GetName() const { return IDrawable::GetName(); }

    // ---- JUCE overrides (none lets an exception through) ----
    void mouseMove(const juce::MouseEvent& event) override;
    void mouseEnter(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void mouseDoubleClick(const juce::MouseEvent& event) override;
    void setVisible(bool visible) override;
    void enablementChanged() override;
    void paint(juce::Graphics& graphics) override;
    void paintOverChildren(juce::Graphics& graphics) override;
    void resized() override;
    void moved() override;

    // Called before an OpenGL frame paints the tree: refreshes pending frozen snapshots.
    virtual void RefreshFrozenSnapshot();

    // ---- own virtual operations ----
    virtual void RenderOpenGLChildren(juce::Point<int> offset);
    virtual void UpdateAfterChildrenLoading() {}
    virtual void InitAfterAllGUILoaded(SmartComponent* /*root*/) {}
    virtual void InitAsynchronouslyAtTheEnd() {}
    virtual void Paint(juce::Graphics& graphics) override;
    virtual void PaintOverChildren(juce::Graphics& graphics);
    virtual void RenderOpenGL() {}
    virtual void OpenGLContextCreated();
    virtual void OpenGLContextClosing();
    virtual bool IsOpenGLRendered() const { return mOpenGLRendered; }
    virtual void InheritRootView();
    virtual void RegisterOpenGLUse();
    virtual void UpdateDrawablesBounds();
    virtual void resizedChildren();
    virtual void ScaleChanged();
    virtual void SetResizeMode(bool keepRatios, bool scaleAbsolute);
    virtual void SetSkin(const std::string& skin);
    virtual void ReloadImages();
    void SetSize(int width, int height) override;
    virtual void SetHeight(int height);
    virtual void SetWidth(int width);
    virtual int GetDistanceToScreenBottom();
    virtual float GetScale() const;
    virtual juce::Rectangle<int> GetScaledBounds() const;
    virtual void UpdateOnColorChanged() {}
    virtual void OpenComponent(const std::string& text);
    virtual void CloseComponent(const std::string& text);
    virtual void OpenOrClose(int value);
    virtual void CloseOrOpen(int value);
    virtual juce::Colour& GetColourRef() { return mHoverColour; }
    virtual void SetUrl(const std::string& url);
    virtual bool GetShouldSaveBounds() const { return mShouldSaveBounds; }
    virtual void SetShouldSaveBounds(bool save) { mShouldSaveBounds = save; }
    virtual bool IsMouseOverOrForced();
    virtual bool HasOpenGLDescendant();
    virtual void SetSizeFromImage(const std::string& imageName);

    // Stores the text and emits "TextChanged" and "TextChangedVoid" when it changed.
    void SetText(const std::string& text) override;

    // ---- named children ----
    void AddSmartChild(SmartComponent* child);
    std::unique_ptr<SmartComponent> RemoveSmartChild(const std::string& name);
    SmartComponent* FindSmartChild(const std::string& name, bool recursive, int counter = 0);
    void SetChildRelativeBounds(SmartComponent* child, int x, int y, int width, int height);
    const std::vector<ChildEntry>& GetSmartChildren() const { return mChildren; }
    const std::string& GetLastChildName() const { return mLastChildName; }
    // The child added last (null without children).
    SmartComponent* GetLastSmartChild() const { return mChildren.empty() ? nullptr : mChildren.back().mChild.get(); }

    // ---- listeners ----
    void AddSmartComponentListener(ISmartComponentListener* listener);
    void RemoveSmartComponentListener(ISmartComponentListener* listener);
    const std::set<ISmartComponentListener*>& GetListeners() const { return mListeners; }

    // ---- named images ----
    bool LoadNamedImage(const std::string& name, const std::string& path, bool warn);
    bool LoadNamedImageStrip(const std::string& name, const std::string& path);
    bool HasNamedImage(const std::string& name) const;
    juce::Image GetNamedImage(const std::string& name);
    bool GetNamedImageSize(const std::string& name, int& width, int& height) const;
    bool GetNumberedImageSize(const std::string& name, int index, int& width, int& height) const;
    juce::Image GetNamedStripImage(const std::string& name, int index);
    std::string GetBackgroundImagePath() const;

    // ---- drawable children ----
    void AddDrawable(IDrawable* drawable);
    const std::vector<std::unique_ptr<IDrawable>>& GetDrawables() const { return mDrawables; }

    // ---- attributes ----
    static void GetSmartComponentAttribute(const XmlNode* node, SmartComponent* component, UIBuilderContext* context);
    static IDrawable* CopyDrawable(const IDrawable* drawable);
    static void RegisterDrawableFactory(const std::string& elementName, DrawableFactory factory);

    // ---- painting helpers ----
    std::string DescribeMouseEvent(int x, int y) const;
    juce::Image TakeSnapshot();
    void CreateSnapshot(juce::Image& target, juce::Rectangle<int> area);
    void CompositeOpenGLChildren(juce::Graphics& graphics, juce::Rectangle<int> area);
    void CreateOffscreenImage();
    void ReleaseOffscreenImage();
    juce::Image GetOffscreenImage() const { return mOffscreenImage; }
    juce::Graphics* GetOffscreenGraphics() const { return mOffscreenGraphics.get(); }
    std::mutex& GetPaintMutex() { return mPaintMutex; }
    void NotifyVisibilityToListeners(bool showing);

    // ---- signals and slots ----
    bool GetSignalLazily(const std::string& name) override;
    bool GetSlotLazily(const std::string& name) override;
    void SetSignalSlotListener(DirovirarizOV::IRegisterSignalSlotListener* listener) { mSignalSlotListener = listener; }
    DirovirarizOV::IRegisterSignalSlotListener* GetSignalSlotListener() const { return mSignalSlotListener; }

    // ---- state ----
    void SetSelected(bool selected) { mSelected = selected; }
    bool IsSelected() const { return mSelected; }
    juce::Rectangle<int> GetXmlBounds() const { return mXmlBounds; }
    void SetXmlBounds(juce::Rectangle<int> bounds) { mXmlBounds = bounds; }
    // Animations freeze with (true, true) and release with (false, pending kept).
    void SetFrozen(bool frozen, bool snapshotPending);
    bool IsFrozen() const { return mFrozen; }
    bool IsSnapshotPending() const { return mSnapshotPending; }
    bool IsAncestorFrozen() const { return mAncestorFrozen; }
    juce::Image GetSnapshot() const { return mSnapshot; }
    juce::Colour GetDisabledColour() const { return mDisabledColour; }
    juce::Colour GetForegroundColour() const { return mForegroundColour; }
    void SetForegroundColour(juce::Colour colour) { mForegroundColour = colour; }
    juce::Colour GetHoverColour() const { return mHoverColour; }
    juce::Colour GetTextDisabledColour() const { return mTextDisabledColour; }
    bool HasBackgroundGradient() const { return mBackgroundGradient; }
    bool HasForegroundGradient() const { return mForegroundGradient; }
    const std::string& GetUrl() const { return mUrl; }
    bool GetCheckBounds() const { return mCheckBounds; }
    void SetOpenGLRendered(bool rendered) { mOpenGLRendered = rendered; }
    void SetForcedHover(bool forced) { mForcedHover = forced; }
    bool GetRequestedVisible() const { return mRequestedVisible; }
    bool IsAlphaHitTest() const { return mAlphaHitTest; }
    float GetAlphaHitTestThreshold() const { return mAlphaHitTestThreshold; }
    juce::DropShadowEffect* GetDropShadow() const { return mDropShadow.get(); }
    void SetClickOnMouseDown(bool onDown) { mClickOnMouseDown = onDown; }
    bool IsClickOnMouseDown() const { return mClickOnMouseDown; }
    GLClipStack* GetRootView() const { return mRootView; }
    void SetRootView(GLClipStack* rootView) { mRootView = rootView; }
    bool IsKeepingRatios() const { return mKeepRatios; }
    bool IsScaleAbsolute() const { return mScaleAbsolute; }
    std::int32_t GetDebugFlags() const { return mDebugFlags; }
    void SetDebugFlags(std::int32_t flags) { mDebugFlags = flags; }

protected:
    friend class DirovirarizOV::ISmartComponentListener;

    // Emits a built-in signal when it exists.
    template <class SignalType, class... Args>
    static void Emit(const std::unique_ptr<SignalType>& signal, Args&&... args)
    {
        if (signal)
            (*signal)(std::forward<Args>(args)...);
    }
    SmartComponent* FindSmartAncestor() const;
    bool IsEnabledWithAncestors() const;
    void UpdateAncestorFrozen();
    void LogException(const char* where, const char* what) const;
    template <class Function>
    void Guarded(const char* where, Function&& function)
    {
        try
        {
            function();
        }
        catch (const std::exception& error)
        {
            LogException(where, error.what());
        }
        catch (...)
        {
            LogException(where, "unknown exception");
        }
    }
    void CallListeners(const std::function<void(ISmartComponentListener*)>& call);

    bool mSelected = false;
    juce::Rectangle<int> mXmlBounds;
    bool mFrozen = false;
    bool mSnapshotPending = false;
    bool mAncestorFrozen = false;
    juce::Image mSnapshot;
    juce::Colour mDisabledColour{juce::Colours::darkgrey.withAlpha(static_cast<juce::uint8>(0xD4))};
    juce::Colour mForegroundColour = kColourNotSet;
    juce::Colour mHoverColour;
    juce::Colour mTextDisabledColour = kColourNotSet;
    bool mBackgroundGradient = false;
    bool mForegroundGradient = false;
    std::string mUrl;
    bool mCheckBounds = true;
    bool mShouldSaveBounds = true;
    bool mOpenGLRendered = false;
    bool mForcedHover = false;
    bool mRequestedVisible = true;
    bool mAlphaHitTest = true;
    float mAlphaHitTestThreshold = 64.0f / 255.0f;
    std::unique_ptr<juce::DropShadowEffect> mDropShadow;
    std::vector<NamedImage> mNamedImages;
    juce::Image mOffscreenImage;
    std::unique_ptr<juce::Graphics> mOffscreenGraphics;
    std::vector<std::unique_ptr<IDrawable>> mDrawables;
    bool mClickOnMouseDown = false;
    std::set<ISmartComponentListener*> mListeners;
    DirovirarizOV::IRegisterSignalSlotListener* mSignalSlotListener = nullptr;
    std::vector<ChildEntry> mChildren;
    GLClipStack* mRootView = nullptr;
    bool mKeepRatios = true;
    bool mScaleAbsolute = false;
    std::string mLastChildName;

    std::unique_ptr<DirovirarizOV::SignalString> mSignalComponentChanged;
    std::unique_ptr<DirovirarizOV::SignalString> mSignalMouseDown;
    std::unique_ptr<DirovirarizOV::SignalVoid> mSignalMouseDownVoid;
    std::unique_ptr<DirovirarizOV::SignalVoid> mSignalMouseUpVoid;
    std::unique_ptr<DirovirarizOV::SignalVoid> mSignalMouseDoubleClickVoid;
    std::unique_ptr<DirovirarizOV::SignalVoid> mSignalIsVisible;
    std::unique_ptr<DirovirarizOV::SignalVoid> mSignalIsNotVisible;
    std::unique_ptr<DirovirarizOV::SignalVoid> mSignalSwitchToVisible;
    std::unique_ptr<DirovirarizOV::SignalVoid> mSignalSwitchToNotVisible;
    std::unique_ptr<DirovirarizOV::SignalInt> mSignalHeightChanged;
    std::unique_ptr<DirovirarizOV::SignalInt> mSignalWidthChanged;
    std::unique_ptr<DirovirarizOV::SignalInt> mSignalComponentDraggedY;
    std::unique_ptr<DirovirarizOV::SignalString> mSignalTextChanged;
    std::unique_ptr<DirovirarizOV::SignalVoid> mSignalTextChangedVoid;
    std::unique_ptr<DirovirarizOV::SignalInt> mSignalVisibilityChanged;

    std::int32_t mDebugFlags = 0;
    std::mutex mPaintMutex;
};

} // namespace Velmora::JuceVelmoraLib

namespace Velmora::JuceVelmoraLib::DirovirarizOV {
using JuceVelmoraLib::SmartComponent;
}
