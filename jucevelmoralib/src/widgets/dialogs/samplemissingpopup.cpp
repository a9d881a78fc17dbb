/*
 * Tracks the samples that could not be loaded as rows of a path box and a button, held in three
 * vectors that share one index. Registered managers report through SampleChanged: a failure adds
 * or updates a row and opens the popup, a success removes the row and closes the popup once the
 * list is empty. A click on a row's button posts a message, whose handler finds the manager owning
 * the parameter, asks for a file and has that manager load it. UpdateAfterChildrenLoading must run
 * before layout works, because it finds the named parts and stores their sizes as fractions of the
 * width, which resizedChildren later multiplies by the current width.
 */
#include "jucevelmoralib/src/widgets/dialogs/samplemissingpopup.h"

#include "basictools/cexception.h"
#include "basictools/clog.h"
#include "basictools/pathtools.h"
#include "jucevelmoralib/src/acolour.h"
#include "jucevelmoralib/src/afont.h"
#include "jucevelmoralib/src/dirovirarizov/jucestring.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"
#include "jucevelmoralib/src/widgets/buttons/button.h"
#include "jucevelmoralib/src/widgets/labels/textbox.h"

#include <algorithm>

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

namespace {

constexpr const char* kLocation = "Velmora::JuceVelmoraLib::SampleMissingPopup";

// Carries copies of a row's id and path from the click to handleMessage, so the row may disappear
// in between. It is allocated with new and handed to postMessage, after which JUCE owns and
// deletes it.
class LocateMessage : public juce::Message
{
public:
    LocateMessage(std::uint32_t id, std::string path)
        : mId(id)
        , mPath(std::move(path))
    {
    }
    const std::uint32_t mId;
    const std::string mPath;
};

// Builds the string from pointer and length, so the value need not end in a null character. The
// attribute itself must not be null.
std::string Text(const XmlAttribute* attribute)
{
    return std::string(attribute->value(), attribute->value_size());
}

// A colour named by a builder constant; the fallback when the description defines none.
juce::Colour StyleColour(const UIBuilderContext& context, const std::string& name, juce::Colour fallback)
{
    // The name may be defined in either map. Testing both first makes an undefined name an
    // ordinary case that gives the fallback without an exception or a log line.
    if (context.mColourConstants.count(name) == 0 && context.mStringConstants.count(name) == 0)
        return fallback;
    try
    {
        return AColour::ParseColourString(context, name);
    }
    catch (const std::exception& error)
    {
        VLOG("gui", kLogError, "SampleMissingPopup: colour ", name, ": ", error.what());
        return fallback;
    }
}

float NumberConstant(const UIBuilderContext& context, const std::string& name, float fallback)
{
    const auto it = context.mNumberConstants.find(name);
    // Zero and negative constants count as undefined, so a size of 0 in the description yields the
    // fallback instead of an invisible font.
    return it != context.mNumberConstants.end() && it->second > 0.0 ? static_cast<float>(it->second) : fallback;
}

juce::Font StyleFont(const UIBuilderContext& context, float height)
{
    // This plain font survives when BROWSER_FONT is undefined or fails to load. The requested
    // height is applied at the end in both of the latter paths, so a loaded font's own height has
    // no effect.
    juce::Font font(height, juce::Font::plain);
    const auto it = context.mStringConstants.find("BROWSER_FONT");
    if (it == context.mStringConstants.end())
        return font;
    try
    {
        font = AFont::GetInstance()->LoadFont(it->second);
    }
    catch (const std::exception& error)
    {
        VLOG("gui", kLogError, "SampleMissingPopup: font ", it->second, ": ", error.what());
    }
    return font.withHeight(height);
}

void SystemChooser(std::unique_ptr<juce::FileChooser>& holder, juce::Component* owner, const std::string& title,
                   const std::string& start, const std::string& patterns, std::function<void(const std::string&)> done)
{
    // The holder keeps the chooser alive while the dialog is open, since launchAsync returns at
    // once. Storing a new chooser destroys the previous one.
    holder = std::make_unique<juce::FileChooser>(ToJuceString(title), juce::File(ToJuceString(start)),
                                                 ToJuceString(patterns), true);
    // The safe pointer turns null when the owner is deleted, which lets a late answer from the
    // dialog be dropped.
    juce::Component::SafePointer<juce::Component> alive(owner);
    holder->launchAsync(juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                        [alive, done = std::move(done)](const juce::FileChooser& chooser) {
                            if (alive == nullptr)
                                return;
                            // A cancelled dialog gives an empty juce::File, so done receives an
                            // empty path in that case.
                            done(chooser.getResult().getFullPathName().toStdString());
                        });
}

} // namespace

SampleMissingPopup::SampleMissingPopup(const std::string& name, const TopLevelAttributes& a)
    : ATopLevelComponent(name, a.closeOnClick, a.closeOnEscape, a.darkeningParent, false, a.centerOnOpening)
{
    // The default chooser is the system dialog, with this popup as owner. SetChooser can replace
    // it because Locate goes through mChooser.
    mChooser = [this](const std::string& title, const std::string& start, const std::string& patterns,
                      std::function<void(const std::string&)> done) {
        SystemChooser(mFileChooser, this, title, start, patterns, std::move(done));
    };
}

SampleMissingPopup::~SampleMissingPopup()
{
    // Managers are not owned, so each one still registered must be alive here to drop its pointer
    // to this popup.
    for (const Registration& registration : mManagers)
        registration.manager->RemoveSampleListener(this);
    // The pointer stays null when the children were not loaded or the button was not found.
    if (mOkButton != nullptr)
        mOkButton->RemoveSmartComponentListener(this);
    for (const auto& button : mLocateButtons)
        button->RemoveSmartComponentListener(this);
    // A juce component takes itself out of its parent when destroyed, so the rows are released
    // while the popup still exists.
    mLocateButtons.clear();
    mPathBoxes.clear();
}

std::unique_ptr<SmartComponent> SampleMissingPopup::Create(const XmlNode* node, const std::string& name,
                                                           UIBuilderContext& context)
{
    const XmlAttribute* title = node->first_attribute("title");
    // The title is compared after constants are replaced, so the description may name it through a
    // string constant.
    if (title == nullptr || ResolveConstants(Text(title), context.mStringConstants) != "SampleMissingPopup")
        throw CException("sample-missing-popup must have title=\"SampleMissingPopup\".",
                         std::string(kLocation) + "::Create", __LINE__);
    auto popup = std::make_unique<SampleMissingPopup>(name, GetTopLevelAttribute(node));
    TextStyle text;
    // The default colours of TextStyle serve as fallbacks here: white text on black.
    text.colour = StyleColour(context, "BROWSER_GLOB_COLOR_1", text.colour);
    text.background = StyleColour(context, "BROWSER_INFOS_CONTAINER_BG_COLOR", text.background);
    // Copied after the colours are set and before the fonts, so both styles share colours but get
    // their own font size.
    TextStyle titleStyle = text;
    text.font = StyleFont(context, NumberConstant(context, "BROWSER_INFO_FONTSIZE_TEXT", 15.0f));
    titleStyle.font = StyleFont(context, NumberConstant(context, "BROWSER_FONTSIZE_TITLE_2", 18.0f));
    popup->SetStyles(text, titleStyle,
                     StyleColour(context, "BROWSER_INFOS_CONTAINER_BG_2", juce::Colours::darkgrey));
    return popup;
}

void SampleMissingPopup::SetStyles(const TextStyle& text, const TextStyle& title, juce::Colour alternateBackground)
{
    // Needed before UpdateAfterChildrenLoading, which derives the font ratios from these styles.
    // Colours of rows that already exist are left as they are; they are read when a row is
    // created.
    mTextStyle = text;
    mTitleStyle = title;
    mAlternateBackground = alternateBackground;
}

void SampleMissingPopup::RegisterSamplesManager(ISampleSource* manager)
{
    if (manager == nullptr)
        return;
    for (const Registration& registration : mManagers)
        if (registration.manager == manager)
            return;
    // The parameter ids are a snapshot taken now, and Locate searches this copy, not the manager's
    // current list. The entry is stored before the listener is added, so a report sent during that
    // call finds the manager registered.
    mManagers.push_back({manager, manager->GetSampleParamIds()});
    manager->AddSampleListener(this);
}

void SampleMissingPopup::UnregisterSamplesManager(ISampleSource* manager)
{
    // A null or unknown manager is not found and is ignored. Rows already listed for a removed
    // manager stay, but Locate then finds no owner for them unless another manager holds the id.
    const auto it = std::find_if(mManagers.begin(), mManagers.end(),
                                 [manager](const Registration& r) { return r.manager == manager; });
    if (it == mManagers.end())
        return;
    manager->RemoveSampleListener(this);
    mManagers.erase(it);
}

void SampleMissingPopup::UpdateAfterChildrenLoading()
{
    ATopLevelComponent::UpdateAfterChildrenLoading();
    mTop = FindSmartChild("SampleMissingPopup Top", true);
    mBottom = FindSmartChild("SampleMissingPopup Bottom", true);
    if (mTop == nullptr || mBottom == nullptr)
        throw CException("Missing mandatory Top and/or Bottom part in SampleMissingPopup",
                         std::string(kLocation) + "::UpdateAfterChildrenLoading", __LINE__);
    // At least 1, so the ratios below do not divide by zero when the popup has no width yet.
    const float w = static_cast<float>(std::max(getWidth(), 1));
    mTopRatio = static_cast<float>(mTop->getHeight()) / w;
    mBottomRatio = static_cast<float>(mBottom->getHeight()) / w;
    mOkButton = dynamic_cast<Button*>(FindSmartChild("SampleMissingPopup Ok Button", true));
    if (mOkButton == nullptr)
        throw CException("Missing mandatory Ok Button in SampleMissingPopup",
                         std::string(kLocation) + "::UpdateAfterChildrenLoading", __LINE__);
    mOkButton->AddSmartComponentListener(this);
    // A row is 100 pixels high at the loading width and scales with it: loaded at 400 the ratio is
    // 0.25, so at width 200 a row takes 50 pixels.
    mRowRatio = 100.0f / w;
    mTextFontRatio = mTextStyle.font.getHeight() * mTextStyle.font.getHorizontalScale() / w;
    mTitleFontRatio = mTitleStyle.font.getHeight() * mTitleStyle.font.getHorizontalScale() / w;
    // With no rows yet, this shrinks the popup to its top and bottom parts.
    resizedChildren();
    setVisible(false); // opens on the first missing sample
}

int SampleMissingPopup::ComputeHeight(int width) const
{
    const float w = static_cast<float>(width);
    // With 3 rows, a row ratio of 0.25, a bottom ratio of 0.25 and a top ratio of 0.125, width 400
    // gives 300 + 100 + 50 = 450.
    return static_cast<int>(static_cast<float>(mEntries.size()) * mRowRatio * w) +
           static_cast<int>(w * mBottomRatio) + static_cast<int>(w * mTopRatio);
}

void SampleMissingPopup::resizedChildren()
{
    ATopLevelComponent::resizedChildren();
    // Returns before the children are loaded, and also when SetHeight below leads back here; the
    // outer call then finishes the layout with the new height.
    if (mLayingOut || mTop == nullptr || mBottom == nullptr)
        return;
    const int w = getWidth();
    const int height = ComputeHeight(w);
    if (height != getHeight())
    {
        mLayingOut = true;
        SetHeight(height);
        mLayingOut = false;
        // The height was changed from inside, so the parent's stored relative bounds have to
        // follow it.
        KeepBoundsInParent();
    }
    const float wf = static_cast<float>(w);
    mTop->setBounds(mTop->getX(), 0, mTop->getWidth(), static_cast<int>(wf * mTopRatio));
    const int bottomHeight = static_cast<int>(wf * mBottomRatio);
    // The bottom part hangs from the lower edge, leaving the space between it and the top part for
    // the rows.
    mBottom->setBounds(mBottom->getX(), getHeight() - bottomHeight, mBottom->getWidth(), bottomHeight);

    // Fonts are recomputed from the width by ratio, not from their last height, so repeated
    // resizing does not accumulate rounding.
    if (mTextFontRatio > 0.0f)
        mTextStyle.font = mTextStyle.font.withHeight(wf * mTextFontRatio);
    if (mTitleFontRatio > 0.0f)
        mTitleStyle.font = mTitleStyle.font.withHeight(wf * mTitleFontRatio);
    const int r = static_cast<int>(wf * mRowRatio);
    // At width 600 the margin is 20: the box spans 20 to 420 and the button 440 to 580, which
    // leaves the same margin on the right.
    const int margin = w / 30;
    // The count comes from mEntries but indexes the other two vectors as well, so all three must
    // have equal length whenever this runs.
    for (std::size_t i = 0; i < mEntries.size(); ++i)
    {
        // A tenth of the row is left free above and below: with r = 100 the first row starts 10
        // pixels under the top part and is 80 high.
        const int y = mTop->getBottom() + r * static_cast<int>(i) + r / 10;
        const int rowHeight = r - 2 * (r / 10);
        TextBox* box = mPathBoxes[i].get();
        box->setBounds(margin, y, 2 * w / 3, rowHeight);
        const int buttonX = box->getRight() + margin;
        mLocateButtons[i]->setBounds(buttonX, y, w - margin - buttonX, rowHeight);
        box->SetFont(mTextStyle.font);
        mLocateButtons[i]->SetFont(mTitleStyle.font);
    }
}

void SampleMissingPopup::KeepBoundsInParent()
{
    // Does nothing without a parent or when the parent is not a SmartComponent.
    if (auto* parent = dynamic_cast<SmartComponent*>(getParentComponent()))
        parent->SetChildRelativeBounds(this, getX(), getY(), getWidth(), getHeight());
}

void SampleMissingPopup::SampleChanged(std::uint32_t sampleParamId, int code, const std::string& fullPath)
{
    Guarded("SampleMissingPopup::SampleChanged", [&] {
        // Codes 0 and 9 both clear the row, since neither leaves a file to locate.
        if (code != 0 && code != 9)
        {
            AddMissingSampleEntry(sampleParamId, fullPath);
            if (!isVisible())
                OpenComponent(std::string());
            return;
        }
        RemoveMissingSampleEntry(sampleParamId);
        // The OK button closes the popup without clearing rows, so the list can empty while
        // hidden. Rows kept that way show again when the next failure reopens it.
        if (mEntries.empty() && isVisible())
            CloseComponent(std::string());
    });
}

void SampleMissingPopup::AddMissingSampleEntry(std::uint32_t sampleParamId, const std::string& path)
{
    // One row per parameter: a second failure for the same id replaces the path in place and needs
    // no new layout.
    for (std::size_t i = 0; i < mEntries.size(); ++i)
    {
        if (mEntries[i].id == sampleParamId)
        {
            mEntries[i].path = path;
            mPathBoxes[i]->SetTextBoxText(path);
            return;
        }
    }
    const std::string rowName = SmartComponent::GetName() + " Row " + std::to_string(sampleParamId);
    auto button = std::make_unique<Button>(rowName + " Locate", false);
    button->SetText("Locate");
    button->SetTextColour(mTitleStyle.colour);
    button->SetBackgroundColour(mAlternateBackground);
    button->SetFont(mTitleStyle.font);
    button->AddSmartComponentListener(this);
    TextBoxAttributes attributes;
    auto box = std::make_unique<TextBox>(rowName + " Path", attributes);
    box->SetTextColour(mTextStyle.colour);
    box->SetBackgroundColour(mTextStyle.background);
    box->SetFont(mTextStyle.font);
    box->setEnabled(true);
    box->SetTextBoxText(path);
    addAndMakeVisible(box.get());
    addAndMakeVisible(button.get());
    // The three vectors grow together, after the widgets are fully set up, and the layout runs
    // last because it relies on their equal length.
    mEntries.push_back({sampleParamId, path});
    mPathBoxes.push_back(std::move(box));
    mLocateButtons.push_back(std::move(button));
    resizedChildren();
}

void SampleMissingPopup::RemoveMissingSampleEntry(std::uint32_t sampleParamId)
{
    const auto it = std::find_if(mEntries.begin(), mEntries.end(),
                                 [sampleParamId](const Entry& entry) { return entry.id == sampleParamId; });
    if (it == mEntries.end())
        return;
    // Computed before the erase, which invalidates the iterator; the same position is then removed
    // from the two other vectors.
    const auto index = it - mEntries.begin();
    mEntries.erase(it);
    // Detached before the erase below destroys the button.
    mLocateButtons[static_cast<std::size_t>(index)]->RemoveSmartComponentListener(this);
    mLocateButtons.erase(mLocateButtons.begin() + index);
    mPathBoxes.erase(mPathBoxes.begin() + index);
    resizedChildren();
}

void SampleMissingPopup::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event)
{
    // The null test matters because mOkButton may itself be null, and two null pointers would
    // compare equal.
    if (component != nullptr && component == mOkButton)
    {
        CloseComponent(std::string());
        return;
    }
    // Buttons and entries share their order, so the index of the clicked button selects the id and
    // path to send.
    for (std::size_t k = 0; k < mLocateButtons.size(); ++k)
    {
        if (component == mLocateButtons[k].get())
        {
            // The chooser runs once the click has been handled.
            postMessage(new LocateMessage(mEntries[k].id, mEntries[k].path));
            return;
        }
    }
    // Clicks on anything else keep the base class behaviour.
    ATopLevelComponent::onSmartComponentClicked(component, event);
}

void SampleMissingPopup::handleMessage(const juce::Message& message)
{
    Guarded("SampleMissingPopup::handleMessage", [&] {
        if (const auto* locate = dynamic_cast<const LocateMessage*>(&message))
            Locate(locate->mId, locate->mPath);
    });
}

void SampleMissingPopup::Locate(std::uint32_t sampleParamId, const std::string& path)
{
    // Searches the id snapshots taken at registration; if several managers hold the id, the one
    // registered first is used.
    const auto it = std::find_if(mManagers.begin(), mManagers.end(), [sampleParamId](const Registration& r) {
        return std::find(r.sampleParamIds.begin(), r.sampleParamIds.end(), sampleParamId) != r.sampleParamIds.end();
    });
    if (it == mManagers.end())
    {
        VLOG("gui", kLogError, "SampleMissingPopup: no samples manager holds sample parameter ", sampleParamId,
             "; locate ignored");
        return;
    }
    std::string patterns;
    // Extensions include their dot, so ".wav" and ".aif" become "*.wav;*.aif".
    for (const std::string& extension : it->manager->GetExtensions())
        patterns += (patterns.empty() ? "*" : ";*") + extension;
    if (!mChooser)
        return;
    ISampleSource* manager = it->manager;
    // The answer may come long after this call returns, so the callback holds a safe pointer to
    // the popup and a raw manager pointer that it compares with the registered ones before using
    // it.
    juce::Component::SafePointer<SampleMissingPopup> alive(this);
    mChooser("Locate Sample " + GetFileNameOfPath(path), path, patterns,
             [alive, manager, sampleParamId](const std::string& chosen) {
                 // An empty choice means the user cancelled, and the row stays.
                 if (alive == nullptr || chosen.empty())
                     return;
                 // The manager may have been unregistered while the chooser was open.
                 const auto& managers = alive->mManagers;
                 if (std::none_of(managers.begin(), managers.end(),
                                  [manager](const Registration& r) { return r.manager == manager; }))
                     return;
                 // The row is not removed here; it goes when the manager reports the result
                 // through SampleChanged.
                 manager->LoadSample(chosen, sampleParamId, true);
             });
}

Button* SampleMissingPopup::GetLocateButton(std::size_t row) const
{
    // A row past the end gives null instead of throwing.
    return row < mLocateButtons.size() ? mLocateButtons[row].get() : nullptr;
}

TextBox* SampleMissingPopup::GetPathBox(std::size_t row) const
{
    return row < mPathBoxes.size() ? mPathBoxes[row].get() : nullptr;
}

} // namespace Velmora::JuceVelmoraLib
