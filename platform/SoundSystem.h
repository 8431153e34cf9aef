#pragma once
// The simulator's sound interface, on OpenAL Soft: a system with its drivers
// and 3-D settings, sounds
// made from WAV images in memory, and channels that play them. Positions are
// given in the system's left-handed convention (+X right, +Y up, +Z forward by
// default); the layer mirrors X for OpenAL.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

typedef int FMOD_RESULT;

// Results: 0 is success, every other value a failure that ErrCheck reports.
enum : int {
  FMOD_OK = 0,
  FMOD_ERR_CHANNEL_ALLOC = 11,
  FMOD_ERR_FORMAT = 25,
  FMOD_ERR_INITIALIZED = 32,
  FMOD_ERR_INTERNAL = 33,
  FMOD_ERR_INVALID_HANDLE = 36,
  FMOD_ERR_INVALID_PARAM = 37,
  FMOD_ERR_NEEDS3D = 47,
  FMOD_ERR_OUTPUT_INIT = 60,
  FMOD_ERR_UNINITIALIZED = 72,
};

// The interface version the layer follows.
const unsigned FMOD_VERSION = 0x00041207;

// Sound modes.
enum : unsigned {
  FMOD_LOOP_OFF = 0x00000001,
  FMOD_LOOP_NORMAL = 0x00000002,
  FMOD_2D = 0x00000008,
  FMOD_3D = 0x00000010,
  FMOD_SOFTWARE = 0x00000040,
  FMOD_OPENMEMORY = 0x00000800,
};

// Driver capability flags.
enum : int {
  FMOD_CAPS_OUTPUT_MULTICHANNEL = 0x00000002,
  FMOD_CAPS_OUTPUT_FORMAT_PCM16 = 0x00000008,
  FMOD_CAPS_OUTPUT_FORMAT_PCMFLOAT = 0x00000040,
};

// Output types; every one of them means the platform's usual output here.
enum : int {
  FMOD_OUTPUTTYPE_AUTODETECT = 0,
  FMOD_OUTPUTTYPE_PLATFORM = 6,
};

// Distance models, as OpenAL numbers them.
enum : int {
  SOUND_DISTANCE_NONE = 0,
  SOUND_DISTANCE_INVERSE_CLAMPED = 0xD002,
};

// Channel index that asks for any free channel.
const int FMOD_CHANNEL_FREE = -1;

struct TagSoundVector {
  float x, y, z;
};

// Extra information for creating a sound from memory: the image's length.
struct TagCreateSoundExInfo {
  int cbsize;
  unsigned length;
};

// Where systems initialised from now on send their mix. Device opens the
// driver chosen (falling back to Silent when there is no sound card);
// Loopback mixes in-process for RenderLoopback (tests); Silent plays nowhere.
enum class TSoundOutput { Device, Loopback, Silent };
void SetSoundOutput(TSoundOutput output);
TSoundOutput GetSoundOutput();

// Closes every sound device still open, each once (a wave file gets its sizes
// written). Run by the process's ends that skip the shut-down: ExitProcess, a
// failed assertion, and exit() from a library (Qt's on a lost display).
void CloseOpenSoundDevices();

// A WAV image decoded to 16-bit samples, as sounds are made from it; false when
// the sound system would refuse it.
bool DecodeWaveImage(const void* pData, size_t nSize, int& nChannels, int& nFrequency, std::vector<int16_t>& samples);

class TSoundSystem;
struct TagSoundCore;

class TSoundChannel {
 public:
  FMOD_RESULT SetPaused(bool bPaused);
  FMOD_RESULT GetPaused(bool* pPaused) const;
  // Clamped to 0..1.
  FMOD_RESULT SetVolume(float volume);
  FMOD_RESULT GetVolume(float* pVolume) const;
  // A null argument leaves that attribute as it is; a 2-D sound refuses.
  FMOD_RESULT Set3DAttributes(const TagSoundVector* pPos, const TagSoundVector* pVel);
  FMOD_RESULT Get3DAttributes(TagSoundVector* pPos, TagSoundVector* pVel) const;
  // Whether the channel still has a voice (false after its system closed).
  bool IsValid() const;

 private:
  friend class TSound;
  friend class TSoundSystem;
  TSoundChannel() = default;
  void Detach();
  std::shared_ptr<TagSoundCore> m_pCore;
  unsigned m_Source = 0;
  bool m_b3D = false;
  bool m_bPaused = true;
  float m_Volume = 1.0f;
  TagSoundVector m_Position{0, 0, 0};
  TagSoundVector m_Velocity{0, 0, 0};
};

class TSound {
 public:
  FMOD_RESULT Set3DMinMaxDistance(float minDist, float maxDist);
  FMOD_RESULT Get3DMinMaxDistance(float* pMin, float* pMax) const;
  FMOD_RESULT SetMode(unsigned mode);
  FMOD_RESULT GetMode(unsigned* pMode) const;
  // Frees the sound and its channels; safe after the system was closed.
  FMOD_RESULT Release();
  int GetNumChannels() const { return static_cast<int>(m_Channels.size()); }
  int GetSampleRate() const { return m_nFrequency; }

 private:
  friend class TSoundSystem;
  TSound() = default;
  ~TSound();
  void Detach();
  void ApplyToChannel(TSoundChannel& ch) const;
  TSoundSystem* m_pSystem = nullptr;
  std::shared_ptr<TagSoundCore> m_pCore;
  unsigned m_Buffer = 0;
  unsigned m_Mode = 0;
  int m_nFrequency = 0;
  float m_MinDistance = 1.0f;
  float m_MaxDistance = 10000.0f;
  std::vector<std::unique_ptr<TSoundChannel>> m_Channels;
};

class TSoundSystem {
 public:
  FMOD_RESULT GetVersion(unsigned* pVersion) const;
  FMOD_RESULT GetNumDrivers(int* pCount) const;
  // Name zero-terminated within nameLen bytes.
  FMOD_RESULT GetDriverInfo(int index, char* pName, int nameLen) const;
  FMOD_RESULT GetDriverCaps(int index, int* pCaps, int* pMinFrequency, int* pMaxFrequency) const;
  FMOD_RESULT GetRecordNumDrivers(int* pCount) const;
  FMOD_RESULT GetRecordDriverInfo(int index, char* pName, int nameLen) const;
  FMOD_RESULT GetRecordDriverCaps(int index, int* pCaps, int* pMinFrequency, int* pMaxFrequency) const;

  // Settings before Init. Driver 0 is accepted with no driver at all (the
  // system then plays silently or records nothing).
  FMOD_RESULT SetSoftwareChannels(int count);
  FMOD_RESULT SetOutput(int outputType);
  FMOD_RESULT SetDriver(int index);
  FMOD_RESULT SetRecordDriver(int index);
  FMOD_RESULT Init(int maxChannels, unsigned flags, void* pExtraDriverData);

  FMOD_RESULT Set3DSettings(float dopplerScale, float distanceFactor, float rolloffScale);
  FMOD_RESULT Get3DSettings(float* pDopplerScale, float* pDistanceFactor, float* pRolloffScale) const;
  FMOD_RESULT Set3DListenerAttributes(int listener, const TagSoundVector* pPos, const TagSoundVector* pVel,
                                      const TagSoundVector* pForward, const TagSoundVector* pUp);
  FMOD_RESULT Get3DListenerAttributes(int listener, TagSoundVector* pPos, TagSoundVector* pVel,
                                      TagSoundVector* pForward, TagSoundVector* pUp) const;
  // Applies pending 3-D changes (OpenAL applies them at once).
  FMOD_RESULT Update();

  // pData is a whole WAV file image (FMOD_OPENMEMORY, length in pExInfo).
  FMOD_RESULT CreateSound(const char* pData, unsigned mode, TagCreateSoundExInfo* pExInfo, TSound** ppSound);
  FMOD_RESULT PlaySound(int channelId, TSound* pSound, bool bPaused, TSoundChannel** ppChannel);

  // Shuts the output down; sounds and channels still held become inert.
  FMOD_RESULT Close();
  // Closes if needed and frees the system.
  FMOD_RESULT Release();

  // Mixes nFrames stereo float frames of a loopback system into pStereo.
  FMOD_RESULT RenderLoopback(float* pStereo, int nFrames);
  // The device actually opened ("" until Init); whether the output is silent.
  std::string GetOutputName() const;
  bool IsSilent() const;
  int GetMixFrequency() const;
  // The settings as last set; -1 for one never set.
  int GetSoftwareChannels() const { return m_nSoftwareChannels; }
  int GetOutput() const { return m_nOutput; }
  int GetDriver() const { return m_nDriver; }
  int GetRecordDriver() const { return m_nRecordDriver; }
  int GetMaxChannels() const { return m_nMaxChannels; }
  // The distance model in use (SOUND_DISTANCE_*).
  int GetDistanceModel() const;

 private:
  friend FMOD_RESULT SoundSystem_Create(TSoundSystem** ppSystem);
  friend class TSound;
  TSoundSystem();
  ~TSoundSystem();
  bool OpenOutput();
  int CountChannels() const;
  void Enumerate() const;
  std::shared_ptr<TagSoundCore> m_pCore;
  std::vector<TSound*> m_Sounds;
  mutable bool m_bEnumerated = false;
  mutable std::vector<std::string> m_OutputNames;
  mutable std::vector<std::string> m_RecordNames;
  // -1 until set, so that a set-up call left out shows (driver -1 opens the default device).
  int m_nSoftwareChannels = -1;
  int m_nOutput = FMOD_OUTPUTTYPE_AUTODETECT;
  int m_nDriver = -1;
  int m_nRecordDriver = -1;
  int m_nMaxChannels = 0;
  bool m_bInitialised = false;
  float m_DopplerScale = 1.0f;
  float m_DistanceFactor = 1.0f;
  float m_RolloffScale = 1.0f;
  TagSoundVector m_ListenerPos{0, 0, 0};
  TagSoundVector m_ListenerVel{0, 0, 0};
  TagSoundVector m_ListenerForward{0, 0, 1};
  TagSoundVector m_ListenerUp{0, 1, 0};
};

// Creates a system object; it plays nothing until Init.
FMOD_RESULT SoundSystem_Create(TSoundSystem** ppSystem);
