/*
 * Shows and edits, in a balloon beside a widget, which MIDI controller drives one parameter and
 * over which range. OpenForParameter stores the parameter id, fills the controls from the
 * assignment manager, places the balloon and opens it. Filling also caches the controller and
 * channel, which the button and slider handlers later use as the address of their edits, with -1
 * for no assignment. News comes back through two parameters: the first carries assignment messages
 * that refresh the contents, the second closes the dialog when it falls to 0. Placement leaves two
 * flags behind that decide where the balloon's tail is drawn.
 */
#include "jucevelmoralib/src/widgets/midi/midiassigndialog.h"

#include "basictools/cexception.h"
#include "basictools/clog.h"
#include "jucevelmoralib/src/dirovirarizov/jucestring.h"
#include "jucevelmoralib/src/midi/imidiassignmentmanager.h"
#include "jucevelmoralib/src/velmoraimagemanager.h"
#include "jucevelmoralib/src/widgets/buttons/button.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

namespace {

// Marks the captions as inactive while the parameter has no controller.
const juce::Colour kGreyText{0xFF808080u};

// Labels let the mouse through, so a click on a caption lands on the body panel behind it. The
// parent does not take ownership of the label.
void SetupLabel(juce::Label& label, const char* text, juce::Component& parent)
{
    label.setText(text, juce::dontSendNotification);
    label.setInterceptsMouseClicks(false, false);
    parent.addAndMakeVisible(label);
}

// The range 0 to 1 with an interval of 0 makes the slider continuous; the assignment's 0 to 127 is
// scaled to it in UpdateAssignmentText.
void SetupSlider(juce::Slider& slider, juce::Slider::Listener* listener, juce::Component& parent)
{
    slider.setSliderStyle(juce::Slider::LinearVertical);
    slider.setTextBoxStyle(juce::Slider::NoTextBox, true, 0, 0);
    slider.setRange(0.0, 1.0, 0.0);
    slider.addListener(listener);
    parent.addAndMakeVisible(slider);
}

} // namespace

// Builds every control once and leaves the dialog hidden, showing the unassigned look; what it
// shows for a real parameter comes from UpdateAssignmentText.
ParamMidiAssignDialog::ParamMidiAssignDialog(IMidiAssignmentManager* manager, IParameterControllerGenerator* generator,
                                             const std::vector<std::uint32_t>& paramIds)
    : OpenGLRenderedSmartComponent("Midi_Assignment_Dialog")
    , DirovirarizOV::ISmartComponentListener("Midi_Assignment_Dialog_Listener")
    , IViewControlled(generator, paramIds, this)
    , mManager(manager)
{
    SetupLabel(mTitle, "MIDI Control Setup", *this);

    mQuit = std::make_unique<Button>("MidiAssignDialog_Quit", false);
    try
    {
        ButtonToggleAttributes images;
        VelmoraImageManager* imageManager = VelmoraImageManager::GetInstance();
        // The hover image equals the resting one in both states, so the cross changes when pressed
        // and not when the mouse passes over it.
        images.imgOn = images.imgHoverOn = imageManager->GetPredefinedImagePath(VelmoraImageManager::kCrossButtonPressed);
        images.imgOff = images.imgHoverOff =
            imageManager->GetPredefinedImagePath(VelmoraImageManager::kCrossButtonInactive);
        mQuit->SetToggleAttributes(images);
    }
    catch (const std::exception& error)
    {
        // The button still closes the dialog; it is only drawn without its cross.
        VLOG("gui", kLogError, "MIDI assign dialog: ", error.what());
    }
    // Stands outside the try block, so the click still arrives when the images could not be set.
    mQuit->AddSmartComponentListener(this);
    addAndMakeVisible(mQuit.get());

    SetupLabel(mParamLabel, "", *this);
    SetupLabel(mLearningLabel, "Learning...", *this);
    SetupLabel(mStateLabel, "UNASSIGNED", *this);
    SetupLabel(mControllerLabel, "", *this);
    SetupLabel(mMinLabel, "MIN", *this);
    SetupLabel(mMaxLabel, "MAX", *this);

    mUnassign.setButtonText("UNASSIGN");
    mUnassign.addListener(this);
    addAndMakeVisible(mUnassign);
    mRelative.setButtonText("Is Relative");
    // Stays disabled until a parameter with a controller is shown, because a relative mode without
    // one has nothing to apply to.
    mRelative.setEnabled(false);
    mRelative.setColour(juce::ToggleButton::textColourId, LabelTextColour());
    mRelative.addListener(this);
    addAndMakeVisible(mRelative);

    SetupSlider(mMinSlider, this, *this);
    SetupSlider(mMaxSlider, this, *this);

    // The body takes the clicks over the balloon; the corners let them through.
    mBodyPanel.setInterceptsMouseClicks(true, false);
    addAndMakeVisible(mBodyPanel);
    // The panel was added last and would otherwise lie over the controls and take their clicks.
    mBodyPanel.toBack();

    // The dialog is itself always on top and the bubble becomes its sibling, so the bubble needs
    // the same flag to appear above it.
    mBubble.setAlwaysOnTop(true);
    setInterceptsMouseClicks(false, true);
    setAlwaysOnTop(true);
    SetOpenGLRendered(true);
    mAlphaHitTestThreshold = 0.1f;
    // This triggers resized(), which places the children, so it comes after all of them exist.
    setSize(kWidth, kHeight);
    setVisible(false);
}

// Takes the dialog out of the listener lists of its controls before they are destroyed.
ParamMidiAssignDialog::~ParamMidiAssignDialog()
{
    mMinSlider.removeListener(this);
    mMaxSlider.removeListener(this);
    mUnassign.removeListener(this);
    mRelative.removeListener(this);
    if (mQuit != nullptr)
        mQuit->RemoveSmartComponentListener(this);
    // The bubble does not sit in the dialog: sliderValueChanged hangs it into the dialog's parent,
    // so it has to be taken out there.
    if (auto* parent = mBubble.getParentComponent())
        parent->removeChildComponent(&mBubble);
}

// The XML node and the name are ignored, since the dialog has a fixed name, layout and size;
// everything it needs comes from the context.
std::unique_ptr<SmartComponent> ParamMidiAssignDialog::Create(const XmlNode*, const std::string&,
                                                              UIBuilderContext& context)
{
    IMidiAssignmentManager* manager = context.mMidiAssignmentManager;
    // The parameter ids below are asked of the manager, so a missing one has to be refused before
    // that.
    if (manager == nullptr)
        VTHROW("dialog_midi_assign needs a MIDI assignment manager");
    // The order matters: OnParamChanged and buttonClicked take the first entry for the assignment
    // parameter and the second for the learn parameter.
    return std::make_unique<ParamMidiAssignDialog>(
        manager, context.mParamControllerGenerator,
        std::vector<std::uint32_t>{manager->GetMidiAssignmentParamId(), manager->GetMidiLearnParamId()});
}

// Black is the fallback when no text colour has been set on the dialog.
juce::Colour ParamMidiAssignDialog::LabelTextColour() const
{
    const juce::Colour colour = GetTextColour();
    return IsColourSet(colour) ? colour : juce::Colours::black;
}

// ---- opening and contents ---------------------------------------------------------------------

void ParamMidiAssignDialog::OpenForParameter(std::int32_t paramId, SmartComponent* widget)
{
    try
    {
        // Comes first because UpdateAssignmentText asks the manager about this id.
        mParamId = paramId;
        UpdateAssignmentText();
        // Without a widget, or with a disabled one, the contents still switch to the new parameter
        // but the dialog is neither moved nor opened.
        if (widget != nullptr && widget->isEnabled())
        {
            // Placed before it is opened, so that it does not show up at its previous position
            // first.
            PlaceNextToComponent(widget);
            OpenComponent(std::string());
            // Raised without taking the keyboard focus from where it was.
            toFront(false);
        }
    }
    catch (...)
    {
        // Opening is best effort: the dialog stays as it was.
    }
}

// Reads everything afresh from the manager. The controls are set without notification, because
// otherwise the slider and button handlers would write the displayed values straight back as if
// the user had changed them.
void ParamMidiAssignDialog::UpdateAssignmentText()
{
    if (mManager == nullptr)
        return;
    mParamLabel.setText(ToJuceString(mManager->GetParamName(mParamId)), juce::dontSendNotification);
    // Fills both members through references; a controller of -1 means that nothing is assigned.
    mManager->GetMIDICCAssigned(mParamId, mController, mChannel);
    if (mController == -1)
    {
        mStateLabel.setText("UNASSIGNED", juce::dontSendNotification);
        mControllerLabel.setText({}, juce::dontSendNotification);
        for (juce::Label* label : {&mStateLabel, &mMinLabel, &mMaxLabel})
            label->setColour(juce::Label::textColourId, kGreyText);
        mUnassign.setEnabled(false);
        // An unassigned parameter shows the full range, minimum 0 and maximum 1, with both sliders
        // locked.
        mMinSlider.setValue(0.0, juce::dontSendNotification);
        mMaxSlider.setValue(1.0, juce::dontSendNotification);
        mMinSlider.setEnabled(false);
        mMaxSlider.setEnabled(false);
        mRelative.setEnabled(false);
        mRelative.setToggleState(true, juce::dontSendNotification);
    }
    else
    {
        mStateLabel.setText("ASSIGNED TO:", juce::dontSendNotification);
        // Plain controllers end at 127; the numbers above stand for other sources, which the
        // manager has to identify. Channels count from 0 but are shown from 1, so controller 7 on
        // channel 0 reads "CC# 7, Ch 1".
        if (mController > 127 && mManager->IsAftertouchController(mController))
            mControllerLabel.setText("Aftertouch", juce::dontSendNotification);
        else if (mController > 127 && mManager->IsPitchBendController(mController))
            mControllerLabel.setText("Pitch-bend", juce::dontSendNotification);
        else if (mController > 127)
            VASSERT("gui", false);
        else
            mControllerLabel.setText("CC# " + juce::String(mController) + ", Ch " + juce::String(mChannel + 1),
                                     juce::dontSendNotification);
        mUnassign.setEnabled(true);
        for (juce::Label* label : {&mStateLabel, &mMinLabel, &mMaxLabel})
            label->setColour(juce::Label::textColourId, LabelTextColour());
        // The range is stored per controller and channel, not per parameter, so the cell can be
        // looked up only once both are known.
        const MidiAssignmentEntry& cell = mManager->GetCurrentMIDIConfig().Cell(mController, mChannel);
        // Scales 0 to 127 down to the slider's 0 to 1: a stored 127 gives 1.0 and a stored 64
        // about 0.504.
        mMinSlider.setValue(cell.min / 127.0, juce::dontSendNotification);
        mMaxSlider.setValue(cell.max / 127.0, juce::dontSendNotification);
        mMinSlider.setEnabled(true);
        mMaxSlider.setEnabled(true);
        mRelative.setEnabled(true);
        mRelative.setToggleState(cell.relative == 1, juce::dontSendNotification);
    }
    repaint();
}

// Picks a side and a height independently, preferring left over right and above over below, so the
// balloon ends up diagonally off a corner of the widget. All of it is worked out in the top-level
// component's coordinates.
void ParamMidiAssignDialog::PlaceNextToComponent(SmartComponent* widget)
{
    juce::Component* top = getTopLevelComponent();
    if (widget == nullptr || top == nullptr)
        return;
    // The widget may be nested at any depth; its own bounds are translated so that they can be
    // compared with the window's size.
    const juce::Rectangle<int> area = top->getLocalArea(widget, widget->getLocalBounds());
    const int topWidth = top->getWidth();
    const int topHeight = top->getHeight();
    // These values remain for a direction without room: the dialog then goes to the window's edge
    // on that axis, the flag keeps its previous value and the log gets an entry.
    int x = 0;
    int y = 0;
    // The room must be exceeded, not just met. The flag set here tells PaintBalloon that the
    // widget is on the right, which is where the tail has to go.
    if (area.getX() > kHorizontalRoom)
    {
        x = area.getX() - kHorizontalRoom;
        mPlaceOnLeft = true;
    }
    else if (topWidth - area.getRight() > kHorizontalRoom)
    {
        x = area.getRight() + kGap;
        mPlaceOnLeft = false;
    }
    else
    {
        VLOG_LOC("gui", kLogError, "PlaceNextToComponent: no room for the MIDI assign dialog beside ",
                 widget->GetName());
    }
    if (area.getY() > kVerticalRoom)
    {
        y = area.getY() - kVerticalRoom;
        mPlaceAbove = true;
    }
    else if (topHeight - area.getBottom() > kVerticalRoom)
    {
        y = area.getBottom() + kGap;
        mPlaceAbove = false;
    }
    else
    {
        VLOG_LOC("gui", kLogError, "PlaceNextToComponent: no room for the MIDI assign dialog above or below ",
                 widget->GetName());
    }
    juce::Point<int> position(x, y);
    // setBounds counts from the direct parent, so the position is translated when the dialog sits
    // deeper than the top-level component.
    if (juce::Component* parent = getParentComponent(); parent != nullptr && parent != top)
        position = parent->getLocalPoint(top, position);
    // The size is the fixed one each time; it is the position that varies.
    setBounds(position.getX(), position.getY(), kWidth, kHeight);
}

// ---- layout and drawing -----------------------------------------------------------------------

void ParamMidiAssignDialog::resized()
{
    // Fixed pixel positions that have to match the balloon drawn in PaintBalloon, whose body runs
    // from 10 to 300 across and from 10 to 110 down with a header that ends at 29.
    mTitle.setBounds(12, 10, 286, 16);
    if (mQuit != nullptr)
        mQuit->setBounds(279, 11, 18, 18);
    mParamLabel.setBounds(110, 32, 94, 20);
    mLearningLabel.setBounds(12, 32, 94, 20);
    mStateLabel.setBounds(12, 55, 114, 20);
    mControllerLabel.setBounds(110, 55, 114, 20);
    mMinLabel.setBounds(230, 32, 45, 20);
    mMaxLabel.setBounds(262, 32, 45, 20);
    mUnassign.setBounds(110, 75, 80, 20);
    mRelative.setBounds(12, 80, 100, 20);
    mMinSlider.setBounds(223, 58, 45, 50);
    mMaxSlider.setBounds(256, 58, 45, 50);
    // Covers the balloon's body exactly and leaves out the margin where the tail is drawn, so
    // clicks beside the body are not taken.
    mBodyPanel.setBounds(10, 10, 290, 100);
    OpenGLRenderedSmartComponent::resized();
}

void ParamMidiAssignDialog::Paint(juce::Graphics& graphics)
{
    // An exception is logged here and does not travel on into the code that asked for the
    // painting.
    try
    {
        PaintBalloon(graphics);
    }
    catch (const std::exception& error)
    {
        LogException("ParamMidiAssignDialog::Paint", error.what());
    }
}

// Draws one outline for the body and one for the header, both bent out to the tail at the corner
// nearest the widget. The tail's tip is the matching corner of the component itself.
void ParamMidiAssignDialog::PaintBalloon(juce::Graphics& graphics)
{
    constexpr float l = 10.0f;
    constexpr float t = 10.0f;
    constexpr float r = 300.0f;
    constexpr float b = 110.0f;
    constexpr float w = static_cast<float>(kWidth);
    constexpr float h = static_cast<float>(kHeight);
    constexpr float headerBottom = 29.0f;
    // A dialog below its widget points upwards, which makes the tail part of the header too.
    const bool tailTop = !mPlaceAbove;

    // The body, clockwise from the top-left corner, with the tail towards the widget.
    juce::Path body;
    body.startNewSubPath(l, t);
    if (mPlaceOnLeft && !mPlaceAbove) // tail to the top right
    {
        // The tail replaces the corner at (300, 10): the edge leaves the top 10 pixels early, goes
        // out to the component's corner and comes back 10 pixels down the right side.
        body.lineTo(r - 10.0f, t);
        body.lineTo(w, 0.0f);
        body.lineTo(r, t + 10.0f);
        body.lineTo(r, b);
        body.lineTo(l, b);
    }
    else if (mPlaceOnLeft && mPlaceAbove) // tail to the bottom right
    {
        body.lineTo(r, t);
        body.lineTo(r, b - 10.0f);
        body.lineTo(w, h);
        body.lineTo(r - 10.0f, b);
        body.lineTo(l, b);
    }
    else if (!mPlaceOnLeft && mPlaceAbove) // tail to the bottom left
    {
        body.lineTo(r, t);
        body.lineTo(r, b);
        body.lineTo(l + 10.0f, b);
        body.lineTo(0.0f, h);
        body.lineTo(l, b - 10.0f);
    }
    else // tail to the top left
    {
        // Here the tail takes the place of the corner where the path was begun, so it starts over
        // 10 pixels to the right and reaches the tip last; closing it draws the tail's upper edge.
        body.clear();
        body.startNewSubPath(l + 10.0f, t);
        body.lineTo(r, t);
        body.lineTo(r, b);
        body.lineTo(l, b);
        body.lineTo(l, t + 10.0f);
        body.lineTo(0.0f, 0.0f);
    }
    body.closeSubPath();

    juce::Path header;
    if (tailTop && mPlaceOnLeft)
    {
        // Follows the body's top edge including the tail, so that header colour fills the tail as
        // well, and then cuts straight across at 29.
        header.startNewSubPath(l, t);
        header.lineTo(r - 10.0f, t);
        header.lineTo(w, 0.0f);
        header.lineTo(r, t + 10.0f);
        header.lineTo(r, headerBottom);
        header.lineTo(l, headerBottom);
    }
    else if (tailTop)
    {
        header.startNewSubPath(l + 10.0f, t);
        header.lineTo(r, t);
        header.lineTo(r, headerBottom);
        header.lineTo(l, headerBottom);
        header.lineTo(l, t + 10.0f);
        header.lineTo(0.0f, 0.0f);
    }
    else
    {
        // With the tail at the bottom the header is a plain strip, 290 wide and 19 high.
        header.addRectangle(l, t, r - l, headerBottom - t);
    }
    header.closeSubPath();

    // Runs vertically from y = 10 to y = 100, since both ends have the same x. An alpha of 232 out
    // of 255 lets about a tenth of the background through.
    graphics.setGradientFill(juce::ColourGradient(juce::Colour(50, 50, 50).withAlpha(static_cast<juce::uint8>(232)), 0.0f,
                                                  t, juce::Colour(37, 37, 37).withAlpha(static_cast<juce::uint8>(232)),
                                                  0.0f, 100.0f, false));
    graphics.fillPath(body);
    graphics.setColour(juce::Colour(42, 47, 57).withAlpha(static_cast<juce::uint8>(232)));
    // Painted over the body, which is translucent itself, so both layers add up in the header.
    graphics.fillPath(header);
    graphics.setColour(juce::Colours::black);
    // A one-pixel rule at y = 29, directly under the header.
    graphics.fillRect(10, 29, 290, 1);
    graphics.setColour(juce::Colour(50, 50, 50));
    // Stroked last, so that neither fill covers the outline.
    graphics.strokePath(body, juce::PathStrokeType(1.0f));
}

// ---- reactions --------------------------------------------------------------------------------

void ParamMidiAssignDialog::UpdateViewFromModel(std::uint32_t paramId)
{
    try
    {
        OnParamChanged(paramId);
    }
    catch (const std::exception& error)
    {
        LogException("ParamMidiAssignDialog::UpdateViewFromModel", error.what());
    }
}

// Tells the two parameters apart by their place in mEntries and therefore does nothing unless both
// are there.
void ParamMidiAssignDialog::OnParamChanged(std::uint32_t paramId)
{
    if (mManager == nullptr || mEntries.size() < 2)
        return;
    if (paramId == mEntries[0].mParamId)
    {
        // No parameter has been shown yet, so there are no contents to refresh.
        if (mParamId == -1)
            return;
        const void* data = nullptr;
        std::uint32_t size = 0;
        GetParamController(paramId)->GetData(data, size);
        MidiAssignmentMessage message;
        // A record that cannot be decoded is ignored and the display stays as it is.
        if (!MidiAssignmentMessage::Decode(data, size, message))
            return;
        // A message with the id -1 concerns every parameter. With parameter 12 shown, messages for
        // 12 and -1 refresh the contents and one for 13 does not.
        if (message.paramId == -1 || message.paramId == mParamId)
            UpdateAssignmentText();
    }
    else if (paramId == mEntries[1].mParamId)
    {
        // A learn value of 0 means that no learning is going on, so a dialog that is still open
        // closes by itself.
        if (GetParamController(paramId)->GetValue() == 0.0f && isVisible())
            CloseDialog();
    }
}

void ParamMidiAssignDialog::CloseDialog()
{
    CloseComponent(std::string());
}

void ParamMidiAssignDialog::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    try
    {
        // The click is matched against the cross by address; clicks reported for other components
        // are ignored.
        if (component != nullptr && component == mQuit.get())
            CloseDialog();
    }
    catch (const std::exception& error)
    {
        LogException("ParamMidiAssignDialog::onSmartComponentClicked", error.what());
    }
}

// Handles both JUCE buttons. Removing an assignment goes to the manager and out as a message,
// while the relative switch goes to the manager alone.
void ParamMidiAssignDialog::buttonClicked(juce::Button* button)
{
    try
    {
        if (mManager == nullptr)
            return;
        if (button == &mUnassign)
        {
            // Cleared at once, so that from here on no slider or relative change is sent to the
            // controller just given up.
            mController = -1;
            mChannel = -1;
            mManager->SetMIDICCAssigned(mParamId, -1, -1);
            // The record travels whole, as bytes: an id with the top bit set is not exact as a
            // float.
            MidiAssignmentMessage message;
            message.paramId = mParamId;
            const auto bytes = message.Encode();
            // The manager was told before, so anyone who reacts to this message finds the
            // assignment already gone.
            if (!mEntries.empty())
                SetParamData(mEntries[0].mParamId, bytes.data(), static_cast<std::uint32_t>(bytes.size()), false);
            // Brings the controls into their greyed state from what the manager now reports.
            UpdateAssignmentText();
        }
        else if (button == &mRelative)
        {
            // Both parts of the address must be known, because the relative flag belongs to a
            // controller and channel pair.
            if (mController != -1 && mChannel != -1)
                mManager->SetMIDICCRelative(mRelative.getToggleState(), mController, mChannel);
        }
    }
    catch (const std::exception& error)
    {
        LogException("ParamMidiAssignDialog::buttonClicked", error.what());
    }
}

// Serves both sliders: a bubble shows the value of the one that moved, then the whole range goes
// to the manager. Values set by UpdateAssignmentText do not arrive here.
void ParamMidiAssignDialog::sliderValueChanged(juce::Slider* slider)
{
    try
    {
        if (mManager == nullptr || mParamId == -1 || slider == nullptr)
            return;
        char text[32];
        // Two decimals, so a slider at 0.25 shows "0.25"; the buffer's size is passed along, so
        // the text is cut rather than overrun.
        std::snprintf(text, sizeof(text), "%.2f", slider->getValue());
        mBubbleText = text;
        juce::Component* parent = getParentComponent();
        // The bubble goes into the dialog's parent, because as a child of the dialog it would be
        // clipped at the dialog's edges. It stays hidden until showAt.
        if (parent != nullptr && mBubble.getParentComponent() != parent)
            parent->addChildComponent(mBubble);
        // A dialog without a parent has nowhere to show the bubble; the new range is still passed
        // on below.
        if (mBubble.getParentComponent() != nullptr)
        {
            juce::AttributedString attributed;
            attributed.append(juce::String(text), juce::Colours::white);
            // Disappears after 1000 ms or at a mouse click. The last argument keeps it from
            // deleting itself, which it must not do as a member of the dialog.
            mBubble.showAt(slider, attributed, 1000, true, false);
            mBubble.toFront(false);
        }
        // Both ends are sent whichever slider moved, since the manager takes the range as a pair.
        if (mController != -1 && mChannel != -1)
            mManager->SetMIDICCMinMax(static_cast<float>(mMinSlider.getValue()),
                                      static_cast<float>(mMaxSlider.getValue()), mController, mChannel);
    }
    catch (const std::exception& error)
    {
        LogException("ParamMidiAssignDialog::sliderValueChanged", error.what());
    }
}

} // namespace Velmora::JuceVelmoraLib
