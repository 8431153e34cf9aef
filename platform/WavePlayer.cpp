/*
 * Keeps one sound system, created on first use, and the last sound started on it in file-level
 * state. PlayWaveAsync stops the previous sound before creating and starting the new one;
 * CloseWavePlayer also frees the system, so the next play creates it again.
 */
#include "platform/WavePlayer.h"

#include "platform/SoundSystem.h"

namespace {
TSoundSystem* s_pSystem = nullptr;
TSound* s_pSound = nullptr;
std::string s_Name;

bool EnsureSystem() {
  if (s_pSystem) return true;
  if (SoundSystem_Create(&s_pSystem) != FMOD_OK || !s_pSystem) return false;
  // A failed Init frees the system and resets the pointer, so a later call tries again.
  if (s_pSystem->Init(4, 0, nullptr) != FMOD_OK) {
    s_pSystem->Release();
    s_pSystem = nullptr;
    return false;
  }
  return true;
}
}  // namespace

void StopWave() {
  if (s_pSound) s_pSound->Release();
  s_pSound = nullptr;
  s_Name.clear();
}

void CloseWavePlayer() {
  StopWave();
  if (s_pSystem) s_pSystem->Release();
  s_pSystem = nullptr;
}

bool WavePlayerOpen() { return s_pSystem != nullptr; }

bool PlayWaveAsync(const std::string& name, const std::vector<uint8_t>& wav) {
  StopWave();
  if (wav.empty() || !EnsureSystem()) return false;
  TagCreateSoundExInfo info{int(sizeof(TagCreateSoundExInfo)), unsigned(wav.size())};
  TSound* pSound = nullptr;
  if (s_pSystem->CreateSound(reinterpret_cast<const char*>(wav.data()), FMOD_OPENMEMORY | FMOD_2D | FMOD_LOOP_OFF,
                             &info, &pSound) != FMOD_OK)
    return false;
  TSoundChannel* pChannel = nullptr;
  if (s_pSystem->PlaySound(FMOD_CHANNEL_FREE, pSound, false, &pChannel) != FMOD_OK) {
    // Freed here because s_pSound, reset by StopWave, never took this sound.
    pSound->Release();
    return false;
  }
  s_pSound = pSound;
  s_Name = name;
  return true;
}

std::string CurrentWave() { return s_Name; }
