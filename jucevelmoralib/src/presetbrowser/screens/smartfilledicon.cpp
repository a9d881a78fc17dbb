/*
 * Builds the column from its layout node and swaps an item's background image whenever
 * RefreshItemState hands UpdateItem a new text, which is read as a file path.
 */
#include "jucevelmoralib/src/presetbrowser/screens/smartfilledicon.h"

#include "jucevelmoralib/src/presetbrowser/screens/filteritem.h"

#include <filesystem>

namespace Velmora::JuceVelmoraLib {

std::unique_ptr<SmartComponent> SmartFilledIcon::Create(const XmlNode* node, const std::string& name,
                                                        DirovirarizOV::UIBuilderContext& context)
{
    auto column = std::make_unique<SmartFilledIcon>(name, ReadAttributes(node, name, context));
    column->setSize(column->getWidth(), column->GetAttributes().itemHeight);
    return column;
}

void SmartFilledIcon::UpdateItem(FilterItem* item, const std::string& text, bool, bool)
{
    // An item already showing this path is left alone, so repeated refreshes don't reload the
    // file.
    if (item == nullptr || item->GetBackgroundImagePath() == text)
        return;
    std::error_code error;
    // The error_code overload reports an unreadable path as false instead of throwing.
    if (!text.empty() && std::filesystem::is_regular_file(text, error))
    {
        if (item->LoadNamedImage("bg-image", text, false))
            item->SetSizeFromImage("bg-image");
    }
    else
        item->ClearBackgroundImage();
}

} // namespace Velmora::JuceVelmoraLib
