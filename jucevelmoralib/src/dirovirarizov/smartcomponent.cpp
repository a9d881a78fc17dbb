#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"

#include "basictools/cexception.h"
#include "basictools/clog.h"
#include "jucevelmoralib/src/dirovirarizov/jucestring.h"
#include "jucevelmoralib/src/velmoraimagemanager.h"

#include <algorithm>
#include <cmath>

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

DirovirarizOV::ISmartComponentListener::~ISmartComponentListener()
{
    const std::set<SmartComponent*> observed = mObserved;
    for (SmartComponent* component : observed)
        component->mListeners.erase(this);
}

namespace {

// Rounds as the integer part of value + 0.5.
int RoundHalf(double value)
{
    return static_cast<int>(value + 0.5);
}

juce::Colour HoverDefault()
{
    return AColour::GetInstance()->GetColour("sc-hover");
}

} // namespace

SmartComponent::SmartComponent(const std::string& name)
    : juce::Component(ToJuceString(name))
    , ADrawable(name)
    , mHoverColour(HoverDefault())
{
    setRepaintsOnMouseActivity(false);
}

SmartComponent::~SmartComponent()
{
    // No slot of this component runs from here on.
    ReleaseSlotTracking();
    const std::set<ISmartComponentListener*> listeners = mListeners;
    for (ISmartComponentListener* listener : listeners)
    {
        if (mListeners.count(listener) == 0)
            continue;
        Guarded("onSmartComponentDeleted", [&] { listener->onSmartComponentDeleted(this); });
    }
    for (ISmartComponentListener* listener : mListeners)
        listener->mObserved.erase(this);
    mListeners.clear();
    mSignalSlotListener = nullptr;
    // Children go before the JUCE base of their parent.
    mChildren.clear();
}

void SmartComponent::LogException(const char* where, const char* what) const
{
    CLog::GetInstance()->Log("gui", kLogError, "Exception in ", where, " of component ", GetName(), ": ", what);
}

void SmartComponent::CallListeners(const std::function<void(ISmartComponentListener*)>& call)
{
    // A copy: a hook may add or remove listeners.
    const std::set<ISmartComponentListener*> listeners = mListeners;
    for (ISmartComponentListener* listener : listeners)
        if (mListeners.count(listener) != 0)
            call(listener);
}

// ---- built-in vocabulary ------------------------------------------------------------------

bool SmartComponent::GetSignalLazily(const std::string& name)
{
    auto make = [&](auto& member) {
        using SignalType = typename std::remove_reference_t<decltype(member)>::element_type;
        member = std::make_unique<SignalType>();
        RegisterSignal(name, member.get());
        return true;
    };
    if (name == "ComponentChanged") return make(mSignalComponentChanged);
    if (name == "MouseDown") return make(mSignalMouseDown);
    if (name == "MouseDownVoid") return make(mSignalMouseDownVoid);
    if (name == "MouseUpVoid") return make(mSignalMouseUpVoid);
    if (name == "MouseDoubleClickVoid") return make(mSignalMouseDoubleClickVoid);
    if (name == "IsVisible") return make(mSignalIsVisible);
    if (name == "IsNotVisible") return make(mSignalIsNotVisible);
    if (name == "SwitchToVisible") return make(mSignalSwitchToVisible);
    if (name == "SwitchToNotVisible") return make(mSignalSwitchToNotVisible);
    if (name == "HeightChanged") return make(mSignalHeightChanged);
    if (name == "WidthChanged") return make(mSignalWidthChanged);
    if (name == "ComponentDraggedY") return make(mSignalComponentDraggedY);
    if (name == "TextChanged") return make(mSignalTextChanged);
    if (name == "TextChangedVoid") return make(mSignalTextChangedVoid);
    if (name == "VisibilityChanged") return make(mSignalVisibilityChanged);
    return mSignalSlotListener != nullptr && mSignalSlotListener->GetSignalLazily(this, name);
}

bool SmartComponent::GetSlotLazily(const std::string& name)
{
    using Text = const std::string&;
    auto colourSlot = [this](auto store) {
        return [this, store](Text text) {
            store(AColour::ParseColour(text));
            repaint();
        };
    };
    if (name == "SetSkin")
        RegisterSlotString(name, [this](Text skin) { SetSkin(skin); });
    else if (name == "UpdateOnColorChanged")
        RegisterSlot(name, std::function<void()>([this] { UpdateOnColorChanged(); }));
    else if (name == "SetText")
        RegisterSlotString(name, [this](Text text) {
            SetText(text);
            repaint();
        });
    else if (name == "SetTextColor")
        RegisterSlotString(name, colourSlot([this](juce::Colour c) { SetTextColour(c); }));
    else if (name == "SetBackgroundColor")
        RegisterSlotString(name, colourSlot([this](juce::Colour c) { SetBackgroundColour(c); }));
    else if (name == "SetBorderColor")
        RegisterSlotString(name, colourSlot([this](juce::Colour c) { SetBorderColour(c); }));
    else if (name == "SetForegroundColor")
        RegisterSlotString(name, colourSlot([this](juce::Colour c) { mForegroundColour = c; }));
    else if (name == "OpenComponent")
        RegisterSlotString(name, [this](Text text) { OpenComponent(text); });
    else if (name == "CloseComponent")
        RegisterSlotString(name, [this](Text text) { CloseComponent(text); });
    else if (name == "OpenComponentVoid")
        RegisterSlot(name, std::function<void()>([this] { OpenComponent(std::string()); }));
    else if (name == "CloseComponentVoid")
        RegisterSlot(name, std::function<void()>([this] { CloseComponent(std::string()); }));
    else if (name == "OpenOrCloseVoid")
        RegisterSlot(name, std::function<void()>([this] { CloseOrOpen(isVisible() ? 1 : 0); }));
    else if (name == "OpenOrClose")
        RegisterSlotInt(name, [this](int value) { OpenOrClose(value); });
    else if (name == "CloseOrOpen")
        RegisterSlotInt(name, [this](int value) { CloseOrOpen(value); });
    else if (name == "SetHeight")
        RegisterSlotInt(name, [this](int value) { SetHeight(value); });
    else if (name == "SetWidth")
        RegisterSlotInt(name, [this](int value) { SetWidth(value); });
    else if (name == "SimulateMouseDown")
        RegisterSlot(name, std::function<void()>([this] {
            juce::MouseInputSource source = juce::Desktop::getInstance().getMainMouseSource();
            const juce::MouseEvent event(source, {}, juce::ModifierKeys(), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, this, this,
                                         juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 1, false);
            mouseDown(event);
        }));
    else if (name == "SetEnabled")
        RegisterSlotInt(name, [this](int value) { setEnabled(value > 0); });
    else if (name == "SetDisabled")
        RegisterSlotInt(name, [this](int value) { setEnabled(1 - value > 0); });
    else
        return mSignalSlotListener != nullptr && mSignalSlotListener->GetSlotLazily(this, name);
    return true;
}

void SmartComponent::SetText(const std::string& text)
{
    if (text == GetText())
        return;
    ADrawable::SetText(text);
    Emit(mSignalTextChanged, text);
    Emit(mSignalTextChangedVoid);
}

// ---- children -----------------------------------------------------------------------------

void SmartComponent::AddSmartChild(SmartComponent* child)
{
    ChildEntry entry;
    // The name as described: the JUCE name differs from it where the text was not valid UTF-8.
    entry.mName = child->GetName();
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    if (w > 0.0f && h > 0.0f)
    {
        entry.mRatioX = static_cast<float>(child->getX()) * (1.0f / w);
        entry.mRatioY = static_cast<float>(child->getY()) * (1.0f / h);
        entry.mRatioW = static_cast<float>(child->getWidth()) * (1.0f / w);
        entry.mRatioH = static_cast<float>(child->getHeight()) * (1.0f / h);
    }
    if (child->mScaleAbsolute)
    {
        entry.mAbsX = child->getX();
        entry.mAbsY = child->getY();
        entry.mAbsW = child->getWidth();
        entry.mAbsH = child->getHeight();
    }
    entry.mChild.reset(child);
    mLastChildName = entry.mName;
    mChildren.push_back(std::move(entry));
}

void SmartComponent::SetChildRelativeBounds(SmartComponent* child, int x, int y, int width, int height)
{
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    for (ChildEntry& entry : mChildren)
    {
        if (entry.mChild.get() != child)
            continue;
        if (w > 0.0f && h > 0.0f)
        {
            entry.mRatioX = static_cast<float>(x) / w;
            entry.mRatioY = static_cast<float>(y) / h;
            entry.mRatioW = static_cast<float>(width) / w;
            entry.mRatioH = static_cast<float>(height) / h;
        }
        entry.mAbsX = x;
        entry.mAbsY = y;
        entry.mAbsW = width;
        entry.mAbsH = height;
    }
}

std::unique_ptr<SmartComponent> SmartComponent::RemoveSmartChild(const std::string& name)
{
    for (auto it = mChildren.begin(); it != mChildren.end(); ++it)
    {
        if (it->mName != name)
            continue;
        std::unique_ptr<SmartComponent> child = std::move(it->mChild);
        mChildren.erase(it);
        return child;
    }
    return nullptr;
}

SmartComponent* SmartComponent::FindSmartChild(const std::string& name, bool recursive, int counter)
{
    for (const ChildEntry& entry : mChildren)
        if (entry.mName == name)
            return entry.mChild.get();
    if (recursive)
        for (const ChildEntry& entry : mChildren)
            if (SmartComponent* found = entry.mChild->FindSmartChild(name, true, counter + 1))
                return found;
    // Only the search's starting component reports a miss.
    if (counter == 0)
        CLog::GetInstance()->Log("gui", kLogInfo, "Child ", name, " not found for component ", GetName(),
                                 " - recursive search : ", recursive ? 1 : 0);
    return nullptr;
}

// ---- listeners ----------------------------------------------------------------------------

void SmartComponent::AddSmartComponentListener(ISmartComponentListener* listener)
{
    if (listener == nullptr)
        return;
    CLog::GetInstance()->Log("gui", kLogDebug, "Add Listeners for widget ", GetName(), " : ", listener->GetListenerName());
    mListeners.insert(listener);
    listener->mObserved.insert(this);
}

void SmartComponent::RemoveSmartComponentListener(ISmartComponentListener* listener)
{
    if (mListeners.count(listener) == 0)
        return;
    CLog::GetInstance()->Log("gui", kLogDebug, "Remove Listeners for widget ", GetName(), " : ", listener->GetListenerName());
    mListeners.erase(listener);
    listener->mObserved.erase(this);
}

// ---- named images -------------------------------------------------------------------------

bool SmartComponent::LoadNamedImage(const std::string& name, const std::string& path, bool warn)
{
    if (path.empty())
        return false;
    VelmoraImageManager* images = VelmoraImageManager::GetInstance();
    std::string resolved;
    if (!images->GetImageFromPath(path, resolved, false, warn))
        return false;
    for (NamedImage& image : mNamedImages)
    {
        if (image.mName == name)
        {
            image.mPath = resolved;
            return true;
        }
    }
    if (!images->GetImageFullPath(resolved).empty())
        mNamedImages.push_back({name, resolved});
    return true;
}

bool SmartComponent::LoadNamedImageStrip(const std::string& name, const std::string& path)
{
    if (path.empty())
        return false;
    VelmoraImageManager* images = VelmoraImageManager::GetInstance();
    std::string resolved;
    if (!images->GetImageFromPath(path, resolved, true, true))
        return false;
    for (NamedImage& image : mNamedImages)
    {
        if (image.mName == name)
        {
            images->ReloadImage(VelmoraImageManager::NumberedPath(resolved, 1));
            return true;
        }
    }
    mNamedImages.push_back({name, resolved});
    return true;
}

bool SmartComponent::HasNamedImage(const std::string& name) const
{
    return std::any_of(mNamedImages.begin(), mNamedImages.end(), [&](const NamedImage& i) { return i.mName == name; });
}

juce::Image SmartComponent::GetNamedImage(const std::string& name)
{
    for (auto it = mNamedImages.rbegin(); it != mNamedImages.rend(); ++it)
        if (it->mName == name)
            return VelmoraImageManager::GetInstance()->GetImage(it->mPath);
    return {};
}

bool SmartComponent::GetNamedImageSize(const std::string& name, int& width, int& height) const
{
    for (auto it = mNamedImages.rbegin(); it != mNamedImages.rend(); ++it)
        if (it->mName == name)
            return VelmoraImageManager::ReadImageFileSize(
                VelmoraImageManager::GetInstance()->GetImageFullPath(it->mPath), width, height);
    return false;
}

bool SmartComponent::GetNumberedImageSize(const std::string& name, int index, int& width, int& height) const
{
    for (auto it = mNamedImages.rbegin(); it != mNamedImages.rend(); ++it)
        if (it->mName == name)
            return VelmoraImageManager::ReadImageFileSize(
                VelmoraImageManager::GetInstance()->GetImageFullPath(VelmoraImageManager::NumberedPath(it->mPath, index)),
                width, height);
    return false;
}

juce::Image SmartComponent::GetNamedStripImage(const std::string& name, int index)
{
    for (auto it = mNamedImages.rbegin(); it != mNamedImages.rend(); ++it)
        if (it->mName == name)
            return VelmoraImageManager::GetInstance()->GetImageFromStrip(it->mPath, index);
    return {};
}

std::string SmartComponent::GetBackgroundImagePath() const
{
    for (auto it = mNamedImages.rbegin(); it != mNamedImages.rend(); ++it)
        if (it->mName == "bg-image")
            return it->mPath;
    return {};
}

void SmartComponent::AddDrawable(IDrawable* drawable)
{
    std::unique_ptr<IDrawable> owned(drawable);
    mDrawables.push_back(std::move(owned));
}

IDrawable* SmartComponent::CopyDrawable(const IDrawable* drawable)
{
    if (drawable == nullptr)
        return nullptr;
    std::unique_ptr<IDrawable> copy = drawable->Clone();
    if (!copy)
        throw CException("Can't copy drawable " + drawable->GetName() + ": Unknown drawable type.",
                         "Velmora::JuceVelmoraLib::DirovirarizOV::SmartComponent::CopyDrawable", 1579);
    return copy.release();
}

// ---- geometry -----------------------------------------------------------------------------

void SmartComponent::SetResizeMode(bool keepRatios, bool scaleAbsolute)
{
    mKeepRatios = keepRatios;
    mScaleAbsolute = scaleAbsolute;
}

void SmartComponent::SetSize(int width, int height)
{
    setBounds(getX(), getY(), width, height);
}

void SmartComponent::SetHeight(int height)
{
    setBounds(getX(), getY(), getWidth(), height);
}

void SmartComponent::SetWidth(int width)
{
    setBounds(getX(), getY(), width, getHeight());
}

float SmartComponent::GetScale() const
{
    return mRootView != nullptr ? mRootView->mScale : 1.0f;
}

juce::Rectangle<int> SmartComponent::GetScaledBounds() const
{
    return getBounds() * GetScale();
}

int SmartComponent::GetDistanceToScreenBottom()
{
    const juce::Displays::Display* display =
        juce::Desktop::getInstance().getDisplays().getDisplayForRect(getScreenBounds());
    if (display == nullptr)
        return 0;
    return display->userArea.getHeight() - getY();
}

void SmartComponent::SetSizeFromImage(const std::string& imageName)
{
    int width = 0;
    int height = 0;
    if (GetNamedImageSize(imageName, width, height))
        setBounds(getX(), getY(), getWidth() > 0 ? getWidth() : width, getHeight() > 0 ? getHeight() : height);
}

void SmartComponent::ScaleChanged()
{
    for (ChildEntry& entry : mChildren)
        entry.mChild->ScaleChanged();
}

void SmartComponent::resized()
{
    Guarded("resized", [&] {
        resizedChildren();
        CallListeners([&](ISmartComponentListener* l) { l->onSmartComponentResized(this); });
    });
}

void SmartComponent::moved()
{
    Guarded("moved", [&] { CallListeners([&](ISmartComponentListener* l) { l->onSmartComponentMoved(this); }); });
}

void SmartComponent::resizedChildren()
{
    const double width = getWidth();
    const double height = getHeight();
    for (ChildEntry& entry : mChildren)
    {
        SmartComponent* child = entry.mChild.get();
        if (child->mScaleAbsolute)
        {
            const double s = GetScale();
            child->setBounds(RoundHalf(s * entry.mAbsX), RoundHalf(s * entry.mAbsY), RoundHalf(s * entry.mAbsW),
                             RoundHalf(s * entry.mAbsH));
        }
        else if (child->mKeepRatios)
        {
            child->setBounds(RoundHalf(width * entry.mRatioX), RoundHalf(height * entry.mRatioY),
                             RoundHalf(width * entry.mRatioW), RoundHalf(height * entry.mRatioH));
        }
    }
    UpdateDrawablesBounds();
    Emit(mSignalHeightChanged, getHeight());
    Emit(mSignalWidthChanged, getWidth());
}

void SmartComponent::UpdateDrawablesBounds()
{
    ADrawable::SetSize(getWidth(), getHeight());
    for (auto& drawable : mDrawables)
        drawable->SetSize(getWidth(), getHeight());
}

// ---- skins --------------------------------------------------------------------------------

void SmartComponent::SetSkin(const std::string& skin)
{
    VelmoraImageManager::GetInstance()->SetSkin(skin);
    ReloadImages();
    repaint();
}

void SmartComponent::ReloadImages()
{
    const std::string skin = VelmoraImageManager::GetInstance()->GetSkin();
    ADrawable::ReloadImages(skin);
    for (auto& drawable : mDrawables)
        drawable->ReloadImages(skin);
    for (ChildEntry& entry : mChildren)
        entry.mChild->ReloadImages();
    repaint();
}

// ---- visibility ---------------------------------------------------------------------------

void SmartComponent::setVisible(bool visible)
{
    Guarded("setVisible", [&] {
        mRequestedVisible = visible;
        bool accepted = true;
        CallListeners([&](ISmartComponentListener* l) {
            if (!l->onSmartComponentVisibilityQuery(this, visible))
                accepted = false;
        });
        if (!accepted)
            return;
        juce::Component::setVisible(visible);
        NotifyVisibilityToListeners(isShowing());
        for (ChildEntry& entry : mChildren)
            entry.mChild->visibilityChanged();
    });
}

void SmartComponent::NotifyVisibilityToListeners(bool showing)
{
    CallListeners([&](ISmartComponentListener* l) { l->onSmartComponentVisibilityChanged(this, showing); });
    for (ChildEntry& entry : mChildren)
        if (entry.mChild->isVisible())
            entry.mChild->NotifyVisibilityToListeners(showing);
}

void SmartComponent::OpenComponent(const std::string& /*text*/)
{
    const bool wasVisible = isVisible();
    setVisible(true);
    Emit(mSignalIsVisible);
    Emit(mSignalVisibilityChanged, 1);
    if (!wasVisible)
        Emit(mSignalSwitchToVisible);
}

void SmartComponent::CloseComponent(const std::string& /*text*/)
{
    const bool wasVisible = isVisible();
    setVisible(false);
    Emit(mSignalIsNotVisible);
    Emit(mSignalVisibilityChanged, 0);
    if (wasVisible)
        Emit(mSignalSwitchToNotVisible);
}

void SmartComponent::OpenOrClose(int value)
{
    if (value > 0)
        OpenComponent(std::string());
    else
        CloseComponent(std::string());
}

void SmartComponent::CloseOrOpen(int value)
{
    if (value > 0)
        CloseComponent(std::string());
    else
        OpenComponent(std::string());
}

void SmartComponent::enablementChanged()
{
    repaint();
}

// ---- mouse --------------------------------------------------------------------------------

std::string SmartComponent::DescribeMouseEvent(int x, int y) const
{
    std::string text = "Component " + getName().toStdString() + " (x:" + std::to_string(x) + ",y:" + std::to_string(y) +
                       ")" + "(w:" + std::to_string(getWidth()) + ",h:" + std::to_string(getHeight()) + ")";
    if (const juce::Component* parent = getParentComponent())
        text += " Parent " + parent->getName().toStdString() + " (w:" + std::to_string(parent->getWidth()) +
                ",h:" + std::to_string(parent->getHeight()) + ")";
    return text;
}

namespace {
void LogMouse(const char* word, int level, const std::string& description, const juce::String& name)
{
    CLog* log = CLog::GetInstance();
    if (log->IsEnabled("gui_event", level))
        log->WriteLine("gui_event", level, LogDetail::Compose(word, description, " on component ", name.toStdString()));
}
} // namespace

bool SmartComponent::IsEnabledWithAncestors() const
{
    for (const juce::Component* c = this; c != nullptr; c = c->getParentComponent())
        if (!c->isEnabled())
            return false;
    return true;
}

bool SmartComponent::IsMouseOverOrForced()
{
    return isMouseOver(false) || mForcedHover;
}

void SmartComponent::SetUrl(const std::string& url)
{
    mUrl = url;
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
}

void SmartComponent::mouseDown(const juce::MouseEvent& event)
{
    Guarded("mouseDown", [&] {
        const std::string description = DescribeMouseEvent(event.x, event.y);
        Emit(mSignalMouseDown, getName().toStdString());
        Emit(mSignalMouseDownVoid);
        LogMouse("Down ", (mDebugFlags & kDebugTrace) != 0 ? kLogNotice : kLogInfo, description, getName());
        if (!IsEnabledWithAncestors())
            return;
        if (!mUrl.empty())
            juce::URL(ToJuceString(mUrl)).launchInDefaultBrowser();
        if (mClickOnMouseDown)
            CallListeners([&](ISmartComponentListener* l) { l->onSmartComponentClicked(this, event); });
        CallListeners([&](ISmartComponentListener* l) { l->onSmartComponentMouseDown(this, event); });
    });
}

void SmartComponent::mouseUp(const juce::MouseEvent& event)
{
    Guarded("mouseUp", [&] {
        const std::string description = DescribeMouseEvent(event.x, event.y);
        Emit(mSignalMouseUpVoid);
        LogMouse("Up ", kLogInfo, description, getName());
        if (!IsEnabledWithAncestors())
            return;
        if (!mClickOnMouseDown)
            CallListeners([&](ISmartComponentListener* l) { l->onSmartComponentClicked(this, event); });
        CallListeners([&](ISmartComponentListener* l) { l->onSmartComponentMouseUp(this, event); });
    });
}

void SmartComponent::mouseMove(const juce::MouseEvent& event)
{
    Guarded("mouseMove", [&] {
        const std::string description = DescribeMouseEvent(event.x, event.y);
        LogMouse("Move ", kLogInfo, description, getName());
        if (IsEnabledWithAncestors())
            CallListeners([&](ISmartComponentListener* l) { l->onSmartComponentMouseMove(this, event); });
        if ((mDebugFlags & kDebugTrace) != 0)
            getTopLevelComponent()->setName(ToJuceString(description));
    });
}

void SmartComponent::mouseDrag(const juce::MouseEvent& event)
{
    Guarded("mouseDrag", [&] {
        const std::string description = DescribeMouseEvent(event.x, event.y);
        LogMouse("Drag ", kLogInfo, description, getName());
        if (IsEnabledWithAncestors())
            CallListeners([&](ISmartComponentListener* l) { l->onSmartComponentMouseDrag(this, event); });
        Emit(mSignalComponentDraggedY, event.y);
    });
}

void SmartComponent::mouseEnter(const juce::MouseEvent& event)
{
    Guarded("mouseEnter", [&] {
        LogMouse("Enter ", kLogInfo, DescribeMouseEvent(event.x, event.y), getName());
        CallListeners([&](ISmartComponentListener* l) { l->onSmartComponentMouseEnter(this, event); });
    });
}

void SmartComponent::mouseDoubleClick(const juce::MouseEvent& event)
{
    Guarded("mouseDoubleClick", [&] {
        const std::string description = DescribeMouseEvent(event.x, event.y);
        Emit(mSignalMouseDoubleClickVoid);
        LogMouse("Double Click ", kLogInfo, description, getName());
        CallListeners([&](ISmartComponentListener* l) { l->onSmartComponentDoubleClicked(this, event); });
    });
}

void SmartComponent::mouseExit(const juce::MouseEvent& event)
{
    Guarded("mouseExit", [&] {
        LogMouse("Exit ", kLogInfo, DescribeMouseEvent(event.x, event.y), getName());
        CallListeners([&](ISmartComponentListener* l) { l->onSmartComponentMouseExit(this, event); });
    });
}

// ---- painting -----------------------------------------------------------------------------

SmartComponent* SmartComponent::FindSmartAncestor() const
{
    for (juce::Component* c = getParentComponent(); c != nullptr; c = c->getParentComponent())
        if (auto* smart = dynamic_cast<SmartComponent*>(c))
            return smart;
    return nullptr;
}

void SmartComponent::UpdateAncestorFrozen()
{
    if (const SmartComponent* ancestor = FindSmartAncestor())
        mAncestorFrozen = ancestor->mFrozen || ancestor->mAncestorFrozen;
    else
        mAncestorFrozen = false;
}

void SmartComponent::SetFrozen(bool frozen, bool snapshotPending)
{
    mFrozen = frozen;
    mSnapshotPending = snapshotPending;
}

void SmartComponent::paint(juce::Graphics& graphics)
{
    Guarded("paint", [&] {
        UpdateAncestorFrozen();
        if (mFrozen)
        {
            if (mSnapshot.isValid())
                graphics.drawImage(mSnapshot, 0, 0, getWidth(), getHeight(), 0, 0, mSnapshot.getWidth(),
                                   mSnapshot.getHeight());
            return;
        }
        if (mAncestorFrozen)
            return;
        mSnapshot = juce::Image();
        Paint(graphics);
    });
}

void SmartComponent::paintOverChildren(juce::Graphics& graphics)
{
    Guarded("paintOverChildren", [&] {
        if (!mFrozen)
            PaintOverChildren(graphics);
    });
}

void SmartComponent::Paint(juce::Graphics& graphics)
{
    std::lock_guard<std::mutex> lock(mPaintMutex);
    const int width = getWidth();
    const int height = getHeight();
    if (mOffscreenImage.isValid())
    {
        graphics.drawImage(mOffscreenImage, 0, 0, width, height, 0, 0, width, height);
        return;
    }
    const bool enabled = IsEnabledWithAncestors();
    const bool over = IsMouseOverOrForced();
    const bool pressed = isMouseButtonDown(false);
    if (over && enabled)
        PaintBackground(graphics, pressed, true, GetColourRef(), mBackgroundGradient);
    else
        PaintBackground(graphics, false, false, kColourNotSet, mBackgroundGradient);

    const std::string background = GetBackgroundImagePath();
    const std::size_t dot = background.find_last_of('.');
    if (!background.empty() && dot != std::string::npos && background.substr(dot) == ".svg")
    {
        if (juce::Drawable* drawable = VelmoraImageManager::GetInstance()->GetDrawable(background))
        {
            drawable->replaceColour(juce::Colours::black, mTextColour);
            drawable->drawWithin(graphics, juce::Rectangle<float>(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)),
                                 juce::RectanglePlacement::centred, 1.0f);
            drawable->replaceColour(mTextColour, juce::Colours::black);
        }
    }
    else
    {
        juce::Image image;
        if (over && HasNamedImage("bg-image-hover"))
            image = GetNamedImage("bg-image-hover");
        if (!image.isValid() && HasNamedImage("bg-image"))
            image = GetNamedImage("bg-image");
        if (image.isValid())
            graphics.drawImage(image, 0, 0, width, height, 0, 0, image.getWidth(), image.getHeight());
    }
    if (mBorder)
        PaintBorder(graphics, mBorderColour, GetAbsoluteBorderThickness(), {});
    if ((mDebugFlags & kDebugTrace) != 0 && getName() != "RootWindow")
    {
        graphics.drawRect(0, 0, width, height, 1);
        graphics.drawText(getName(), 0, 0, width, height, juce::Justification::centred, false);
    }
    PaintText(graphics);
    for (auto& drawable : mDrawables)
        drawable->Paint(graphics);
    if (IsColourSet(mForegroundColour))
        PaintBackground(graphics, pressed && enabled, over, mForegroundColour, mForegroundGradient);
}

void SmartComponent::PaintOverChildren(juce::Graphics& graphics)
{
    if (!mSelected)
        return;
    PaintBackground(graphics, false, false, juce::Colours::red.withAlpha(static_cast<juce::uint8>(0x4C)), false);
    PaintBorder(graphics, juce::Colours::red, 1.0f, {});
}

void SmartComponent::CreateOffscreenImage()
{
    std::lock_guard<std::mutex> lock(mPaintMutex);
    mOffscreenGraphics.reset();
    mOffscreenImage = juce::Image(juce::Image::ARGB, std::max(getWidth(), 1), std::max(getHeight(), 1), true);
    mOffscreenGraphics = std::make_unique<juce::Graphics>(mOffscreenImage);
}

void SmartComponent::ReleaseOffscreenImage()
{
    std::lock_guard<std::mutex> lock(mPaintMutex);
    mOffscreenGraphics.reset();
    mOffscreenImage = juce::Image();
}

void SmartComponent::RefreshFrozenSnapshot()
{
    if (mFrozen && mSnapshotPending)
    {
        mFrozen = false;
        mSnapshot = TakeSnapshot();
        mFrozen = true;
        mSnapshotPending = false;
        return;
    }
    for (int i = 0; i < getNumChildComponents(); ++i)
        if (auto* child = dynamic_cast<SmartComponent*>(getChildComponent(i)); child != nullptr && child->isVisible())
            child->RefreshFrozenSnapshot();
}

namespace {
float DisplayScaleFor(const juce::Component& component)
{
    const juce::Displays::Display* display =
        juce::Desktop::getInstance().getDisplays().getDisplayForRect(component.getScreenBounds());
    return display != nullptr ? static_cast<float>(display->scale) : 1.0f;
}
} // namespace

juce::Image SmartComponent::TakeSnapshot()
{
    const float scale = DisplayScaleFor(*this);
    juce::Image image = createComponentSnapshot(getLocalBounds(), true, scale);
    juce::Graphics graphics(image);
    CompositeOpenGLChildren(graphics, getLocalBounds());
    return image;
}

void SmartComponent::CreateSnapshot(juce::Image& target, juce::Rectangle<int> area)
{
    const float scale = DisplayScaleFor(*this);
    const juce::Rectangle<int> scaled = (area.toFloat() * scale).getSmallestIntegerContainer();
    if (!target.isValid() || !target.getBounds().contains(scaled))
    {
        CLog::GetInstance()->Log("gui", kLogError, "Could not create snapshot for component ", GetName());
        return;
    }
    target.clear(scaled, kColourNotSet);
    juce::Graphics graphics(target);
    graphics.drawImageAt(createComponentSnapshot(area, true, scale), scaled.getX(), scaled.getY());
    CompositeOpenGLChildren(graphics, area);
}

void SmartComponent::CompositeOpenGLChildren(juce::Graphics& graphics, juce::Rectangle<int> area)
{
    // Needs the root view's OpenGL context; without one there is nothing to composite.
    if (mRootView == nullptr || !isVisible() || !HasOpenGLDescendant())
        return;
    const int rootHeight = mRootView->mRootComponent != nullptr ? mRootView->mRootComponent->getHeight() : getHeight();
    CompositeOpenGLSnapshot(*mRootView, *this, area, {0, std::max(0, rootHeight - getHeight())}, graphics);
}

// ---- OpenGL -------------------------------------------------------------------------------

void SmartComponent::InheritRootView()
{
    if (SmartComponent* ancestor = FindSmartAncestor())
    {
        mRootView = ancestor->mRootView;
        RegisterOpenGLUse();
    }
}

void SmartComponent::RegisterOpenGLUse()
{
    if (mRootView != nullptr && IsOpenGLRendered())
        mRootView->mOpenGLUsed = true;
}

bool SmartComponent::HasOpenGLDescendant()
{
    if (IsOpenGLRendered())
        return true;
    for (ChildEntry& entry : mChildren)
        if (entry.mChild->isVisible() && entry.mChild->HasOpenGLDescendant())
            return true;
    return false;
}

void SmartComponent::RenderOpenGLChildren(juce::Point<int> offset)
{
    UpdateAncestorFrozen();
    if (mFrozen || mAncestorFrozen || mRootView == nullptr)
        return;
    if (IsOpenGLRendered())
        RenderOpenGL();
    const SmartComponent* root = mRootView->mRootComponent;
    for (int i = 0; i < getNumChildComponents(); ++i)
    {
        auto* child = dynamic_cast<SmartComponent*>(getChildComponent(i));
        if (child == nullptr || !child->isVisible())
            continue;
        if (root == nullptr)
        {
            child->RenderOpenGLChildren(offset + child->getPosition());
            continue;
        }
        const bool wasEmpty = mRootView->mClips.empty();
        mRootView->Push({offset.x + child->getX(), root->getHeight() - child->getHeight() - child->getY() - offset.y,
                         child->getWidth(), child->getHeight()});
        const juce::Rectangle<int> top = mRootView->mClips.back();
        if (wasEmpty || (top.getWidth() >= 1 && top.getHeight() >= 1))
            child->RenderOpenGLChildren(offset + child->getPosition());
        mRootView->Pop();
    }
}

void SmartComponent::OpenGLContextCreated()
{
    for (int i = 0; i < getNumChildComponents(); ++i)
        if (auto* child = dynamic_cast<SmartComponent*>(getChildComponent(i)))
            child->OpenGLContextCreated();
}

void SmartComponent::OpenGLContextClosing()
{
    for (int i = 0; i < getNumChildComponents(); ++i)
        if (auto* child = dynamic_cast<SmartComponent*>(getChildComponent(i)))
            child->OpenGLContextClosing();
}

} // namespace Velmora::JuceVelmoraLib
