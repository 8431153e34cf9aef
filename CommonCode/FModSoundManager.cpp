/*
 * Creates one sound system through the platform wrapper, lists its output and record drivers, and
 * hands out listener and sound-source objects that all hold the same system pointer. The
 * constructor runs Init, which creates the system, warns on an old library, fills both driver
 * lists, sets the channel counts, output and driver 0 for playback and recording, then calls the
 * system's Init and its 3-D settings. Every call wrapped in ErrCheck ends the process on failure.
 * A source loads a memory image paused on a channel, and later position and velocity changes are
 * each followed by a system Update.
 */
#include "CommonCode/FModSoundManager.h"

#include <cstdio>
#include <cstring>

#include "platform/System.h"

namespace {

// Oldest library the sound code was written against.
const unsigned kRequiredVersion = 0x41207;

const int kMixerChannels = 32;
const int kChannels = 128;
// These three go together to Set3DSettings, in the order Doppler scale, distance factor, rolloff
// scale.
const float kDopplerScale = 2.0f;
const float kDistanceFactor = 1.0f;
const float kRolloffScale = 0.1f;
// Applied only to sounds loaded as 3-D.
const float kMinDistance = 1.0f;
const float kMaxDistance = 10000.0f;
// One less than szName holds, so the last byte keeps the zero from the memset and the name always
// ends.
const int kNameLength = 255;

}  // namespace

// Never returns on failure, so code after an ErrCheck may take the call as having succeeded.
void ErrCheck(FMOD_RESULT result) {
  if (result == FMOD_OK) return;
  char text[64];
  std::snprintf(text, sizeof(text), "FMOD error! (%d)", result);
  MessageBox(text, "FMOD error!", MB_SYSTEMMODAL | MB_ICONHAND);
  ExitProcess(-1);
}

// ---- manager

TFModSoundManager::TFModSoundManager() : m_pSystem(nullptr) { Init(); }

// Listeners and sources keep this same system pointer, so they must not call into it once this has
// run.
TFModSoundManager::~TFModSoundManager() {
  if (m_pSystem) {
    m_pSystem->Close();
    m_pSystem->Release();
    m_pSystem = nullptr;
  }
  m_OutputDrivers.clear();
  m_RecordDrivers.clear();
}

void TFModSoundManager::Init() {
  ErrCheck(SoundSystem_Create(&m_pSystem));

  unsigned version = 0;
  ErrCheck(m_pSystem->GetVersion(&version));
  // Only a warning: set-up goes on with the older library.
  if (version < kRequiredVersion) MessageBox("INCORRECT DLL VERSION!!", "FMOD ERROR", MB_ICONEXCLAMATION);

  EnumDrivers(m_OutputDrivers);
  EnumRecordDrivers(m_RecordDrivers);

  ErrCheck(m_pSystem->SetSoftwareChannels(kMixerChannels));
  ErrCheck(m_pSystem->SetOutput(FMOD_OUTPUTTYPE_PLATFORM));
  ErrCheck(m_pSystem->SetDriver(0));
  ErrCheck(m_pSystem->SetRecordDriver(0));
  ErrCheck(m_pSystem->Init(kChannels, 0, nullptr));
  ErrCheck(m_pSystem->Set3DSettings(kDopplerScale, kDistanceFactor, kRolloffScale));
}

void TFModSoundManager::EnumDrivers(TVecFModDrivers& drivers) {
  int count = 0;
  // This result is not checked; if the call fails, count stays 0 and the list comes back empty.
  m_pSystem->GetNumDrivers(&count);
  drivers.clear();
  for (int i = 0; i < count; ++i) {
    TagFModDriverInfo info;
    std::memset(&info, 0, sizeof(info));
    info.nIndex = i;
    FMOD_RESULT Result = m_pSystem->GetDriverInfo(i, info.szName, kNameLength);
    KX_ASSERT(FMOD_OK == Result);
    int caps = 0, minFrequency = 0, maxFrequency = 0;
    Result = m_pSystem->GetDriverCaps(i, &caps, &minFrequency, &maxFrequency);
    KX_ASSERT(FMOD_OK == Result);
    info.nCaps = caps;
    info.nMinFrequency = minFrequency;
    info.nMaxFrequency = maxFrequency;
    drivers.push_back(info);
  }
}

void TFModSoundManager::EnumRecordDrivers(TVecFModDrivers& drivers) {
  int count = 0;
  FMOD_RESULT Result = m_pSystem->GetRecordNumDrivers(&count);
  KX_ASSERT(FMOD_OK == Result);
  drivers.clear();
  for (int i = 0; i < count; ++i) {
    TagFModDriverInfo info;
    std::memset(&info, 0, sizeof(info));
    info.nIndex = i;
    Result = m_pSystem->GetRecordDriverInfo(i, info.szName, kNameLength);
    KX_ASSERT(FMOD_OK == Result);
    int caps = 0, minFrequency = 0, maxFrequency = 0;
    Result = m_pSystem->GetRecordDriverCaps(i, &caps, &minFrequency, &maxFrequency);
    KX_ASSERT(FMOD_OK == Result);
    info.nCaps = caps;
    info.nMinFrequency = minFrequency;
    info.nMaxFrequency = maxFrequency;
    drivers.push_back(info);
  }
}

TFModListener* TFModSoundManager::CreateListener() { return new TFModListener(m_pSystem); }

TFModSoundSource* TFModSoundManager::CreateSoundSource() { return new TFModSoundSource(m_pSystem); }

// ---- listener

TFModListener::TFModListener(TSoundSystem* pSystem)
    : m_pSystem(pSystem), m_Position{0, 0, 0}, m_Velocity{0, 0, 0}, m_Up{0, 0, 1}, m_Forward{0, 1, 0} {}

// Only the position changes; velocity, forward (+Y) and up (+Z) are sent each time with their
// constructor values, for listener 0.
void TFModListener::SetPosition(const SbVec3f& position) {
  m_Position = {position[0], position[1], position[2]};
  ErrCheck(m_pSystem->Set3DListenerAttributes(0, &m_Position, &m_Velocity, &m_Forward, &m_Up));
  m_pSystem->Update();
}

void TFModListener::SetPosition(float x, float y, float z) { SetPosition(SbVec3f(x, y, z)); }

// ---- sound source

TFModSoundSource::TFModSoundSource(TSoundSystem* pSystem)
    : m_pSound(nullptr), m_pSystem(pSystem), m_pChannel(nullptr), m_Position{0, 0, 0}, m_Velocity{0, 0, 0} {}

TFModSoundSource::~TFModSoundSource() {
  if (m_pSound) m_pSound->Release();
}

bool TFModSoundSource::Load(const void* pBuffer, int nSize, bool b3D, bool bLoop) {
  TagCreateSoundExInfo exInfo;
  std::memset(&exInfo, 0, sizeof(exInfo));
  exInfo.cbsize = sizeof(exInfo);
  // A negative size becomes a length of 0.
  exInfo.length = nSize > 0 ? static_cast<unsigned>(nSize) : 0;
  if (!m_pSystem) return false;

  // A second load replaces the first sound rather than leaking it.
  if (m_pSound) {
    m_pSound->Release();
    m_pSound = nullptr;
    m_pChannel = nullptr;
  }
  // With the open-memory flag, pBuffer is read as the image of a whole file, exInfo.length bytes
  // long, not as a file name.
  unsigned mode = FMOD_OPENMEMORY | FMOD_SOFTWARE | (b3D ? FMOD_3D : FMOD_2D);
  ErrCheck(m_pSystem->CreateSound(static_cast<const char*>(pBuffer), mode, &exInfo, &m_pSound));
  if (!m_pSound) return false;
  if (b3D) ErrCheck(m_pSound->Set3DMinMaxDistance(kMinDistance, kMaxDistance));
  if (bLoop) ErrCheck(m_pSound->SetMode(FMOD_LOOP_NORMAL));

  // Starts paused on any free channel, so the sound is silent until Play(true).
  FMOD_RESULT result = m_pSystem->PlaySound(FMOD_CHANNEL_FREE, m_pSound, true, &m_pChannel);
  KX_ASSERT(FMOD_OK == result);
  KX_ASSERT(m_pChannel);
  return true;
}

// Before a successful Load there is no channel, and this does nothing.
void TFModSoundSource::Play(bool bPlay) {
  if (m_pChannel) m_pChannel->SetPaused(!bPlay);
}

void TFModSoundSource::SetVolume(float volume) {
  if (m_pChannel) m_pChannel->SetVolume(volume);
}

bool TFModSoundSource::SetPosition(const SbVec3f& position) {
  // Kept even when no channel takes it, so GetPosition reports the last value asked for.
  m_Position = {position[0], position[1], position[2]};
  // A channel whose system has been shut down counts as none.
  if (!m_pChannel || !m_pChannel->IsValid()) return false;
  // The null velocity leaves the channel's velocity as it was.
  bool ok = m_pChannel->Set3DAttributes(&m_Position, nullptr) == FMOD_OK;
  m_pSystem->Update();
  return ok;
}

bool TFModSoundSource::SetPosition(float x, float y, float z) { return SetPosition(SbVec3f(x, y, z)); }

bool TFModSoundSource::SetVelocity(const SbVec3f& velocity) {
  m_Velocity = {velocity[0], velocity[1], velocity[2]};
  if (!m_pChannel || !m_pChannel->IsValid()) return false;
  bool ok = m_pChannel->Set3DAttributes(nullptr, &m_Velocity) == FMOD_OK;
  m_pSystem->Update();
  return ok;
}

bool TFModSoundSource::SetVelocity(float x, float y, float z) { return SetVelocity(SbVec3f(x, y, z)); }
