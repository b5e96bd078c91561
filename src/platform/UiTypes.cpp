/*
 * Tells the type registry which UI components exist and ties text names to their member pointers,
 * so that fields and methods can be reached by name. The strings are what a lookup has to match:
 * World::Invoke, for one, finds a method by its registered name. Renaming a member needs no new
 * string, but changing a string breaks callers that use the old one.
 */
#include "platform/Content.h"
#include "platform/PlatformTypes.h"
#include "platform/Reflection.h"
#include "platform/Ui.h"

namespace lootvale::platform {

void RegisterUiTypes() {
    TypeRegistry::Component<Canvas>("Canvas")
        .Field("_sortOrder", &Canvas::_sortOrder)
        .Field("_referenceResolution", &Canvas::_referenceResolution)
        .Field("_matchWidthOrHeight", &Canvas::_matchWidthOrHeight);
    // RegisterUiTypes is a friend of Widget, which is what lets it take the addresses of these
    // private fields.
    TypeRegistry::Component<Widget>("Widget")
        .Field("_anchorMin", &Widget::_anchorMin)
        .Field("_anchorMax", &Widget::_anchorMax)
        .Field("_pivot", &Widget::_pivot)
        .Field("_position", &Widget::_position)
        .Field("_size", &Widget::_size);
    TypeRegistry::Component<ScrollContent, Widget>("ScrollContent").Field("_scrollOffset", &ScrollContent::_scrollOffset);
    TypeRegistry::Component<Image>("Image")
        .Field("_sprite", &Image::_sprite)
        .Field("_color", &Image::_color)
        .Field("_fillAmount", &Image::_fillAmount)
        .Field("_raycastTarget", &Image::_raycastTarget)
        .Field("_preserveAspect", &Image::_preserveAspect)
        .Method("SetNativeSize", &Image::SetNativeSize);
    // The numbers are written out by hand, so they have to be kept equal to the enum's own values.
    TypeRegistry::Enum<TextAlignment>("TextAlignment", {{"Left", 0}, {"Center", 1}, {"Right", 2}});
    TypeRegistry::Component<Text>("Text")
        .Field("_text", &Text::_text)
        .Field("_fontSize", &Text::_fontSize)
        .Field("_color", &Text::_color)
        .Field("_alignment", &Text::_alignment)
        .Field("_raycastTarget", &Text::_raycastTarget);
    TypeRegistry::Component<Button>("Button")
        .Field("_clickable", &Button::_clickable)
        .Field("_targetImage", &Button::_targetImage);
    TypeRegistry::Component<Joystick>("Joystick")
        .Field("_handleRange", &Joystick::_handleRange)
        .Field("_deadZone", &Joystick::_deadZone)
        .Field("_base", &Joystick::_base)
        .Field("_handle", &Joystick::_handle)
        .Method("Release", &Joystick::Release);
}

}  // namespace lootvale::platform
