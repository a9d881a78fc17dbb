/*
 * Builds a popup menu whose curve entries are components owned by the menu, with item id n stored
 * at index n - 1 of mItems. A press at the right end of a user entry just sets a flag on the menu;
 * code that sees the flag can call DeleteCurve and then RebuildMenu. Each entry keeps a reference
 * to its menu for style and flag, so it must not outlive the menu. "Save As" takes the id after
 * the last slot and therefore has to be added after the curves.
 */
#include "jucevelmoralib/src/widgets/tolvane1/velocitycurvepopupmenu.h"

#include "basictools/clog.h"
#include "jucevelmoralib/src/afont.h"
#include "jucevelmoralib/src/dirovirarizov/jucestring.h"
#include "jucevelmoralib/src/widgets/tolvane1/velocitycurvefile.h"

#include <algorithm>
#include <filesystem>

namespace Velmora::JuceVelmoraLib {

namespace fs = std::filesystem;

namespace {

constexpr const char* kHeader = "Velocity Curve Presets";
// U+E905 of the icon font: the delete glyph.
constexpr const char* kDeleteIcon = "\xEE\xA4\x85";

// One sixth of the way towards white, alpha kept.
juce::Colour Lightened(juce::Colour colour)
{
    // The distance to 255 shrinks to five sixths and the result is cut to an integer: 0 becomes
    // 42, 100 becomes 125, and 255 stays.
    const auto channel = [](juce::uint8 c) {
        return static_cast<juce::uint8>(static_cast<int>(255.0 - (255.0 - c) * 0.8333333));
    };
    return juce::Colour(channel(colour.getRed()), channel(colour.getGreen()), channel(colour.getBlue()),
                        colour.getAlpha());
}

} // namespace

// ---- item ----

VelocityCurvePopupItem::VelocityCurvePopupItem(const std::string& curveName, bool user, bool current,
                                               VelocityCurvePopupMenu& owner)
    : SmartComponent(curveName)
    , mUser(user)
    , mCurrent(current)
    , mOwner(owner)
{
    const VelocityCurvePopupMenu::Style& style = owner.GetStyle();
    SetFont(style.font);
    SetTextColour(style.itemTextColour);
    mHoverColour = style.hoverColour;
    // A fully transparent hover colour would show nothing, so repaints on mouse movement are
    // skipped then.
    setRepaintsOnMouseActivity(mHoverColour.getAlpha() > 0);
    if (current)
        SetBackgroundColour(Lightened(style.hoverColour));
    // A missing icon font is logged and not passed on; the entry then keeps its
    // default-constructed font and the menu can still be built.
    try
    {
        mIconFont = AFont::GetInstance()->LoadFont("Velmora.ttf");
    }
    catch (const std::exception& error)
    {
        VLOG("gui", kLogWarning, "Velocity curve menu: no icon font: ", error.what());
    }
    setSize(300, style.itemHeight);
}

void VelocityCurvePopupItem::mouseDown(const juce::MouseEvent& event)
{
    Guarded("VelocityCurvePopupItem::mouseDown", [&] {
        // At the initial width of 300 the limit is 279, so a press counts from x = 280 on.
        if (mUser && static_cast<float>(juce::roundToInt(event.position.x)) > kDeleteZone * static_cast<float>(getWidth()))
            mOwner.SetDeleteRequested(true);
    });
    SmartComponent::mouseDown(event);
}

void VelocityCurvePopupItem::Paint(juce::Graphics& graphics)
{
    SmartComponent::Paint(graphics);
    const VelocityCurvePopupMenu::Style& style = mOwner.GetStyle();
    const float itemHeight = static_cast<float>(style.itemHeight);
    // JUCE wraps a plain component added as a custom item in a CustomComponent, and that parent
    // holds the highlight state. Without such a parent the entry counts as not highlighted.
    const auto* wrapper = dynamic_cast<const juce::PopupMenu::CustomComponent*>(getParentComponent());
    const bool highlighted = wrapper != nullptr && wrapper->isItemHighlighted();
    graphics.setColour(highlighted || mCurrent ? style.highlightTextColour : GetTextColour());
    graphics.setFont(GetFont().withHeight(0.55f * itemHeight));
    const int w = getWidth();
    graphics.drawText(ToJuceString(GetName()), static_cast<int>(0.09 * w), 0, static_cast<int>(0.9 * w), getHeight(),
                      juce::Justification::centredLeft, true);
    if (!mUser)
        return;
    graphics.setFont(mIconFont.withHeight(0.7f * itemHeight));
    // Centred on its column, in a box no narrower than the glyph (a narrower box drops it).
    const int column = static_cast<int>(0.1 * w);
    // With width 300 and item height 52 the column is 30 wide but the glyph needs 36, so the box
    // is 36 and starts at 270 + 15 - 18 = 267, still centred on 285.
    const int box = std::max(column, juce::roundToInt(0.7f * itemHeight));
    graphics.drawText(juce::String::fromUTF8(kDeleteIcon), static_cast<int>(0.9 * w) + column / 2 - box / 2, 0, box,
                      getHeight(), juce::Justification::centred, false);
}

// ---- menu ----

VelocityCurvePopupMenu::VelocityCurvePopupMenu(const Style& style, std::string userFolder)
    : mStyle(style)
    , mUserFolder(std::move(userFolder))
{
}

void VelocityCurvePopupMenu::AddHeader()
{
    addSectionHeader(kHeader);
}

VelocityCurvePopupItem* VelocityCurvePopupMenu::GetItem(int itemId) const
{
    // Ids start at 1 because JUCE reports 0 for a menu closed without a choice. An id in range can
    // still give null when its slot was left empty.
    if (itemId < 1 || itemId > static_cast<int>(mItems.size()))
        return nullptr;
    return mItems[static_cast<std::size_t>(itemId - 1)].get();
}

void VelocityCurvePopupMenu::AddCurveItem(int itemId, const std::string& curveName, bool user, bool current)
{
    if (itemId < 1)
        return;
    auto item = std::make_unique<VelocityCurvePopupItem>(curveName, user, current, *this);
    VelocityCurvePopupItem& added = *item;
    if (itemId <= static_cast<int>(mItems.size()))
        mItems[static_cast<std::size_t>(itemId - 1)] = std::move(item);
    else
    {
        // Fills skipped ids with null slots: adding id 4 to two items grows the list to three,
        // then appends the item at index 3.
        mItems.resize(static_cast<std::size_t>(itemId - 1));
        mItems.push_back(std::move(item));
    }
    addCustomItem(itemId, added, added.getWidth(), mStyle.itemHeight, true);
}

void VelocityCurvePopupMenu::AddSaveAs()
{
    addSeparator();
    addItem(GetSaveAsId(), "Save As");
}

bool VelocityCurvePopupMenu::DeleteCurve(int itemId)
{
    VelocityCurvePopupItem* item = GetItem(itemId);
    // An empty folder is refused since the path would otherwise be relative to the working
    // directory.
    if (item == nullptr || !item->IsUser() || mUserFolder.empty())
        return false;
    // Only the listed file of the user folder: never a same-named file of another folder.
    const fs::path file = fs::path(mUserFolder) / (item->GetName() + "." + VelocityCurveFile::kExtension);
    std::error_code error;
    if (!fs::is_regular_file(file, error) || !fs::remove(file, error))
    {
        VLOG("gui", kLogWarning, "Velocity curve not deleted: ", file.string(), error ? " : " + error.message() : "");
        return false;
    }
    // Later items move down one id, and "Save As" with them. The menu entry still refers to the
    // destroyed component, so RebuildMenu has to run before the menu is shown again.
    mItems.erase(mItems.begin() + (itemId - 1));
    return true;
}

void VelocityCurvePopupMenu::RebuildMenu()
{
    // Clears just the JUCE entries; the components in mItems are kept and added again. Null slots
    // are skipped without renumbering the others, and the delete flag is left as it was.
    clear();
    AddHeader();
    for (std::size_t i = 0; i < mItems.size(); ++i)
        if (mItems[i] != nullptr)
            addCustomItem(static_cast<int>(i) + 1, *mItems[i], mItems[i]->getWidth(), mItems[i]->getHeight(), true);
    AddSaveAs();
}

} // namespace Velmora::JuceVelmoraLib
