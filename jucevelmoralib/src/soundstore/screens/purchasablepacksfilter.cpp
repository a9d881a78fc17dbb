/*
 * Fills the rows of the store's pack list from the controller's catalogue. The factory builds the
 * column only when the GUI's preset manager holds a store controller; loading then settles the
 * price colours and looks for the enclosing zoomable view. After that, an item update looks its
 * pack up by name and writes texts and colours into the item's named drawables. Items filled
 * before loading would get the price colours' default, transparent black.
 */
#include "jucevelmoralib/src/soundstore/screens/purchasablepacksfilter.h"

#include "basictools/cexception.h"
#include "jucevelmoralib/src/dirovirarizov/jucestring.h"
#include "jucevelmoralib/src/presetbrowser/screens/filteritem.h"
#include "jucevelmoralib/src/soundstore/screens/soundstore.h"
#include "jucevelmoralib/src/soundstore/soundstorecontroller.h"
#include "jucevelmoralib/src/widgets/containers/zoomablecomponent.h"

#include <cmath>
#include <stdexcept>

namespace Velmora::JuceVelmoraLib {

namespace {

// The first drawable of that name decides: if it is of another type the result is null, even when
// an ADrawable of the same name follows.
ADrawable* FindDrawable(const SmartComponent& component, const std::string& name)
{
    for (const auto& drawable : component.GetDrawables())
        if (drawable->GetName() == name)
            return dynamic_cast<ADrawable*>(drawable.get());
    return nullptr;
}

// Rounded up to a whole pixel: a measured 12.1 gives 13.
int TextWidth(const ADrawable& drawable, const std::string& text)
{
    return static_cast<int>(std::ceil(drawable.GetFont().getStringWidthFloat(ToJuceString(text))));
}

// The text followed by copies of filler until their width passes limit + 2 fillers.
std::string Padded(std::string text, const std::string& filler, int fillerWidth, int limit)
{
    // A filler without width would never bring the sum past the limit, and the loop would not end.
    if (fillerWidth <= 0)
        return text;
    // The sum is the width added before this turn. With a filler of 4 and a limit of 40 it runs
    // from 0 to 48, which appends 13 fillers, 52 pixels in all.
    for (int sum = 0; sum <= limit + 2 * fillerWidth; sum += fillerWidth)
        text += filler;
    return text;
}

} // namespace

PurchasablePacksFilter::PurchasablePacksFilter(const std::string& name, const SmartFilledAttributes& attributes,
                                               SoundStoreController* controller)
    : SmartFilledComponent(name, attributes)
    , mStore(controller)
{
}

std::unique_ptr<SmartComponent> PurchasablePacksFilter::Create(const XmlNode* node, const std::string& name,
                                                               DirovirarizOV::UIBuilderContext& context)
{
    SoundStoreController* controller = SoundStore::FindController(context);
    if (controller == nullptr)
        throw CException("Can't use PurchasablePacksFilter if there's no SoundStoreController !",
                         "Velmora::JuceVelmoraLib::PurchasablePacksFilter::Create", __LINE__);
    auto column = std::make_unique<PurchasablePacksFilter>(name, ReadAttributes(node, name, context), controller);
    column->setSize(column->getWidth(), column->GetAttributes().itemHeight);
    return column;
}

juce::Colour PurchasablePacksFilter::Lighten(juce::Colour colour)
{
    const float q = 10.0f / 11.0f;
    const auto channel = [q](juce::uint8 value) {
        // 64 gives 255 - 191 * 10/11 = 81.36, hence 81; 255 stays 255.
        return static_cast<juce::uint8>(255.0f - static_cast<float>(255 - value) * q);
    };
    return juce::Colour(channel(colour.getRed()), channel(colour.getGreen()), channel(colour.getBlue()),
                        colour.getAlpha());
}

void PurchasablePacksFilter::UpdateAfterChildrenLoading()
{
    SmartFilledComponent::UpdateAfterChildrenLoading();
    // Fallbacks for a price template that is absent or has no colour of its own.
    mPriceColour = GetTextColour();
    mSelectedPriceColour = mAttributes.textActive;
    for (const auto& drawable : mItemTemplates)
        if (drawable->GetName() == "Sound Bank Price 1")
            if (auto* text = dynamic_cast<ADrawable*>(drawable.get()); text != nullptr && IsColourSet(text->GetTextColour()))
            {
                mPriceColour = text->GetTextColour();
                mSelectedPriceColour = Lighten(mPriceColour);
            }
    // The list sits in a zoomable view (its viewport in between).
    juce::Component* ancestor = getParentComponent();
    // Tries the parent, the grandparent and the one above, and keeps the first zoomable view met.
    for (int level = 0; level < 3 && ancestor != nullptr && mZoomable == nullptr; ++level)
    {
        mZoomable = dynamic_cast<ZoomableComponent*>(ancestor);
        ancestor = ancestor->getParentComponent();
    }
    if (mZoomable == nullptr)
        throw std::runtime_error("Cannot found Zoomable Grand-Grand-Parent of  " + GetName());
}

void PurchasablePacksFilter::UpdateItem(FilterItem* item, const std::string& name, bool selected, bool)
{
    if (item == nullptr || mStore == nullptr)
        return;
    const juce::Colour text = selected ? mAttributes.textActive : GetTextColour();
    const StorePackInfo pack = mStore->GetPackInfo(name);
    if (ADrawable* label = FindDrawable(*item, "Sound Bank Name"))
    {
        label->SetTextColour(text);
        label->SetText(pack.name);
    }
    if (ADrawable* count = FindDrawable(*item, "Sound Bank Count"))
    {
        count->SetTextColour(text);
        count->SetText(std::to_string(pack.presetCount) + " presets");
    }
    ADrawable* price1 = FindDrawable(*item, "Sound Bank Price 1");
    ADrawable* price2 = FindDrawable(*item, "Sound Bank Price 2");
    ADrawable* strike = FindDrawable(*item, "Sound Bank Price Strikethrough");
    // Name and count are already written at this point; an item that lacks one of the three price
    // drawables just keeps its price part as it was.
    if (price1 == nullptr || price2 == nullptr || strike == nullptr)
        return;
    price1->SetTextColour(selected ? mSelectedPriceColour : mPriceColour);
    price2->SetTextColour(text);
    strike->SetTextColour(text);
    // Tested before the offer, so an installed pack shows no price even while it is discounted.
    if (mStore->IsPackInstalledById(pack.productId))
    {
        price1->SetText("");
        strike->SetText("");
        price2->SetText("Installed");
    }
    else if (pack.price != pack.basePrice && !pack.discount.empty())
    {
        // The base price's width sets the length of both fillings: the blanks after the price and
        // the dashes of the strike each run past it by more than two of their own characters.
        const int width = TextWidth(*price2, pack.basePrice);
        price1->SetText(Padded(pack.price, " ", TextWidth(*price1, " "), width));
        price2->SetText(pack.basePrice);
        strike->SetText(Padded("", "-", TextWidth(*strike, "-"), width));
    }
    else
    {
        // Emptied because an item that showed an offer before would otherwise keep its price and
        // dashes.
        price1->SetText("");
        strike->SetText("");
        price2->SetText(pack.price);
    }
}

} // namespace Velmora::JuceVelmoraLib
