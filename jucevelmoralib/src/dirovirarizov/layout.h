#pragma once

// A non-drawing arranger of components inside one layout component: side by side (horizontal)
// or one under another (vertical). Fixed items keep their declared size, keep-ratio items follow
// the cross size, flexible items share what is left in proportion to their lengths; every item
// is stretched across. The layout component is resized to fit the visible items unless its main
// size is frozen.

#include "basictools/xmltools.h"
#include "jucevelmoralib/src/dirovirarizov/ismartcomponentlistener.h"
#include "jucevelmoralib/src/dirovirarizov/signals.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Velmora::JuceVelmoraLib {

namespace DirovirarizOV {
struct UIBuilderContext;
}

struct LayoutItem
{
    SmartComponent* mComponent = nullptr;
    bool mFixed = false;
    bool mKeepRatio = false;
    std::int32_t mMinLength = 0;
    std::int32_t mMaxLength = 2147483647;
    float mLength = 0.0f;
};

struct LayoutAttributes
{
    SmartComponent* mLayoutComponent = nullptr;
    std::vector<LayoutItem> mItems;
    // The tabbed group whose "ChangeFinishedForComponent" signal re-lays the page shown.
    DirovirarizOV::Signals* mTabbedGroup = nullptr;
    bool mHorizontal = false;
    bool mListenComps = true;
    std::int32_t mFixedHeight = -1;
    std::int32_t mFixedWidth = -1;
};

class Layout : public DirovirarizOV::ISmartComponentListener, public DirovirarizOV::Slots
{
public:
    Layout(const std::string& name, const LayoutAttributes& attributes);
    ~Layout() override;

    // Reads a "layout" element and its "smartcomponent" items.
    static LayoutAttributes GetLayoutAttribute(const XmlNode* node, DirovirarizOV::UIBuilderContext* context);

    void onSmartComponentClicked(SmartComponent*, const juce::MouseEvent&) override {}
    void onSmartComponentResized(SmartComponent* component) override;
    bool onSmartComponentVisibilityQuery(SmartComponent* component, bool visible) override;
    void onSmartComponentDeleted(SmartComponent* component) override;
    void InitAfterAllGUILoaded() override;

    virtual void UpdateLayout(bool fullCross);
    virtual void ResizeLayout(SmartComponent* reference);
    virtual void SetItemBounds(SmartComponent* component, int x, int y, int width, int height);
    virtual void SetLayoutSize(int width, int height);
    virtual int GetLayoutHeight();
    virtual int GetLayoutWidth();

    const std::vector<LayoutItem>& GetItems() const { return mItems; }
    SmartComponent* GetLayoutComponent() const { return mLayoutComponent; }
    bool IsHorizontal() const { return mHorizontal; }
    std::int32_t GetFixedWidth() const { return mFixedWidth; }
    std::int32_t GetFixedHeight() const { return mFixedHeight; }

protected:
    float FixedLength(const LayoutItem& item) const;
    int MainSizeOf(const SmartComponent* component) const;
    int CrossSizeOf(const SmartComponent* component) const;
    bool IsMainFrozen() const { return mHorizontal ? mFixedWidth >= 0 : mFixedHeight >= 0; }
    void Detach();

    bool mInitialising = false;
    bool mHorizontal = false;
    std::int32_t mFixedHeight = -1;
    std::int32_t mFixedWidth = -1;
    bool mListenComps = true;
    bool mPlacing = false;
    bool mResizing = false;
    SmartComponent* mLayoutComponent = nullptr;
    std::vector<LayoutItem> mItems;
    DirovirarizOV::Signals* mTabbedGroup = nullptr;
};

} // namespace Velmora::JuceVelmoraLib
