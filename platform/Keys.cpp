#include "platform/Keys.h"

#include <array>

// Per key: bit 15 while down, bit 0 when pressed since the last query.
static std::array<int16_t, 256> s_KeyTable{};

int16_t GetAsyncKeyState(int vk) {
  if (vk < 0 || vk > 255) return 0;
  int16_t v = s_KeyTable[vk];
  s_KeyTable[vk] = int16_t(v & ~1);
  return v;
}

void KeyStateDown(int vk) {
  if (vk < 0 || vk > 255) return;
  s_KeyTable[vk] = int16_t(0x8000 | 1);
}

void KeyStateUp(int vk) {
  if (vk < 0 || vk > 255) return;
  s_KeyTable[vk] = int16_t(s_KeyTable[vk] & 1);
}

void KeyStateClear() { s_KeyTable.fill(0); }
