/*
 * Turns mouse drags into edits of a child envelope editor, one grid column at a time. Once the
 * children are loaded, the drawer finds its editor and shape tool by name and listens to both.
 * Holding Shift makes the editor let clicks through, so drags arrive here: a new column is first
 * prepared by Rebuild, then DrawShape moves its points on each event, while a right-button drag
 * erases. The column number, its point indices and the cached handle centres are shared state, and
 * edits that do not come from this class drop the column so that the next drag event prepares it
 * again.
 */
#include "jucevelmoralib/src/widgets/mseg/msegshapedrawer.h"

#include "basictools/cexception.h"
#include "jucevelmoralib/src/dirovirarizov/uibuildercontext.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"
#include "jucevelmoralib/src/velmoraimagemanager.h"
#include "jucevelmoralib/src/widgets/mseg/msegshapetool.h"

#include <algorithm>
#include <cmath>

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

namespace {

constexpr const char* kLocation = "Velmora::JuceVelmoraLib::MsegShapeDrawer";
constexpr int kPenImage = 13;
constexpr int kEraserImage = 14;

// Sets a flag for the life of the scope.
struct EditingScope
{
    // Keeps the earlier value and puts it back on exit, so a nested scope does not clear the flag
    // of the outer one.
    explicit EditingScope(bool& flag) : mFlag(flag), mWas(flag) { mFlag = true; }
    ~EditingScope() { mFlag = mWas; }
    bool& mFlag;
    bool mWas;
};

} // namespace

MsegShapeDrawer::MsegShapeDrawer(const std::string& name, int gridSize, std::string editorName, std::string toolName)
    : SmartComponent(name)
    , DirovirarizOV::ISmartComponentListener(name)
    , mGridSize(gridSize)
    , mEditorName(std::move(editorName))
    , mToolName(std::move(toolName))
{
}

MsegShapeDrawer::~MsegShapeDrawer()
{
    // Both pointers are reset in onSmartComponentDeleted, so a child that died before the drawer
    // is not called here. The editor holds this object in two listener lists and must be removed
    // from both.
    if (mEditor != nullptr)
    {
        mEditor->RemoveSmartComponentListener(this);
        mEditor->RemoveEnvelopeListener(this);
    }
    if (mTool != nullptr)
        mTool->RemoveSmartComponentListener(this);
}

std::unique_ptr<SmartComponent> MsegShapeDrawer::Create(const XmlNode* node, const std::string& name,
                                                        UIBuilderContext& context)
{
    const XmlNode* style = GetPredefinedStyleNode(node, context);
    const std::string editor = GetRequiredAttributeString("mseg-comp", node, style, context.mStringConstants, "");
    const std::string tool = GetRequiredAttributeString("tool-comp", node, style, context.mStringConstants, "");
    if (GetNodeAttribute("grid-size", node, style) == nullptr)
        throw CException("Attribute (grid-size) required not defined", kLocation, __LINE__);
    const float grid = GetBoundedFloatAttribute("grid-size", node, context, 1.0e7f, 0.0f);
    // The test uses the truncated value, since that is what becomes the column count: 4.9 gives 4
    // columns, while 0.5 gives 0 and throws.
    if (static_cast<int>(grid) <= 0)
        throw CException("[Shape drawer] Grid attribute must be positive.", kLocation, __LINE__);
    return std::make_unique<MsegShapeDrawer>(name, static_cast<int>(grid), editor, tool);
}

void MsegShapeDrawer::UpdateAfterChildrenLoading()
{
    SmartComponent* editorChild = FindSmartChild(mEditorName, false);
    if (editorChild == nullptr)
        throw CException("[Shape drawer] " + mEditorName + " not existing", kLocation, __LINE__);
    auto* editor = dynamic_cast<IMultiPointEnvelopeEditor*>(editorChild);
    if (editor == nullptr)
        throw CException("[Shape drawer] " + mEditorName + " is not an IMultiPointEnvelopeEditor.", kLocation,
                         __LINE__);
    // Stored before the tool is looked up: if a later check throws, the destructor still finds the
    // editor and removes its listeners.
    mEditor = editor;
    mEditor->AddSmartComponentListener(this);
    mEditor->AddEnvelopeListener(this);
    RebuildPositions();

    SmartComponent* toolChild = FindSmartChild(mToolName, false);
    if (toolChild == nullptr)
        throw CException("[Shape drawer] " + mToolName + " not existing", kLocation, __LINE__);
    auto* tool = dynamic_cast<MsegShapeTool*>(toolChild);
    if (tool == nullptr)
        throw CException("[Shape drawer] " + mToolName + " is not an MsegShapeTool.", kLocation, __LINE__);
    mTool = tool;
    mTool->AddSmartComponentListener(this);

    VelmoraImageManager* images = VelmoraImageManager::GetInstance();
    const auto pen = images->GetImage(kPenImage);
    const auto eraser = images->GetImage(kEraserImage);
    // The hot spot is the image's bottom left pixel. Without a valid image the cursor stays the
    // default one.
    if (pen != nullptr && pen->isValid())
        mPen = juce::MouseCursor(*pen, 0, pen->getHeight() - 1);
    if (eraser != nullptr && eraser->isValid())
        mEraser = juce::MouseCursor(*eraser, 0, eraser->getHeight() - 1);
    mHasCursorImages = pen != nullptr && pen->isValid() && eraser != nullptr && eraser->isValid();
    // The tool starts hidden; mouseEnter opens it.
    mTool->CloseComponent("");
}

// Gives the middle of a point's handle in editor coordinates, or (-1, -1) when there is no editor
// or no such point.
juce::Point<int> MsegShapeDrawer::CentreOf(int index) const
{
    if (mEditor == nullptr || index < 0 || index >= mEditor->GetPointCount())
        return {-1, -1};
    const DraggablePoint* point = mEditor->GetPoint(index);
    if (point == nullptr)
        return {-1, -1};
    return {point->getX() + point->getWidth() / 2, point->getY() + point->getWidth() / 2};
}

void MsegShapeDrawer::RebuildPositions()
{
    // Entry i of the cache belongs to point i of the editor, an order the listener methods below
    // maintain.
    mPositions.clear();
    if (mEditor == nullptr)
        return;
    for (int i = 0; i < mEditor->GetPointCount(); ++i)
        mPositions.push_back(CentreOf(i));
}

void MsegShapeDrawer::ForgetColumn()
{
    // No real column is negative, so -1 makes the next left drag event differ from the current
    // column and run Rebuild.
    mCurrentColumn = -1;
    mRange.clear();
    mRangeComplete = false;
}

// ---- envelope listener ----------------------------------------------------------------------

void MsegShapeDrawer::PointAdded(int index)
{
    // Only edits from elsewhere drop the column. During Rebuild this would empty mRange while its
    // loops still use it.
    if (!mEditing)
        ForgetColumn();
    // An index equal to the size is a plain append; beyond that the cache is out of step with the
    // editor and is read anew.
    if (index < 0 || index > static_cast<int>(mPositions.size()))
    {
        RebuildPositions();
        return;
    }
    mPositions.insert(mPositions.begin() + index, CentreOf(index));
}

// Returns false, the answer that refuses a removal, for an index without a cached position;
// otherwise drops the entry so that later ones move down with their points.
bool MsegShapeDrawer::PointRemoved(int index)
{
    if (index < 0 || index >= static_cast<int>(mPositions.size()))
        return false;
    if (!mEditing)
        ForgetColumn();
    mPositions.erase(mPositions.begin() + index);
    return true;
}

void MsegShapeDrawer::PointPositionChanged(DraggablePoint*, int index)
{
    if (!mEditing)
        ForgetColumn();
    if (index >= 0 && index < static_cast<int>(mPositions.size()))
        mPositions[static_cast<std::size_t>(index)] = CentreOf(index);
}

// ---- component listener ---------------------------------------------------------------------

void MsegShapeDrawer::onSmartComponentDeleted(SmartComponent* component)
{
    // The drawer listens to two components only, so whatever is not the editor is the tool.
    if (component == mEditor)
    {
        mEditor = nullptr;
        mPositions.clear();
        ForgetColumn();
    }
    else
        mTool = nullptr;
}

void MsegShapeDrawer::onSmartComponentMouseEnter(SmartComponent* component, const juce::MouseEvent&)
{
    // JUCE sends modifier key changes to the component with keyboard focus, so the drawer needs
    // the focus to notice Shift while the pointer is over the editor.
    if (component != mEditor || hasKeyboardFocus(false))
        return;
    setWantsKeyboardFocus(true);
    grabKeyboardFocus();
}

void MsegShapeDrawer::onSmartComponentMouseExit(SmartComponent* component, const juce::MouseEvent& event)
{
    if (component != mEditor || !hasKeyboardFocus(false))
        return;
    // The editor also reports an exit when it stops taking clicks and the drawer becomes the
    // target under the pointer. The focus must stay then, or the release of Shift would go
    // unnoticed.
    const juce::Point<int> at = event.getEventRelativeTo(this).getPosition();
    if (getLocalBounds().contains(at))
        return;
    setWantsKeyboardFocus(false);
    giveAwayKeyboardFocus();
}

// ---- modes and mouse ------------------------------------------------------------------------

void MsegShapeDrawer::SetEditorTakesClicks(bool takes)
{
    // Both arguments change together, as the editor's child components would otherwise go on
    // catching the mouse over their own areas.
    if (mEditor != nullptr)
        mEditor->setInterceptsMouseClicks(takes, takes);
}

void MsegShapeDrawer::modifierKeysChanged(const juce::ModifierKeys& modifiers)
{
    Guarded("MsegShapeDrawer::modifierKeysChanged", [&] {
        if (modifiers.isShiftDown())
        {
            SetEditorTakesClicks(false);
            setMouseCursor(mPen);
            return;
        }
        SetEditorTakesClicks(true);
        if (mTool != nullptr && mTool->isVisible())
            mTool->CloseComponent("");
    });
}

void MsegShapeDrawer::mouseEnter(const juce::MouseEvent& event)
{
    SmartComponent::mouseEnter(event);
    Guarded("MsegShapeDrawer::mouseEnter", [&] {
        if (mTool == nullptr || mTool->isVisible())
            return;
        // Places the tool above the pointer with a gap of 10 pixels: an enter at (200, 100) with a
        // tool 30 high puts its corner at (190, 60).
        mTool->setTopLeftPosition(event.x - 10, event.y - mTool->getHeight() - 10);
        mTool->OpenComponent("");
    });
}

void MsegShapeDrawer::mouseDown(const juce::MouseEvent& event)
{
    SmartComponent::mouseDown(event);
    if (event.mods.isRightButtonDown())
        setMouseCursor(mEraser);
    if (mTool != nullptr && mTool->isVisible())
        mTool->CloseComponent("");
}

void MsegShapeDrawer::mouseUp(const juce::MouseEvent& event)
{
    SmartComponent::mouseUp(event);
    setMouseCursor(mPen);
    // The next drag looks at the envelope afresh.
    ForgetColumn();
}

void MsegShapeDrawer::mouseDrag(const juce::MouseEvent& event)
{
    SmartComponent::mouseDrag(event);
    Guarded("MsegShapeDrawer::mouseDrag", [&] {
        const int w = getWidth();
        const int h = getHeight();
        if (mEditor == nullptr || w <= 0 || h < 0 || mGridSize <= 0)
            return;
        const double grid = static_cast<double>(mGridSize);
        // With a width of 400 and 4 columns, x = 150 gives 1.5 and so column 1. The clamp covers
        // drags that leave the drawer: x = -5 gives column 0, x = 400 gives column 3.
        const int column =
            std::clamp(static_cast<int>(std::floor(static_cast<double>(event.x) / w * grid)), 0, mGridSize - 1);
        const bool right = event.mods.isRightButtonDown();
        int xs = 0;
        int xe = 0;
        if (right)
        {
            // Erasing ignores the grid and covers the span from the press to the pointer, in
            // whichever direction the drag went.
            xs = std::min(event.getMouseDownX(), event.x);
            xe = std::max(event.getMouseDownX(), event.x);
        }
        else
        {
            // A column's right edge is computed by the same expression as its neighbour's left
            // edge, so both round to the same pixel. Column 1 of 4 over 400 pixels spans 100 to
            // 200.
            xs = static_cast<int>(column / grid * w);
            xe = static_cast<int>((column + 1) / grid * w);
        }
        if (right)
        {
            Rebuild(column, xs, xe, true);
            return;
        }
        // Rebuilding happens only on entering a column. If it failed, mCurrentColumn is set all
        // the same, so further events there do not try again until the column changes or is
        // forgotten.
        if (column != mCurrentColumn)
            Rebuild(column, xs, xe, false);
        DrawShape(column, xs, xe, std::clamp(event.y, 0, h));
    });
}

// Takes xs and xe in drawer coordinates. For drawing it leaves a block of consecutive points in
// mRange: left edge, two shape points, right edge. The outer two keep the height of the curve
// outside the column, so drawing does not bend its neighbours.
void MsegShapeDrawer::Rebuild(int column, int xs, int xe, bool erase)
{
    const EditingScope editing(mEditing);
    // Editor coordinates: the editor may sit anywhere inside the drawer.
    const int ox = mEditor->getX();
    const int oy = mEditor->getY();
    const int h = getHeight();
    xs -= ox;
    xe -= ox;
    mCurrentColumn = column;
    mRange.clear();
    mRangeComplete = false;
    RebuildPositions();
    const int n = static_cast<int>(mPositions.size());
    float ys = 0.0f;
    float ye = 0.0f;
    // Index of the last point left of the column, which tells where new points will be inserted
    // when the column has none.
    int lastLeft = -1;
    for (int i = 0; i < n; ++i)
    {
        const juce::Point<int> p = mPositions[static_cast<std::size_t>(i)];
        // Both ends count, so points stacked on a border belong to the columns on either side of
        // it.
        if (xs <= p.x && p.x <= xe)
            mRange.push_back(i);
        if (i + 1 >= n)
            continue;
        const juce::Point<int> q = mPositions[static_cast<std::size_t>(i + 1)];
        const IMultiPointEnvelopeEditor::BendableSegment* handle =
            i < mEditor->GetPointCount() - 1 ? mEditor->GetSegmentHandle(i) : nullptr;
        const float bend =
            handle != nullptr ? std::clamp(handle->GetBend(), -mEditor->GetMaxBend(), mEditor->GetMaxBend()) : 0.0f;
        auto height = [&](int x) {
            return ComputeBentSegmentValue(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(q.x),
                                           static_cast<float>(q.y), static_cast<float>(x), bend);
        };
        // The strict test on the left picks the segment that arrives at xs. With points at (100,
        // 200) and (100, 50) and xs = 100, the height is 200, that of the curve before the jump.
        if (p.x < xs && xs <= q.x)
        {
            ys = height(xs);
            lastLeft = i;
        }
        // The mirrored case: the segment that leaves xe to the right, so a jump on the right
        // border gives the height after it.
        if (p.x <= xe && xe < q.x)
            ye = height(xe);
    }
    if (erase)
    {
        // Goes from the highest index down, since each removal shifts the indices above it.
        for (auto it = mRange.rbegin(); it != mRange.rend(); ++it)
            mEditor->RemovePoint(*it, true);
        mRange.clear();
        return;
    }
    // Column 0 has nothing to its left and so needs no left edge point: its first point is already
    // part of the shape.
    const std::size_t needed = column == 0 ? 3u : 4u;
    bool complete = true;
    while (mRange.size() < needed)
    {
        // The block grows by one index at its end, wherever inside it the new point lands. An
        // empty column after point 0 becomes 1, 2, 3, 4.
        const int expected = mRange.empty() ? lastLeft + 1 : mRange.back() + 1;
        const int before = mEditor->GetPointCount();
        // The position is provisional, just inside the column; the moves further down and in
        // DrawShape give the final one.
        const int added = mEditor->AddPoint(xs + 1, 0, 0.5f, 0.5f, true);
        if (added < 0 || mEditor->GetPointCount() != before + 1)
        {
            complete = false; // the editor is full
            break;
        }
        mRange.push_back(expected);
    }
    while (complete && mRange.size() > needed)
    {
        const int before = mEditor->GetPointCount();
        // Removes the last but one, so the right edge point survives and takes the lower index.
        // Indices 1 to 6 lose 5, then 4, and leave 1 to 4.
        mEditor->RemovePoint(mRange.back() - 1, true);
        if (mEditor->GetPointCount() != before - 1)
        {
            complete = false; // the removal was refused
            break;
        }
        mRange.pop_back();
    }
    // The shape step moves only points the range really holds, in one block of the envelope.
    const int count = mEditor->GetPointCount();
    for (std::size_t k = 0; complete && k < mRange.size(); ++k)
        if (mRange[k] < 0 || mRange[k] >= count || (k > 0 && mRange[k] != mRange[k - 1] + 1))
            complete = false;
    mRangeComplete = complete;
    if (!complete)
        return;
    // The drawer's top and bottom in editor coordinates: an editor 20 pixels down in a drawer 200
    // high gives -20 and 180.
    const int top = -oy;
    const int bottom = h - oy;
    // In the first column ys is not measured, as no segment arrives from the left, so the edge
    // move is left out; the last column does the same with ye.
    if (column != 0)
        mEditor->MovePoint(xs, std::clamp(static_cast<int>(ys), top, bottom), mRange.front(), true, false);
    if (column != mGridSize - 1)
        mEditor->MovePoint(xe, std::clamp(static_cast<int>(ye), top, bottom), mRange.back(), true, false);
    RebuildPositions();
}

// Moves the two shape points to the column's borders at the heights the tool's shape asks for.
// Here xs and xe are still drawer coordinates, so the editor's offset is taken off at each move.
void MsegShapeDrawer::DrawShape(int column, int xs, int xe, int y)
{
    if (!mRangeComplete || mTool == nullptr)
        return;
    const EditingScope editing(mEditing);
    const int h = getHeight();
    // Pixel heights grow downwards, so h is the bottom; a ramp runs between the pointer's height
    // and there.
    int a = h;
    int b = h;
    switch (mTool->GetSelectedShape())
    {
    case 0: a = b = y; break;
    case 1: a = y; b = h; break;
    case 2: a = h; b = y; break;
    default: break;
    }
    // Skips the left edge point, which column 0 does not have.
    const std::size_t first = column != 0 ? 1u : 0u;
    if (first + 1 >= mRange.size())
        return;
    const int ox = mEditor->getX();
    const int oy = mEditor->getY();
    mEditor->MovePoint(xs - ox, std::clamp(a, 0, h) - oy, mRange[first], true, false);
    mEditor->MovePoint(xe - ox, std::clamp(b, 0, h) - oy, mRange[first + 1], true, false);
    RebuildPositions();
}

} // namespace Velmora::JuceVelmoraLib
