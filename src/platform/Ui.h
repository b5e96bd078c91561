#pragma once
// The UI widget model: canvases, widget rectangles, images, texts, buttons, scroll content,
// the on-screen joystick and the service that routes the pointer to them.

#include "platform/Button.h"
#include "platform/Canvas.h"
#include "platform/Image.h"
#include "platform/Joystick.h"
#include "platform/ScrollContent.h"
#include "platform/Text.h"
#include "platform/UiEvents.h"
#include "platform/Widget.h"
