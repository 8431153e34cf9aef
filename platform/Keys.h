#pragma once
// Keyboard: Windows virtual-key codes, shift states and the asynchronous key
// state (held, or pressed since the last query) fed from every window.
#include <cstdint>

enum : int {
  VK_BACK = 0x08, VK_TAB = 0x09, VK_CLEAR = 0x0C, VK_RETURN = 0x0D,
  VK_SHIFT = 0x10, VK_CONTROL = 0x11, VK_MENU = 0x12, VK_PAUSE = 0x13,
  VK_ESCAPE = 0x1B, VK_SPACE = 0x20, VK_PRIOR = 0x21, VK_NEXT = 0x22,
  VK_END = 0x23, VK_HOME = 0x24, VK_LEFT = 0x25, VK_UP = 0x26,
  VK_RIGHT = 0x27, VK_DOWN = 0x28, VK_INSERT = 0x2D, VK_DELETE = 0x2E,
  // '0'..'9' and 'A'..'Z' are their ASCII codes.
  VK_NUMPAD0 = 0x60, VK_NUMPAD9 = 0x69,
  VK_F1 = 0x70, VK_F2, VK_F3, VK_F4, VK_F5, VK_F6, VK_F7, VK_F8, VK_F9,
  VK_F10, VK_F11, VK_F12,
};

typedef unsigned TShiftState;
enum : unsigned { ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32 };

enum TMouseButton { mbLeft, mbRight, mbMiddle };

// Bit 15 set while the key is down; bit 0 set when it was pressed since the
// previous query of that key.
int16_t GetAsyncKeyState(int vk);
// Feeds the table; the platform's event filter calls these, tests may too.
void KeyStateDown(int vk);
void KeyStateUp(int vk);
void KeyStateClear();
