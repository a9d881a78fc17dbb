/*
 * Caches the geometry of its row children and paints the grid and the crosshair from that cache.
 * UpdateAfterChildrenLoading sizes the list of row tops, and resizedChildren refills the positions
 * whenever the layout changes. Mouse moves arriving through the listener hook become a hovered
 * column index and a hovered row top, and a repaint follows only when one of them changed. Paint
 * reads these members and never asks the rows themselves.
 */
#include "jucevelmoralib/src/widgets/modulation/matrixhighlight.h"

#include "basictools/cexception.h"
#include "jucevelmoralib/src/acolour.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"

#include <cmath>
#include <cstdlib>

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

// The column count is fixed here, since mColumnCentres is never resized later; a negative count
// would turn into a huge size_t.
MatrixHighlight::MatrixHighlight(const std::string& name, int columns, juce::Colour colour,
                                 juce::Colour highlightColour)
    : SmartComponent(name)
    , DirovirarizOV::ISmartComponentListener(name)
    , mColumns(columns)
    , mColumnCentres(static_cast<std::size_t>(columns), 0)
    , mColour(colour)
    , mHighlightColour(highlightColour)
{
}

MatrixHighlight::~MatrixHighlight() = default;

std::unique_ptr<SmartComponent> MatrixHighlight::Create(const XmlNode* node, const std::string& name,
                                                        UIBuilderContext& context)
{
    // Without the attribute the count stays 0, and Paint then draws nothing, not even the row
    // lines.
    int columns = 0;
    if (const XmlAttribute* attribute = node->first_attribute("columns"))
    {
        columns = ReadIntegerAttribute(attribute);
        if (columns < 0 || columns > 24)
            throw CException("matrixhighlight " + name + ": columns " + std::to_string(columns) +
                                 " out of range (0 to 24)",
                             "Velmora::JuceVelmoraLib::MatrixHighlight::Create", __LINE__);
    }
    // ARGB 0 is fully transparent, so a missing colour attribute makes its lines invisible.
    juce::Colour highlight(0u);
    juce::Colour colour(0u);
    if (const XmlAttribute* attribute = node->first_attribute("hl-color"))
        highlight = AColour::GetColourFromAttribute(attribute, context);
    if (const XmlAttribute* attribute = node->first_attribute("color"))
        colour = AColour::GetColourFromAttribute(attribute, context);
    return std::make_unique<MatrixHighlight>(name, columns, colour, highlight);
}

// The pointers are borrowed from the child entries and are fetched anew for each use instead of
// being stored.
std::vector<SmartComponent*> MatrixHighlight::Rows() const
{
    std::vector<SmartComponent*> rows;
    for (const ChildEntry& entry : GetSmartChildren())
        if (entry.mChild != nullptr)
            rows.push_back(entry.mChild.get());
    return rows;
}

void MatrixHighlight::UpdateAfterChildrenLoading()
{
    mHeightAtLoad = getHeight();
    mRows = static_cast<int>(Rows().size());
    // Must come before resizedChildren, which fills only as many tops as this vector already
    // holds.
    mRowTops.assign(static_cast<std::size_t>(mRows), 0);
    resizedChildren();
}

void MatrixHighlight::resizedChildren()
{
    SmartComponent::resizedChildren();
    const std::vector<SmartComponent*> rows = Rows();
    // Without rows the previous geometry stays as it was.
    if (rows.empty())
        return;
    const SmartComponent* first = rows.front();
    mLeft = first->getX();
    mRowHeight = first->getHeight();
    mHalfRowHeight = first->getHeight() / 2;
    // A single column is one cell wide.
    mSpacing = mColumns > 1 ? static_cast<float>(first->getWidth() - first->getHeight()) / static_cast<float>(mColumns - 1)
                            : static_cast<float>(mRowHeight);
    for (std::size_t i = 0; i < mRowTops.size() && i < rows.size(); ++i)
        mRowTops[i] = rows[i]->getY();
    // Columns are spread so that the outer centres lie half a cell inside the row. A first row at
    // x 0, 480 wide and 20 high, with 24 columns has spacing (480 - 20) / 23 = 20 and centres 10,
    // 30, up to 470.
    for (std::size_t i = 0; i < mColumnCentres.size(); ++i)
        mColumnCentres[i] = mRowHeight / 2 + static_cast<int>(static_cast<float>(i) * mSpacing) + mLeft;
}

void MatrixHighlight::onSmartComponentMouseMove(SmartComponent* source, const juce::MouseEvent& event)
{
    // The event is the row's: its x is taken in this component's coordinates.
    const int x = source != nullptr && source != this ? event.getEventRelativeTo(this).x : event.x;
    mPendingColumn = -1;
    const float reach = std::round(mSpacing) * 0.5f;
    // The first match wins: with spacing 20 the reach is 10, so x = 20 lies within reach of
    // centres 10 and 30 and gives column 0.
    for (std::size_t i = 0; i < mColumnCentres.size(); ++i)
        if (static_cast<float>(std::abs(x - mColumnCentres[i])) <= reach)
        {
            mPendingColumn = static_cast<int>(i);
            break;
        }
    // A row is identified by its top edge, not by an index; Paint adds half a row height to it.
    mPendingRowTop = source != nullptr ? source->getY() : 0;
    if (mPendingColumn != mHoveredColumn || mPendingRowTop != mHoveredRowTop)
    {
        mHoveredColumn = mPendingColumn;
        mHoveredRowTop = mPendingRowTop;
        repaint();
    }
    SmartComponent::mouseMove(event);
}

// The hovered cell survives a mouse exit, so on return the crosshair shows at its last place until
// a move changes it.
void MatrixHighlight::mouseEnter(const juce::MouseEvent& event)
{
    mHover = true;
    repaint();
    SmartComponent::mouseEnter(event);
}

void MatrixHighlight::mouseExit(const juce::MouseEvent& event)
{
    mHover = false;
    repaint();
    SmartComponent::mouseExit(event);
}

void MatrixHighlight::Paint(juce::Graphics& graphics)
{
    if (mColumnCentres.empty() || mRowTops.empty())
        return;
    const float t = static_cast<float>(getHeight()) * 0.005f;
    // The column lines stop at the middle of the last row, which is taken to be the lowest: top
    // 380 and height 20 end them at 390.
    const float bottom = static_cast<float>(mRowTops.back() + mHalfRowHeight);
    const float width = static_cast<float>(getWidth());
    const float halfRow = static_cast<float>(mRowHeight / 2);
    graphics.setColour(mColour);
    for (int centre : mColumnCentres)
        graphics.drawLine(static_cast<float>(centre), 0.0f, static_cast<float>(centre), bottom, t);
    for (int top : mRowTops)
        graphics.drawLine(0.0f, static_cast<float>(top) + halfRow, width, static_cast<float>(top) + halfRow, t);

    // Without hover the crosshair is still drawn, but in a transparent colour.
    graphics.setColour(mHover ? mHighlightColour : juce::Colours::transparentWhite);
    if (mHoveredColumn >= 0 && mHoveredColumn < static_cast<int>(mColumnCentres.size()))
    {
        const float centre = static_cast<float>(mColumnCentres[static_cast<std::size_t>(mHoveredColumn)]);
        graphics.drawLine(centre, 0.0f, centre, bottom, 2.0f * t);
    }
    // The row line does not depend on the column: with column -1 it is drawn alone.
    const float y = static_cast<float>(mHoveredRowTop) + halfRow;
    graphics.drawLine(0.0f, y, width, y, 2.0f * t);
}

} // namespace Velmora::JuceVelmoraLib
