/*
 * Turns a folder of key pictures into a row of parameter-bound keys played with the mouse. The
 * constructor scans the file names into one record per note; BuildKeys later creates the
 * components, and LayoutKeys fits them to the widget's height. A press becomes a velocity and goes
 * through NoteOnMouse into the key's parameter; UpdateViewFromModel then sees the value, changes
 * the key's look and tells the keyboard to switch that key's bounds. mCurrentKey links press, drag
 * and release, so one mouse note is held at a time. The records point at the keys without owning
 * them.
 */
#include "jucevelmoralib/src/widgets/keyboards/keyboard.h"

#include "basictools/cexception.h"
#include "basictools/clog.h"
#include "basictools/numbertools.h"
#include "basictools/resources.h"
#include "jucevelmoralib/src/acolour.h"
#include "jucevelmoralib/src/dirovirarizov/parametersattributes.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"
#include "jucevelmoralib/src/velmoraimagemanager.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <vector>

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

namespace {

// Empty pieces in the middle are kept, but one after a final separator is dropped, and an empty
// text gives an empty vector, so callers must check the size before indexing.
std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream stream(text);
    while (std::getline(stream, part, separator))
        parts.push_back(part);
    return parts;
}

// The leading decimal number of a text (sign included), 0 when it starts with none.
int LeadingInt(const std::string& text)
{
    return static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
}

// Takes the length from the attribute instead of searching for a terminating zero.
std::string Value(const XmlAttribute* attribute)
{
    return std::string(attribute->value(), attribute->value_size());
}

std::string Required(const XmlNode* node, const char* name)
{
    const XmlAttribute* attribute = node->first_attribute(name);
    // Value dereferences its argument, so the pointer has to pass this check first.
    XmlTools::RequireAttribute(attribute, __FILE__, __LINE__, name);
    return Value(attribute);
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to)
{
    // The search resumes behind the inserted text, so a replacement that contains the searched
    // text is not replaced again. The searched text must not be empty, or the loop would find a
    // match for ever.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

} // namespace

// ---- IKeyboard ----------------------------------------------------------------------------

bool IKeyboard::IsBlackNote(int note)
{
    // The second modulo keeps negative notes in 0..11: -11 gives 1, a black key.
    const int n = ((note % 12) + 12) % 12;
    return n == 1 || n == 3 || n == 6 || n == 8 || n == 10;
}

int IKeyboard::VelocityFromRatio(double ratio)
{
    // 0 / 0 from a key of height 0 arrives here as NaN, which must not reach the integer cast
    // below.
    if (std::isnan(ratio))
        return 1;
    const double clamped = std::clamp(ratio, 0.0, 1.0);
    // The product is truncated, so 0.5 gives 63. The lower bound is 1 because 0 means release: a
    // click on the very top edge must still sound.
    return std::clamp(static_cast<int>(127.0 * clamped), 1, 127);
}

float IKeyboard::VelocityToValue(int velocity)
{
    return static_cast<float>(velocity) / 127.0f;
}

int IKeyboard::GetVelocityFromPosition(bool isBlackKey, bool plainRatio, int y, int height)
{
    double r = static_cast<double>(y) / static_cast<double>(height);
    // A black key reaches full velocity at half its height: y = 30 of 100 gives 0.6 and velocity
    // 76, where a white key gets 0.3 and 38.
    if (isBlackKey && !plainRatio)
        r = 2.0 * y / static_cast<double>(height);
    return VelocityFromRatio(r);
}

// ---- KeyboardKey --------------------------------------------------------------------------

KeyboardKey::KeyboardKey(const std::string& name, IParameterControllerGenerator* generator, std::uint32_t paramId,
                         int note)
    : SmartComponent(name)
    , IViewControlled(generator, paramId, this)
    , mNote(note)
{
    if (GetParamController(kNoParam)->IsDiscrete())
        throw CException("Do not use a discrete parameter for Keyboard keys - it makes the top part of the keys "
                         "inactive due to a velocity < 0.5",
                         "Velmora::JuceVelmoraLib::KeyboardKey::KeyboardKey", __LINE__);
    mHoverColour = juce::Colours::transparentBlack;
    SetClickOnMouseDown(true);
    // Takes over a value that is already set, so a held note shows as pressed from the first
    // paint, with no listener called.
    mState = GetParamController(kNoParam)->GetValue() > 0.0f;
}

// Velocity 0 is the release. mState is not touched here; the look follows when the new value comes
// back through UpdateViewFromModel.
void KeyboardKey::SendVelocity(int velocity)
{
    IParameterController* controller = GetParamController(kNoParam);
    const float value = IKeyboard::VelocityToValue(velocity);
    VLOG("gui_event", kLogNotice, "Keyboard key clicked, param:", controller->GetName(), " velocity:", value);
    controller->BeginEdit();
    SetValueOnActiveParams(value, true);
    controller->EndEdit();
}

void KeyboardKey::UpdateViewFromModel(std::uint32_t)
{
    Guarded("KeyboardKey::UpdateViewFromModel", [&] {
        // Even the softest note, 1 / 127, counts as pressed. A change from one non-zero velocity
        // to another ends at the test below, without repaint or listener call.
        const bool pressed = std::clamp(GetParamController(kNoParam)->GetValue(), 0.0f, 1.0f) > 0.0f;
        if (pressed == mState)
            return;
        // Stored before the listeners run, because the keyboard asks the key for its state in the
        // callback to choose the bounds.
        mState = pressed;
        repaint();
        CallListeners([&](ISmartComponentListener* l) { l->onSmartComponentStateChanged(this); });
    });
}

void KeyboardKey::Paint(juce::Graphics& graphics)
{
    const juce::Image image = GetNamedImage(mState ? "img-on" : "img-off");
    if (image.isValid())
        graphics.drawImage(image, 0, 0, getWidth(), getHeight(), 0, 0, image.getWidth(), image.getHeight());
}

bool KeyboardKey::hitTest(int x, int y)
{
    // With the alpha test off, the whole rectangle is the key, including the transparent corners
    // of the picture.
    if (!mAlphaHitTest)
        return true;
    juce::Image image;
    try
    {
        image = GetNamedImage(mState ? "img-on" : "img-off");
    }
    catch (const std::exception& error)
    {
        // A picture that can't be fetched must not throw out of JUCE's mouse handling; the error
        // is logged and the key stays clickable over its whole rectangle.
        LogException("KeyboardKey::hitTest", error.what());
        return true;
    }
    if (!image.isValid() || getWidth() <= 0 || getHeight() <= 0)
        return true;
    // The key may be stretched, so the point is scaled back to picture pixels: x = 30 on a key 100
    // wide tests column 15 of a picture 50 wide.
    const int px = static_cast<int>(static_cast<double>(x) * image.getWidth() / getWidth());
    const int py = static_cast<int>(static_cast<double>(y) * image.getHeight() / getHeight());
    if (px < 0 || py < 0 || px >= image.getWidth() || py >= image.getHeight())
        return false;
    // The threshold is a fraction of full opacity, lowered by one step: 0.5 gives 126.5, so alpha
    // 127 hits and 126 does not. At 0 each pixel inside the picture hits.
    return static_cast<float>(image.getPixelAt(px, py).getAlpha()) > mAlphaHitTestThreshold * 255.0f - 1.0f;
}

// ---- Keyboard -----------------------------------------------------------------------------

std::unique_ptr<SmartComponent> Keyboard::Create(const XmlNode* node, const std::string& name, UIBuilderContext& context)
{
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context);
    // A list of ids takes precedence over the single id; its first entry is the parameter of the
    // lowest key, and the other keys count up from it.
    const std::uint32_t first =
        parameters.ids.empty() ? static_cast<std::uint32_t>(parameters.id) : parameters.ids.front();
    std::string folder = ResolveConstants(Required(node, "img-path"), context.mStringConstants);
    // Done after the constants are resolved, so a constant may itself bring in the size marker.
    ReplaceAll(folder, "__SIZE__", VelmoraImageManager::GetInstance()->GetSize());
    const int midiFirst = LeadingInt(Required(node, "midi-first"));
    const int nbKeys = LeadingInt(Required(node, "nb-keys"));
    float scale = 1.0f;
    if (const XmlAttribute* a = node->first_attribute("scale-keys-pos-x"))
        scale = Velmora::Stof(Value(a));
    bool transparency = false;
    bool adjust = false;
    // The flags are read as numbers: "1" turns one on, while "true" has no leading number, reads
    // as 0 and leaves it off.
    if (const XmlAttribute* a = node->first_attribute("transparency"))
        transparency = LeadingInt(Value(a)) > 0;
    if (const XmlAttribute* a = node->first_attribute("adjust-spacing"))
        adjust = LeadingInt(Value(a)) > 0;
    return std::make_unique<Keyboard>(name, folder, first, midiFirst, nbKeys, scale, context.mParamControllerGenerator,
                                      transparency, adjust);
}

Keyboard::Keyboard(const std::string& name, const std::string& folder, std::uint32_t firstParamId, int midiFirst,
                   int nbKeys, float scaleKeysPosX, IParameterControllerGenerator* generator, bool transparency,
                   bool adjustSpacing)
    : SmartComponent(name)
    , DirovirarizOV::ISmartComponentListener(name + "_Listener")
    , mGenerator(generator)
    , mFirstParamId(firstParamId)
    , mMidiFirst(midiFirst)
    , mTransparency(transparency)
    , mAdjustSpacing(adjustSpacing)
    , mScaleKeysPosX(scaleKeysPosX)
{
    // info.txt serves as a marker of the folder; its content is not read here. A folder without it
    // at the given place is looked up through the resources, and if that fails too the given path
    // is kept for ReadKeyImageFolder to try.
    const std::string marker = folder + "/info.txt";
    std::error_code error;
    if (std::filesystem::is_regular_file(marker, error))
        mFolder = folder;
    else
    {
        std::string found;
        if (Resources::GetInstance()->FindFile(marker, found, true))
            mFolder = GetFolderOfPath(found + marker);
        else
            mFolder = folder;
    }
    // The size test keeps a lone "/" from being cut down to an empty path.
    while (mFolder.size() > 1 && mFolder.back() == '/')
        mFolder.pop_back();
    ReadKeyImageFolder(mFolder, nbKeys, midiFirst);
    // Records are counted, not files, as the up and down pictures of a note share one. Since the
    // scan drops notes outside the range, an equal count also means there is no gap: 36 with 3
    // keys passes just with 36, 37 and 38.
    if (static_cast<int>(mRecords.size()) != nbKeys)
        VTHROW("Nb keys in xml (" + std::to_string(nbKeys) + ") is different of nb resources files (" +
               std::to_string(mRecords.size()) + ")");
    if (!mRecords.empty() && mRecords.begin()->first != midiFirst)
        VTHROW("Midi Note found in xml (" + std::to_string(midiFirst) + ") is not in the file (" +
               std::to_string(mRecords.begin()->first) + ")");
}

Keyboard::~Keyboard()
{
    // The keys hold this keyboard as a listener, so it is taken out while the record pointers are
    // still at hand. Clearing the records deletes no key, since they hold plain pointers.
    for (auto& [note, record] : mRecords)
        if (record.mKey != nullptr)
            record.mKey->RemoveSmartComponentListener(this);
    mRecords.clear();
}

void Keyboard::ReadKeyImageFolder(const std::string& folder, int nbKeys, int midiFirst)
{
    mRecords.clear();
    std::error_code error;
    std::vector<std::filesystem::path> entries;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        entries.push_back(it->path());
    // A failed open or step ends the loop with the error set, so it is tested here, before a
    // partial list could be taken for the whole folder.
    if (error)
        VTHROW("Can't read the key image folder " + folder + " of keyboard " + GetName() + ": " + error.message());
    // Directory order is unspecified. Sorting makes the result repeatable: of two files for the
    // same note and state, the last by name wins.
    std::sort(entries.begin(), entries.end());
    for (const std::filesystem::path& path : entries)
    {
        if (std::filesystem::is_directory(path, error))
            continue;
        const std::vector<std::string> parts = Split(path.stem().string(), '_');
        if (!parts.empty() && parts[0] == "info")
            continue;
        // key_up_60_bounds_120_140.png splits into key, up, 60, bounds, 120 and 140. The end
        // position is neither required nor read. Any other file name, apart from the info file,
        // stops the construction.
        if (parts.size() < 5 || parts[0] != "key" || parts[3] != "bounds" || (parts[1] != "up" && parts[1] != "down"))
            VTHROW("Keyboard bitmap name not well formed : key_up_MIDI_bounds_POSXSTART_POSXEND " + path.string());
        // std::stoi throws when this part doesn't start with a number, so such a name also ends
        // the construction.
        const int note = std::stoi(parts[2]);
        if (note < midiFirst || note >= midiFirst + nbKeys)
            continue;
        // Scaled and truncated: a start of 121 with scale 0.5 becomes 60.
        const int x = static_cast<int>(static_cast<float>(std::stoi(parts[4])) * mScaleKeysPosX);
        KeyRecord& record = mRecords[note];
        if (parts[1] == "up")
        {
            record.mUpPath = path.string();
            record.mUpX = x;
        }
        else
        {
            record.mDownPath = path.string();
            record.mDownX = x;
        }
    }
}

// Null for an unknown note as well as for a known one whose key is not built yet.
KeyboardKey* Keyboard::GetKey(int note) const
{
    const auto it = mRecords.find(note);
    return it != mRecords.end() ? it->second.mKey : nullptr;
}

void Keyboard::InitAsynchronouslyAtTheEnd()
{
    BuildKeys();
}

void Keyboard::LoadKeysImages()
{
    int i = 0;
    for (auto& [note, record] : mRecords)
    {
        // Parameter ids follow note order, which works because the constructor has ruled out gaps:
        // with first id 100 and first note 36, note 40 gets 104. The unique_ptr deletes the key if
        // one of the required pictures below is missing.
        auto key = std::make_unique<KeyboardKey>(GetName() + "_" + std::to_string(note), mGenerator,
                                                 mFirstParamId + static_cast<std::uint32_t>(i), note);
        if (!key->LoadNamedImage("img-on", record.mDownPath, true))
            throw CException("Can't find image " + record.mDownPath + " for keyboard " + GetName(),
                             "Velmora::JuceVelmoraLib::Keyboard::LoadKeysImages", __LINE__);
        // The hover pictures are the same files, so pointing at a key does not change its look.
        // Their result is ignored, unlike that of the two required pictures.
        key->LoadNamedImage("img-hover-on", record.mDownPath, false);
        if (!key->LoadNamedImage("img-off", record.mUpPath, true))
            throw CException("Can't find image " + record.mUpPath + " for keyboard " + GetName(),
                             "Velmora::JuceVelmoraLib::Keyboard::LoadKeysImages", __LINE__);
        key->LoadNamedImage("img-hover-off", record.mUpPath, false);
        record.mKey = key.release();
        // Owned from here on by the children list (below) or deleted with the failed build.
        AddSmartChild(record.mKey);
        ++i;
    }
}

// Can run again on a built keyboard: it drops the old keys, loads new ones, then places, registers
// and lays them out. The listeners must go first, while the old keys still exist.
void Keyboard::BuildKeys()
{
    for (auto& [note, record] : mRecords)
        if (record.mKey != nullptr)
            record.mKey->RemoveSmartComponentListener(this);
    while (!mChildren.empty())
    {
        // The name is copied because the entry it belongs to goes away in the next call. When no
        // component comes back, the entry is popped instead, so each pass shortens the list and
        // the loop ends.
        const std::string name = mChildren.back().mName;
        std::unique_ptr<SmartComponent> child = RemoveSmartChild(name);
        if (child)
            removeChildComponent(child.get());
        else
            mChildren.pop_back();
    }
    // The old keys were deleted with the children, so these pointers must be cleared before
    // loading, which may throw halfway.
    for (auto& [note, record] : mRecords)
        record.mKey = nullptr;

    LoadKeysImages();
    // The keys were registered while loading; their bounds are stored again below.
    std::vector<std::unique_ptr<SmartComponent>> keys;
    // Takes ownership back for the time of the placing, in note order, so that entry i belongs to
    // the i-th record in the loop below.
    for (auto& [note, record] : mRecords)
        keys.push_back(RemoveSmartChild(record.mKey->getName().toStdString()));

    const auto first = mRecords.find(mMidiFirst);
    // The smaller of the first key's two positions becomes x = 0. On a second build that key
    // already starts at 0, so nothing is shifted twice.
    mXOrigin = first != mRecords.end() ? std::min(first->second.mDownX, first->second.mUpX) : 0;
    const int count = static_cast<int>(mRecords.size());
    int i = 0;
    for (auto& [note, record] : mRecords)
    {
        record.mDownX -= mXOrigin;
        record.mUpX -= mXOrigin;
        KeyboardKey* key = record.mKey;
        key->AddSmartComponentListener(this);
        // In JUCE -1 inserts in front and 0 at the back. Normally each key goes behind the one
        // before it. With transparency the lower half stacks to the front instead: four keys end
        // up, back to front, as 3, 2, 0, 1, so the overlap falls away from the middle to both
        // sides.
        addAndMakeVisible(key, (mTransparency && i < count / 2) ? -1 : 0);
        int width = 0;
        int height = 0;
        VelmoraImageManager::ReadImageFileSize(record.mUpPath, width, height);
        // Bounds are set before AddSmartChild so that the real ones get stored. If the width stays
        // 0, LayoutKeys passes over the key.
        key->setBounds(record.mUpX, 0, width, height);
        // Gives up ownership just before the children list takes the key, so it is never deleted
        // twice.
        keys[static_cast<std::size_t>(i)].release();
        AddSmartChild(key);
        ++i;
    }
    LayoutKeys();
}

void Keyboard::resizedChildren()
{
    // Must come first: LayoutKeys reads each key's x from its present bounds.
    SmartComponent::resizedChildren();
    LayoutKeys();
}

void Keyboard::LayoutKeys()
{
    const int height = getHeight();
    for (auto& [note, record] : mRecords)
    {
        KeyboardKey* key = record.mKey;
        if (key == nullptr || key->getWidth() <= 0)
            continue;
        // Both states share the current x; only their sizes may differ.
        record.mPressedX = record.mReleasedX = key->getX();
        int w = 0;
        int h = 0;
        if (VelmoraImageManager::ReadImageFileSize(record.mDownPath, w, h) && h > 0)
        {
            // Fits the picture to the widget's height and keeps its proportions: 40 x 200 in a
            // widget 100 high becomes 20 x 100. The test of h above prevents a division by zero.
            record.mPressedW = static_cast<int>(static_cast<double>(w) * height / h);
            record.mPressedH = static_cast<int>(static_cast<double>(h) * height / h);
        }
        if (VelmoraImageManager::ReadImageFileSize(record.mUpPath, w, h) && h > 0)
        {
            record.mReleasedW = static_cast<int>(static_cast<double>(w) * height / h);
            record.mReleasedH = static_cast<int>(static_cast<double>(h) * height / h);
        }
        ApplyKeyBounds(note, false);
    }
    if (!mAdjustSpacing)
        return;
    // Steps back to the previous white note, by note mod 12 (0: black notes).
    static constexpr int kStep[12] = {1, 0, 2, 0, 2, 1, 0, 2, 0, 2, 0, 2};
    std::vector<std::pair<int, int>> gaps; // (previous white note, gap)
    int smallest = 1000;
    for (auto& [note, record] : mRecords)
    {
        const int step = kStep[((note % 12) + 12) % 12];
        if (step == 0 || record.mKey == nullptr)
            continue;
        const auto previous = mRecords.find(note - step);
        if (previous == mRecords.end() || previous->second.mKey == nullptr)
            continue;
        // The gap runs from the right edge of the previous white key to the left edge of this one
        // and is negative when they overlap. Keys without a white neighbour below them in the map
        // add none.
        const int gap = record.mPressedX - previous->second.mPressedX - previous->second.mPressedW;
        gaps.emplace_back(note - step, gap);
        smallest = std::min(smallest, gap);
    }
    // A second pass is needed because the smallest gap is known only after the first. Each key
    // before a wider gap grows by the difference: with gaps 1 and 3, the key before the 3 gets 2
    // pixels more. Widths are taken afresh from the pictures on a relayout, so the growth does not
    // add up.
    for (const auto& [previous, gap] : gaps)
    {
        if (gap <= smallest)
            continue;
        KeyRecord& record = mRecords[previous];
        record.mPressedW += gap - smallest;
        record.mReleasedW += gap - smallest;
        ApplyKeyBounds(previous, false);
    }
}

void Keyboard::ApplyKeyBounds(int note, bool pressed)
{
    const auto it = mRecords.find(note);
    if (it == mRecords.end() || it->second.mKey == nullptr)
        return;
    const KeyRecord& r = it->second;
    if (pressed)
        r.mKey->setBounds(r.mPressedX, 0, r.mPressedW, r.mPressedH);
    else
        r.mKey->setBounds(r.mReleasedX, 0, r.mReleasedW, r.mReleasedH);
}

void Keyboard::NoteOnMouse(int note, int velocity)
{
    const auto it = mRecords.find(note);
    if (it == mRecords.end() || it->second.mKey == nullptr)
    {
        VLOG_LOC("midi", kLogError, "Midi Note sent not enabled on Keyboard", "\n[LOG] ## inKeyNum = ", note,
                 "\n[LOG] ## mCurrentKey = ", mCurrentKey);
        return;
    }
    // Remembered as the note that NoteOffMouse will release. An unknown note returns above and
    // leaves the held one unchanged.
    mCurrentKey = note;
    it->second.mKey->SendVelocity(velocity);
}

void Keyboard::NoteOffMouse()
{
    const auto it = mRecords.find(mCurrentKey);
    if (it == mRecords.end() || it->second.mKey == nullptr)
    {
        VLOG_LOC("midi", kLogError, "Midi Note sent not enabled on Keyboard", "\n[LOG] ## mCurrentKey = ", mCurrentKey);
        return;
    }
    it->second.mKey->SendVelocity(0);
    // With no note held, a further release finds no record for -1 and is just logged.
    mCurrentKey = -1;
}

void Keyboard::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event)
{
    Guarded("Keyboard::onSmartComponentClicked", [&] {
        auto* key = dynamic_cast<KeyboardKey*>(component);
        if (key == nullptr)
            return;
        // The event's position is relative to the clicked key, so y and the key's height belong to
        // the same frame.
        const int velocity =
            GetVelocityFromPosition(IsBlackNote(key->GetNote()), false, event.getPosition().y, key->getHeight());
        NoteOnMouse(key->GetNote(), velocity);
    });
}

void Keyboard::onSmartComponentMouseUp(SmartComponent*, const juce::MouseEvent&)
{
    // The component is ignored on purpose: after a drag the sounding note is mCurrentKey, not the
    // key where the press began.
    Guarded("Keyboard::onSmartComponentMouseUp", [&] { NoteOffMouse(); });
}

void Keyboard::onSmartComponentMouseDrag(SmartComponent* component, const juce::MouseEvent& event)
{
    Guarded("Keyboard::onSmartComponentMouseDrag", [&] {
        auto* pressed = dynamic_cast<KeyboardKey*>(component);
        if (pressed == nullptr)
            return;
        // JUCE keeps sending a drag to the component where it began, with positions relative to
        // it. Adding that key's position gives keyboard coordinates for the lookup, which respects
        // each key's hitTest.
        const juce::Point<int> at = event.getPosition() + pressed->getPosition();
        auto* target = dynamic_cast<KeyboardKey*>(getComponentAt(at));
        // Between keys, outside the keyboard or still on the same note nothing changes, so the
        // held note goes on sounding.
        if (target == nullptr || target->GetNote() == mCurrentKey)
            return;
        VLOG("gui_event", kLogNotice, "Drag kbd - release note ", mCurrentKey);
        // The release must come before the new note, because NoteOnMouse overwrites mCurrentKey
        // and the old note could no longer be found.
        NoteOffMouse();
        const int velocity = VelocityFromRatio(static_cast<double>(event.getPosition().y) / target->getHeight());
        VLOG("gui_event", kLogNotice, "Drag event from ", pressed->GetNote(), " to ", target->GetNote(), "(velo:", velocity,
             ")");
        NoteOnMouse(target->GetNote(), velocity);
    });
}

void Keyboard::onSmartComponentStateChanged(SmartComponent* component)
{
    // Runs on any change of the pressed state, whether it came from the mouse or from the
    // parameter, so the bounds match the picture being shown.
    if (auto* key = dynamic_cast<KeyboardKey*>(component))
        ApplyKeyBounds(key->GetNote(), key->GetState());
}

} // namespace Velmora::JuceVelmoraLib
