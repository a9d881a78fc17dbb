#pragma once

// A drawing mode over a multi-point envelope editor: the area is split into "grid-size" equal
// columns; a Shift-drag with the left button rewrites each column under the pointer into the
// shape chosen on the shape tool (flat, falling or rising), a right-button drag erases the points
// between the press and the pointer. Pen and eraser cursors show the mode.

#include "jucevelmoralib/src/dirovirarizov/ismartcomponentlistener.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"
#include "jucevelmoralib/src/widgets/curves/imultipointenvelopeeditor.h"

#include <memory>
#include <vector>

namespace Velmora::JuceVelmoraLib {

class MsegShapeTool;

class MsegShapeDrawer : public SmartComponent,
                        public IMultiPointEnvelopeEditor::EnvelopeListener,
                        public DirovirarizOV::ISmartComponentListener
{
public:
    MsegShapeDrawer(const std::string& name, int gridSize, std::string editorName, std::string toolName);
    ~MsegShapeDrawer() override;

    // Factory of "msegshapedrawer".
    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& name,
                                                  DirovirarizOV::UIBuilderContext& context);

    void UpdateAfterChildrenLoading() override;
    void modifierKeysChanged(const juce::ModifierKeys& modifiers) override;
    void mouseEnter(const juce::MouseEvent& event) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;

    // ---- envelope listener ----
    void PointAdded(int index) override;
    bool PointRemoved(int index) override;
    void PointPositionChanged(DraggablePoint* point, int index) override;

    // ---- component listener ----
    void onSmartComponentClicked(SmartComponent*, const juce::MouseEvent&) override {}
    void onSmartComponentDeleted(SmartComponent* component) override;
    void onSmartComponentMouseEnter(SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentMouseExit(SmartComponent* component, const juce::MouseEvent& event) override;

    int GetGridSize() const { return mGridSize; }
    int GetCurrentColumn() const { return mCurrentColumn; }
    const std::vector<int>& GetRangeIndices() const { return mRange; }
    // Handle centres of the editor's points, in the editor's coordinates.
    const std::vector<juce::Point<int>>& GetPointPositions() const { return mPositions; }
    IMultiPointEnvelopeEditor* GetEditor() const { return mEditor; }
    MsegShapeTool* GetTool() const { return mTool; }
    const juce::MouseCursor& GetPenCursor() const { return mPen; }
    const juce::MouseCursor& GetEraserCursor() const { return mEraser; }
    bool HasCursorImages() const { return mHasCursorImages; }

private:
    juce::Point<int> CentreOf(int index) const;
    void RebuildPositions();
    void ForgetColumn();
    // The column's points made up again (left button) or erased (right button).
    void Rebuild(int column, int xs, int xe, bool erase);
    void DrawShape(int column, int xs, int xe, int y);
    void SetEditorTakesClicks(bool takes);

    IMultiPointEnvelopeEditor* mEditor = nullptr; // child, not owned
    MsegShapeTool* mTool = nullptr;               // child, not owned
    juce::MouseCursor mPen;
    juce::MouseCursor mEraser;
    bool mHasCursorImages = false;
    int mGridSize;
    std::string mEditorName;
    std::string mToolName;
    std::vector<juce::Point<int>> mPositions;
    int mCurrentColumn = -1;
    std::vector<int> mRange;
    // The column's points are the shape's (false after a refused point).
    bool mRangeComplete = false;
    // Set while this drawer edits the envelope, so its own edits do not forget the column.
    bool mEditing = false;
};

} // namespace Velmora::JuceVelmoraLib
