#pragma once
// Platform-internal: the Qt side of the form and key services.
#include <QKeyEvent>
#include <QMouseEvent>

#include "platform/Keys.h"

// The virtual-key code of a key event; 0 for keys the system does not know.
int VirtualKeyFromEvent(const QKeyEvent* pEvent);
TShiftState ShiftFromModifiers(Qt::KeyboardModifiers mods, Qt::MouseButtons buttons = Qt::NoButton);
