/*
 * Shows one parameter as a row of switchable cells, reading the bit field from the parameter
 * controller whenever it is needed. The factory reads the attributes and loads the two cell
 * images; resizedChildren then derives the cell size and spacing shared by painting and hit
 * testing. A click finds its column, flips that bit in the current value and writes the result to
 * the active parameters. The 24 bits fit because a float holds integers up to 2^24 exactly.
 */
#include "jucevelmoralib/src/widgets/modulation/matrixline.h"

#include "basictools/cexception.h"
#include "basictools/clog.h"
#include "jucevelmoralib/src/dirovirarizov/parametersattributes.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"
#include "jucevelmoralib/src/widgets/labels/tooltip.h"

#include <cerrno>
#include <cstdlib>

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

namespace {

// Takes the length from the attribute, so the text need not end in a null character.
std::string Text(const XmlAttribute* attribute)
{
    return std::string(attribute->value(), attribute->value_size());
}

} // namespace

MatrixLine::MatrixLine(const std::string& name, const MatrixLineAttributes& attributes,
                       IParameterControllerGenerator* generator, std::uint32_t paramId)
    : SmartComponent(name)
    , IViewControlled(generator, paramId, this)
    , mParamId(paramId)
    , mMask(attributes.mask)
    , mColumns(attributes.columns)
    , mMouseToParent(attributes.mouseToParent)
{
    // Starts from the parameter's current value, so GetLastWrittenValue has a meaningful result
    // before the first click.
    mLastValue = Value();
}

MatrixLine::~MatrixLine() = default;

// Shifting left pushes the unwanted high bits past bit 23, the AND drops them, and shifting back
// restores the positions. Mask 0xFF with 4 columns: shift 20 gives 0xFF00000, cut to 0xF00000,
// back to 0xF. A mask of -1 selects all the columns.
int MatrixLine::CutMask(long long mask, int columns)
{
    const int shift = kMaxColumns - columns;
    const auto bits = static_cast<std::uint32_t>(mask);
    return static_cast<int>(((bits << shift) & 0xFFFFFFu) >> shift);
}

MatrixLineAttributes MatrixLine::GetMatrixLineAttribute(const XmlNode* node, const std::string& name,
                                                        UIBuilderContext& context)
{
    const XmlNode* style = GetPredefinedStyleNode(node, context);
    MatrixLineAttributes attributes;
    const std::string prefix = GetAttributeStringOrDefault("img-path", node, style, "", context.mStringConstants);
    if (!prefix.empty())
    {
        attributes.onImage = prefix + "On.png";
        attributes.offImage = prefix + "Off.png";
    }
    // The names built from img-path serve as defaults here, so img-on or img-off can replace one
    // image and leave the other derived.
    attributes.onImage = GetAttributeStringOrDefault("img-on", node, style, attributes.onImage, context.mStringConstants);
    attributes.offImage =
        GetAttributeStringOrDefault("img-off", node, style, attributes.offImage, context.mStringConstants);
    // Has to be read before the mask, which is cut to this count. Only the node itself is asked,
    // not its style.
    if (const XmlAttribute* columns = node->first_attribute("nb-column"))
    {
        const int count = ReadIntegerAttribute(columns);
        if (count < 1 || count > kMaxColumns)
            throw CException("matrixline " + name + ": nb-column " + Text(columns) + " out of range (1 to 24)",
                             "Velmora::JuceVelmoraLib::MatrixLine::GetMatrixLineAttribute", __LINE__);
        attributes.columns = count;
    }
    if (const XmlAttribute* mask = GetNodeAttribute("mask", node, style))
    {
        const std::string text = Text(mask);
        // strtoll sets errno on overflow but never clears it, so an old error would spoil a good
        // mask. Base 0 accepts decimal, 0x hexadecimal and octal with a leading 0.
        errno = 0;
        const long long value = std::strtoll(text.c_str(), nullptr, 0);
        attributes.mask = errno == 0 ? CutMask(value, attributes.columns) : 0;
        // Zero results from overflow, from text without a leading number and from bits lying
        // wholly beyond the columns. The row is still built, but has no cells; a missing mask
        // attribute does the same without the warning.
        if (attributes.mask == 0)
            VLOG("description", kLogWarning, "unknown mask :", text);
    }
    if (const XmlAttribute* toParent = GetNodeAttribute("mouse-to-parent", node, style))
        attributes.mouseToParent = XmlTools::ReadBoolAttribute(toParent, "matrixline");
    return attributes;
}

std::unique_ptr<SmartComponent> MatrixLine::Create(const XmlNode* node, const std::string& name,
                                                   UIBuilderContext& context)
{
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context);
    const MatrixLineAttributes attributes = GetMatrixLineAttribute(node, name, context);
    auto line = std::make_unique<MatrixLine>(name, attributes, context.mParamControllerGenerator,
                                             static_cast<std::uint32_t>(parameters.id));
    // An empty name is allowed: DrawCell then draws nothing for that state. A named image that
    // fails to load stops the creation.
    if (!attributes.onImage.empty() && !line->LoadNamedImage("img-on", attributes.onImage, true))
        throw CException("Can't find image " + attributes.onImage + " for matrixline " + name,
                         "Velmora::JuceVelmoraLib::MatrixLine::Create", 264);
    if (!attributes.offImage.empty() && !line->LoadNamedImage("img-off", attributes.offImage, true))
        throw CException("Can't find image " + attributes.offImage + " for matrixline " + name,
                         "Velmora::JuceVelmoraLib::MatrixLine::Create", 268);
    line->InitMidiAssignables(context.mMidiAssignmentManager, line.get());
    if (context.mParamTooltipManager != nullptr && parameters.paramTooltip)
        context.mParamTooltipManager->RecordComponent(line.get(), line.get());
    return line;
}

int MatrixLine::Value()
{
    // Only the 24 column bits mean anything; a value outside them (or not a number) is cut.
    const float value = GetParamController(mParamId)->GetValue();
    // Written as a negation so that NaN, which fails every comparison, also ends here instead of
    // reaching the integer cast.
    if (!(value >= 0.0f))
        return 0;
    // 16777216 is 2^24, the first value needing a 25th bit; from there on all 24 bits read as set.
    // Below it the fraction is dropped.
    return value >= 16777216.0f ? 0xFFFFFF : static_cast<int>(value);
}

// Spacing is the distance between the left edges of neighbouring cells. A row 480 by 20 with 24
// columns gives (480 - 20) / 23 = 20, so the last cell starts at 460 and ends at the right edge.
void MatrixLine::resizedChildren()
{
    mCellSize = getHeight();
    mHalfCell = getHeight() / 2;
    // One column has no spacing: its only cell starts at 0.
    mSpacing = mColumns > 1 ? static_cast<float>(getWidth() - 2 * mHalfCell) / static_cast<float>(mColumns - 1) : 0.0f;
    repaint();
}

// The quarter cell added to x moves each boundary to the left: with cell size and spacing 20,
// column 1 covers x from 15 to 34. Before the first layout the spacing is 0 and several columns
// yield -1.
int MatrixLine::ColumnAt(int x) const
{
    int column = -1;
    if (mColumns == 1)
        column = x >= 0 && x < mCellSize ? 0 : -1;
    else if (mSpacing > 0.0f)
        column = static_cast<int>(static_cast<float>(mCellSize / 4 + x) / mSpacing);
    // The range is tested first because shifting by a negative count is undefined.
    if (column < 0 || column >= mColumns || ((mMask >> column) & 1) == 0)
        return -1;
    return column;
}

void MatrixLine::DrawCell(juce::Graphics& graphics, int x, const std::string& imageName)
{
    if (!HasNamedImage(imageName))
        return;
    const juce::Image image = GetNamedImage(imageName);
    // A cell that would cross the right edge gets the remaining width, and the whole image is
    // squeezed into it: x 465 in a row 480 wide leaves 15 of 20 pixels.
    const int width = x + mCellSize > getWidth() ? getWidth() - x : mCellSize;
    graphics.drawImage(image, x, 0, width, mCellSize, 0, 0, image.getWidth(), image.getHeight());
}

void MatrixLine::Paint(juce::Graphics& graphics)
{
    // Read once, so all cells of one pass show the same value.
    const int value = Value();
    for (int column = 0; column < mColumns; ++column)
        if (((mMask >> column) & 1) != 0)
            DrawCell(graphics, static_cast<int>(mSpacing * static_cast<float>(column)),
                     ((value >> column) & 1) != 0 ? "img-on" : "img-off");
}

void MatrixLine::mouseDown(const juce::MouseEvent& event)
{
    Guarded("mouseDown", [&] {
        // Leaves only the lambda; the base class still receives the event when the row is
        // disabled.
        if (!IsEnabledWithAncestors())
            return;
        const int column = ColumnAt(event.x);
        if (column >= 0)
        {
            // Flips the bit in a freshly read value, so changes made elsewhere and bits hidden by
            // the mask are kept. Value 5 with column 1 clicked becomes 7, and a second click
            // restores 5.
            mLastValue = Value() ^ (1 << column);
            SetValueOnActiveParams(static_cast<float>(mLastValue), true);
        }
    });
    SmartComponent::mouseDown(event);
}

void MatrixLine::mouseMove(const juce::MouseEvent& event)
{
    Guarded("mouseMove", [&] {
        if (!IsEnabledWithAncestors())
            return;
        // The event stays in this row's coordinates; a listener such as MatrixHighlight converts
        // it to its own.
        const juce::MouseEvent copy(event);
        CallListeners([&](ISmartComponentListener* listener) { listener->onSmartComponentMouseMove(this, copy); });
    });
    SmartComponent::mouseMove(event);
}

void MatrixLine::mouseEnter(const juce::MouseEvent& event)
{
    if (mMouseToParent)
        SmartComponent::mouseEnter(event);
}

void MatrixLine::mouseExit(const juce::MouseEvent& event)
{
    if (mMouseToParent)
        SmartComponent::mouseExit(event);
}

// The parent must already be attached here. One that is not a listener is passed over silently,
// and with the flag off it is not registered for the moves either.
void MatrixLine::UpdateAfterChildrenLoading()
{
    if (!mMouseToParent)
        return;
    if (auto* listener = dynamic_cast<ISmartComponentListener*>(getParentComponent()))
        AddSmartComponentListener(listener);
}

bool MatrixLine::IsMouseOverOrForced()
{
    return isMouseOver();
}

// A repaint is enough, since Paint reads the value again.
void MatrixLine::UpdateViewFromModel(std::uint32_t /*paramId*/)
{
    repaint();
}

} // namespace Velmora::JuceVelmoraLib
