/*
 * Shows a row of piano keys and lets the mouse either edit a key zone and a root note or, when
 * playable, press keys that are note parameters. The mouse handlers turn x into a key number and
 * write normalised values through mEdits; UpdateViewFromModel turns parameter values back into the
 * zone, root and pressed fields and repaints. LayOutKeys fills mKeys, rectangles indexed by
 * absolute key number, which hit testing, the root marker and painting all read, so it has to run
 * first. Painting goes from front to back, and what is finished is taken out of the clip region.
 */
#include "jucevelmoralib/src/widgets/selectors/keyboardselector.h"

#include "basictools/cexception.h"
#include "jucevelmoralib/src/acolour.h"
#include "jucevelmoralib/src/dirovirarizov/parameteredit.h"
#include "jucevelmoralib/src/dirovirarizov/parametersattributes.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"
#include "jucevelmoralib/src/widgets/cursors/draghandcursor.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

namespace {

constexpr const char* kSource = "jucevelmoralib/src/widgets/keyboardselector";
const std::vector<std::string> kRoleNames = {"FirstNote", "LastNote", "RootNote", "NotePressed"};

juce::Colour RequiredColour(const char* name, const XmlNode* node, const XmlNode* style, UIBuilderContext& context,
                            const std::string& owner)
{
    // The attribute may be null here, so the requirement is checked before the colour is read from
    // it.
    const XmlAttribute* attribute = GetNodeAttribute(name, node, style);
    XmlTools::RequireAttribute(attribute, "jucevelmoralib/src/acolour", 180, name, owner);
    return AColour::GetColourFromAttribute(attribute, context);
}

juce::Colour OptionalColour(const char* name, const XmlNode* node, const XmlNode* style, UIBuilderContext& context,
                            juce::Colour defaultColour)
{
    const XmlAttribute* attribute = GetNodeAttribute(name, node, style);
    return attribute != nullptr ? AColour::GetColourFromAttribute(attribute, context) : defaultColour;
}

void OptionalBool(const char* name, const XmlNode* node, const XmlNode* style, UIBuilderContext& context, bool& flag)
{
    // With no attribute the flag is left untouched, so the default held by the attributes struct
    // stands.
    if (const XmlAttribute* attribute = GetNodeAttribute(name, node, style))
        flag = XmlTools::ReadBoolAttributeWithConstants(attribute, "keyboardselector", context.mNumberConstants);
}

// Advance of a black key's centre from the key of pitch class p to the next black key, in white-key widths.
float BlackAdvance(int p)
{
    // The black pitch classes add up to one octave of seven white keys: 1.1 + 1.85 + 1.1 + 1.1 +
    // 1.85 = 7. The white cases serve only for the keyboard's first key and are measured from its
    // left edge, so 4 gives 1.9, which is one whole white key plus the 0.9 of 5.
    switch (p)
    {
    case 0: return 0.95f;
    case 2: return 1.05f;
    case 4: return 1.9f;
    case 5: return 0.9f;
    case 7: return 1.0f;
    case 9: return 1.1f;
    case 11: return 1.95f;
    case 3:
    case 10: return 1.85f;
    default: return 1.1f; // 1, 6, 8
    }
}

} // namespace

bool KeyboardSelector::IsWhite(int key)
{
    static constexpr bool white[12] = {true, false, true, false, true, true, false, true, false, true, false, true};
    // The second modulo brings negative keys into range as well: -1 becomes 11, which is white.
    return white[((key % 12) + 12) % 12];
}

std::uint8_t KeyboardSelector::CountWhiteKeys(std::uint8_t start, std::uint8_t count)
{
    auto among = [start](int keys) {
        int whites = 0;
        for (int i = 0; i < keys; ++i)
            whites += IsWhite(static_cast<std::uint8_t>(start + i)) ? 1 : 0;
        return whites;
    };
    if (count < 13)
        return static_cast<std::uint8_t>(among(count));
    // Twelve keys in a row hold seven white ones wherever they start, and the remainder begins on
    // the same pitch class as start. From key 36, 61 keys give 7 * 5 + 1 = 36.
    return static_cast<std::uint8_t>(7 * (count / 12) + among(count % 12));
}

KeyboardSelectorAttributes KeyboardSelector::ReadAttributes(const XmlNode* node, UIBuilderContext& context,
                                                            const std::string& name)
{
    KeyboardSelectorAttributes a;
    const XmlNode* style = GetPredefinedStyleNode(node, context);
    a.keyCount = GetRequiredBoundedUInt8Attribute("nb-keys", node, context, 128, name);
    const std::string owner = name.empty() ? std::string() : name + ": ";
    // A keyboard without keys has no key width to lay out with.
    if (a.keyCount == 0)
        throw CException(owner + "attribute nb-keys must be at least 1", kSource, __LINE__);
    a.firstKey = static_cast<std::uint8_t>(GetBoundedUIntAttribute("first-key", node, context, 127, 0));
    // Both ends must be white. The black-key loop of LayOutKeys starts after the first key, so a
    // black first key would get no rectangle, and PaintBlackKeys stops before the last key, so a
    // black last key would not be drawn.
    if (!IsWhite(a.firstKey))
        throw CException(name + ": first key must be white", kSource, 776);
    if (!IsWhite(static_cast<std::uint8_t>(a.firstKey + a.keyCount - 1)))
        throw CException(name + ": last key must be white", kSource, 778);
    if (a.firstKey + a.keyCount > 128)
        throw CException(name + ": keys must be in [0,127]", kSource, 781);
    a.whiteInactive = RequiredColour("white-inactive", node, style, context, name);
    a.whiteActive = RequiredColour("white-active", node, style, context, name);
    a.blackInactive = RequiredColour("black-inactive", node, style, context, name);
    a.blackActive = RequiredColour("black-active", node, style, context, name);
    // The defaults from here on are derived from the four required colours, so they must be read
    // after them. A pressed key lies between the two states, 70% towards active inside the zone
    // and 30% outside it.
    a.whitePressedActive = OptionalColour("white-pressed-active", node, style, context,
                                          a.whiteInactive.interpolatedWith(a.whiteActive, 0.7f));
    a.whitePressedInactive = OptionalColour("white-pressed-inactive", node, style, context,
                                            a.whiteInactive.interpolatedWith(a.whiteActive, 0.3f));
    a.blackPressedActive = OptionalColour("black-pressed-active", node, style, context,
                                          a.blackInactive.interpolatedWith(a.blackActive, 0.7f));
    a.blackPressedInactive = OptionalColour("black-pressed-inactive", node, style, context,
                                            a.blackInactive.interpolatedWith(a.blackActive, 0.3f));
    // The defaults are swapped on purpose: the marker on an in-zone key takes the inactive white
    // and the marker outside the zone the active white, so that it contrasts with the white key
    // under it.
    a.rootInactive = OptionalColour("root-inactive", node, style, context, a.whiteActive);
    a.rootActive = OptionalColour("root-active", node, style, context, a.whiteInactive);
    a.blackHeight = GetBoundedFloatAttribute("black-height", node, context, 1.0f, 0.5f);
    a.blackWidth = GetBoundedFloatAttribute("black-width", node, context, 1.0f, 0.7f);
    OptionalBool("fill-black-notes", node, style, context, a.fillBlack);
    OptionalBool("black-active-contour", node, style, context, a.blackContour);
    OptionalBool("is-real-kbd", node, style, context, a.playable);
    OptionalBool("dontDisplayIfAllRangeAvailable", node, style, context, a.hideWhenAllInZone);
    return a;
}

std::unique_ptr<SmartComponent> KeyboardSelector::Create(const XmlNode* node, const std::string& name,
                                                         UIBuilderContext& context)
{
    ParamListAttributes parameters(GetParametersAttributes(node, name, context));
    const KeyboardSelectorAttributes attributes = ReadAttributes(node, context, name);
    auto selector = std::make_unique<KeyboardSelector>(name, context.mParamControllerGenerator, std::move(parameters),
                                                       attributes);
    // The roles can be queried only once the selector exists, hence the check after construction.
    // A zone needs both ends, because dragging one end may write the other.
    if (selector->HasRole(kFirstNote) != selector->HasRole(kLastNote))
        throw CException(name + ": KeyboardSelector require both FirstNote and LastNote parameters, or none of them.",
                         kSource, 760);
    return selector;
}

KeyboardSelector::KeyboardSelector(const std::string& name, IParameterControllerGenerator* generator,
                                   ParamListAttributes parameters, const KeyboardSelectorAttributes& attributes)
    : SmartComponent(name)
    , IViewControlledWithParamList(generator, this,
                                   [&] {
                                       // The built-in names go in front of names already in the
                                       // list, so they take the indexes 0 to 3 by which the rest
                                       // of the class addresses its roles.
                                       parameters.roleNames.insert(parameters.roleNames.begin(), kRoleNames.begin(),
                                                                   kRoleNames.end());
                                       return std::move(parameters);
                                   }())
    , mAttributes(attributes)
{
    // Tested again here because attributes need not come from ReadAttributes. The limit keeps key
    // numbers within 0 to 127: first key 36 with 61 keys ends at 96.
    if (mAttributes.keyCount == 0 || mAttributes.firstKey + mAttributes.keyCount > 128)
        throw CException(name + ": keys must be in [0,127]", kSource, 781);
    mWhiteCount = CountWhiteKeys(mAttributes.firstKey, mAttributes.keyCount);
    RegisterSignalIntInt("ActiveZoneDragged", &mZoneSignal);
    RegisterSignalInt("RootNoteDragged", &mRootSignal);
    RegisterSlotIntInt("SetActiveZone", [this](int first, int last) { SetActiveZone(first, last); });
    // A single note is a zone whose two ends are the same key.
    RegisterSlotInt("SetActiveNote", [this](int key) { SetActiveZone(key, key); });
    // The colour slots change just this one colour; pressed and root colours derived from it in
    // ReadAttributes keep their values. The geometry does not depend on colours, so a repaint is
    // enough.
    RegisterSlotString("SetBlackActiveColor", [this](const std::string& text) {
        mAttributes.blackActive = ColourFromHexString(text);
        repaint();
    });
    RegisterSlotString("SetWhiteActiveColor", [this](const std::string& text) {
        mAttributes.whiteActive = ColourFromHexString(text);
        repaint();
    });
    if (mAttributes.playable && !HasRole(kNotePressed))
        throw CException(name + ": Can't be real kbd if no note linked", kSource, 42);
    if (HasRole(kNotePressed))
    {
        mNotePressedId = static_cast<std::uint32_t>(GetParamIdOfRole(kNotePressed));
        // The entries for the further keys are appended behind this one, so NotePressed has to be
        // last for the key parameters to stand in one run.
        if (mEntries.back().mParamId != mNotePressedId)
            throw CException(name + ": NotePressed must be the last parameter.", kSource, 48);
        if (mAttributes.keyCount < 2)
            throw CException("Init failed, no param id defined for component" + name, kSource, 48);
        // The further keys follow the role parameters, so that the roles keep their entries.
        for (std::uint32_t j = 1; j < mAttributes.keyCount; ++j)
        {
            // Parameter ids run on from the NotePressed id, one per key. The loop starts at 1
            // because the first key already has its entry from the role.
            ParamEntry entry;
            entry.mParamId = mNotePressedId + j;
            entry.mController.reset(mGenerator->CreateParameterController(entry.mParamId, this, this));
            mEntries.push_back(std::move(entry));
        }
    }
}

KeyboardSelector::~KeyboardSelector()
{
    // The widget may go away in the middle of a gesture. Its edits are ended here, while the
    // members and base classes are still alive.
    mEdits.End();
    ReleaseSlotTracking();
}

// Yields null when the role is not linked or its index lies beyond the entries, which callers use
// to skip roles that are not in use.
IParameterController* KeyboardSelector::RoleController(std::size_t role)
{
    if (!HasRole(role))
        return nullptr;
    const std::size_t index = GetParamIdxOfRole(role);
    return index < mEntries.size() ? mEntries[index].mController.get() : nullptr;
}

IParameterController* KeyboardSelector::KeyController(int key)
{
    const int place = key - mAttributes.firstKey;
    if (!HasRole(kNotePressed) || place < 0 || place >= mAttributes.keyCount)
        return nullptr;
    // The id is the base plus the key's place on the keyboard, not its absolute number: with first
    // key 36, key 40 has the id mNotePressedId + 4.
    const std::uint32_t id = mNotePressedId + static_cast<std::uint32_t>(place);
    for (ParamEntry& entry : mEntries)
        if (entry.mParamId == id && entry.mController)
            return entry.mController.get();
    return nullptr;
}

int KeyboardSelector::KeyOfValue(float value)
{
    // Keys are written as key / 127 but read back times 128, so the product lies slightly above
    // the key and truncation cannot land one too low. Key 60 gives 60.47 and returns 60; key 127
    // gives 128 and is clamped to 127. A value that is not finite counts as key 0.
    const float scaled = std::isfinite(value) ? value * 128.0f : 0.0f;
    return static_cast<int>(std::clamp(std::trunc(scaled), 0.0f, 127.0f));
}

void KeyboardSelector::SetActiveZone(int first, int last)
{
    mZoneFirst = static_cast<std::uint8_t>(std::clamp(first, 0, 127));
    mZoneLast = static_cast<std::uint8_t>(std::clamp(last, 0, 127));
    // Copies are kept because UpdateViewFromModel overwrites both fields from the parameters; they
    // are put back after the writes.
    const std::uint8_t zf = mZoneFirst, zl = mZoneLast;
    // The zone is given whole: the written values must not drag each other along (an empty
    // zone is a first key above the last).
    mSettingZone = true;
    // Without the mSettingZone guard, setting the empty zone 127, 0 could pull the last key up to
    // 127 as soon as the first is written. Where the roles are not linked, nothing is written and
    // the zone is just a display state.
    for (const auto& [role, key] : {std::pair{kFirstNote, zf}, std::pair{kLastNote, zl}})
        if (IParameterController* c = RoleController(role))
            SetValueInEdit(*c, static_cast<float>(key) / 127.0f);
    mSettingZone = false;
    mZoneFirst = zf;
    mZoneLast = zl;
    repaint();
}

void KeyboardSelector::DragAlong(IParameterController& controller, float value)
{
    // Inside the mouse gesture's edits, else (a change from the host) in an edit of its own.
    mEdits.Write(controller, value, true);
}

void KeyboardSelector::UpdateViewFromModel(std::uint32_t paramId)
{
    // Brought to the signed type of GetParamIdOfRole, so that the comparisons below do not mix
    // signedness.
    const auto id = static_cast<std::int32_t>(paramId);
    if (id == GetParamIdOfRole(kFirstNote))
    {
        const float v = RoleController(kFirstNote)->GetValue();
        mZoneFirst = static_cast<std::uint8_t>(KeyOfValue(v));
        // The end that moved wins and the other follows with the same value: in a zone 40 to 60, a
        // first key of 70 gives 70 to 70. The ends are then equal, so an update caused by this
        // write drags nothing further.
        if (mZoneFirst > mZoneLast && !mSettingZone)
            DragAlong(*RoleController(kLastNote), v);
    }
    else if (id == GetParamIdOfRole(kLastNote))
    {
        const float v = RoleController(kLastNote)->GetValue();
        mZoneLast = static_cast<std::uint8_t>(KeyOfValue(v));
        if (mZoneFirst > mZoneLast && !mSettingZone)
            DragAlong(*RoleController(kFirstNote), v);
    }
    else if (id == GetParamIdOfRole(kRootNote))
    {
        mRoot = static_cast<std::uint8_t>(KeyOfValue(RoleController(kRootNote)->GetValue()));
        UpdateRootMarker();
    }
    else if (HasRole(kNotePressed) && paramId >= mNotePressedId && paramId - mNotePressedId < mAttributes.keyCount)
    {
        // The condition tests paramId >= mNotePressedId before subtracting, so the unsigned
        // difference cannot wrap. mPressed is indexed by absolute key number, like mKeys.
        const int key = mAttributes.firstKey + static_cast<int>(paramId - mNotePressedId);
        if (IParameterController* c = KeyController(key))
            mPressed[static_cast<std::size_t>(key)] = c->GetValue() > 0.0f;
    }
    repaint();
}

void KeyboardSelector::InitAfterAllGUILoaded(SmartComponent*)
{
    // A first key above the last means an empty zone. mouseUp sends the same pair when a zone drag
    // ends, so receivers start in the state they have between drags.
    mZoneSignal(127, 0);
}

void KeyboardSelector::resizedChildren()
{
    // The marker is placed from the key rectangles, so the keys must be laid out before it.
    LayOutKeys();
    UpdateRootMarker();
    repaint();
}

void KeyboardSelector::LayOutKeys()
{
    // Keys outside the keyboard keep empty rectangles.
    mKeys.fill({});
    const float c = static_cast<float>(getWidth()) / static_cast<float>(mWhiteCount);
    const int height = static_cast<int>(std::ceil(static_cast<float>(getHeight())));
    // The position is carried as a float and rounded per key, so rounding errors do not pile up
    // across the keyboard.
    float pos = 0.0f;
    int previousRight = -1;
    for (int key = mAttributes.firstKey; key <= LastKey(); ++key)
    {
        if (!IsWhite(key))
            continue;
        int x = static_cast<int>(std::floor(pos));
        int width = static_cast<int>(std::ceil(pos + c - 1.0f)) - x;
        // Closes the one-pixel gap that rounding can leave. With white keys 10 wide, the first
        // spans 0 to 9 and the second would start at 10; it is pulled back to 9 and becomes 10
        // wide. The first key is exempt through the -1.
        if (previousRight >= 0 && x > previousRight)
        {
            width += x - previousRight;
            x = previousRight;
        }
        mKeys[static_cast<std::size_t>(key)] = {x, 0, width, height};
        previousRight = x + width;
        pos += c;
    }
    const float bw = std::trunc(c * std::max(mAttributes.blackWidth, 0.0f));
    const int blackHeight =
        static_cast<int>(std::ceil(static_cast<float>(getHeight()) * std::max(mAttributes.blackHeight, 0.0f)));
    // Starts at the left edge of the first key, so the first advance comes from a white case of
    // BlackAdvance and later ones run from black centre to black centre. From key 0 with c = 10,
    // the centres are 9.5 for key 1, 20.5 for key 3 and 39 for key 6.
    float centre = 0.0f;
    int from = mAttributes.firstKey % 12;
    for (int key = mAttributes.firstKey + 1; key <= LastKey(); ++key)
    {
        if (IsWhite(key))
            continue;
        centre += BlackAdvance(from) * c;
        from = key % 12;
        const float left = centre - bw / 2.0f;
        const int x = static_cast<int>(std::floor(left));
        mKeys[static_cast<std::size_t>(key)] = {x, 0, static_cast<int>(std::ceil(left + bw)) - x, blackHeight};
    }
}

void KeyboardSelector::UpdateRootMarker()
{
    // Cleared first, so a missing or off-keyboard root leaves an empty marker, which the painting
    // and the mouse handling test for.
    mRootMarker = {};
    if (!HasRole(kRootNote) || mRoot < mAttributes.firstKey || mRoot > LastKey())
        return;
    const float h = static_cast<float>(getHeight());
    const float hb = mAttributes.blackHeight;
    const float mh = 0.15f * h;
    const float c = static_cast<float>(getWidth()) / static_cast<float>(mWhiteCount);
    const juce::Rectangle<int>& key = mKeys[mRoot];
    int f = key.getX() + key.getWidth() / 2;
    float y = 0.0f;
    if (hb > 0.5f)
    {
        // Tall black keys leave little room below them, so the marker is centred in their strip:
        // with h = 100 and hb = 0.6 it is 15 high at y = 22.5. Otherwise it goes into the area
        // below, at 67.5 for hb = 0.5.
        y = (hb * h - mh) / 2.0f;
        if (IsWhite(mRoot))
        {
            // In the strip of the black keys a white key is partly covered, so the marker is
            // centred on the part visible between its neighbours. At the ends of the keyboard the
            // widget's edge takes the place of the absent neighbour.
            const int a = mRoot == mAttributes.firstKey ? 0 : mKeys[static_cast<std::size_t>(mRoot - 1)].getRight();
            const int b = mRoot == LastKey() ? getWidth() : mKeys[static_cast<std::size_t>(mRoot + 1)].getX();
            f = (a + b) / 2;
        }
    }
    else
        y = ((1.0f - hb) * h - mh) / 2.0f + hb * h;
    const float mw = c * 0.7f;
    const float left = static_cast<float>(f) - mw / 2.0f;
    // Rounded outwards, so the integer rectangle covers the whole computed marker.
    const int x0 = static_cast<int>(std::floor(left)), y0 = static_cast<int>(std::floor(y));
    mRootMarker = {x0, y0, static_cast<int>(std::ceil(left + mw)) - x0, static_cast<int>(std::ceil(y + mh)) - y0};
}

int KeyboardSelector::KeyAtX(float x) const
{
    // Binary search for the first key whose right edge reaches x; it needs right edges that rise
    // with the key number. An x left of the widget yields the first key.
    int low = mAttributes.firstKey, high = LastKey() + 1;
    while (low < high)
    {
        const int mid = (low + high) / 2;
        if (static_cast<float>(mKeys[static_cast<std::size_t>(mid)].getRight()) >= x)
            high = mid;
        else
            low = mid + 1;
    }
    // Beyond the last key the result is one past it, except that it never exceeds 127. Callers
    // must therefore be ready for a key that is not on the keyboard.
    if (low > LastKey())
        return std::min(LastKey() + 1, 127);
    // A black key overlaps the end of the white key before it. If white key 0 spans 0 to 9 and
    // black key 1 starts at 6, x = 8 finds key 0 first and then gives key 1. A white neighbour
    // starts at this key's right edge and so does not match. Height plays no part.
    if (IsWhite(low) && low < LastKey() && static_cast<float>(mKeys[static_cast<std::size_t>(low + 1)].getX()) < x)
        return low + 1;
    return low;
}

void KeyboardSelector::SetRoleNote(std::size_t role, int key, bool dragging)
{
    IParameterController* controller = RoleController(role);
    if (controller == nullptr)
        return;
    const float v = static_cast<float>(key) / 127.0f;
    // A drag within the same key neither writes nor signals, which avoids a stream of repeats. A
    // press on the current key writes nothing but still signals, so that receivers learn that a
    // gesture began.
    if (v != controller->GetValue())
        mEdits.Write(*controller, v, true);
    else if (dragging)
        return;
    // The signals carry the fields that UpdateViewFromModel maintains, not the key passed in.
    if (role == kRootNote)
        mRootSignal(mRoot);
    else
        mZoneSignal(mZoneFirst, mZoneLast);
}

void KeyboardSelector::HandleZoneMouse(const juce::MouseEvent& event, bool dragging)
{
    const int d = KeyAtX(event.position.x);
    // Taken before any write, since writing the first key can drag the last one along and a zone
    // move needs both old ends.
    const int zf = mZoneFirst, zl = mZoneLast;
    // The root and the whole zone stay grabbed for the entire drag. The ends may change over:
    // pulling the first key of a zone 40 to 60 to 61 makes the last key the target.
    const bool keep = dragging && (mTarget == kRoot || mTarget == kZoneMove);
    if (!keep)
    {
        // The marker is small, so a margin of 5 pixels counts as a hit.
        const juce::Rectangle<int> grown = mRootMarker.expanded(5);
        if (!dragging && HasRole(kRootNote) && !mRootMarker.isEmpty() && grown.contains(event.getPosition()))
            mTarget = kRoot;
        else if (d < zf)
            mTarget = kZoneStart;
        else if (d > zl)
            mTarget = kZoneEnd;
        else if (!dragging)
        {
            // Inside the zone, an end is grabbed from up to 6 keys away and the middle moves the
            // zone.
            const int ds = d - zf, de = zl - d;
            if (ds <= 6 && de > 6)
                mTarget = kZoneStart;
            else if (ds > 6 && de <= 6)
                mTarget = kZoneEnd;
            else if (ds > 6 && de > 6)
                mTarget = kZoneMove;
            else
            {
                // When both ends are within 6 keys, the zone is split into thirds. For 60 to 69, t
                // is 3: key 62 takes the start, 64 moves the zone and 66 takes the end. A one-key
                // zone takes the start.
                const int t = (zl - zf) / 3;
                mTarget = t < ds && t < de ? kZoneMove : t < ds ? kZoneEnd : kZoneStart;
            }
        }
    }
    // Indexed by mTarget, so the order must follow the target values; kRoot gets the hand cursor
    // instead.
    static const juce::MouseCursor::StandardCursorType cursors[] = {
        juce::MouseCursor::RightEdgeResizeCursor, juce::MouseCursor::LeftEdgeResizeCursor,
        juce::MouseCursor::NormalCursor, juce::MouseCursor::UpDownLeftRightResizeCursor};
    if (mTarget == kRoot)
    {
        // The hand cursor is made at first use; a default cursor means it has not been made yet.
        if (mRootCursor == juce::MouseCursor())
            mRootCursor = MakeDraggingHandCursor();
        setMouseCursor(mRootCursor);
    }
    else
        setMouseCursor(cursors[mTarget]);
    const bool button = event.mods.isAnyMouseButtonDown();
    if (mTarget != kZoneMove)
    {
        // The targets other than kZoneMove double as role indexes. While hovering no button is
        // down, so only target and cursor change.
        if (button && HasRole(static_cast<std::size_t>(mTarget)))
            SetRoleNote(static_cast<std::size_t>(mTarget), d, dragging);
        return;
    }
    if (!button)
        return;
    // mouseDown sets mZoneMoving after its own call, so the press merely records mMoveOrigin and
    // the drags that follow move the zone by the difference.
    if (mZoneMoving && HasRole(kFirstNote) && HasRole(kLastNote))
    {
        const int delta = d - mMoveOrigin;
        if (delta == 0)
            return;
        // The step is limited for the zone as a whole, so it stops at the range's edge without
        // shrinking: 100 to 120 moved by 10 goes by 7, to 107 to 127.
        const int h = delta < 0 ? std::max(delta, -zf) : std::min(delta, 127 - zl);
        SetRoleNote(kFirstNote, zf + h, dragging);
        // The last key moves from where it was, so a zone narrower than the step keeps its width.
        SetRoleNote(kLastNote, zl + h, dragging);
    }
    mMoveOrigin = static_cast<std::uint8_t>(d);
}

void KeyboardSelector::ReleaseHeldKey()
{
    if (mHeldKey == kNoKey)
        return;
    // A value of 0 releases the note; the held key is forgotten even if it has no controller.
    if (IParameterController* c = KeyController(mHeldKey))
        mEdits.Write(*c, 0.0f, true);
    mHeldKey = kNoKey;
}

void KeyboardSelector::HandlePlayableMouse(const juce::MouseEvent& event)
{
    const int k = KeyAtX(event.position.x);
    // Past the last key there is no key parameter: nothing plays there.
    const bool onKeyboard = k >= mAttributes.firstKey && k <= LastKey();
    // Nothing to do while the mouse stays on the held key, or stays off the keyboard with no key
    // held.
    if (onKeyboard ? k == mHeldKey : mHeldKey == kNoKey)
        return;
    // The old key is released before the new one is pressed, so a glide holds one key at a time,
    // and leaving past the last key ends the note.
    ReleaseHeldKey();
    if (!onKeyboard)
        return;
    mHeldKey = static_cast<std::uint8_t>(k);
    if (IParameterController* c = KeyController(k))
        mEdits.Write(*c, 1.0f, true);
}

void KeyboardSelector::mouseMove(const juce::MouseEvent& event)
{
    if (!mAttributes.playable)
        HandleZoneMouse(event, false);
    SmartComponent::mouseMove(event);
}

void KeyboardSelector::mouseDown(const juce::MouseEvent& event)
{
    // Opened before the handlers run, so that their writes fall within the gesture.
    mEdits.Start();
    if (mAttributes.playable)
        HandlePlayableMouse(event);
    else
    {
        HandleZoneMouse(event, false);
        // Set only after HandleZoneMouse has chosen the target and stored the origin for the move.
        if (mTarget == kZoneMove)
            mZoneMoving = true;
    }
    SmartComponent::mouseDown(event);
}

void KeyboardSelector::mouseDrag(const juce::MouseEvent& event)
{
    if (mAttributes.playable)
        HandlePlayableMouse(event);
    else
        HandleZoneMouse(event, true);
    SmartComponent::mouseDrag(event);
}

void KeyboardSelector::mouseUp(const juce::MouseEvent&)
{
    if (mAttributes.playable)
    {
        // The release writes a value, so it has to come before the edits are ended.
        ReleaseHeldKey();
        mEdits.End();
        return;
    }
    mEdits.End();
    switch (mTarget)
    {
    case kRoot:
        // 255 lies outside the key range of 0 to 127 and tells receivers that no root note is
        // being dragged.
        mRootSignal(255);
        break;
    case kZoneMove:
        mZoneMoving = false;
        mZoneSignal(127, 0);
        break;
    default:
        mZoneSignal(127, 0);
        break;
    }
}

void KeyboardSelector::ExcludeKeys(juce::Graphics& g, int first, int last, bool inZone) const
{
    juce::RectangleList<int> area;
    for (int key = first; key <= last; ++key)
        if (key >= mAttributes.firstKey && key <= LastKey() && InZone(key) == inZone)
            area.add(mKeys[static_cast<std::size_t>(key)]);
    // Black keys lie on top of white ones, so those of the other zone state are cut out again;
    // otherwise excluding a white key would also hide the part of such a black key above it.
    for (int key = first; key <= last; ++key)
        if (key >= mAttributes.firstKey && key <= LastKey() && !IsWhite(key) && InZone(key) != inZone)
            area.subtract(mKeys[static_cast<std::size_t>(key)]);
    for (const juce::Rectangle<int>& r : area)
        g.excludeClipRegion(r);
}

void KeyboardSelector::ExcludeOutOfZoneKeys(juce::Graphics& g, int first, int last) const
{
    ExcludeKeys(g, first, last, false);
}

void KeyboardSelector::ExcludeInZoneKeys(juce::Graphics& g, int first, int last) const
{
    ExcludeKeys(g, first, last, true);
}

void KeyboardSelector::Paint(juce::Graphics& g)
{
    SmartComponent::Paint(g);
    // With the option set, a zone that covers the whole keyboard leaves just the base class's
    // painting.
    if (mAttributes.hideWhenAllInZone && mZoneFirst <= mAttributes.firstKey && mZoneLast >= LastKey())
        return;
    g.saveState();
    PaintRootMarker(g);
    PaintBlackKeys(g);
    PaintWhiteKeys(g);
    g.restoreState();
}

void KeyboardSelector::PaintRootMarker(juce::Graphics& g)
{
    if (!HasRole(kRootNote) || mRoot < mAttributes.firstKey || mRoot > LastKey() || mRootMarker.isEmpty())
        return;
    // At 0.7 of a white key's width the marker can reach onto a neighbour, whose zone state may
    // differ.
    const int first = std::max<int>(mRoot - 1, mAttributes.firstKey), last = std::min(mRoot + 1, LastKey());
    g.saveState();
    g.setColour(mAttributes.rootActive);
    // The marker is filled twice through complementary clips: first the part over in-zone keys,
    // then the part over the others. Each state is restored, so these clips do not reach the later
    // layers.
    ExcludeOutOfZoneKeys(g, first, last);
    g.fillRect(mRootMarker);
    g.restoreState();
    g.saveState();
    g.setColour(mAttributes.rootInactive);
    ExcludeInZoneKeys(g, first, last);
    g.fillRect(mRootMarker);
    g.restoreState();
    // Keeps the keys painted afterwards from covering the marker.
    g.excludeClipRegion(mRootMarker);
}

void KeyboardSelector::PaintBlackKeys(juce::Graphics& g)
{
    // An empty zone has no edges to frame.
    const bool zone = mZoneFirst <= mZoneLast;
    for (int key = mAttributes.firstKey + 1; key < LastKey(); ++key)
    {
        if (IsWhite(key))
            continue;
        PaintBlackKey(g, key, InZone(key));
        if (!zone)
            continue;
        // The four tests are independent: a one-key zone on a black key is framed on both sides. A
        // black key just outside the zone is framed towards the zone, and one at its end is framed
        // away from it, so it stands out from a white neighbour of the other state.
        if (key == mZoneFirst - 1)
            PaintZoneEdgeFrame(g, key, false, false);
        if (key == mZoneFirst)
            PaintZoneEdgeFrame(g, key, true, true);
        if (key == mZoneLast)
            PaintZoneEdgeFrame(g, key, true, false);
        if (key == mZoneLast + 1)
            PaintZoneEdgeFrame(g, key, false, true);
    }
}

void KeyboardSelector::PaintBlackKey(juce::Graphics& g, int key, bool inZone)
{
    const juce::Rectangle<int> r = mKeys[static_cast<std::size_t>(key)];
    const bool pressed = mPressed[static_cast<std::size_t>(key)];
    const juce::Colour pressedColour = inZone ? mAttributes.blackPressedActive : mAttributes.blackPressedInactive;
    if (mAttributes.fillBlack)
    {
        g.setColour(pressed ? pressedColour : inZone ? mAttributes.blackActive : mAttributes.blackInactive);
        g.fillRect(r);
    }
    else
    {
        g.setColour(inZone ? mAttributes.blackActive : mAttributes.blackInactive);
        g.drawRect(r, 1);
        g.setColour(pressed ? pressedColour : inZone ? mAttributes.whiteActive : mAttributes.whiteInactive);
        // Leaves the one-pixel outline free; the lower limit of 0 covers keys too narrow to have
        // an inside.
        g.fillRect(r.getX() + 1, r.getY() + 1, std::max(r.getWidth() - 2, 0), std::max(r.getHeight() - 2, 0));
    }
    // Neither the zone frames nor the white keys may paint over a finished black key.
    g.excludeClipRegion(r);
}

void KeyboardSelector::PaintZoneEdgeFrame(juce::Graphics& g, int key, bool activeSide, bool left)
{
    if (!mAttributes.blackContour)
        return;
    const juce::Rectangle<int> r = mKeys[static_cast<std::size_t>(key)];
    juce::RectangleList<int> frame(r.expanded(1));
    frame.subtract(r);
    // Keeps the half of the ring on the wanted side. The right neighbour is shifted by one pixel
    // so that its leftmost column, where the separator line runs, stays in the frame; subtracting
    // the left neighbour below spares that column without a shift.
    if (left && key != LastKey())
        frame.subtract(mKeys[static_cast<std::size_t>(key + 1)].translated(1, 0));
    if (!left && key != mAttributes.firstKey)
        frame.subtract(mKeys[static_cast<std::size_t>(key - 1)]);
    g.setColour(activeSide ? mAttributes.whiteActive : mAttributes.whiteInactive);
    for (const juce::Rectangle<int>& piece : frame)
    {
        g.fillRect(piece);
        g.excludeClipRegion(piece);
    }
}

void KeyboardSelector::PaintWhiteKeys(juce::Graphics& g)
{
    const float c = static_cast<float>(getWidth()) / static_cast<float>(mWhiteCount);
    const int F = mAttributes.firstKey;
    const int w = getWidth(), h = getHeight();
    const int zf = mZoneFirst, zl = mZoneLast;
    if (zl >= F && zf >= F)
    {
        // A black end gives way to the nearest white key inside the zone, and its index is the
        // count of white keys up to it, less one. With F = 36, a zone 37 to 41 runs from white key
        // 38, index 1, to 41, index 3.
        const int lastWhite = IsWhite(zl) ? zl : zl - 1;
        const int firstWhite = IsWhite(zf) ? zf : zf + 1;
        const int i1 = CountWhiteKeys(static_cast<std::uint8_t>(F), static_cast<std::uint8_t>(lastWhite - F + 1)) - 1;
        const int i0 = CountWhiteKeys(static_cast<std::uint8_t>(F), static_cast<std::uint8_t>(firstWhite - F + 1)) - 1;
        // Fails when the zone holds no white key: 37 to 37 gives i0 = 1 and i1 = 0, so no line is
        // drawn.
        if (i0 <= i1)
        {
            const int left = static_cast<int>(std::floor(static_cast<float>(i0) * c));
            const int right = static_cast<int>(std::ceil(static_cast<float>(i0) * c + static_cast<float>(i1 - i0 + 1) * c));
            g.setColour(mAttributes.blackActive);
            for (const juce::Rectangle<int> line : {juce::Rectangle<int>(left, 0, right - left, 1),
                                                    juce::Rectangle<int>(left, h - 1, right - left, 1)})
            {
                g.fillRect(line);
                // Protects the zone's lines from the key fills and from the inactive lines drawn
                // across the full width at the end.
                g.excludeClipRegion(line);
            }
        }
    }
    int previousWhite = -1;
    int lastWhiteKey = F;
    for (int key = F; key <= LastKey(); ++key)
    {
        if (!IsWhite(key))
            continue;
        const juce::Rectangle<int> r = mKeys[static_cast<std::size_t>(key)];
        const bool inZone = InZone(key);
        const bool pressed = mPressed[static_cast<std::size_t>(key)];
        g.setColour(pressed ? (inZone ? mAttributes.whitePressedActive : mAttributes.whitePressedInactive)
                            : (inZone ? mAttributes.whiteActive : mAttributes.whiteInactive));
        // The leftmost column is left to the separator drawn below.
        g.fillRect(r.getX() + 1, r.getY(), std::max(r.getWidth() - 1, 0), r.getHeight());
        // A separator is active if the white key on either side is in the zone, which closes the
        // zone at both ends: for 60 to 62 the left edges of 60, 62 and 64 are active.
        const bool edgeActive = inZone || (previousWhite >= 0 && InZone(previousWhite));
        g.setColour(edgeActive ? mAttributes.blackActive : mAttributes.blackInactive);
        g.fillRect(r.getX(), r.getY(), 1, r.getHeight());
        previousWhite = key;
        lastWhiteKey = key;
    }
    // Each key draws only its left edge, so the right border of the keyboard is added here in the
    // state of the last white key.
    g.setColour(InZone(lastWhiteKey) ? mAttributes.blackActive : mAttributes.blackInactive);
    g.fillRect(w - 1, 0, 1, h);
    g.setColour(mAttributes.blackInactive);
    g.fillRect(0, 0, w, 1);
    g.fillRect(0, h - 1, w, 1);
}

} // namespace Velmora::JuceVelmoraLib
