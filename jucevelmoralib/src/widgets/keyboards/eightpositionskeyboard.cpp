/*
 * Draws a piano keyboard whose keys change image and place with their own state and that of their
 * lower neighbours. The constructor scans a folder of images into one record per note; the key
 * components come later, in InitAsynchronouslyAtTheEnd, and sit in an inner component that keeps
 * image pixels and is scaled as a whole to the keyboard's width. A press or drag turns the pointer
 * height into a velocity for the key's upper part. When a key reports a state change, it is laid
 * out again and the next white key above it is told.
 */
#include "jucevelmoralib/src/widgets/keyboards/eightpositionskeyboard.h"

#include "basictools/cexception.h"
#include "basictools/clog.h"
#include "basictools/numbertools.h"
#include "basictools/pathtools.h"
#include "basictools/resources.h"
#include "jucevelmoralib/src/dirovirarizov/parametersattributes.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"
#include "jucevelmoralib/src/velmoraimagemanager.h"
#include "jucevelmoralib/src/widgets/keyboards/eightpositionskeyboardkey.h"

#include <boost/filesystem.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;
namespace bfs = boost::filesystem;

namespace {

constexpr const char* kLocation = "Velmora::JuceVelmoraLib::EightPositionsKeyboard";

// Copies by length, so the attribute's text need not end in a zero.
std::string Text(const XmlAttribute* attribute) { return std::string(attribute->value(), attribute->value_size()); }

std::vector<std::string> Tokens(const std::string& text)
{
    std::vector<std::string> pieces;
    SplitString(text, "_", false, pieces);
    return pieces;
}

// The entries of a folder, in name order, so that a scan never depends on the file system's order.
std::vector<bfs::path> SortedEntries(const std::string& folder)
{
    std::vector<bfs::path> entries;
    for (bfs::directory_iterator it(folder), end; it != end; ++it)
        entries.push_back(it->path());
    std::sort(entries.begin(), entries.end(),
              [](const bfs::path& a, const bfs::path& b) { return a.filename().string() < b.filename().string(); });
    return entries;
}

// Position numbers of file names count from 1; the records hold kPositions of them.
int PositionIndex(const std::string& token, const std::string& path)
{
    const int n = Stoi(token);
    // The result is used directly as an array index, so the range is checked here: token 1 gives
    // 0, and 0 or a number above kPositions throws.
    if (n < 1 || n > EightPositionsKeyboard::kPositions)
        throw CException("EightPositionsKeyboard position " + token + " outside 1.."
                             + std::to_string(EightPositionsKeyboard::kPositions) + " : " + path,
                         kLocation, __LINE__);
    return n - 1;
}

} // namespace

bool EightPositionsKeyboard::IsWhite(int note)
{
    return !IKeyboard::IsBlackNote(note);
}

EightPositionsKeyboard::EightPositionsKeyboard(const std::string& name, const std::string& imageFolder,
                                               std::int32_t firstParamId, int midiFirst, int nbKeys,
                                               IParameterControllerGenerator* generator, float positionScale,
                                               bool transparency)
    : SmartComponent(name)
    , DirovirarizOV::ISmartComponentListener(name + "_Listener")
    , mGenerator(generator)
    , mFirstParamId(firstParamId)
    , mFirstMidiNote(midiFirst)
    , mTransparency(transparency)
    , mPositionScale(positionScale)
    , mTransformed(std::make_unique<SmartComponent>(name + "_Transformed"))
{
    const std::string folder = VelmoraImageManager::GetInstance()->Substitute(imageFolder);
    const std::string marker = folder + "/info.txt";
    std::string found;
    boost::system::error_code error;
    // The folder is tried as a plain path first, then under the resources folders, where found is
    // the part that goes before the marker. The error_code form returns false for a missing path
    // instead of throwing.
    if (bfs::is_regular_file(marker, error))
        mScannedFolder = folder;
    else if (Resources::GetInstance()->FindFile(marker, found, false))
        mScannedFolder = GetFolderOfPath(found + marker);
    else
        throw CException("EightPositionsKeyboard " + name + ": no image folder " + folder
                             + " (its \"info.txt\" is in no resources folder)",
                         kLocation, __LINE__);
    FillMapKeysInfos(mScannedFolder, midiFirst, nbKeys);
    // Only notes from midiFirst up to midiFirst + nbKeys - 1 are recorded, so an equal count also
    // proves that no note in the range is missing. The stacking loop in InitAsynchronouslyAtTheEnd
    // counts on such an unbroken run.
    if (static_cast<long long>(mKeys.size()) != nbKeys)
        throw CException("Nb keys in xml (" + std::to_string(nbKeys) + ") is different of nb resources files ("
                             + std::to_string(mKeys.size()) + ")",
                         kLocation, __LINE__);
}

EightPositionsKeyboard::~EightPositionsKeyboard()
{
    ReleaseSlotTracking();
    // Listeners go first, so that no key can call back into a half-destroyed keyboard. The key
    // pointers in mKeys are borrowed from mOwnedKeys and dangle once that is cleared, so nothing
    // may look up a key between the two clears.
    for (auto& key : mOwnedKeys)
        key->RemoveSmartComponentListener(this);
    mOwnedKeys.clear();
    mTransformed.reset();
    mKeys.clear();
}

std::unique_ptr<SmartComponent> EightPositionsKeyboard::Create(const XmlNode* node, const std::string& name,
                                                               UIBuilderContext& context)
{
    const XmlAttribute* path = node->first_attribute("img-path");
    XmlTools::RequireAttribute(path, kLocation, __LINE__, "img-path");
    const XmlAttribute* first = node->first_attribute("midi-first");
    XmlTools::RequireAttribute(first, kLocation, __LINE__, "midi-first");
    const XmlAttribute* count = node->first_attribute("nb-keys");
    XmlTools::RequireAttribute(count, kLocation, __LINE__, "nb-keys");
    float scale = 1.0f;
    if (const XmlAttribute* attribute = node->first_attribute("scale-keys-pos-x"))
        scale = static_cast<float>(Velmora::AtoF(Text(attribute).c_str()));
    bool transparency = false;
    // Text that is not a number reads as 0 and leaves transparency off.
    if (const XmlAttribute* attribute = node->first_attribute("transparency"))
        transparency = std::atoi(Text(attribute).c_str()) > 0;
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context);
    auto keyboard = std::make_unique<EightPositionsKeyboard>(
        name, ResolveConstants(Text(path), context.mStringConstants), parameters.id,
        std::atoi(Text(first).c_str()), std::atoi(Text(count).c_str()), context.mParamControllerGenerator, scale,
        transparency);
    // Without this attribute the black key proportion stays unknown, and it is measured from an
    // image at the first click on a black key.
    if (const XmlAttribute* attribute = node->first_attribute("black-key-height"))
        keyboard->SetBlackKeyHeight(std::atoi(Text(attribute).c_str()));
    return keyboard;
}

void EightPositionsKeyboard::SetBlackKeyHeight(int height)
{
    // Only the height is stored, because the keyboard may have no size yet;
    // UpdateAfterChildrenLoading turns it into a ratio. Setting the flag now keeps a click from
    // measuring the image instead.
    mBlackKeyHeight = height;
    mBlackKeyRatioKnown = true;
}

void EightPositionsKeyboard::FillMapKeysInfos(const std::string& folder, int first, int count)
{
    mKeys.clear();
    const long long low = first;
    // The sum is taken in 64 bits so that a large first note cannot overflow. The upper end is
    // excluded: first 36 with count 49 covers notes 36 to 84.
    const long long high = static_cast<long long>(first) + count;
    for (const bfs::path& keyFolder : SortedEntries(folder))
    {
        boost::system::error_code error;
        if (!bfs::is_directory(keyFolder, error))
            continue;
        const std::string folderName = keyFolder.filename().string();
        const std::vector<std::string> name = Tokens(folderName);
        if (name.empty() || name[0] != "key")
        {
            VLOG_LOC("gui", kLogError, "Folder found in EightPositionsKeyboard path is not a key : ", folderName);
            // A foreign folder ends the scan rather than being skipped. Entries come in name
            // order, so one called "extra" stops it before any "key" folder, and the constructor
            // then refuses the count.
            return;
        }
        const int note = Stoi(name.size() > 1 ? name[1] : std::string());
        for (const bfs::path& file : SortedEntries(keyFolder.string()))
        {
            if (!bfs::is_regular_file(file, error))
                continue;
            // Files of notes outside the range are passed over before their names are parsed, so a
            // malformed name there does no harm. Inside the range each regular file must match one
            // of the two patterns below.
            if (note < low || note >= high)
                continue;
            const std::vector<std::string> t = Tokens(file.stem().string());
            const std::string imagePath = VelmoraImageManager::GetInstance()->Substitute(file.generic_string());
            try
            {
                // "lower_pos_2_x_140" fills lower path 1 and start 140; any other first word
                // counts as upper. Both parts share one xStart per position, so the file read last
                // decides it, and "upper" sorts after "lower".
                if (t.size() >= 5 && t[1] == "pos" && t[3] == "x")
                {
                    const int index = PositionIndex(t[2], imagePath);
                    KeyInfos& infos = mKeys[note];
                    (t[0] == "lower" ? infos.lowerPaths : infos.upperPaths)[static_cast<std::size_t>(index)] = imagePath;
                    infos.xStart[static_cast<std::size_t>(index)] = Stoi(t[4]);
                }
                else if (t.size() >= 4 && t[0] == "pos" && t[2] == "x")
                {
                    const int index = PositionIndex(t[1], imagePath);
                    KeyInfos& infos = mKeys[note];
                    infos.upperPaths[static_cast<std::size_t>(index)] = imagePath;
                    infos.xStart[static_cast<std::size_t>(index)] = Stoi(t[3]);
                }
                else
                    throw CException("EightPositionsKeyboard bitmap name not well formed : "
                                     "key_up_MIDI_bounds_POSXSTART_POSXEND "
                                         + imagePath,
                                     kLocation, __LINE__);
            }
            catch (...)
            {
                // Records of earlier folders are dropped too, so a bad name does not leave a
                // partly filled map.
                mKeys.clear();
                throw;
            }
        }
    }
}

void EightPositionsKeyboard::CreateKeys()
{
    // Keys are made once; a repeated initialisation reuses them.
    if (!mOwnedKeys.empty())
        return;
    int extent = 0;
    std::int64_t k = 0;
    for (auto& [note, infos] : mKeys)
    {
        // Parameters follow the order in which mKeys is walked: with first id 100, the third
        // record gets 102. The upper and lower parts of a note share one id.
        const std::uint32_t id = static_cast<std::uint32_t>(static_cast<std::int64_t>(mFirstParamId) + k);
        ++k;
        // A lower part exists just for white notes that have a lower image for the first position.
        // For the others lowerKey stays null, which is why its users test it.
        if (IsWhite(note) && !infos.lowerPaths[0].empty())
        {
            mOwnedKeys.push_back(std::make_unique<EightPositionsKeyboardKey>(
                GetName() + "_" + std::to_string(note) + "_Lower", note, mGenerator, id));
            // The raw pointer stays valid when the vector grows, since only the owning pointers
            // move and not the keys.
            infos.lowerKey = mOwnedKeys.back().get();
        }
        mOwnedKeys.push_back(std::make_unique<EightPositionsKeyboardKey>(
            GetName() + "_" + std::to_string(note) + "_Upper", note, mGenerator, id));
        infos.upperKey = mOwnedKeys.back().get();
        // Stops at the first gap: with images for positions 1, 2 and 4, only two are added. This
        // keeps path i of the upper key in step with index i of the record.
        for (std::size_t i = 0; i < kPositions && !infos.upperPaths[i].empty(); ++i)
        {
            infos.upperKey->AddPositionPath(infos.upperPaths[i]);
            int w = 0, h = 0;
            if (VelmoraImageManager::ReadImageFileSize(infos.upperKey->GetKeyPositionImagePath(static_cast<int>(i)), w,
                                                       h))
            {
                infos.width[i] = w;
                infos.upperHeight[i] = h;
                // The extent is the rightmost edge over all positions, in image pixels: a start of
                // 140 and a width of 24 reach 164. Relayout divides by it.
                extent = std::max(extent, infos.xStart[i] + w);
            }
            if (infos.lowerKey != nullptr && !infos.lowerPaths[i].empty())
            {
                infos.lowerKey->AddPositionPath(infos.lowerPaths[i]);
                // Lower images may have gaps, so the path just added is the last in the key's list
                // and not always number i. The width read here replaces the upper one, and
                // LayoutKey gives it to both parts.
                if (VelmoraImageManager::ReadImageFileSize(
                        infos.lowerKey->GetKeyPositionImagePath(static_cast<int>(infos.lowerKey->GetPositionPaths().size()) - 1),
                        w, h))
                {
                    infos.width[i] = w;
                    infos.lowerHeight[i] = h;
                }
            }
        }
    }
    mKeyExtent = extent;
}

void EightPositionsKeyboard::InitAsynchronouslyAtTheEnd()
{
    while (!GetSmartChildren().empty())
        RemoveSmartChild(GetSmartChildren().back().mName);
    CreateKeys();
    mTransformed->setVisible(true);
    addChildComponent(mTransformed.get(), -1);
    const int half = static_cast<int>(mKeys.size()) / 2;
    int k = 0;
    for (auto& [note, infos] : mKeys)
    {
        if (infos.lowerKey != nullptr)
            infos.lowerKey->AddSmartComponentListener(this);
        infos.upperKey->AddSmartComponentListener(this);
        // In JUCE -1 adds in front of the existing children and 0 behind them. With transparency
        // the first half of the keys thus stacks upwards and the rest goes underneath; without it
        // each key goes behind those before it.
        const int z = mTransparency && k < half ? -1 : 0;
        for (EightPositionsKeyboardKey* key : {infos.upperKey, infos.lowerKey})
            if (key != nullptr)
            {
                key->setVisible(true);
                mTransformed->addChildComponent(key, z);
            }
        LayoutKey(note);
        ++k;
    }
    // The keys keep image pixel coordinates inside this component; only its transform, set in
    // Relayout, brings them to screen size.
    mTransformed->setBounds(0, 0, mKeyExtent, getHeight());
    Relayout();
    const int f = mFirstMidiNote;
    const int n = static_cast<int>(mKeys.size());
    // Works from both ends towards the middle, and each later call lands on top, so the order of
    // calls matters. With f = 36 and n = 49 the last round raises upper 60, then lower 59 and 61;
    // as 59 and 60 are both white, upper 60 is raised again so that lower 59 does not cover it.
    // Lower 60 comes last, after the loop.
    for (int i = 0; i < n / 2; ++i)
    {
        BringToFront(f + i + 1, true);
        BringToFront(f + n - 2 - i, true);
        BringToFront(f + i, false);
        BringToFront(f + n - 1 - i, false);
        if (IsWhite(f + i) && IsWhite(f + i + 1))
            BringToFront(f + i + 1, true);
        if (IsWhite(f + n - 1 - i) && IsWhite(f + n - 2 - i))
            BringToFront(f + n - 2 - i, true);
    }
    if (IsWhite(f + n / 2))
        BringToFront(f + n / 2, false);
}

void EightPositionsKeyboard::BringToFront(int note, bool upper)
{
    const auto it = mKeys.find(note);
    if (it == mKeys.end())
        return;
    EightPositionsKeyboardKey* key = upper ? it->second.upperKey : it->second.lowerKey;
    // A missing note or a black key's absent lower part is passed over, so callers need not check.
    // The argument false leaves the keyboard focus where it is.
    if (key != nullptr)
        key->toFront(false);
}

void EightPositionsKeyboard::LayoutKey(int note)
{
    const auto it = mKeys.find(note);
    if (it == mKeys.end() || it->second.upperKey == nullptr)
        return;
    KeyInfos& infos = it->second;
    const int p = infos.upperKey->UpdatePositionIndex();
    if (infos.lowerKey != nullptr)
        infos.lowerKey->UpdatePositionIndex();
    // Start and size are looked up by position because the images differ from one to another. The
    // upper part's position decides for both parts, so the two halves stay aligned; the clamp
    // keeps the index inside the arrays.
    const std::size_t i = static_cast<std::size_t>(std::clamp(p, 0, kPositions - 1));
    infos.upperKey->setBounds(infos.xStart[i], 0, infos.width[i], infos.upperHeight[i]);
    if (infos.lowerKey != nullptr)
        infos.lowerKey->setBounds(infos.xStart[i], 0, infos.width[i], infos.lowerHeight[i]);
}

void EightPositionsKeyboard::Relayout()
{
    for (auto& [note, infos] : mKeys)
    {
        LayoutKey(note);
        if (infos.upperKey != nullptr)
            infos.upperKey->ReloadPositionImage();
        if (infos.lowerKey != nullptr)
            infos.lowerKey->ReloadPositionImage();
    }
    // No readable image leaves no extent: the keys keep their image size.
    mFittedScale = mKeyExtent > 0 ? static_cast<float>(getWidth()) / static_cast<float>(mKeyExtent) : 1.0f;
    const float s = mFittedScale * mPositionScale;
    mTransformed->setTransform(juce::AffineTransform::scale(s, s));
    mTransformed->repaint();
    repaint();
}

void EightPositionsKeyboard::resizedChildren()
{
    SmartComponent::resizedChildren();
    Relayout();
}

void EightPositionsKeyboard::UpdateAfterChildrenLoading()
{
    if (!mBlackKeyRatioKnown)
        return;
    // A ratio of 0 would make every black-key velocity infinite: the whole key is the range then.
    const float ratio =
        getHeight() > 0 ? static_cast<float>(mBlackKeyHeight) / static_cast<float>(getHeight()) : 0.0f;
    // A black key height of 90 on a keyboard 150 high gives 0.6. Zero or negative results fall
    // back to 1.
    mBlackKeyRatio = ratio > 0.0f && std::isfinite(ratio) ? ratio : 1.0f;
}

int EightPositionsKeyboard::VelocityOf(bool black, double ratio) const
{
    // Black keys are shorter, so their ratio is stretched to the full range: 0.3 on a black key of
    // ratio 0.6 becomes 0.5, and 0.5 * 127 = 63.5 gives 63.
    double v = black ? ratio / static_cast<double>(mBlackKeyRatio) : ratio;
    // std::clamp would let NaN through, and casting that to int is undefined.
    if (std::isnan(v))
        v = 0.0;
    v = std::clamp(v, 1.0 / 127.0, 1.0);
    // The result is at least 1, because velocity 0 is what NoteOffMouse sends as a release. The
    // tiny addition stops rounding errors from cutting a whole number down by one.
    return std::clamp(static_cast<int>(v * 127.0 + 1e-9), 1, 127);
}

int EightPositionsKeyboard::GetVelocityFromPosition(bool isBlackKey, bool plainRatio, int y, int height)
{
    // An empty height counts as the top edge and yields velocity 1. plainRatio switches off the
    // stretching for black keys.
    const double v = height > 0 ? static_cast<double>(y) / height : 0.0;
    return VelocityOf(isBlackKey && !plainRatio, v);
}

void EightPositionsKeyboard::MeasureBlackKeyRatio(const EightPositionsKeyboardKey& key)
{
    // Marked as known before anything can fail, so the measurement runs once; an invalid image, or
    // one with no gap, leaves the ratio at 1. The first black key clicked sets it for all of them.
    mBlackKeyRatioKnown = true;
    mBlackKeyRatio = 1.0f;
    const juce::Image& image = key.GetCurrentImage();
    if (!image.isValid())
        return;
    bool seen = false;
    // Looks for the first fully transparent row after a visible one. In an image 200 rows high,
    // visible down to row 119, row 120 ends the search with 120 / 200 = 0.6.
    for (int r = 10; r < image.getHeight(); ++r)
    {
        bool visible = false;
        for (int x = 0; x < image.getWidth() && !visible; ++x)
            visible = image.getPixelAt(x, r).getAlpha() > 0;
        if (visible)
            seen = true;
        else if (seen)
        {
            mBlackKeyRatio = static_cast<float>(r) / static_cast<float>(image.getHeight());
            return;
        }
    }
}

void EightPositionsKeyboard::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event)
{
    auto* key = dynamic_cast<EightPositionsKeyboardKey*>(component);
    if (key == nullptr)
        return;
    const bool black = !IsWhite(key->GetNote());
    // Must come before VelocityOf below, which divides by the measured ratio.
    if (!mBlackKeyRatioKnown && black)
        MeasureBlackKeyRatio(*key);
    const double v = key->getHeight() > 0 ? static_cast<double>(event.position.y) / key->getHeight() : 0.0;
    // The start point is kept in image pixels of the inner component, the same units the drag
    // handler compares with.
    mLastDragX = key->getX() + static_cast<int>(event.position.x);
    mLastDragY = key->getY() + static_cast<int>(event.position.y);
    NoteOnMouse(key->GetNote(), VelocityOf(black, v));
}

void EightPositionsKeyboard::onSmartComponentMouseUp(SmartComponent*, const juce::MouseEvent&)
{
    NoteOffMouse();
}

void EightPositionsKeyboard::onSmartComponentMouseDrag(SmartComponent* component, const juce::MouseEvent& event)
{
    auto* q = dynamic_cast<EightPositionsKeyboardKey*>(component);
    if (q == nullptr)
        return;
    const float scale = mFittedScale * mPositionScale;
    // JUCE keeps sending a drag to the component that was pressed, so the position may lie far
    // outside this key. Adding the key's origin gives image pixels; the scale then gives the
    // keyboard's pixels for the hit test. At scale 0.5, origin 140 plus 10 becomes 75.
    const int imageX = q->getX() + static_cast<int>(event.position.x);
    const int imageY = q->getY() + static_cast<int>(event.position.y);
    const juce::Point<int> p(static_cast<int>(static_cast<float>(imageX) * scale),
                             static_cast<int>(static_cast<float>(imageY) * scale));
    auto* s = dynamic_cast<EightPositionsKeyboardKey*>(getComponentAt(p));
    // Off the keys the held note simply goes on sounding.
    if (s == nullptr)
        return;
    const int e = s->GetNote();
    const int f = mCurrentKey;
    const int y = imageY - s->getY();
    const auto ue = static_cast<std::uint32_t>(e);
    const auto uf = static_cast<std::uint32_t>(f);
    // A new key is taken only if the pointer moved towards it: right for a higher note, left for a
    // lower one, down from black to white, up from white to black. Staying on the held note meets
    // none of these, so it is not struck again. Keys lie at y 0, so y compares directly with
    // mLastDragY.
    const bool move = (ue > uf && imageX > mLastDragX) || (ue < uf && imageX < mLastDragX)
                      || (IsWhite(e) && !IsWhite(f) && y > mLastDragY) || (!IsWhite(e) && IsWhite(f) && y < mLastDragY);
    if (!move)
        return;
    // Updated only when a key change is accepted, so direction is judged from the last change and
    // not from the last event.
    mLastDragX = imageX;
    mLastDragY = imageY;
    VLOG("gui_event", kLogNotice, "Drag kbd - release note ", f);
    // Release first: NoteOnMouse overwrites mCurrentKey, and the old note could then no longer be
    // found.
    NoteOffMouse();
    const double v = s->getHeight() > 0 ? static_cast<double>(y) / s->getHeight() : 0.0;
    const int velocity = VelocityOf(!IsWhite(e), v);
    VLOG("gui_event", kLogNotice, "Drag event from ", q->GetNote(), " to ", e, "(velo:", velocity, ")");
    NoteOnMouse(e, velocity);
}

void EightPositionsKeyboard::NoteOnMouse(int inKeyNum, int velocity)
{
    const auto it = mKeys.find(inKeyNum);
    if (it == mKeys.end() || it->second.upperKey == nullptr)
    {
        VLOG_LOC("midi", kLogError, "Midi Note sent not enabled on EightPositionsKeyboard", VLOG_VAR(inKeyNum),
                 VLOG_VAR(mCurrentKey));
        return;
    }
    mCurrentKey = inKeyNum;
    // Velocity goes to the upper part even if the lower one was clicked; both were created with
    // the same parameter id.
    it->second.upperKey->SetVelocity(velocity);
}

void EightPositionsKeyboard::NoteOffMouse()
{
    const auto it = mKeys.find(mCurrentKey);
    if (it == mKeys.end() || it->second.upperKey == nullptr)
    {
        VLOG_LOC("midi", kLogError, "Midi Note sent not enabled on EightPositionsKeyboard", VLOG_VAR(mCurrentKey));
        return;
    }
    it->second.upperKey->SetVelocity(0);
    // -1 means no note is held. Another release then finds no key, logs and changes nothing.
    mCurrentKey = -1;
}

void EightPositionsKeyboard::SetNeighbourBit(int neighbour, bool blackBelow, bool down)
{
    const auto it = mKeys.find(neighbour);
    if (it == mKeys.end())
        return;
    for (EightPositionsKeyboardKey* key : {it->second.upperKey, it->second.lowerKey})
    {
        if (key == nullptr)
            continue;
        const bool before = blackBelow ? key->IsBlackBelowDown() : key->IsWhiteBelowDown();
        // Both parts carry the bit, and a part that already has the right value is left alone. The
        // layout below still runs, since a changed position can also change the bounds.
        if (before == down)
            continue;
        if (blackBelow)
            key->SetBlackBelowDown(down);
        else
            key->SetWhiteBelowDown(down);
        key->UpdatePositionIndex();
    }
    LayoutKey(neighbour);
}

void EightPositionsKeyboard::onSmartComponentStateChanged(SmartComponent* component)
{
    auto* key = dynamic_cast<EightPositionsKeyboardKey*>(component);
    if (key == nullptr)
        return;
    const int a = key->GetNote();
    const bool d = key->IsDown();
    key->UpdatePositionIndex();
    LayoutKey(a);
    // The highest key has nobody above it to inform.
    if (mKeys.count(a + 1) == 0)
        return;
    if (!IsWhite(a))
    {
        // The note above a black key is white, so it gets the black bit: 61 going down marks 62.
        SetNeighbourBit(a + 1, true, d);
        return;
    }
    int neighbour = a + 1;
    if (!IsWhite(neighbour))
    {
        // Black keys get no bit from a white neighbour, so the search skips to the next white key:
        // 60 informs 62, while 64 informs 65 directly.
        neighbour = a + 2;
        if (mKeys.count(neighbour) == 0)
            return;
    }
    SetNeighbourBit(neighbour, false, d);
}

} // namespace Velmora::JuceVelmoraLib
