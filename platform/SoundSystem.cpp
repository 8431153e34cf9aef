/*
 * Implements a sound interface with result codes on top of OpenAL. A system opens a device, or a
 * loopback device that mixes only when RenderLoopback asks. Sounds are WAV images in memory
 * decoded into OpenAL buffers, and each play makes an OpenAL source, wrapped as a channel that the
 * sound owns. The system, its sounds and its channels share one core holding the device and
 * context; each call makes that context current first, and once the core is shut every handle
 * reports itself invalid. Settings and listener given before Init are stored and pushed into the
 * context when Init runs.
 */
#include "platform/SoundSystem.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// The exported distance-model constant equals OpenAL's, so the raw value from GetDistanceModel can
// be compared with it.
static_assert(SOUND_DISTANCE_INVERSE_CLAMPED == AL_INVERSE_DISTANCE_CLAMPED, "distance model numbering");

namespace {

// Read only when a system opens its output in Init; a later change affects only systems
// initialised afterwards.
TSoundOutput g_SoundOutput = TSoundOutput::Device;

// Mix rate asked for when the loopback context is made; RenderLoopback's frames run at this rate.
const int kLoopbackFrequency = 44100;
// Range reported in the caps of every device; the upper bound also rejects WAV images above 192000
// Hz.
const int kMinFrequency = 8000;
const int kMaxFrequency = 192000;
// Metres per second; Set3DSettings multiplies it by the distance factor.
const float kSpeedOfSound = 343.3f;

// The loopback extension's entry point, looked up without a device; null when the OpenAL
// implementation lacks it, and then OpenOutput fails once no device has opened.
LPALCLOOPBACKOPENDEVICESOFT LoopbackOpen() {
  return reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
}

// OpenAL is right-handed: mirror X.
void ToAl(const TagSoundVector& v, ALfloat out[3]) {
  // Example: (1, 2, 3) becomes (-1, 2, 3); positions, velocities and both orientation vectors all
  // pass through here.
  out[0] = -v.x;
  out[1] = v.y;
  out[2] = v.z;
}

// Splits an ALC list of NUL-terminated names ended by an empty one, such as "A\0B\0\0", into A and
// B; a null list leaves the vector empty.
void ReadNameList(const ALCchar* pList, std::vector<std::string>& names) {
  names.clear();
  if (!pList) return;
  while (*pList) {
    names.emplace_back(pList);
    pList += std::strlen(pList) + 1;
  }
}

// p[3] is widened before the shift by 24, so the top bit cannot overflow a signed int.
uint32_t Le32(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
uint16_t Le16(const unsigned char* p) { return uint16_t(p[0] | (p[1] << 8)); }

// A WAV image decoded to 16-bit samples.
struct TagPcm {
  int nChannels = 0;
  int nFrequency = 0;
  std::vector<int16_t> Samples;
};

// Walks the RIFF chunks from offset 12, keeping the last fmt and data chunks seen, then turns each
// sample into signed 16 bits. Only 1 or 2 channels are accepted, as integer PCM of 8, 16, 24 or 32
// bits or as 32-bit float.
FMOD_RESULT DecodeWav(const unsigned char* pData, size_t size, TagPcm& pcm) {
  if (size < 12 || std::memcmp(pData, "RIFF", 4) != 0 || std::memcmp(pData + 8, "WAVE", 4) != 0)
    return FMOD_ERR_FORMAT;
  int format = 0, channels = 0, bits = 0, frequency = 0;
  const unsigned char* pSamples = nullptr;
  size_t nBytes = 0;
  size_t pos = 12;
  while (pos + 8 <= size) {
    const unsigned char* pChunk = pData + pos;
    size_t len = Le32(pChunk + 4);
    // Bytes left after this chunk's header: a data chunk claiming more is cut to what is there, an
    // fmt chunk claiming more is rejected.
    size_t avail = size - pos - 8;
    if (std::memcmp(pChunk, "fmt ", 4) == 0) {
      if (len < 16 || len > avail) return FMOD_ERR_FORMAT;
      format = Le16(pChunk + 8);
      channels = Le16(pChunk + 10);
      frequency = static_cast<int>(Le32(pChunk + 12));
      // Bits per sample sits at offset 14 of the chunk body, which is offset 22 from the chunk
      // header.
      bits = Le16(pChunk + 22);
      // WAVE_FORMAT_EXTENSIBLE: the sub-format's first word is the real tag.
      if (format == 0xFFFE && len >= 26) format = Le16(pChunk + 32);
    } else if (std::memcmp(pChunk, "data", 4) == 0) {
      pSamples = pChunk + 8;
      nBytes = std::min(len, avail);  // a truncated image plays what it holds
    }
    // A chunk running past the end ends the walk, as no later header can be found.
    if (len > avail) break;
    // Chunks are padded to an even length: a 5-byte chunk moves pos on by 8 + 5 + 1 = 14.
    pos += 8 + len + (len & 1);
  }
  if (!pSamples || channels < 1 || channels > 2 || frequency < 1 || frequency > kMaxFrequency)
    return FMOD_ERR_FORMAT;
  bool pcmInt = format == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
  bool pcmFloat = format == 3 && bits == 32;
  if (!pcmInt && !pcmFloat) return FMOD_ERR_FORMAT;
  size_t bytesPerSample = bits / 8;
  // Bytes of a partial sample, and for stereo an odd last sample, are dropped: 7 bytes of 16-bit
  // stereo give 3 samples, trimmed to 2.
  size_t count = nBytes / bytesPerSample;
  count -= count % channels;
  pcm.nChannels = channels;
  pcm.nFrequency = frequency;
  pcm.Samples.resize(count);
  for (size_t i = 0; i < count; ++i) {
    // Samples are found by byte offset; a 24-bit sample of bytes 00 34 12 keeps its top two bytes
    // and gives 0x1234.
    const unsigned char* p = pSamples + i * bytesPerSample;
    int16_t s = 0;
    if (pcmFloat) {
      float f;
      std::memcpy(&f, p, 4);
      // NaN compares unequal to itself and becomes silence; the rest is clamped to [-1, 1], so 0.5
      // gives 16383.
      if (!(f == f)) f = 0;
      f = std::max(-1.0f, std::min(1.0f, f));
      s = static_cast<int16_t>(f * 32767.0f);
    } else if (bits == 8) {
      // 8-bit WAV samples are unsigned around 128: 0 gives -32768, 128 gives 0, 255 gives 32512.
      s = static_cast<int16_t>((int(p[0]) - 128) * 256);
    } else {
      // The two most significant bytes of a little-endian sample.
      s = static_cast<int16_t>(Le16(p + bytesPerSample - 2));
    }
    pcm.Samples[i] = s;
  }
  return FMOD_OK;
}

}  // namespace

// The outputs are written only when decoding succeeds; a null pointer is refused before any
// decoding.
bool DecodeWaveImage(const void* pData, size_t nSize, int& nChannels, int& nFrequency, std::vector<int16_t>& samples) {
  TagPcm pcm;
  if (!pData || DecodeWav(static_cast<const unsigned char*>(pData), nSize, pcm) != FMOD_OK) return false;
  nChannels = pcm.nChannels;
  nFrequency = pcm.nFrequency;
  samples = std::move(pcm.Samples);
  return true;
}

// Takes effect at the next OpenOutput; systems already open keep their output.
void SetSoundOutput(TSoundOutput output) { g_SoundOutput = output; }
TSoundOutput GetSoundOutput() { return g_SoundOutput; }

struct TagSoundCore;

namespace {
// The cores whose device is open, for an end that skips the shut-down; never
// destroyed, as exit() may close them after the static objects are gone.
std::vector<TagSoundCore*>& OpenCores() {
  static auto* s_pCores = new std::vector<TagSoundCore*>;
  return *s_pCores;
}
}  // namespace

// Shared by a system and all its sounds and channels; once Shut clears the context, IsOpen turns
// false for every holder.
struct TagSoundCore {
  ALCdevice* pDevice = nullptr;
  ALCcontext* pContext = nullptr;
  bool bLoopback = false;
  // Set when the loopback device is in use although Loopback output was not asked for, so nothing
  // is heard.
  bool bSilent = false;
  std::string OutputName;
  // Copied from the system's rolloff scale; ApplyToChannel gives it to 3-D channels.
  float RolloffScale = 1.0f;

  bool IsOpen() const { return pContext != nullptr; }
  // Each system has its own context; make ours the one calls go to.
  bool MakeCurrent() const {
    if (!pContext) return false;
    if (alcGetCurrentContext() != pContext) alcMakeContextCurrent(pContext);
    return true;
  }
  void Opened() {
    // The static local registers the exit handler once, on the first open of any core.
    static const bool s_bAtExit = std::atexit(CloseOpenSoundDevices) == 0;
    (void)s_bAtExit;
    OpenCores().push_back(this);
  }
  void Shut() {
    // Removed from the open list first, so CloseOpenSoundDevices, which keeps shutting the last
    // entry, moves on, and a second Shut finds nothing to close.
    auto& cores = OpenCores();
    cores.erase(std::remove(cores.begin(), cores.end(), this), cores.end());
    if (pContext) {
      // Unset as current first so no later call goes to a destroyed context; the context goes
      // before its device is closed.
      if (alcGetCurrentContext() == pContext) alcMakeContextCurrent(nullptr);
      alcDestroyContext(pContext);
      pContext = nullptr;
    }
    if (pDevice) {
      alcCloseDevice(pDevice);
      pDevice = nullptr;
    }
  }
};

// Each Shut erases its own core from the list, so the loop ends once every open core is shut.
void CloseOpenSoundDevices() {
  while (!OpenCores().empty()) OpenCores().back()->Shut();
}

// ---- channel

bool TSoundChannel::IsValid() const { return m_pCore && m_pCore->IsOpen() && m_Source != 0; }

// Frees the source only while the core still has a context; m_Source is zeroed either way, so the
// channel is invalid afterwards.
void TSoundChannel::Detach() {
  if (m_Source && m_pCore && m_pCore->MakeCurrent()) {
    alSourceStop(m_Source);
    alDeleteSources(1, &m_Source);
  }
  m_Source = 0;
}

// m_bPaused records the request even when the source was already in that state; a source that
// played to its end is stopped, not playing, so unpausing plays it again from the start.
FMOD_RESULT TSoundChannel::SetPaused(bool bPaused) {
  if (!IsValid()) return FMOD_ERR_INVALID_HANDLE;
  m_pCore->MakeCurrent();
  ALint state = 0;
  alGetSourcei(m_Source, AL_SOURCE_STATE, &state);
  if (bPaused) {
    if (state == AL_PLAYING) alSourcePause(m_Source);
  } else if (state != AL_PLAYING) {
    // Playing an already playing source would restart it.
    alSourcePlay(m_Source);
  }
  m_bPaused = bPaused;
  return FMOD_OK;
}

FMOD_RESULT TSoundChannel::GetPaused(bool* pPaused) const {
  if (!IsValid()) return FMOD_ERR_INVALID_HANDLE;
  if (pPaused) *pPaused = m_bPaused;
  return FMOD_OK;
}

FMOD_RESULT TSoundChannel::SetVolume(float volume) {
  if (!IsValid()) return FMOD_ERR_INVALID_HANDLE;
  // The negated test also catches NaN: NaN and negatives become 0, values above 1 become 1, so 1.5
  // gives 1.
  if (!(volume >= 0.0f)) volume = 0.0f;
  if (volume > 1.0f) volume = 1.0f;
  m_Volume = volume;
  m_pCore->MakeCurrent();
  alSourcef(m_Source, AL_GAIN, volume);
  return FMOD_OK;
}

FMOD_RESULT TSoundChannel::GetVolume(float* pVolume) const {
  if (!IsValid()) return FMOD_ERR_INVALID_HANDLE;
  if (pVolume) *pVolume = m_Volume;
  return FMOD_OK;
}

FMOD_RESULT TSoundChannel::Set3DAttributes(const TagSoundVector* pPos, const TagSoundVector* pVel) {
  if (!IsValid()) return FMOD_ERR_INVALID_HANDLE;
  if (!m_b3D) return FMOD_ERR_NEEDS3D;
  m_pCore->MakeCurrent();
  ALfloat v[3];
  // A null pointer leaves that attribute as it was; values are kept in the caller's coordinates,
  // so Get3DAttributes returns them unmirrored.
  if (pPos) {
    m_Position = *pPos;
    ToAl(m_Position, v);
    alSourcefv(m_Source, AL_POSITION, v);
  }
  if (pVel) {
    m_Velocity = *pVel;
    ToAl(m_Velocity, v);
    alSourcefv(m_Source, AL_VELOCITY, v);
  }
  return FMOD_OK;
}

FMOD_RESULT TSoundChannel::Get3DAttributes(TagSoundVector* pPos, TagSoundVector* pVel) const {
  if (!IsValid()) return FMOD_ERR_INVALID_HANDLE;
  if (!m_b3D) return FMOD_ERR_NEEDS3D;
  if (pPos) *pPos = m_Position;
  if (pVel) *pVel = m_Velocity;
  return FMOD_OK;
}

// ---- sound

TSound::~TSound() { Detach(); }

// Clearing m_pSystem means a later Release removes nothing from any system's list; Close relies on
// this, as it empties the list itself.
void TSound::Detach() {
  for (auto& ch : m_Channels) ch->Detach();
  if (m_Buffer && m_pCore && m_pCore->MakeCurrent()) alDeleteBuffers(1, &m_Buffer);
  m_Buffer = 0;
  m_pSystem = nullptr;
}

// Looping follows FMOD_LOOP_NORMAL; distances and rolloff are set on 3-D channels only, so 2-D
// channels keep the zero rolloff PlaySound gave them.
void TSound::ApplyToChannel(TSoundChannel& ch) const {
  if (!ch.IsValid()) return;
  m_pCore->MakeCurrent();
  alSourcei(ch.m_Source, AL_LOOPING, (m_Mode & FMOD_LOOP_NORMAL) ? AL_TRUE : AL_FALSE);
  if (ch.m_b3D) {
    alSourcef(ch.m_Source, AL_REFERENCE_DISTANCE, m_MinDistance);
    alSourcef(ch.m_Source, AL_MAX_DISTANCE, m_MaxDistance);
    alSourcef(ch.m_Source, AL_ROLLOFF_FACTOR, m_pCore->RolloffScale);
  }
}

FMOD_RESULT TSound::Set3DMinMaxDistance(float minDist, float maxDist) {
  if (!m_pCore || !m_pCore->IsOpen()) return FMOD_ERR_INVALID_HANDLE;
  // Negated comparisons reject NaN as well: min must be positive and max at least min, so (1, 1)
  // passes and (0, 10) fails.
  if (!(minDist > 0.0f) || !(maxDist >= minDist)) return FMOD_ERR_INVALID_PARAM;
  m_MinDistance = minDist;
  m_MaxDistance = maxDist;
  for (auto& ch : m_Channels) ApplyToChannel(*ch);
  return FMOD_OK;
}

FMOD_RESULT TSound::Get3DMinMaxDistance(float* pMin, float* pMax) const {
  if (!m_pCore || !m_pCore->IsOpen()) return FMOD_ERR_INVALID_HANDLE;
  if (pMin) *pMin = m_MinDistance;
  if (pMax) *pMax = m_MaxDistance;
  return FMOD_OK;
}

FMOD_RESULT TSound::SetMode(unsigned mode) {
  if (!m_pCore || !m_pCore->IsOpen()) return FMOD_ERR_INVALID_HANDLE;
  // Only the loop flags may change once the sound exists.
  if (mode & (FMOD_LOOP_NORMAL | FMOD_LOOP_OFF)) {
    // When both loop flags are passed FMOD_LOOP_NORMAL wins; all other bits of mode are ignored.
    m_Mode &= ~(FMOD_LOOP_NORMAL | FMOD_LOOP_OFF);
    m_Mode |= (mode & FMOD_LOOP_NORMAL) ? FMOD_LOOP_NORMAL : FMOD_LOOP_OFF;
  }
  // Channels already playing pick up the new looping at once.
  for (auto& ch : m_Channels) ApplyToChannel(*ch);
  return FMOD_OK;
}

FMOD_RESULT TSound::GetMode(unsigned* pMode) const {
  if (!m_pCore || !m_pCore->IsOpen()) return FMOD_ERR_INVALID_HANDLE;
  if (pMode) *pMode = m_Mode;
  return FMOD_OK;
}

// The destructor detaches the channels and the buffer; the pointer must not be used afterwards.
FMOD_RESULT TSound::Release() {
  if (m_pSystem) {
    auto& v = m_pSystem->m_Sounds;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
  }
  delete this;
  return FMOD_OK;
}

// ---- system

FMOD_RESULT SoundSystem_Create(TSoundSystem** ppSystem) {
  // The system is freed by its Release, and opens no device before Init.
  if (!ppSystem) return FMOD_ERR_INVALID_PARAM;
  *ppSystem = new TSoundSystem();
  return FMOD_OK;
}

// The core exists from construction, so every handle made later shares it and sees when Close
// shuts it.
TSoundSystem::TSoundSystem() : m_pCore(std::make_shared<TagSoundCore>()) {}

TSoundSystem::~TSoundSystem() { Close(); }

void TSoundSystem::Enumerate() const {
  // The device lists are read once per system, so devices that appear later are not listed.
  if (m_bEnumerated) return;
  m_bEnumerated = true;
  // With the all-devices extension every output is listed; otherwise only the basic device list is
  // read.
  if (alcIsExtensionPresent(nullptr, "ALC_ENUMERATE_ALL_EXT"))
    ReadNameList(alcGetString(nullptr, ALC_ALL_DEVICES_SPECIFIER), m_OutputNames);
  else
    ReadNameList(alcGetString(nullptr, ALC_DEVICE_SPECIFIER), m_OutputNames);
  ReadNameList(alcGetString(nullptr, ALC_CAPTURE_DEVICE_SPECIFIER), m_RecordNames);
}

FMOD_RESULT TSoundSystem::GetVersion(unsigned* pVersion) const {
  if (!pVersion) return FMOD_ERR_INVALID_PARAM;
  *pVersion = FMOD_VERSION;
  return FMOD_OK;
}

// Copies at most nameLen - 1 bytes and always terminates: "Speakers" into 4 bytes gives "Spe". A
// null or empty buffer only checks the index.
static FMOD_RESULT NameOf(const std::vector<std::string>& names, int index, char* pName, int nameLen) {
  if (index < 0 || index >= static_cast<int>(names.size())) return FMOD_ERR_INVALID_PARAM;
  if (pName && nameLen > 0) {
    size_t n = std::min(names[index].size(), static_cast<size_t>(nameLen - 1));
    std::memcpy(pName, names[index].data(), n);
    pName[n] = '\0';
  }
  return FMOD_OK;
}

// Every valid index reports the same caps and the 8000 to 192000 Hz range.
static FMOD_RESULT CapsOf(const std::vector<std::string>& names, int index, int* pCaps, int* pMin, int* pMax) {
  if (index < 0 || index >= static_cast<int>(names.size())) return FMOD_ERR_INVALID_PARAM;
  if (pCaps)
    *pCaps = FMOD_CAPS_OUTPUT_MULTICHANNEL | FMOD_CAPS_OUTPUT_FORMAT_PCM16 | FMOD_CAPS_OUTPUT_FORMAT_PCMFLOAT;
  if (pMin) *pMin = kMinFrequency;
  if (pMax) *pMax = kMaxFrequency;
  return FMOD_OK;
}

FMOD_RESULT TSoundSystem::GetNumDrivers(int* pCount) const {
  if (!pCount) return FMOD_ERR_INVALID_PARAM;
  Enumerate();
  *pCount = static_cast<int>(m_OutputNames.size());
  return FMOD_OK;
}

FMOD_RESULT TSoundSystem::GetDriverInfo(int index, char* pName, int nameLen) const {
  Enumerate();
  return NameOf(m_OutputNames, index, pName, nameLen);
}

FMOD_RESULT TSoundSystem::GetDriverCaps(int index, int* pCaps, int* pMinFrequency, int* pMaxFrequency) const {
  Enumerate();
  return CapsOf(m_OutputNames, index, pCaps, pMinFrequency, pMaxFrequency);
}

FMOD_RESULT TSoundSystem::GetRecordNumDrivers(int* pCount) const {
  if (!pCount) return FMOD_ERR_INVALID_PARAM;
  Enumerate();
  *pCount = static_cast<int>(m_RecordNames.size());
  return FMOD_OK;
}

FMOD_RESULT TSoundSystem::GetRecordDriverInfo(int index, char* pName, int nameLen) const {
  Enumerate();
  return NameOf(m_RecordNames, index, pName, nameLen);
}

FMOD_RESULT TSoundSystem::GetRecordDriverCaps(int index, int* pCaps, int* pMinFrequency, int* pMaxFrequency) const {
  Enumerate();
  return CapsOf(m_RecordNames, index, pCaps, pMinFrequency, pMaxFrequency);
}

FMOD_RESULT TSoundSystem::SetSoftwareChannels(int count) {
  // Accepted only before Init; afterwards the call gives FMOD_ERR_INITIALIZED.
  if (m_bInitialised) return FMOD_ERR_INITIALIZED;
  if (count < 0) return FMOD_ERR_INVALID_PARAM;
  m_nSoftwareChannels = count;
  return FMOD_OK;
}

FMOD_RESULT TSoundSystem::SetOutput(int outputType) {
  if (m_bInitialised) return FMOD_ERR_INITIALIZED;
  if (outputType < 0) return FMOD_ERR_INVALID_PARAM;
  m_nOutput = outputType;
  return FMOD_OK;
}

FMOD_RESULT TSoundSystem::SetDriver(int index) {
  if (m_bInitialised) return FMOD_ERR_INITIALIZED;
  Enumerate();
  // Index 0 is accepted even with no device listed, since it means the default device.
  if (index < 0 || (index > 0 && index >= static_cast<int>(m_OutputNames.size()))) return FMOD_ERR_INVALID_PARAM;
  m_nDriver = index;
  return FMOD_OK;
}

FMOD_RESULT TSoundSystem::SetRecordDriver(int index) {
  Enumerate();
  // Unlike SetDriver, this may be called after Init.
  if (index < 0 || (index > 0 && index >= static_cast<int>(m_RecordNames.size()))) return FMOD_ERR_INVALID_PARAM;
  m_nRecordDriver = index;
  return FMOD_OK;
}

bool TSoundSystem::OpenOutput() {
  TagSoundCore& core = *m_pCore;
  // In Device mode the chosen or the default device is tried first; if it or its context fails,
  // the loopback device below takes over, marked silent.
  if (g_SoundOutput == TSoundOutput::Device) {
    // Driver 0 is the platform's default device.
    const char* pName = nullptr;
    if (m_nDriver > 0 && m_nDriver < static_cast<int>(m_OutputNames.size())) pName = m_OutputNames[m_nDriver].c_str();
    core.pDevice = alcOpenDevice(pName);
    if (core.pDevice) {
      core.pContext = alcCreateContext(core.pDevice, nullptr);
      if (core.pContext) {
        const ALCchar* pDeviceName = alcGetString(core.pDevice, ALC_ALL_DEVICES_SPECIFIER);
        if (!pDeviceName) pDeviceName = alcGetString(core.pDevice, ALC_DEVICE_SPECIFIER);
        core.OutputName = pDeviceName ? pDeviceName : "";
        core.Opened();
        return true;
      }
      alcCloseDevice(core.pDevice);
      core.pDevice = nullptr;
    }
    // No sound card: the simulator runs on, silently.
    std::fprintf(stderr, "Nessun dispositivo audio: il suono è disattivato.\n");
  }
  // Reached for any output other than Device, and after a device failure; without the loopback
  // extension Init fails.
  LPALCLOOPBACKOPENDEVICESOFT pOpen = LoopbackOpen();
  if (!pOpen) return false;
  core.pDevice = pOpen(nullptr);
  if (!core.pDevice) return false;
  // Stereo 32-bit float at 44100 Hz without HRTF, the layout RenderLoopback writes: two floats per
  // frame.
  const ALCint attrs[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                          ALC_FREQUENCY, kLoopbackFrequency, ALC_HRTF_SOFT, ALC_FALSE, 0};
  core.pContext = alcCreateContext(core.pDevice, attrs);
  if (!core.pContext) {
    alcCloseDevice(core.pDevice);
    core.pDevice = nullptr;
    return false;
  }
  core.Opened();
  core.bLoopback = true;
  // Silent unless Loopback was asked for, so IsSilent reports a failed device as well as a silent
  // output.
  core.bSilent = g_SoundOutput != TSoundOutput::Loopback;
  core.OutputName = core.bSilent ? "Silent" : "Loopback";
  return true;
}

FMOD_RESULT TSoundSystem::Init(int maxChannels, unsigned flags, void* pExtraDriverData) {
  if (m_bInitialised) return FMOD_ERR_INITIALIZED;
  // The cap on channels across all sounds, checked by PlaySound.
  if (maxChannels < 1 || maxChannels > 4093) return FMOD_ERR_INVALID_PARAM;
  Enumerate();
  if (!OpenOutput()) return FMOD_ERR_OUTPUT_INIT;
  m_pCore->MakeCurrent();
  alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
  m_nMaxChannels = maxChannels;
  m_bInitialised = true;
  // Settings and listener given before Init were only stored; these calls push them into the new
  // context.
  Set3DSettings(m_DopplerScale, m_DistanceFactor, m_RolloffScale);
  Set3DListenerAttributes(0, &m_ListenerPos, &m_ListenerVel, &m_ListenerForward, &m_ListenerUp);
  return FMOD_OK;
}

FMOD_RESULT TSoundSystem::Set3DSettings(float dopplerScale, float distanceFactor, float rolloffScale) {
  // Negated comparisons also reject NaN; a distance factor of zero is refused, as it scales the
  // speed of sound.
  if (!(dopplerScale >= 0.0f) || !(distanceFactor > 0.0f) || !(rolloffScale >= 0.0f)) return FMOD_ERR_INVALID_PARAM;
  m_DopplerScale = dopplerScale;
  m_DistanceFactor = distanceFactor;
  m_RolloffScale = rolloffScale;
  m_pCore->RolloffScale = rolloffScale;
  // Values are stored even without a context and applied at Init; a distance factor of 100 gives
  // 34330 units a second.
  if (m_pCore->MakeCurrent()) {
    alDopplerFactor(dopplerScale);
    // The distance factor is units per metre: sound covers that many more units a second.
    alSpeedOfSound(kSpeedOfSound * distanceFactor);
    // A changed rolloff reaches existing 3-D channels through ApplyToChannel.
    for (TSound* pSound : m_Sounds)
      for (auto& ch : pSound->m_Channels) pSound->ApplyToChannel(*ch);
  }
  return FMOD_OK;
}

FMOD_RESULT TSoundSystem::Get3DSettings(float* pDopplerScale, float* pDistanceFactor, float* pRolloffScale) const {
  if (pDopplerScale) *pDopplerScale = m_DopplerScale;
  if (pDistanceFactor) *pDistanceFactor = m_DistanceFactor;
  if (pRolloffScale) *pRolloffScale = m_RolloffScale;
  return FMOD_OK;
}

FMOD_RESULT TSoundSystem::Set3DListenerAttributes(int listener, const TagSoundVector* pPos, const TagSoundVector* pVel,
                                                  const TagSoundVector* pForward, const TagSoundVector* pUp) {
  // Only listener 0 exists.
  if (listener != 0) return FMOD_ERR_INVALID_PARAM;
  if (pPos) m_ListenerPos = *pPos;
  if (pVel) m_ListenerVel = *pVel;
  if (pForward) m_ListenerForward = *pForward;
  if (pUp) m_ListenerUp = *pUp;
  // The values are kept even without a context, for Init to apply later.
  if (!m_pCore->MakeCurrent()) return m_bInitialised ? FMOD_ERR_INVALID_HANDLE : FMOD_ERR_UNINITIALIZED;
  ALfloat v[3];
  ToAl(m_ListenerPos, v);
  alListenerfv(AL_POSITION, v);
  ToAl(m_ListenerVel, v);
  alListenerfv(AL_VELOCITY, v);
  // OpenAL takes forward then up as six floats, each vector mirrored on X.
  ALfloat orient[6];
  ToAl(m_ListenerForward, orient);
  ToAl(m_ListenerUp, orient + 3);
  alListenerfv(AL_ORIENTATION, orient);
  return FMOD_OK;
}

FMOD_RESULT TSoundSystem::Get3DListenerAttributes(int listener, TagSoundVector* pPos, TagSoundVector* pVel,
                                                  TagSoundVector* pForward, TagSoundVector* pUp) const {
  if (listener != 0) return FMOD_ERR_INVALID_PARAM;
  if (pPos) *pPos = m_ListenerPos;
  if (pVel) *pVel = m_ListenerVel;
  if (pForward) *pForward = m_ListenerForward;
  if (pUp) *pUp = m_ListenerUp;
  return FMOD_OK;
}

// Only reports whether the core is open.
FMOD_RESULT TSoundSystem::Update() { return m_pCore->IsOpen() ? FMOD_OK : FMOD_ERR_UNINITIALIZED; }

int TSoundSystem::CountChannels() const {
  int n = 0;
  for (const TSound* pSound : m_Sounds) n += pSound->GetNumChannels();
  return n;
}

FMOD_RESULT TSoundSystem::CreateSound(const char* pData, unsigned mode, TagCreateSoundExInfo* pExInfo,
                                      TSound** ppSound) {
  if (!ppSound) return FMOD_ERR_INVALID_PARAM;
  *ppSound = nullptr;
  // Checked before the arguments, so an uninitialised system reports that first.
  if (!m_pCore->MakeCurrent()) return FMOD_ERR_UNINITIALIZED;
  // Only images in memory: the system never opens a sound file by name.
  if (!pData || !(mode & FMOD_OPENMEMORY) || !pExInfo || pExInfo->length == 0) return FMOD_ERR_INVALID_PARAM;
  TagPcm pcm;
  FMOD_RESULT r = DecodeWav(reinterpret_cast<const unsigned char*>(pData), pExInfo->length, pcm);
  if (r != FMOD_OK) return r;
  bool b3D = (mode & FMOD_3D) != 0;
  // Only mono sounds are placed in 3-D: mix stereo down.
  if (b3D && pcm.nChannels == 2) {
    // Each pair is averaged in int, so the sum cannot overflow 16 bits: left 1000 and right -3000
    // give -1000.
    for (size_t i = 0; i < pcm.Samples.size() / 2; ++i)
      pcm.Samples[i] = static_cast<int16_t>((int(pcm.Samples[2 * i]) + pcm.Samples[2 * i + 1]) / 2);
    pcm.Samples.resize(pcm.Samples.size() / 2);
    pcm.nChannels = 1;
  }
  ALuint buffer = 0;
  // Clears any earlier error, so the check below sees only the errors of these two calls.
  alGetError();
  alGenBuffers(1, &buffer);
  alBufferData(buffer, pcm.nChannels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, pcm.Samples.data(),
               static_cast<ALsizei>(pcm.Samples.size() * sizeof(int16_t)), pcm.nFrequency);
  if (alGetError() != AL_NO_ERROR) {
    if (alIsBuffer(buffer)) alDeleteBuffers(1, &buffer);
    return FMOD_ERR_INTERNAL;
  }
  TSound* pSound = new TSound();
  pSound->m_pSystem = this;
  pSound->m_pCore = m_pCore;
  pSound->m_Buffer = buffer;
  pSound->m_nFrequency = pcm.nFrequency;
  // The stored mode has FMOD_3D or FMOD_2D by the 3-D flag, and FMOD_LOOP_NORMAL when asked, else
  // FMOD_LOOP_OFF.
  pSound->m_Mode = (mode & ~(FMOD_2D | FMOD_3D | FMOD_LOOP_NORMAL)) | (b3D ? FMOD_3D : FMOD_2D) |
                   ((mode & FMOD_LOOP_NORMAL) ? FMOD_LOOP_NORMAL : FMOD_LOOP_OFF);
  // Listed so Set3DSettings and Close reach the sound; the caller frees it with Release.
  m_Sounds.push_back(pSound);
  *ppSound = pSound;
  return FMOD_OK;
}

FMOD_RESULT TSoundSystem::PlaySound(int channelId, TSound* pSound, bool bPaused, TSoundChannel** ppChannel) {
  if (ppChannel) *ppChannel = nullptr;
  // A sound of another system, or one detached by Close, is refused.
  if (!pSound || pSound->m_pSystem != this) return FMOD_ERR_INVALID_HANDLE;
  if (!m_pCore->MakeCurrent()) return FMOD_ERR_UNINITIALIZED;
  // FMOD_CHANNEL_FREE or an index below the maximum is accepted.
  if (channelId != FMOD_CHANNEL_FREE && (channelId < 0 || channelId >= m_nMaxChannels)) return FMOD_ERR_INVALID_PARAM;
  // The cap counts the channels of every sound of this system together.
  if (CountChannels() >= m_nMaxChannels) return FMOD_ERR_CHANNEL_ALLOC;
  ALuint source = 0;
  alGetError();
  alGenSources(1, &source);
  if (alGetError() != AL_NO_ERROR) return FMOD_ERR_CHANNEL_ALLOC;
  std::unique_ptr<TSoundChannel> ch(new TSoundChannel());
  ch->m_pCore = m_pCore;
  ch->m_Source = source;
  ch->m_b3D = (pSound->m_Mode & FMOD_3D) != 0;
  alSourcei(source, AL_BUFFER, static_cast<ALint>(pSound->m_Buffer));
  alSourcef(source, AL_GAIN, 1.0f);
  // 3-D sources sit in world coordinates; 2-D ones are listener-relative at the origin with zero
  // rolloff, so they play at full gain wherever the listener is.
  if (ch->m_b3D) {
    alSourcei(source, AL_SOURCE_RELATIVE, AL_FALSE);
  } else {
    // A 2-D sound sits on the listener.
    alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
  }
  alSource3f(source, AL_POSITION, 0, 0, 0);
  alSource3f(source, AL_VELOCITY, 0, 0, 0);
  // Applied after the defaults above, so looping and 3-D distances come from the sound.
  pSound->ApplyToChannel(*ch);
  ch->m_bPaused = bPaused;
  // A paused channel is set up but not started; SetPaused(false) starts it.
  if (!bPaused) alSourcePlay(source);
  if (ppChannel) *ppChannel = ch.get();
  // The sound owns the channel through the unique_ptr; the pointer handed out lives as long as
  // that entry.
  pSound->m_Channels.push_back(std::move(ch));
  return FMOD_OK;
}

FMOD_RESULT TSoundSystem::Close() {
  // Sounds are detached, not deleted: the caller still releases them, and meanwhile their handles
  // report invalid.
  for (TSound* pSound : m_Sounds) pSound->Detach();
  m_Sounds.clear();
  m_pCore->Shut();
  // Init may be called again afterwards.
  m_bInitialised = false;
  return FMOD_OK;
}

FMOD_RESULT TSoundSystem::Release() {
  // The destructor runs Close first.
  delete this;
  return FMOD_OK;
}

// Pulls nFrames of the stereo float mix into pStereo, which must hold 2 * nFrames floats; only a
// loopback core can do this, and zero frames are accepted.
FMOD_RESULT TSoundSystem::RenderLoopback(float* pStereo, int nFrames) {
  if (!pStereo || nFrames < 0) return FMOD_ERR_INVALID_PARAM;
  if (!m_pCore->IsOpen() || !m_pCore->bLoopback) return FMOD_ERR_UNINITIALIZED;
  auto pRender = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(m_pCore->pDevice, "alcRenderSamplesSOFT"));
  if (!pRender) return FMOD_ERR_INTERNAL;
  m_pCore->MakeCurrent();
  pRender(m_pCore->pDevice, pStereo, nFrames);
  return FMOD_OK;
}

std::string TSoundSystem::GetOutputName() const { return m_pCore->OutputName; }
bool TSoundSystem::IsSilent() const { return m_pCore->bSilent; }

int TSoundSystem::GetMixFrequency() const {
  // 0 before Init or after Close, when no device is open.
  if (!m_pCore->pDevice) return 0;
  ALCint f = 0;
  alcGetIntegerv(m_pCore->pDevice, ALC_FREQUENCY, 1, &f);
  return f;
}

int TSoundSystem::GetDistanceModel() const {
  // 0 when there is no context.
  if (!m_pCore->MakeCurrent()) return 0;
  return alGetInteger(AL_DISTANCE_MODEL);
}
