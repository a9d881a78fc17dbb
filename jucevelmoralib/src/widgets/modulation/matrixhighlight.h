#pragma once

// The parent of the rows of a modulation matrix: draws grid lines through the cell centres and,
// while the mouse is over the matrix, a thicker crosshair through the hovered column and row
// (the rows pass their mouse moves on to it).

#include "jucevelmoralib/src/dirovirarizov/ismartcomponentlistener.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"

#include <vector>

namespace Velmora::JuceVelmoraLib {

class MatrixHighlight : public SmartComponent, public DirovirarizOV::ISmartComponentListener
{
public:
    // columns within 0..24.
    MatrixHighlight(const std::string& name, int columns, juce::Colour colour, juce::Colour highlightColour);
    ~MatrixHighlight() override;

    // Factory of "matrixhighlight"; a "columns" outside 0..24 is refused (CException).
    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& name,
                                                  DirovirarizOV::UIBuilderContext& context);

    void mouseEnter(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    void UpdateAfterChildrenLoading() override;
    void Paint(juce::Graphics& graphics) override;
    void resizedChildren() override;

    void onSmartComponentClicked(SmartComponent*, const juce::MouseEvent&) override {}
    void onSmartComponentMouseEnter(SmartComponent*, const juce::MouseEvent&) override { mHover = true; }
    void onSmartComponentMouseExit(SmartComponent*, const juce::MouseEvent&) override { mHover = false; }
    void onSmartComponentMouseMove(SmartComponent* source, const juce::MouseEvent& event) override;

    int GetHoveredColumn() const { return mHoveredColumn; }
    int GetHoveredRowTop() const { return mHoveredRowTop; }
    bool IsHovered() const { return mHover; }
    const std::vector<int>& GetColumnCentres() const { return mColumnCentres; }
    const std::vector<int>& GetRowTops() const { return mRowTops; }

private:
    std::vector<SmartComponent*> Rows() const;

    int mColumns = 0;
    int mRows = 0;
    int mHoveredColumn = -1;
    int mHoveredRowTop = 0;
    int mPendingColumn = -1;
    int mPendingRowTop = 0;
    float mSpacing = 0.0f;
    int mRowHeight = 0;
    int mHalfRowHeight = 0;
    int mLeft = 0;
    std::vector<int> mColumnCentres;
    std::vector<int> mRowTops;
    int mHeightAtLoad = 0;
    juce::Colour mColour;
    juce::Colour mHighlightColour;
    bool mHover = false;
};

} // namespace Velmora::JuceVelmoraLib
