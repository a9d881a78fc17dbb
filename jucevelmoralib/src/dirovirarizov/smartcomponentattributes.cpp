// Reading the common attributes of a component element of the GUI description.

#include "basictools/cexception.h"
#include "basictools/expr/arithmeticexpression.h"
#include "basictools/numbertools.h"
#include "jucevelmoralib/src/adrawableimage.h"
#include "jucevelmoralib/src/dialogs/drawableline.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"
#include "jucevelmoralib/src/dirovirarizov/uibuildercontext.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"
#include "jucevelmoralib/src/velmoraimagemanager.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

namespace {

constexpr const char* kSource = "jucevelmoralib/src/dirovirarizov/smartcomponent";
constexpr const char* kScale = "scale";

std::string Value(const XmlAttribute* attribute)
{
    return std::string(attribute->value(), attribute->value_size());
}

std::string Fixed(double value)
{
    char text[64];
    Velmora::SnprintfC(text, sizeof(text), "%f", value);
    return text;
}

[[noreturn]] void Fail(const std::string& message, int line)
{
    throw CException(message, kSource, line);
}

std::map<std::string, SmartComponent::DrawableFactory>& DrawableFactories()
{
    static std::map<std::string, SmartComponent::DrawableFactory> factories = {
        {"drawable",
         [](const XmlNode* node, const std::string& title, SmartComponent* owner, UIBuilderContext* context) {
             auto drawable = std::make_unique<ADrawable>(title);
             drawable->SetSize(owner->getWidth(), owner->getHeight());
             ADrawable::GetDrawableAttribute(node, drawable.get(), context, false);
             return std::unique_ptr<IDrawable>(std::move(drawable));
         }},
        {"line",
         [](const XmlNode* node, const std::string& title, SmartComponent* owner, UIBuilderContext* context) {
             auto line = std::make_unique<DrawableLine>(title);
             line->SetParentSize(owner->getWidth(), owner->getHeight());
             DrawableLine::GetDrawableLineAttribute(node, line.get(), *context);
             return std::unique_ptr<IDrawable>(std::move(line));
         }},
        {"drawable-image",
         [](const XmlNode* node, const std::string& title, SmartComponent* owner, UIBuilderContext* context) {
             auto image = std::make_unique<DrawableImage>(title);
             image->SetSize(owner->getWidth(), owner->getHeight());
             DrawableImage::GetDrawableImageAttribute(node, image.get(), context);
             return std::unique_ptr<IDrawable>(std::move(image));
         }},
    };
    return factories;
}

// "disable": "0"/"1", a number constant (rounded), or the XML boolean reader.
bool ReadDisable(const XmlAttribute* attribute, const std::string& nodeName, const UIBuilderContext& context)
{
    const std::string value = Value(attribute);
    if (value == "0")
        return false;
    if (value == "1")
        return true;
    const std::string resolved = ResolveConstants(value, context.mStringConstants);
    if (const auto it = context.mNumberConstants.find(resolved); it != context.mNumberConstants.end())
        return std::lround(it->second) != 0;
    return XmlTools::ReadBoolAttribute(attribute, nodeName);
}

} // namespace

void SmartComponent::RegisterDrawableFactory(const std::string& elementName, DrawableFactory factory)
{
    DrawableFactories()[elementName] = std::move(factory);
}

void SmartComponent::GetSmartComponentAttribute(const XmlNode* node, SmartComponent* component, UIBuilderContext* context)
{
    UIBuilderContext& ctx = *context;
    std::map<std::string, double>& numbers = ctx.mNumberConstants;
    const std::string name = component->GetName();
    const std::string nodeName(node->name(), node->name_size());

    // 1. style
    const XmlNode* style = GetPredefinedStyleNode(node, ctx);
    auto attr = [&](const char* attributeName) {
        if (ctx.mRecordElementNames)
            ctx.mUsedElementNames.insert(attributeName);
        return GetNodeAttribute(attributeName, node, style);
    };
    auto expression = [&](const XmlAttribute* a) { return ArithmeticExpression::evaluate(Value(a), numbers); };
    auto boolean = [&](const XmlAttribute* a) { return XmlTools::ReadBoolAttribute(a, nodeName); };
    auto colour = [&](const XmlAttribute* a) { return AColour::GetColourFromAttribute(a, ctx); };

    // 2. parent constants
    juce::Component* parent = component->getParentComponent();
    if (parent != nullptr)
    {
        numbers["PW"] = parent->getWidth();
        numbers["PH"] = parent->getHeight();
        if (auto* smartParent = dynamic_cast<SmartComponent*>(parent); smartParent != nullptr && !smartParent->mChildren.empty())
        {
            const SmartComponent* previous = smartParent->GetLastSmartChild();
            if (previous == nullptr)
                Fail("Error when getting previous component of component " + name, 1193);
            numbers["PXB"] = previous->getX();
            numbers["PXE"] = previous->getX() + previous->getWidth();
            numbers["PYB"] = previous->getY();
            numbers["PYE"] = previous->getY() + previous->getHeight();
        }
    }

    // 3. image size
    double imgW = 0.0;
    double imgH = 0.0;
    if (const XmlAttribute* bg = attr("bg-image"))
    {
        const std::string path = ResolveConstants(Value(bg), ctx.mStringConstants);
        if (!component->LoadNamedImage("bg-image", path, true))
            Fail("Can't find background image " + Value(bg) + " for component " + name, 1214);
        component->SetSizeFromImage("bg-image");
        component->LoadNamedImage("bg-image-hover", path, true);
        const std::string resolved = component->GetBackgroundImagePath();
        const std::size_t dot = resolved.find_last_of('.');
        int w = -1;
        int h = -1;
        if (dot != std::string::npos && resolved.substr(dot) == ".svg")
        {
            if (juce::Drawable* drawable = VelmoraImageManager::GetInstance()->GetDrawable(resolved))
            {
                w = static_cast<int>(drawable->getDrawableBounds().getWidth());
                h = static_cast<int>(drawable->getDrawableBounds().getHeight());
            }
        }
        else if (!component->GetNamedImageSize("bg-image", w, h))
        {
            w = -1;
            h = -1;
        }
        imgW = w;
        imgH = h;
    }
    else
    {
        imgW = component->getWidth();
        imgH = component->getHeight();
    }
    double w = imgW;
    double h = imgH;
    double x = -1.0;
    double y = -1.0;

    // 4. offsets
    const XmlAttribute* offsetX = attr("offset-x");
    const XmlAttribute* offsetY = attr("offset-y");
    if (offsetX != nullptr || offsetY != nullptr)
    {
        x = offsetX != nullptr ? expression(offsetX) + numbers["PXE"] : numbers["PXB"];
        y = offsetY != nullptr ? expression(offsetY) + numbers["PYE"] : numbers["PYB"];
        w = numbers["PXE"] - numbers["PXB"];
        h = numbers["PYE"] - numbers["PYB"];
    }

    // 5, 6. position
    const XmlAttribute* ax = attr("x");
    if (x == -1.0)
        XmlTools::RequireAttribute(ax, kSource, 1277, "x", name);
    if (ax != nullptr)
        x = expression(ax);
    const XmlAttribute* ay = attr("y");
    if (y == -1.0)
        XmlTools::RequireAttribute(ay, kSource, 1286, "y", name);
    if (ay != nullptr)
        y = expression(ay);

    // 7 - 11. size
    numbers["FILL"] = numbers["PW"] - x;
    const XmlAttribute* aw = attr("w");
    if (w == -1.0)
        XmlTools::RequireAttribute(aw, kSource, 1297, "w", name);
    bool widthDeduced = false;
    if (aw != nullptr)
    {
        if (Value(aw) == kScale)
            widthDeduced = true;
        else
            w = expression(aw);
    }
    numbers["FILL"] = numbers["PH"] - y;
    const XmlAttribute* ah = attr("h");
    if (h == -1.0)
        XmlTools::RequireAttribute(ah, kSource, 1314, "h", name);
    if (ah != nullptr)
    {
        if (Value(ah) == kScale)
        {
            if (widthDeduced)
                Fail(name + ": can't use '" + kScale + "' for both w and h.", 1324);
            if (imgW <= 0.0 || imgH <= 0.0)
                Fail(name + ": '" + kScale + "' is available only when using an image to deduce the size.", 1321);
            h = imgH * w / imgW;
        }
        else
        {
            h = expression(ah);
        }
    }
    if (std::isnan(h) || std::isnan(w))
        Fail("Size is not a number for component " + name + " (w=" + Fixed(w) + ", h=" + Fixed(h) + ")", 1330);
    if (h <= 0.0)
        Fail("Height is negative or null for component " + name + " (h=" + Fixed(h) + ")", 1331);
    if (widthDeduced)
    {
        if (imgW <= 0.0 || imgH <= 0.0)
            Fail(name + ": '" + kScale + "' is available only when using an image to deduce the size.", 1337);
        w = imgW * h / imgH;
    }
    if (w <= 0.0)
        Fail("Width is negative or null for component " + name + " (w=" + Fixed(w) + ")", 1342);

    // 12 - 15. flags
    if (const XmlAttribute* a = attr("check-bounds"))
        component->mCheckBounds = boolean(a);
    if (const XmlAttribute* a = attr("should-save-bounds"))
        component->SetShouldSaveBounds(boolean(a));
    if (const XmlAttribute* a = attr("is-resizing"))
    {
        const XmlAttribute* usingScale = attr("using-scale");
        component->SetResizeMode(boolean(a), usingScale != nullptr && boolean(usingScale));
    }
    if (const XmlAttribute* a = attr("save-buffer-to-image"))
        component->setBufferedToImage(boolean(a));
    if (const XmlAttribute* a = attr("is-opaque"))
        component->setOpaque(boolean(a));

    // 16. bounds check
    if (ctx.mCheckPositions && component->mCheckBounds && parent != nullptr)
    {
        if (x < 0.0)
            Fail("Position X is negative for component " + name + " (x=" + Fixed(x) + ")", 1376);
        if (y < 0.0)
            Fail("Position Y is negative for component " + name + " (y=" + Fixed(y) + ")", 1377);
        if (x + w > parent->getWidth())
            Fail("Horizontal Bounds Failure: " + name + " (x:" + Fixed(x) + ",w:" + Fixed(w) + ")" + " Parent : " +
                     parent->getName().toStdString() + " (w:" + std::to_string(parent->getWidth()) + ")\n",
                 1382);
        if (y + h > parent->getHeight())
            Fail("Vertical Bounds Failure: " + name + " (y:" + Fixed(y) + ",h:" + Fixed(h) + ")" + " Parent : " +
                     parent->getName().toStdString() + " (h:" + std::to_string(parent->getHeight()) + ")\n",
                 1388);
    }

    // 17. bounds
    const juce::Rectangle<int> bounds(ToBoundedInt(x, "x of component " + name), ToBoundedInt(y, "y of component " + name),
                                      ToBoundedInt(w, "w of component " + name), ToBoundedInt(h, "h of component " + name));
    component->mXmlBounds = bounds;
    component->setBounds(bounds);

    // 18 - 32.
    if (const XmlAttribute* a = attr("alpha-hit-test"))
        component->mAlphaHitTest = boolean(a);
    if (const XmlAttribute* a = attr("alpha-hit-test-threshold"))
        component->mAlphaHitTestThreshold = Velmora::StrToF(Value(a).c_str(), nullptr);
    if (const XmlAttribute* a = attr("intercept-mouse"); a != nullptr && !boolean(a))
    {
        const XmlAttribute* children = attr("allow-click-on-children");
        component->setInterceptsMouseClicks(false, children != nullptr && boolean(children));
    }
    if (const XmlAttribute* a = attr("bg-image-hover"))
    {
        if (!component->LoadNamedImage("bg-image-hover", ResolveConstants(Value(a), ctx.mStringConstants), true))
            Fail("Can't find background image hover " + Value(a) + " for component " + name, 1423);
    }
    if (const XmlAttribute* a = attr("fg-color"))
        component->mForegroundColour = colour(a);
    if (const XmlAttribute* a = attr("hover-color"))
    {
        component->mHoverColour = colour(a);
        component->setRepaintsOnMouseActivity(component->mHoverColour.getAlpha() > 0);
    }
    if (const XmlAttribute* a = attr("bg-gradient"))
        component->mBackgroundGradient = boolean(a);
    if (const XmlAttribute* a = attr("fg-gradient"))
        component->mForegroundGradient = boolean(a);
    if (ctx.mCollectColourNames)
    {
        ctx.mColourAttributeNames.insert("bg-gradient");
        ctx.mColourAttributeNames.insert("fg-gradient");
    }
    if (const XmlAttribute* a = attr("disable-color"))
        component->mDisabledColour = colour(a);
    if (const XmlAttribute* a = attr("disable"))
        component->setEnabled(!ReadDisable(a, nodeName, ctx));
    if (const XmlAttribute* a = attr("text-disable-color"))
        component->mTextDisabledColour = colour(a);
    if (const XmlAttribute* a = attr("url"))
        component->SetUrl(Value(a));
    if (const XmlAttribute* a = attr("tooltip"))
        component->SetTooltip(ResolveConstants(Value(a), ctx.mStringConstants));
    if (const XmlAttribute* a = attr("hide"); a != nullptr && expression(a) > 0.0)
        component->CloseComponent(std::string());
    if (const XmlAttribute* a = attr("hide-if-hosted"); a != nullptr && boolean(a) && ctx.mSlotGui)
        component->CloseComponent(std::string());
    if (const XmlAttribute* a = attr("disable-if-hosted"); a != nullptr && boolean(a) && ctx.mSlotGui)
        component->setEnabled(false);
    if (const XmlAttribute* a = attr("dropshadow"); a != nullptr && boolean(a))
    {
        auto shadow = std::make_unique<juce::DropShadowEffect>();
        shadow->setShadowProperties(juce::DropShadow(juce::Colours::black.withAlpha(static_cast<juce::uint8>(0x90)), 4, {0, 0}));
        component->setComponentEffect(shadow.get());
        component->mDropShadow = std::move(shadow);
    }

    // 33. the component's own drawable
    component->ADrawable::SetSize(component->getWidth(), component->getHeight());
    ADrawable::GetDrawableAttribute(node, component, context, true);

    // 34. drawable children
    if (const XmlNode* graphics = node->first_node("graphics"))
    {
        numbers["PW"] = w;
        numbers["PH"] = h;
        numbers["FILL"] = w;
        for (const char* keyword : {"PXB", "PXE", "PYB", "PYE", "FILL"})
            numbers.erase(keyword);
        for (const XmlNode* child = graphics->first_node(); child != nullptr; child = child->next_sibling())
        {
            if (child->type() != rapidxml::node_element)
                continue;
            const XmlAttribute* titleAttribute = child->first_attribute("title");
            XmlTools::RequireAttribute(titleAttribute, kSource, 1531, "title");
            const std::string title = ResolveConstants(Value(titleAttribute), ctx.mStringConstants);
            const std::string element(child->name(), child->name_size());
            const auto factory = DrawableFactories().find(element);
            if (factory == DrawableFactories().end())
                throw CException("Unknown drawable type : " + element + " for drawable " + title,
                                 "Velmora::JuceVelmoraLib::DirovirarizOV::SmartComponent::GetSmartComponentAttribute", 1550);
            component->mDrawables.push_back(factory->second(child, title, component, context));
        }
    }
}

} // namespace Velmora::JuceVelmoraLib
