/*
 * Shows the details of the selected pack: title, baseline, status, instruments, an install button
 * and a description. The viewer registers itself with the controller, and its slots fetch the pack
 * and its state from there when a signal arrives. ShowPack copies what Paint needs and has the
 * pack's gui.xml read if there is one. Sizes are written for 100 % and multiplied by one zoom
 * factor, which resized, Paint and the description layout all take from GetZoom. A non-empty
 * mLastDescriptionFile tells Paint that a description was read; otherwise it draws the plain text.
 */
#include "jucevelmoralib/src/soundstore/screens/packinfoviewer.h"

#include "basictools/numbertools.h"
#include "jucevelmoralib/src/soundstore/screens/soundstore.h"

#include "basictools/cexception.h"
#include "basictools/clog.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace Velmora::JuceVelmoraLib {

namespace fs = std::filesystem;

namespace {

// A "#AARRGGBB" or "AARRGGBB" text; nothing for anything else.
std::optional<juce::Colour> ParseColour(const std::string& text)
{
    juce::String hex = juce::String(text).trimCharactersAtStart("#");
    // Eight digits are required, so "#1C2026" without alpha gives nothing and the caller's default
    // colour applies.
    if (hex.length() != 8 || !hex.containsOnly("0123456789abcdefABCDEF"))
        return std::nullopt;
    // Read as 64 bits first, since a value with a high alpha such as FF1C2026 does not fit a
    // signed 32-bit integer.
    return juce::Colour(static_cast<juce::uint32>(hex.getHexValue64()));
}

// In 100 % units. The layout height, the clip region and the drawing offset all use it and have to
// agree.
constexpr float kDescriptionTop = 150.0f;

} // namespace

PackInfoViewer::PackInfoViewer(const std::string& name, SoundStoreController* controller)
    : SmartComponent(name)
    , mController(controller)
{
    mActionButton.setName("Pack Action Button");
    // The state is asked again at the click, as it may have changed since the button was shown.
    // Exceptions are logged here so that they do not escape into the GUI's event handling.
    mActionButton.onClick = [this] {
        try
        {
            if (mController != nullptr && mController->GetActionButtonState() == kActionInstall)
                mController->InstallCurrentPack();
        }
        catch (const std::exception& error)
        {
            VLOG("gui", kLogError, "Installing the pack failed : ", error.what());
        }
    };
    addAndMakeVisible(mActionButton);
    RegisterSignalString("BgColorChanged", &mBackgroundChanged);
    RegisterSlotInt("UpdatePackInfo", [this](int) { ShowPack(mController->GetSelectedPack()); });
    RegisterSlot("PackStateChanged", [this] { ShowStatus(mController->GetPackState()); });
    if (mController != nullptr)
        mController->SetDetailsView(this);
}

std::unique_ptr<SmartComponent> PackInfoViewer::Create(const XmlNode* node, const std::string& name,
                                                       DirovirarizOV::UIBuilderContext& context)
{
    SoundStoreController* controller = SoundStore::FindController(context);
    if (controller == nullptr)
        throw CException("Can't use PackInfoViewer if there's no SoundStoreController !",
                         "Velmora::JuceVelmoraLib::PackInfoViewer::Create", __LINE__);
    auto viewer = std::make_unique<PackInfoViewer>(name, controller);
    // The GUI scale is relative to the last resolution ("200%"); a name without a leading
    // number leaves the builder's scale at 1, and the viewer at its 100 % sizes.
    if (!context.mResolutions.empty())
        viewer->SetReferencePercent(std::atoi(context.mResolutions.back().name.c_str()));
    // The width may be written with the builder's constants, so it is resolved before conversion.
    // GetZoom falls back on it when there is no root view.
    if (const XmlAttribute* w = node != nullptr ? node->first_attribute("w") : nullptr)
        viewer->SetDescriptionWidth(Velmora::StrToF(
            DirovirarizOV::ResolveConstants(std::string(w->value(), w->value_size()), context.mStringConstants).c_str(),
            nullptr));
    return viewer;
}

float PackInfoViewer::GetZoom() const
{
    // Without a root view (a tree outside an editor), the width against the description's.
    const float scale = GetRootView() != nullptr || !(mDescriptionWidth > 0.0f)
                            ? GetScale()
                            : static_cast<float>(getWidth()) / mDescriptionWidth;
    // A layout made for 200 % and shown at scale 0.5 gives 0.5 * 200 / 100 = 1, its 100 % size.
    const float zoom = scale * static_cast<float>(mReferencePercent) / 100.0f;
    // Callers divide by the zoom, so zero, negative, NaN and infinite results become 1.
    return zoom > 0.0f && std::isfinite(zoom) ? zoom : 1.0f;
}

PackInfoViewer::~PackInfoViewer()
{
    // Another viewer may have registered since; its registration must not be cleared.
    if (mController != nullptr && mController->GetDetailsView() == this)
        mController->SetDetailsView(nullptr);
}

void PackInfoViewer::ShowPack(const StorePackInfo& pack)
{
    // The first part supplies the shown fields, while the parents and the description come from
    // the whole pack. This has to come before ShowStatus, which reads the price from mShownPack.
    mShownPack = pack.FirstPart();
    mShownPack.parents = pack.parents;
    mShownPack.description = pack.description;
    mTitleColour = ParseColour(pack.titleColour).value_or(juce::Colours::white);
    mBackground = ParseColour(pack.backgroundColour).value_or(juce::Colour(0xFF1C2026));
    // Sent as hexadecimal ARGB text, for example "ff1c2026" for the default background, and just
    // while the store is open.
    if (mController->IsStoreOpen())
        mBackgroundChanged(juce::String::toHexString(static_cast<juce::int64>(mBackground.getARGB())).toStdString());
    ShowStatus(mController->GetPackState());
    SetActionButtonState(mController->GetActionButtonState());
    // During a download gui.xml and its pictures could be read half written, so the description is
    // left alone.
    if (mController->GetPackState() != kPackDownloading)
        UpdateDescription(pack);
    repaint();
}

void PackInfoViewer::ShowStatus(int state)
{
    mStatusText = state == kPackInstalled ? "Installed" : mShownPack.price;
    repaint();
}

void PackInfoViewer::SetActionButtonState(int state)
{
    // The caption is set for the install state alone; another visible state keeps the caption it
    // had.
    mActionButton.setVisible(state != kActionHidden);
    if (state == kActionInstall)
        mActionButton.setButtonText("Install");
    repaint();
}

void PackInfoViewer::UpdateDescription(const StorePackInfo& pack)
{
    const std::string file = (mController->GetPackSharedFolder() / "gui.xml").generic_string();
    std::error_code error;
    const bool exists = fs::is_regular_file(file, error);
    // The path is the whole key: showing the same pack again does not parse its file again.
    if (file == mLastDescriptionFile && exists)
        return;
    // Cleared before the attempt, so a missing or refused file leaves it empty and a later call
    // tries again.
    mLastDescriptionFile.clear();
    mShownPack.description = pack.description;
    if (exists)
    {
        // Laid out at 100 % and drawn zoomed, so that a new GUI size needs no new layout.
        const float zoom = GetZoom();
        // At zoom 2, a view 1280 by 900 is laid out as 1280 / 2 - 20 = 620 wide and 900 / 2 - 150
        // = 300 high. The lower limit of 1 covers a viewer that has no size yet.
        if (mDescription.Read(file, std::max(1.0f, static_cast<float>(getWidth()) / zoom - 20.0f),
                              std::max(1.0f, static_cast<float>(getHeight()) / zoom - kDescriptionTop)))
            mLastDescriptionFile = file;
        else
            VLOG("gui", kLogError, "Pack description refused (", file, "): ", mDescription.GetError());
    }
    repaint();
}

void PackInfoViewer::resized()
{
    // The store's page takes its place in the editor after its children were built: the GUI
    // scale reaches the viewer from there.
    if (GetRootView() == nullptr)
        InheritRootView();
    const float z = GetZoom();
    // Offset 110 less width 94 leaves a right margin of 16. At zoom 2 in a width of 1280 the
    // button runs from 1060 to 1248, 32 pixels from the edge.
    mActionButton.setBounds(juce::Rectangle<float>(static_cast<float>(getWidth()) - 110.0f * z, 16.0f * z, 94.0f * z,
                                                   28.0f * z)
                                .toNearestInt());
}

void PackInfoViewer::Paint(juce::Graphics& graphics)
{
    graphics.fillAll(mBackground);
    const float z = GetZoom();
    // The layout at 100 %, in pixels of that size.
    const auto px = [z](float value) { return juce::roundToInt(value * z); };
    const float width = static_cast<float>(getWidth()) / z;
    const float height = static_cast<float>(getHeight()) / z;
    const auto text = [&](const std::string& line, float x, float y, float w, float h) {
        graphics.drawText(line, px(x), px(y), px(w), px(h), juce::Justification::centredLeft);
    };
    graphics.setColour(mTitleColour);
    graphics.setFont(juce::Font(24.0f * z, juce::Font::bold));
    // Ends at width - 124, short of the button, which starts at width - 110.
    text(mShownPack.name, 16, 12, width - 140, 32);
    graphics.setColour(juce::Colours::white.withAlpha(0.8f));
    graphics.setFont(juce::Font(15.0f * z));
    text(mShownPack.baseline, 16, 46, width - 32, 22);
    graphics.setFont(juce::Font(15.0f * z, juce::Font::bold));
    text(mStatusText, 16, 72, 160, 22);
    graphics.setFont(juce::Font(14.0f * z));
    text(std::to_string(mShownPack.presetCount) + " presets", 180, 72, 160, 22);
    // Joins the parents' names with ", " and no leading separator; without parents the line stays
    // empty.
    std::string instruments;
    for (const StorePackParent& parent : mShownPack.parents)
        instruments += (instruments.empty() ? "" : ", ") + parent.name;
    text(instruments, 16, 98, width - 32, 22);
    graphics.setColour(juce::Colours::white.withAlpha(0.25f));
    graphics.drawHorizontalLine(px(kDescriptionTop - 14), 16.0f * z, (width - 16.0f) * z);
    if (!mLastDescriptionFile.empty())
    {
        juce::Graphics::ScopedSaveState state(graphics);
        // Clipped before the transform is added, because px already gives zoomed pixels and would
        // otherwise be scaled twice.
        graphics.reduceClipRegion(px(10), px(kDescriptionTop), px(width - 20), px(height - kDescriptionTop));
        // Scales first, then shifts by the zoomed origin: at zoom 2 an item at (5, 10) lands at (5
        // * 2 + 20, 10 * 2 + 300) = (30, 320).
        graphics.addTransform(juce::AffineTransform::scale(z).translated(10.0f * z, kDescriptionTop * z));
        mDescription.Paint(graphics);
        return;
    }
    graphics.setColour(juce::Colours::white.withAlpha(0.85f));
    graphics.setFont(juce::Font(14.0f * z));
    // Reached when no gui.xml was read: the catalogue's text is fitted into at most 12 lines.
    graphics.drawFittedText(mShownPack.description, px(16), px(kDescriptionTop), px(width - 32),
                            px(height - kDescriptionTop - 8), juce::Justification::topLeft, 12);
}

} // namespace Velmora::JuceVelmoraLib
