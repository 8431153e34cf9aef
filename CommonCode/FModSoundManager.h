#pragma once
// The sound system: one manager that sets the sound library up, the 3-D
// listener that follows the camera, and sounds loaded from memory images.
#include <cstdint>
#include <vector>

#include <Inventor/SbVec3f.h>

#include "platform/SoundSystem.h"

struct TagFModDriverInfo {
  int32_t nIndex;
  char szName[256];
  int32_t nCaps;
  int32_t nMinFrequency;
  int32_t nMaxFrequency;
};

typedef std::vector<TagFModDriverInfo> TVecFModDrivers;

// Returns on success; otherwise shows "FMOD error! (n)" and ends the process with -1.
void ErrCheck(FMOD_RESULT result);

class TFModListener {
 public:
  explicit TFModListener(TSoundSystem* pSystem);
  void SetPosition(const SbVec3f& position);
  void SetPosition(float x, float y, float z);
  SbVec3f GetPosition() const { return SbVec3f(m_Position.x, m_Position.y, m_Position.z); }
  SbVec3f GetVelocity() const { return SbVec3f(m_Velocity.x, m_Velocity.y, m_Velocity.z); }
  SbVec3f GetForward() const { return SbVec3f(m_Forward.x, m_Forward.y, m_Forward.z); }
  SbVec3f GetUp() const { return SbVec3f(m_Up.x, m_Up.y, m_Up.z); }

 private:
  TSoundSystem* m_pSystem;
  TagSoundVector m_Position;
  TagSoundVector m_Velocity;
  TagSoundVector m_Up;
  TagSoundVector m_Forward;
};

class TFModSoundSource {
 public:
  explicit TFModSoundSource(TSoundSystem* pSystem);
  ~TFModSoundSource();
  TFModSoundSource(const TFModSoundSource&) = delete;
  TFModSoundSource& operator=(const TFModSoundSource&) = delete;

  // pBuffer holds a whole WAV file; the sound waits, paused, on its channel.
  bool Load(const void* pBuffer, int nSize, bool b3D, bool bLoop);
  void Play(bool bPlay);
  void SetVolume(float volume);
  bool SetPosition(float x, float y, float z);
  bool SetPosition(const SbVec3f& position);
  bool SetVelocity(float x, float y, float z);
  bool SetVelocity(const SbVec3f& velocity);

  SbVec3f GetPosition() const { return SbVec3f(m_Position.x, m_Position.y, m_Position.z); }
  SbVec3f GetVelocity() const { return SbVec3f(m_Velocity.x, m_Velocity.y, m_Velocity.z); }
  TSound* GetSound() const { return m_pSound; }
  TSoundChannel* GetChannel() const { return m_pChannel; }

 private:
  TSound* m_pSound;
  TSoundSystem* m_pSystem;
  TSoundChannel* m_pChannel;
  TagSoundVector m_Position;
  TagSoundVector m_Velocity;
};

class TFModSoundManager {
 public:
  TFModSoundManager();
  ~TFModSoundManager();
  TFModSoundManager(const TFModSoundManager&) = delete;
  TFModSoundManager& operator=(const TFModSoundManager&) = delete;

  void Init();
  void EnumDrivers(TVecFModDrivers& drivers);
  void EnumRecordDrivers(TVecFModDrivers& drivers);
  // The caller owns the objects returned.
  TFModListener* CreateListener();
  TFModSoundSource* CreateSoundSource();

  TSoundSystem* GetSystem() const { return m_pSystem; }
  const TVecFModDrivers& GetOutputDrivers() const { return m_OutputDrivers; }
  const TVecFModDrivers& GetRecordDrivers() const { return m_RecordDrivers; }

 private:
  TSoundSystem* m_pSystem;
  TVecFModDrivers m_OutputDrivers;
  TVecFModDrivers m_RecordDrivers;
};
