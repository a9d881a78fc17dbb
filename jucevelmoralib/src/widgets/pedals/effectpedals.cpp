/*
 * Builds and updates a pedal board whose pictures follow a list of parameters. ReadAttributes
 * turns XML into image names and a slot width, and the constructor checks the slot count against
 * the parameters. UpdateAfterChildrenLoading then sorts the loaded children into pedals and
 * effects and creates the cable pieces, leaving null where an image is missing. From then on
 * UpdateViewFromModel reads the parameters through IndexOf, places the chosen effects and calls
 * UpdateCables, which rebuilds mChain and shows just the pieces that chain needs. Positions count
 * from 0 at the head pedal, and parameter p drives position p - 1.
 */
#include "jucevelmoralib/src/widgets/pedals/effectpedals.h"

#include "basictools/cexception.h"
#include "basictools/clog.h"
#include "basictools/expr/arithmeticexpression.h"
#include "basictools/xmltools.h"
#include "jucevelmoralib/src/dirovirarizov/parametersattributes.h"
#include "jucevelmoralib/src/dirovirarizov/uibuildercontext.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

namespace {

constexpr const char* kCreate = "Velmora::JuceVelmoraLib::EffectPedals::Create";
constexpr const char* kLoad = "Velmora::JuceVelmoraLib::EffectPedals::UpdateAfterChildrenLoading";

// Copies by explicit length, so the attribute's text need not end in a null character.
std::string Text(const XmlAttribute* attribute)
{
    return std::string(attribute->value(), attribute->value_size());
}

void LogMissing(const std::string& text, int line)
{
    CLog::GetInstance()->Log("init", kLogError, text, kLoad, " ", line);
}

} // namespace

// Five parameters, for example, give four positions, the head pedal and three slots, so nb-slots
// must be 4. mSlotRatio holds the raw slot width here and becomes a fraction of the component's
// width in UpdateAfterChildrenLoading.
EffectPedals::EffectPedals(const std::string& name, IParameterControllerGenerator* generator,
                           const std::vector<std::uint32_t>& paramIds, const EffectPedalsAttributes& attributes)
    : SmartComponent(name)
    , IViewControlled(generator, paramIds, this)
    , mAttributes(attributes)
    , mNbPositions(static_cast<int>(paramIds.size()) - 1)
    , mSlotRatio(static_cast<float>(attributes.slotWidth))
{
    // Checked before the raw pointers are taken, since a throwing constructor never reaches the
    // destructor that frees them.
    if (paramIds.size() < 2 || attributes.nbSlots != mNbPositions)
        throw CException("Effect pedals " + name + " - nb-slots " + std::to_string(attributes.nbSlots)
                             + " does not match the " + std::to_string(std::max(mNbPositions, 0))
                             + " chain positions of its parameters",
                         "Velmora::JuceVelmoraLib::EffectPedals::EffectPedals", __LINE__);
    // Both pieces exist before either is released, so a failed second allocation still frees the
    // first.
    auto noStomp = std::make_unique<SmartComponent>("No Stomp Cable");
    auto noStompDirect = std::make_unique<SmartComponent>("No Stomp Direct Cable");
    mNoStomp = noStomp.release();
    mNoStompDirect = noStompDirect.release();
    // Owned through the registered children once their images load; until then by this list.
    mInCables.assign(static_cast<std::size_t>(mNbPositions), nullptr);
    mOutCables.assign(static_cast<std::size_t>(mNbPositions), nullptr);
    mDirectOutCables.assign(static_cast<std::size_t>(mNbPositions), nullptr);
    // The inner lists stay empty until a position has its in cable; GetLinkCable checks their
    // size, so a skipped position yields null.
    mLinkCables.assign(static_cast<std::size_t>(mNbPositions), {});
}

EffectPedals::~EffectPedals()
{
    // The no-stomp pieces belong to the registered children only once they were registered.
    for (SmartComponent* piece : {mNoStomp, mNoStompDirect})
    {
        // A registered piece is already held by its entry's mChild, and deleting it here as well
        // would free it twice.
        bool registered = false;
        for (const ChildEntry& entry : GetSmartChildren())
            registered = registered || entry.mChild.get() == piece;
        if (!registered)
            delete piece;
    }
}

EffectPedalsAttributes EffectPedals::ReadAttributes(const XmlNode* node, UIBuilderContext& context)
{
    const XmlNode* style = GetPredefinedStyleNode(node, context);
    EffectPedalsAttributes attributes;
    const XmlAttribute* nbSlots = GetNodeAttribute("nb-slots", node, style);
    XmlTools::RequireAttribute(nbSlots, kCreate, __LINE__, "nb-slots");
    attributes.nbSlots = StoiOrThrow(ResolveConstants(Text(nbSlots), context.mStringConstants), kCreate);
    const XmlAttribute* slotWidth = GetNodeAttribute("slot-width", node, style);
    XmlTools::RequireAttribute(slotWidth, kCreate, __LINE__, "slot-width");
    // The width may be an arithmetic expression; its result is truncated to an integer.
    attributes.slotWidth = static_cast<int>(ArithmeticExpression::evaluate(Text(slotWidth), context.mNumberConstants));
    // An absent path gives nullopt, which leaves the matching name or list empty; MakePiece later
    // treats an empty name as a missing image.
    auto path = [&](const char* name) {
        const XmlAttribute* attribute = GetNodeAttribute(name, node, style);
        return attribute != nullptr ? std::optional<std::string>(ResolveConstants(Text(attribute), context.mStringConstants))
                                    : std::nullopt;
    };
    if (auto in = path("cable-in-img-path"))
        attributes.inCable = *in + "1.png";
    // File suffixes start at 1 while positions start at 0: with four slots and a path ending in
    // "out", position 0 uses out1.png and position 3 uses out4.png.
    for (int k = 1; k <= attributes.nbSlots; ++k)
    {
        if (auto out = path("cable-out-img-path"))
            attributes.outCables.push_back(*out + std::to_string(k) + ".png");
        if (auto direct = path("cable-direct-out-img-path"))
            attributes.directOutCables.push_back(*direct + std::to_string(k) + ".png");
    }
    // Link images are numbered by the distance between the two positions, so four slots need
    // three: 1 for neighbours, up to 3 from first to last.
    for (int d = 1; d < attributes.nbSlots; ++d)
        if (auto link = path("cable-link-img-path"))
            attributes.linkCables.push_back(*link + std::to_string(d) + ".png");
    if (auto noStomp = path("cable-nostomp-img-path"))
        attributes.noStomp = *noStomp + ".png";
    if (auto noStompDirect = path("cable-nostomp-direct-img-path"))
        attributes.noStompDirect = *noStompDirect + ".png";
    return attributes;
}

std::unique_ptr<SmartComponent> EffectPedals::Create(const XmlNode* node, const std::string& name,
                                                     UIBuilderContext& context)
{
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context);
    std::vector<std::uint32_t> ids = parameters.ids;
    if (ids.empty())
        ids.push_back(static_cast<std::uint32_t>(parameters.id));
    return std::make_unique<EffectPedals>(name, context.mParamControllerGenerator, ids, ReadAttributes(node, context));
}

// The piece stays in its unique_ptr until the image has loaded, so a failure destroys it and
// registers nothing. With hangsAbove, an origin y of 93 and an image 50 high put the top at 43.
SmartComponent* EffectPedals::MakePiece(const std::string& name, const std::string& image, juce::Point<int> origin,
                                        bool grow, bool onTop, bool hangsAbove)
{
    auto piece = std::make_unique<SmartComponent>(name);
    if (image.empty() || !piece->LoadNamedImage("bg-image", image, false))
        return nullptr;
    int w = 0;
    int h = 0;
    piece->GetNamedImageSize("bg-image", w, h);
    piece->setBounds(origin.x, origin.y - (hangsAbove ? h : 0), w + (grow ? 20 : 0), h + (grow ? 10 : 0));
    SmartComponent* raw = piece.release();
    AddSmartChild(raw);
    addAndMakeVisible(raw);
    // JUCE keeps always-on-top siblings in front of the others, so even a piece brought to the
    // front here stays behind the pedals and effects.
    if (onTop)
        raw->toFront(false);
    else
        raw->toBack();
    return raw;
}

void EffectPedals::UpdateAfterChildrenLoading()
{
    // Both lists keep the order of the children, and IndexOf results index straight into them, so
    // the children must come in the order of the parameters' discrete values. A name containing
    // both words counts as a pedal.
    mPedals.clear();
    mEffects.clear();
    for (const ChildEntry& entry : GetSmartChildren())
    {
        if (entry.mName.find("Pedal") != std::string::npos)
            mPedals.push_back(entry.mChild.get());
        else if (entry.mName.find("Effect") != std::string::npos)
            mEffects.push_back(entry.mChild.get());
        // Applies to each child loaded so far. The cable pieces are created further down and so do
        // not get the always-on-top flag.
        entry.mChild->setVisible(false);
        entry.mChild->setAlwaysOnTop(true);
    }
    const float width = static_cast<float>(getWidth());
    // Kept as a fraction so that effect positions follow a later change of width; a zero width
    // gives 0 and avoids the division.
    mSlotRatio = width > 0.0f ? static_cast<float>(mAttributes.slotWidth) / width : 0.0f;
    if (mPedals.empty())
    {
        LogMissing("The list of pedals is empty ", __LINE__);
        return;
    }
    // A width of 1000 and a slot width of 200 give a ratio of 0.2 and n = 200. The vertical
    // offsets below are integer fractions of n.
    const int n = static_cast<int>(width * mSlotRatio);
    const int r = mPedals.front()->getRight();
    const int y = mPedals.front()->getY();
    auto imageAt = [](const std::vector<std::string>& list, int index) {
        return index >= 0 && static_cast<std::size_t>(index) < list.size() ? list[static_cast<std::size_t>(index)]
                                                                            : std::string();
    };
    for (int k = 0; k < mNbPositions; ++k)
    {
        const auto position = static_cast<std::size_t>(k);
        // An in cable sits on the slot's left edge, its bottom at N / 6 above the pedal's top.
        mInCables[position] = MakePiece("In Cable " + std::to_string(k), mAttributes.inCable,
                                        {static_cast<int>(width * mSlotRatio * static_cast<float>(k)), n / 6 + y},
                                        false, true, true);
        // Without an in cable the position gets no link or out pieces either. Their entries stay
        // null or empty, which the getters and UpdateCables accept.
        if (mInCables[position] == nullptr)
        {
            LogMissing("There is no background image for the IN cable " + mAttributes.inCable, __LINE__);
            continue;
        }
        mLinkCables[position].assign(static_cast<std::size_t>(mNbPositions - k - 1), nullptr);
        for (int z = k + 1; z < mNbPositions; ++z)
        {
            // Joining position 1 to 3 gives index 3 - 1 - 1 = 1, the second link image. The
            // distance picks the picture and k sets where it starts.
            const std::string image = imageAt(mAttributes.linkCables, z - k - 1);
            SmartComponent* link = MakePiece(
                "Link Cable " + std::to_string(k) + " to " + std::to_string(z), image,
                {static_cast<int>(width * mSlotRatio * static_cast<float>(k) + static_cast<float>(r - n / 2)), y - n / 4},
                false, true, false);
            if (link == nullptr)
                LogMissing("There is no background image for the link cable " + image, __LINE__);
            mLinkCables[position][static_cast<std::size_t>(z - k - 1)] = link;
        }
        const std::string outImage = imageAt(mAttributes.outCables, k);
        // This origin does not depend on k: each out cable starts from the first pedal's right
        // edge, so the images themselves must account for the different positions.
        const juce::Point<int> outBounds(r - n / 2, y - n / 3 - 12);
        mOutCables[position] = MakePiece("Out Cable " + std::to_string(k), outImage, outBounds, true, true, false);
        if (mOutCables[position] == nullptr)
        {
            LogMissing("There is no background image for the out cable " + outImage, __LINE__);
            continue;
        }
        const std::string directImage = imageAt(mAttributes.directOutCables, k);
        // Shares the place of the normal out cable but goes to the back; UpdateCables shows one or
        // the other, never both.
        mDirectOutCables[position] = MakePiece("Out Cable " + std::to_string(k), directImage, outBounds, true, false, false);
        if (mDirectOutCables[position] == nullptr)
            LogMissing("There is no background image for the direct out cable " + directImage, __LINE__);
    }
    const int rowY = (2 * n) / 5 + 8;
    const bool noStomp = !mAttributes.noStomp.empty() && mNoStomp->LoadNamedImage("bg-image", mAttributes.noStomp, false);
    // Leaving here keeps both no-stomp pieces unregistered, so the destructor still has to free
    // them.
    if (!noStomp)
    {
        LogMissing("There is no background image for the no stomp cable " + mAttributes.noStomp, __LINE__);
        return;
    }
    int w = 0;
    int h = 0;
    mNoStomp->GetNamedImageSize("bg-image", w, h);
    // With width 1000 and slot width 200, x is 400 + 66 + 128 = 594 and rowY is 80 + 8 = 88; the
    // direct piece below starts at 558.
    mNoStomp->setBounds(static_cast<int>(2.0f * width * mSlotRatio + static_cast<float>(n / 3)) + 128, rowY, w + 20,
                        h + 10);
    AddSmartChild(mNoStomp);
    addAndMakeVisible(mNoStomp);
    mNoStomp->toBack();
    if (mAttributes.noStompDirect.empty()
        || !mNoStompDirect->LoadNamedImage("bg-image", mAttributes.noStompDirect, false))
    {
        LogMissing("There is no background image for the no stomp direct cable " + mAttributes.noStompDirect, __LINE__);
        return;
    }
    mNoStompDirect->GetNamedImageSize("bg-image", w, h);
    mNoStompDirect->setBounds(static_cast<int>(2.0f * width * mSlotRatio + 30.0f) + 128, rowY, w + 20, h + 10);
    AddSmartChild(mNoStompDirect);
    addAndMakeVisible(mNoStompDirect);
    mNoStompDirect->toBack();
}

void EffectPedals::resizedChildren()
{
    SmartComponent::resizedChildren();
    // Filled lists show that UpdateAfterChildrenLoading has run; before that there is nothing to
    // place.
    if (!mPedals.empty() && !mEffects.empty())
        UpdateViewFromModel(kNoParam);
}

SmartComponent* EffectPedals::GetInCable(int position) const
{
    return position >= 0 && position < mNbPositions ? mInCables[static_cast<std::size_t>(position)] : nullptr;
}

SmartComponent* EffectPedals::GetOutCable(int position) const
{
    return position >= 0 && position < mNbPositions ? mOutCables[static_cast<std::size_t>(position)] : nullptr;
}

SmartComponent* EffectPedals::GetDirectOutCable(int position) const
{
    return position >= 0 && position < mNbPositions ? mDirectOutCables[static_cast<std::size_t>(position)] : nullptr;
}

SmartComponent* EffectPedals::GetLinkCable(int position, int to) const
{
    if (position < 0 || position >= mNbPositions)
        return nullptr;
    const auto& links = mLinkCables[static_cast<std::size_t>(position)];
    // Links run forwards only: a target at or before the position gives a negative distance and
    // therefore null.
    const int d = to - position - 1;
    return d >= 0 && static_cast<std::size_t>(d) < links.size() ? links[static_cast<std::size_t>(d)] : nullptr;
}

// Here position is an index into the parameters, not a chain position. The value is scaled by the
// count and truncated: with n = 5, 0.5 gives 2, while 1.0 gives 5 and is clamped to 4. A parameter
// without discrete values reads as 0.
int EffectPedals::IndexOf(int position)
{
    IParameterController* controller = GetParamController(GetParamIdFromIdx(position));
    const int n = controller->GetNbDiscreteValues();
    if (n <= 0)
        return 0;
    return std::clamp(static_cast<int>(static_cast<float>(n) * controller->GetValue()), 0, n - 1);
}

void EffectPedals::UpdateViewFromModel(std::uint32_t paramId)
{
    const int nbParams = static_cast<int>(mEntries.size());
    // Each effect has a single component, so it cannot appear in two slots. The slot that just
    // changed keeps its choice and any other slot with the same index goes back to 0. Parameters 0
    // and 1, the output mode and head pedal, are not compared.
    for (int p = 2; p < nbParams; ++p)
        if (mEntries[static_cast<std::size_t>(p)].mParamId == paramId)
        {
            const int chosen = IndexOf(p);
            for (int other = 2; other < nbParams; ++other)
                if (other != p && IndexOf(other) == chosen)
                    SetValueOfParam(mEntries[static_cast<std::size_t>(other)].mParamId, 0.0f, false);
            break;
        }
    for (SmartComponent* pedal : mPedals)
        pedal->setVisible(false);
    if (!mPedals.empty())
    {
        const int pedal = IndexOf(1);
        if (static_cast<std::size_t>(pedal) < mPedals.size())
            mPedals[static_cast<std::size_t>(pedal)]->setVisible(true);
    }
    for (SmartComponent* effect : mEffects)
        effect->setVisible(false);
    const float width = static_cast<float>(getWidth());
    for (int slot = 0; slot + 2 < nbParams; ++slot)
    {
        const int effect = IndexOf(slot + 2);
        if (static_cast<std::size_t>(effect) >= mEffects.size())
            continue; // no effect for that index: the slot shows nothing
        SmartComponent* shown = mEffects[static_cast<std::size_t>(effect)];
        // The head pedal takes the first slot width, hence slot + 1: with a slot width of 200 in a
        // width of 1000, slot 1 starts at 400 + 10 = 410.
        shown->setBounds(static_cast<int>(width * mSlotRatio * static_cast<float>(slot + 1)) + 10, shown->getY(),
                         shown->getWidth(), shown->getHeight());
        shown->setVisible(true);
    }
    UpdateCables();
    repaint();
}

void EffectPedals::UpdateCables()
{
    // Positions enter in ascending order, which the forward-only links rely on. Index 0 counts as
    // unoccupied, and position j reads parameter j + 1 because parameter 0 is the output mode.
    mChain.clear();
    if (IndexOf(1) != 0)
        mChain.push_back(0);
    for (int j = 1; j < mNbPositions; ++j)
        if (IndexOf(j + 1) != 0)
            mChain.push_back(j);
    auto hide = [](SmartComponent* piece) {
        if (piece != nullptr)
            piece->setVisible(false);
    };
    // Everything is hidden first, otherwise pieces of the previous chain would stay on screen.
    // Null entries stand for images that did not load.
    for (int k = 0; k < mNbPositions; ++k)
    {
        const auto position = static_cast<std::size_t>(k);
        hide(mInCables[position]);
        hide(mOutCables[position]);
        hide(mDirectOutCables[position]);
        for (SmartComponent* link : mLinkCables[position])
            hide(link);
    }
    hide(mNoStomp);
    hide(mNoStompDirect);
    auto show = [](SmartComponent* piece) {
        if (piece != nullptr)
            piece->setVisible(true);
    };
    const bool normalOutput = IndexOf(0) != 0;
    if (mChain.empty())
    {
        // Neither pointer is null, since the constructor allocates both, so toBack needs no check
        // even when the image failed to load.
        SmartComponent* piece = normalOutput ? mNoStomp : mNoStompDirect;
        show(piece);
        piece->toBack();
        return;
    }
    // A chain of 0, 2, 3 shows in cable 0, the links 0 to 2 and 2 to 3, and an out cable for
    // position 3. A single position needs no link.
    show(GetInCable(mChain.front()));
    for (std::size_t i = 1; i < mChain.size(); ++i)
        show(GetLinkCable(mChain[i - 1], mChain[i]));
    show(normalOutput ? GetOutCable(mChain.back()) : GetDirectOutCable(mChain.back()));
}

} // namespace Velmora::JuceVelmoraLib
