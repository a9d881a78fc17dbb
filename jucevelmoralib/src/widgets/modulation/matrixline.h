#pragma once

// One row of a modulation matrix: a parameter whose integer value is a bit field, one bit per
// column, drawn as "on" and "off" cell images; a click toggles the cell's bit. Only the columns
// of the mask exist. Mouse moves (and, with mouse-to-parent, enter and exit) go to the parent.

#include "jucevelmoralib/src/dirovirarizov/iviewcontrolled.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"

#include <string>

namespace Velmora::JuceVelmoraLib {

struct MatrixLineAttributes
{
    std::string onImage;
    std::string offImage;
    int mask = 0;
    int columns = 24;
    bool mouseToParent = true;
};

class MatrixLine : public SmartComponent, public IViewControlled
{
public:
    static constexpr int kMaxColumns = 24;

    MatrixLine(const std::string& name, const MatrixLineAttributes& attributes, IParameterControllerGenerator* generator,
               std::uint32_t paramId);
    ~MatrixLine() override;

    // Factory of "matrixline".
    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& name,
                                                  DirovirarizOV::UIBuilderContext& context);
    // A "nb-column" outside 1..24 is refused (CException).
    static MatrixLineAttributes GetMatrixLineAttribute(const XmlNode* node, const std::string& name,
                                                       DirovirarizOV::UIBuilderContext& context);
    // The low `columns` bits of the mask (columns within 1..24).
    static int CutMask(long long mask, int columns);

    void mouseMove(const juce::MouseEvent& event) override;
    void mouseEnter(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void UpdateAfterChildrenLoading() override;
    void Paint(juce::Graphics& graphics) override;
    void resizedChildren() override;
    bool IsMouseOverOrForced() override;
    void UpdateViewFromModel(std::uint32_t paramId) override;

    // The existing column under x, or -1.
    int ColumnAt(int x) const;
    int GetMask() const { return mMask; }
    int GetColumnCount() const { return mColumns; }
    float GetSpacing() const { return mSpacing; }
    int GetLastWrittenValue() const { return mLastValue; }

private:
    int Value();
    void DrawCell(juce::Graphics& graphics, int x, const std::string& imageName);

    int mLastValue = 0;
    std::uint32_t mParamId = 0;
    int mMask = 0;
    int mColumns = 24;
    float mSpacing = 0.0f;
    int mCellSize = 0;
    int mHalfCell = 0;
    bool mMouseToParent = true;
};

} // namespace Velmora::JuceVelmoraLib
