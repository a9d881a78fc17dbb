#include "jucevelmoralib/src/store/screens/packinfoviewer.h"

#include "jucevelmoralib/src/store/screens/soundstore.h"

#include "basictools/cexception.h"
#include "basictools/clog.h"

#include <filesystem>

namespace Velmora::JuceVelmoraLib {

namespace fs = std::filesystem;

namespace {

// A "#AARRGGBB" or "AARRGGBB" text; nothing for anything else.
std::optional<juce::Colour> ParseColour(const std::string& text)
{
    juce::String hex = juce::String(text).trimCharactersAtStart("#");
    if (hex.length() != 8 || !hex.containsOnly("0123456789abcdefABCDEF"))
        return std::nullopt;
    return juce::Colour(static_cast<juce::uint32>(hex.getHexValue64()));
}

constexpr int kDescriptionTop = 150;

} // namespace

PackInfoViewer::PackInfoViewer(const std::string& name, SoundStoreController* controller)
    : SmartComponent(name)
    , mController(controller)
{
    mActionButton.setName("Pack Action Button");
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

std::unique_ptr<SmartComponent> PackInfoViewer::Create(const XmlNode* /*node*/, const std::string& name,
                                                       DirovirarizOV::UIBuilderContext& context)
{
    SoundStoreController* controller = SoundStore::FindController(context);
    if (controller == nullptr)
        throw CException("Can't use PackInfoViewer if there's no SoundStoreController !",
                         "Velmora::JuceVelmoraLib::PackInfoViewer::Create", __LINE__);
    return std::make_unique<PackInfoViewer>(name, controller);
}

PackInfoViewer::~PackInfoViewer()
{
    if (mController != nullptr && mController->GetDetailsView() == this)
        mController->SetDetailsView(nullptr);
}

void PackInfoViewer::ShowPack(const StorePackInfo& pack)
{
    mShownPack = pack.FirstPart();
    mShownPack.parents = pack.parents;
    mShownPack.description = pack.description;
    mTitleColour = ParseColour(pack.titleColour).value_or(juce::Colours::white);
    mBackground = ParseColour(pack.backgroundColour).value_or(juce::Colour(0xFF1C2026));
    if (mController->IsStoreOpen())
        mBackgroundChanged(juce::String::toHexString(static_cast<juce::int64>(mBackground.getARGB())).toStdString());
    ShowStatus(mController->GetPackState());
    SetActionButtonState(mController->GetActionButtonState());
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
    if (file == mLastDescriptionFile && exists)
        return;
    mLastDescriptionFile.clear();
    mShownPack.description = pack.description;
    if (exists)
    {
        if (mDescription.Read(file, static_cast<float>(std::max(1, getWidth() - 20)),
                              static_cast<float>(std::max(1, getHeight() - kDescriptionTop))))
            mLastDescriptionFile = file;
        else
            VLOG("gui", kLogError, "Pack description refused (", file, "): ", mDescription.GetError());
    }
    repaint();
}

void PackInfoViewer::resized()
{
    mActionButton.setBounds(getWidth() - 110, 16, 94, 28);
}

void PackInfoViewer::Paint(juce::Graphics& graphics)
{
    graphics.fillAll(mBackground);
    const int width = getWidth();
    graphics.setColour(mTitleColour);
    graphics.setFont(juce::Font(24.0f, juce::Font::bold));
    graphics.drawText(mShownPack.name, 16, 12, width - 140, 32, juce::Justification::centredLeft);
    graphics.setColour(juce::Colours::white.withAlpha(0.8f));
    graphics.setFont(juce::Font(15.0f));
    graphics.drawText(mShownPack.baseline, 16, 46, width - 32, 22, juce::Justification::centredLeft);
    graphics.setFont(juce::Font(15.0f, juce::Font::bold));
    graphics.drawText(mStatusText, 16, 72, 160, 22, juce::Justification::centredLeft);
    graphics.setFont(juce::Font(14.0f));
    graphics.drawText(std::to_string(mShownPack.presetCount) + " presets", 180, 72, 160, 22,
                      juce::Justification::centredLeft);
    std::string instruments;
    for (const StorePackParent& parent : mShownPack.parents)
        instruments += (instruments.empty() ? "" : ", ") + parent.name;
    graphics.drawText(instruments, 16, 98, width - 32, 22, juce::Justification::centredLeft);
    graphics.setColour(juce::Colours::white.withAlpha(0.25f));
    graphics.drawHorizontalLine(kDescriptionTop - 14, 16.0f, static_cast<float>(width - 16));
    if (!mLastDescriptionFile.empty())
    {
        juce::Graphics::ScopedSaveState state(graphics);
        graphics.setOrigin(10, kDescriptionTop);
        graphics.reduceClipRegion(0, 0, width - 20, getHeight() - kDescriptionTop);
        mDescription.Paint(graphics);
        return;
    }
    graphics.setColour(juce::Colours::white.withAlpha(0.85f));
    graphics.setFont(juce::Font(14.0f));
    graphics.drawFittedText(mShownPack.description, 16, kDescriptionTop, width - 32, getHeight() - kDescriptionTop - 8,
                            juce::Justification::topLeft, 12);
}

} // namespace Velmora::JuceVelmoraLib
