#pragma once

// Scrolls a time ruler while a point of an editor is dragged near the visible edge, and keeps
// the dragged point under the mouse.

#include "basictools/xmltools.h"
#include "jucevelmoralib/src/dirovirarizov/ismartcomponentlistener.h"
#include "jucevelmoralib/src/dirovirarizov/uibuildercontext.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>

namespace Velmora::JuceVelmoraLib {

// A draggable point of an editor.
class IScrollPoint
{
public:
    virtual ~IScrollPoint() = default;
    virtual int GetPointX() const = 0;
    virtual void SetPointX(int x) = 0;
    virtual int GetPointWidth() const = 0;
    // Tells the point's owner that the point moved.
    virtual void NotifyPointMoved() = 0;
};

// What the action needs of the dragged editor.
class IMouseBoundsScrollComp
{
public:
    virtual ~IMouseBoundsScrollComp() = default;
    virtual int GetDragPosition() const = 0;
    virtual int GetDraggedPointIndex() const = 0;
    virtual bool HasPointOwner() const = 0;
    virtual IScrollPoint* GetPoint(int index) = 0;
};

// What the action needs of the time ruler.
class IScrollRuler
{
public:
    virtual ~IScrollRuler() = default;
    virtual int GetRulerX() const = 0;
    virtual int GetRulerWidth() const = 0;
    virtual int GetVisibleWidth() const = 0;
    virtual void SetRulerX(int x) = 0;
    virtual void AddScrollOffset(int shift) = 0;
};

class MouseBoundsScroll : public DirovirarizOV::ISmartComponentListener, public juce::Timer
{
public:
    MouseBoundsScroll(const std::string& name, IScrollRuler* ruler, SmartComponent* dragged);
    ~MouseBoundsScroll() override;

    static std::unique_ptr<MouseBoundsScroll> Create(const XmlNode* node, const std::string& title,
                                                     DirovirarizOV::UIBuilderContext& context);
    // The shift that brings drag position plus ruler position back inside [margin, V - margin],
    // limited so that the ruler stays between V - W and 0.
    static int ClampScrollOffset(const IScrollRuler& ruler, int dragPosition, int margin);

    void onSmartComponentClicked(SmartComponent*, const juce::MouseEvent&) override {}
    void onSmartComponentMouseDrag(SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentMouseUp(SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentDeleted(SmartComponent* component) override;
    void timerCallback() override;

    int GetPendingShift() const { return mPendingShift; }

private:
    int Margin();
    void Step();

    int mPendingShift = 0;
    bool mInStep = false;
    IScrollRuler* mRuler;
    IMouseBoundsScrollComp* mDraggedScroll = nullptr;
    SmartComponent* mDragged = nullptr;
};

} // namespace Velmora::JuceVelmoraLib
