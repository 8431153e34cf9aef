#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "CommonCode/FModSoundManager.h"
#include "platform/System.h"
#include "tests/common/TestSupport.h"

namespace {

const int kRate = 44100;

void Put16(std::string& s, unsigned v) {
  s += char(v & 0xFF);
  s += char((v >> 8) & 0xFF);
}
void Put32(std::string& s, unsigned v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}

// A WAV image of a 440 Hz tone, half scale, 16-bit.
std::string MakeWav(int channels, double seconds) {
  int frames = static_cast<int>(kRate * seconds);
  std::string data;
  for (int i = 0; i < frames; ++i) {
    int16_t v = static_cast<int16_t>(16000 * std::sin(2 * M_PI * 440 * i / kRate));
    for (int c = 0; c < channels; ++c) Put16(data, static_cast<uint16_t>(v));
  }
  std::string wav = "RIFF";
  Put32(wav, 36 + data.size());
  wav += "WAVEfmt ";
  Put32(wav, 16);
  Put16(wav, 1);
  Put16(wav, channels);
  Put32(wav, kRate);
  Put32(wav, kRate * channels * 2);
  Put16(wav, channels * 2);
  Put16(wav, 16);
  wav += "data";
  Put32(wav, data.size());
  return wav + data;
}

struct TagLevels {
  double Left, Right;
};

// RMS of each output channel over a tenth of a second of loopback mix, once
// the mixer's fade to new gains and positions has passed.
TagLevels Render(TSoundSystem* pSystem) {
  const int frames = kRate / 10;
  std::vector<float> buf(2 * frames);
  EXPECT_EQ(FMOD_OK, pSystem->RenderLoopback(buf.data(), 4096));
  EXPECT_EQ(FMOD_OK, pSystem->RenderLoopback(buf.data(), frames));
  double l = 0, r = 0;
  for (int i = 0; i < frames; ++i) {
    l += buf[2 * i] * buf[2 * i];
    r += buf[2 * i + 1] * buf[2 * i + 1];
  }
  return {std::sqrt(l / frames), std::sqrt(r / frames)};
}

class SoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetSoundOutput(TSoundOutput::Loopback);
    m_pSM.reset(new TFModSoundManager());
    m_Tone = MakeWav(1, 1.0);
  }
  void TearDown() override {
    m_Sources.clear();
    m_pSM.reset();
    SetSoundOutput(TSoundOutput::Device);
  }
  // A looping 3-D tone, playing at full volume.
  TFModSoundSource* Playing3D() {
    m_Sources.emplace_back(m_pSM->CreateSoundSource());
    TFModSoundSource* p = m_Sources.back().get();
    EXPECT_TRUE(p->Load(m_Tone.data(), static_cast<int>(m_Tone.size()), true, true));
    p->SetVolume(1.0f);
    p->Play(true);
    return p;
  }
  TSoundSystem* System() { return m_pSM->GetSystem(); }

  std::unique_ptr<TFModSoundManager> m_pSM;
  std::vector<std::unique_ptr<TFModSoundSource>> m_Sources;
  std::string m_Tone;
};

TEST_F(SoundTest, ManagerSetsUpTheThreeDModel) {
  TSoundSystem* s = System();
  float doppler = 0, distance = 0, rolloff = 0;
  s->Get3DSettings(&doppler, &distance, &rolloff);
  EXPECT_FLOAT_EQ(2.0f, doppler);
  EXPECT_FLOAT_EQ(1.0f, distance);
  EXPECT_FLOAT_EQ(0.1f, rolloff);
  EXPECT_EQ(SOUND_DISTANCE_INVERSE_CLAMPED, s->GetDistanceModel());
  EXPECT_EQ(128, s->GetMaxChannels());
  EXPECT_EQ(32, s->GetSoftwareChannels());
  EXPECT_EQ(FMOD_OUTPUTTYPE_PLATFORM, s->GetOutput());
  EXPECT_EQ(0, s->GetDriver());
  EXPECT_EQ(0, s->GetRecordDriver());
  // The drivers listed are those the system reports, in order.
  int count = -1;
  s->GetNumDrivers(&count);
  ASSERT_EQ(static_cast<size_t>(count), m_pSM->GetOutputDrivers().size());
  for (int i = 0; i < count; ++i) {
    const TagFModDriverInfo& d = m_pSM->GetOutputDrivers()[i];
    EXPECT_EQ(i, d.nIndex);
    EXPECT_LT(std::strlen(d.szName), 255u);
    EXPECT_LE(d.nMinFrequency, d.nMaxFrequency);
  }

  TFModSoundSource* p = Playing3D();
  float lo = 0, hi = 0;
  unsigned mode = 0;
  p->GetSound()->Get3DMinMaxDistance(&lo, &hi);
  p->GetSound()->GetMode(&mode);
  EXPECT_FLOAT_EQ(1.0f, lo);
  EXPECT_FLOAT_EQ(10000.0f, hi);
  EXPECT_TRUE(mode & FMOD_3D);
  EXPECT_TRUE(mode & FMOD_LOOP_NORMAL);
}

TEST_F(SoundTest, VolumeAndPauseDecideWhetherASourceIsHeard) {
  TFModSoundSource* p = Playing3D();
  p->SetPosition(0, 1, 0);
  TagLevels full = Render(System());
  EXPECT_GT(full.Left + full.Right, 0.05);

  p->SetVolume(0.0f);
  TagLevels muted = Render(System());
  EXPECT_EQ(0.0, muted.Left);
  EXPECT_EQ(0.0, muted.Right);

  p->SetVolume(1.0f);
  p->Play(false);
  TagLevels paused = Render(System());
  EXPECT_EQ(0.0, paused.Left + paused.Right);
  p->Play(true);
  TagLevels resumed = Render(System());
  EXPECT_NEAR(full.Left, resumed.Left, 0.01);
}

TEST_F(SoundTest, LoadedSourceWaitsPausedUntilPlay) {
  m_Sources.emplace_back(m_pSM->CreateSoundSource());
  TFModSoundSource* p = m_Sources.back().get();
  ASSERT_TRUE(p->Load(m_Tone.data(), static_cast<int>(m_Tone.size()), true, true));
  bool paused = false;
  p->GetChannel()->GetPaused(&paused);
  EXPECT_TRUE(paused);
  TagLevels l = Render(System());
  EXPECT_EQ(0.0, l.Left + l.Right);
}

// The listener faces +Y with +Z up in the sound interface's left-handed
// convention, so its right ear points along -X.
TEST_F(SoundTest, PanningFollowsTheListenersRightAlongMinusX) {
  struct {
    float X;
    bool RightLouder;
  } cases[] = {{-10, true}, {10, false}};
  TFModListener* pListener = m_pSM->CreateListener();
  pListener->SetPosition(0, 0, 0);
  TFModSoundSource* p = Playing3D();
  for (auto& c : cases) {
    SCOPED_TRACE(c.X);
    p->SetPosition(c.X, 0, 0);
    TagLevels l = Render(System());
    if (c.RightLouder)
      EXPECT_GT(l.Right, 2 * l.Left);
    else
      EXPECT_GT(l.Left, 2 * l.Right);
  }
  // Moving the listener past the source swaps the sides.
  pListener->SetPosition(-20, 0, 0);
  p->SetPosition(-10, 0, 0);
  TagLevels l = Render(System());
  EXPECT_GT(l.Left, 2 * l.Right);
  delete pListener;
}

TEST_F(SoundTest, LoudnessFallsWithTheInverseDistanceRolloff) {
  TFModSoundSource* p = Playing3D();
  p->SetPosition(0, 1, 0);
  TagLevels nearLevel = Render(System());
  p->SetPosition(0, 11, 0);
  TagLevels farLevel = Render(System());
  // 1 / (1 + 0.1 * (11 - 1)) = 0.5
  EXPECT_NEAR(0.5, farLevel.Left / nearLevel.Left, 0.03);
  EXPECT_NEAR(0.5, farLevel.Right / nearLevel.Right, 0.03);
}

// The pitch heard, from the rising zero crossings of the left channel over
// half a second of loopback mix, once the mixer has settled.
double PitchHeard(TSoundSystem* pSystem) {
  const int frames = kRate / 2;
  std::vector<float> buf(2 * frames);
  EXPECT_EQ(FMOD_OK, pSystem->RenderLoopback(buf.data(), 4096));
  EXPECT_EQ(FMOD_OK, pSystem->RenderLoopback(buf.data(), frames));
  double first = -1, last = -1;
  int crossings = 0;
  for (int i = 1; i < frames; ++i) {
    const float a = buf[2 * (i - 1)] + buf[2 * i - 1], b = buf[2 * i] + buf[2 * i + 1];
    if (a < 0 && b >= 0) {
      const double t = i - 1 + a / (a - b);  // between the two samples
      if (first < 0) first = t;
      else ++crossings;
      last = t;
    }
  }
  return crossings > 0 ? crossings * kRate / (last - first) : 0.0;
}

// A moving source is heard higher when it comes closer and lower when it goes
// away, by the manager's Doppler factor 2: f' = f c / (c - 2 v), c = 343.3 m/s.
TEST_F(SoundTest, MovingSourceIsHeardWithTheDopplerShift) {
  std::unique_ptr<TFModListener> pListener(m_pSM->CreateListener());
  TFModSoundSource* p = Playing3D();
  const double c = 343.3;
  struct {
    const char* what;
    SbVec3f at, velocity;
    double v;  // speed toward the listener
  } cases[] = {
      {"still", SbVec3f(0, 50, 0), SbVec3f(0, 0, 0), 0},
      {"coming closer ahead", SbVec3f(0, 50, 0), SbVec3f(0, -20, 0), 20},
      {"going away ahead", SbVec3f(0, 50, 0), SbVec3f(0, 20, 0), -20},
      // Along X the layer mirrors the position: the velocity must be mirrored alike.
      {"coming closer from the side", SbVec3f(50, 0, 0), SbVec3f(-30, 0, 0), 30},
      {"going away to the side", SbVec3f(-50, 0, 0), SbVec3f(-30, 0, 0), -30},
      {"passing across", SbVec3f(0, 50, 0), SbVec3f(25, 0, 0), 0},
  };
  for (auto& k : cases) {
    SCOPED_TRACE(k.what);
    p->SetPosition(k.at);
    p->SetVelocity(k.velocity);
    EXPECT_NEAR(PitchHeard(System()), 440.0 * c / (c - 2.0 * k.v), 2.0);
  }
}

TEST_F(SoundTest, ListenerStartsAtOriginFacingYWithZUp) {
  std::unique_ptr<TFModListener> pListener(m_pSM->CreateListener());
  EXPECT_EQ(SbVec3f(0, 0, 0), pListener->GetPosition());
  EXPECT_EQ(SbVec3f(0, 1, 0), pListener->GetForward());
  EXPECT_EQ(SbVec3f(0, 0, 1), pListener->GetUp());
  pListener->SetPosition(SbVec3f(5, 6, 7));
  TagSoundVector pos, fwd, up;
  System()->Get3DListenerAttributes(0, &pos, nullptr, &fwd, &up);
  EXPECT_EQ(5, pos.x);
  EXPECT_EQ(7, pos.z);
  EXPECT_EQ(1, fwd.y);
  EXPECT_EQ(1, up.z);
}

TEST_F(SoundTest, SourceStoresPositionAndVelocitySeparately) {
  std::unique_ptr<TFModSoundSource> pEmpty(m_pSM->CreateSoundSource());
  pEmpty->Play(true);
  EXPECT_FALSE(pEmpty->SetPosition(1, 2, 3));
  EXPECT_EQ(SbVec3f(1, 2, 3), pEmpty->GetPosition());
  EXPECT_FALSE(pEmpty->SetVelocity(SbVec3f(4, 5, 6)));

  TFModSoundSource* p = Playing3D();
  EXPECT_TRUE(p->SetPosition(1, 2, 3));
  EXPECT_TRUE(p->SetVelocity(4, 5, 6));
  TagSoundVector pos, vel;
  ASSERT_EQ(FMOD_OK, p->GetChannel()->Get3DAttributes(&pos, &vel));
  EXPECT_EQ(2, pos.y);
  EXPECT_EQ(5, vel.y);
}

TEST_F(SoundTest, TwoDSoundIsNeitherPlacedNorLooped) {
  m_Sources.emplace_back(m_pSM->CreateSoundSource());
  TFModSoundSource* p = m_Sources.back().get();
  std::string stereo = MakeWav(2, 0.2);
  ASSERT_TRUE(p->Load(stereo.data(), static_cast<int>(stereo.size()), false, false));
  unsigned mode = 0;
  p->GetSound()->GetMode(&mode);
  EXPECT_TRUE(mode & FMOD_2D);
  EXPECT_FALSE(mode & FMOD_LOOP_NORMAL);
  EXPECT_FALSE(p->SetPosition(1, 2, 3));
  p->Play(true);
  TagLevels l = Render(System());
  EXPECT_NEAR(l.Left, l.Right, 1e-3);
  EXPECT_GT(l.Left, 0.05);
}

TEST_F(SoundTest, MalformedImagesAreRefusedWithoutReadingPastThem) {
  std::string good = MakeWav(1, 0.01);
  std::string badFmtLength = good;
  badFmtLength[16] = char(0x7F);  // fmt chunk claims more than the image holds
  std::string noData = good.substr(0, 36);
  std::string eightChannels = good;
  eightChannels[22] = 8;
  struct {
    const char* Name;
    std::string Image;
    FMOD_RESULT Expected;
  } cases[] = {
      {"not RIFF", "RIFX" + good.substr(4), FMOD_ERR_FORMAT},
      {"fmt past the end", badFmtLength, FMOD_ERR_FORMAT},
      {"no data chunk", noData, FMOD_ERR_FORMAT},
      {"eight channels", eightChannels, FMOD_ERR_FORMAT},
      {"header only", good.substr(0, 10), FMOD_ERR_FORMAT},
      {"data cut short", good.substr(0, good.size() - 100), FMOD_OK},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Copy to a buffer of exactly the stated size, so a read past it would show.
    std::vector<char> image(c.Image.begin(), c.Image.end());
    TagCreateSoundExInfo ex{sizeof(TagCreateSoundExInfo), static_cast<unsigned>(image.size())};
    TSound* pSound = nullptr;
    EXPECT_EQ(c.Expected, System()->CreateSound(image.data(), FMOD_OPENMEMORY | FMOD_3D, &ex, &pSound));
    EXPECT_EQ(c.Expected == FMOD_OK, pSound != nullptr);
    if (pSound) pSound->Release();
  }
}

TEST_F(SoundTest, MalformedSoundEndsTheProcessThroughErrCheck) {
  std::unique_ptr<TFModSoundSource> p(m_pSM->CreateSoundSource());
  std::string junk = "not a sound";
  TScopedSink sink;
  try {
    p->Load(junk.data(), static_cast<int>(junk.size()), true, true);
    FAIL() << "Load returned";
  } catch (const TExitCalled& e) {
    EXPECT_EQ(-1, e.nCode);
  }
  ASSERT_EQ(1u, sink.Sink.Boxes.size());
  EXPECT_EQ("FMOD error! (25)", sink.Sink.Boxes[0].Text);
}

TEST_F(SoundTest, SourcesOutliveTheManagerSafely) {
  // The shell destroys the manager before the aircraft that owns the sources.
  TFModSoundSource* p = Playing3D();
  m_pSM.reset();
  p->Play(true);
  p->SetVolume(0.5f);
  EXPECT_FALSE(p->SetPosition(1, 2, 3));
  m_Sources.clear();
}

TEST(ErrCheckTest, SuccessPassesAndFailureShowsTheCodeAndExits) {
  TScopedSink sink;
  ErrCheck(FMOD_OK);
  EXPECT_TRUE(sink.Sink.Boxes.empty());
  try {
    ErrCheck(FMOD_ERR_INVALID_PARAM);
    FAIL() << "ErrCheck returned";
  } catch (const TExitCalled& e) {
    EXPECT_EQ(-1, e.nCode);
  }
  ASSERT_EQ(1u, sink.Sink.Boxes.size());
  EXPECT_EQ("FMOD error! (37)", sink.Sink.Boxes[0].Text);
  EXPECT_EQ("FMOD error!", sink.Sink.Boxes[0].Caption);
  EXPECT_EQ(0x1000u | MB_ICONHAND, sink.Sink.Boxes[0].Flags);
}

// With no sound card the program starts anyway and plays silently. An unknown
// backend gives OpenAL no device at all, like a machine without sound.
bool StartsSilentWithoutDevice() {
  setenv("ALSOFT_DRIVERS", "nosuchbackend", 1);
  SetSoundOutput(TSoundOutput::Device);
  TFModSoundManager sm;
  std::unique_ptr<TFModSoundSource> p(sm.CreateSoundSource());
  std::string tone = MakeWav(1, 0.1);
  bool loaded = p->Load(tone.data(), static_cast<int>(tone.size()), true, true);
  p->Play(true);
  return loaded && sm.GetSystem()->IsSilent();
}

TEST(SoundDeviceTest, NoSoundCardFallsBackToSilence) {
  EXPECT_EXIT(std::exit(StartsSilentWithoutDevice() ? 0 : 1), ::testing::ExitedWithCode(0),
              "Nessun dispositivo audio: il suono è disattivato\\.");
}

// A failed internal check ends the process without its shut-down; the sound
// device left open is closed all the same, so a wave file gets its sizes.
TEST(SoundDeviceTest, AFailedInternalCheckClosesTheOpenDevice) {
  // The death test's child runs this body again: it writes where the parent looks.
  const char* const kFolder = "CRV44_TEST_WAVE_FOLDER";
  const char* pInherited = std::getenv(kFolder);
  std::unique_ptr<TTempDir> pDir(pInherited ? nullptr : new TTempDir);
  const std::string folder = pInherited ? pInherited : pDir->Path();
  const std::string wave = folder + "/out.wav";
  setenv(kFolder, folder.c_str(), 1);
  EXPECT_EXIT(
      {
        const std::string conf = folder + "/alsoft.conf";
        std::ofstream(conf) << "[general]\ndrivers=wave\n[wave]\nfile=" << wave << "\n";
        setenv("ALSOFT_DRIVERS", "wave", 1);
        setenv("ALSOFT_CONF", conf.c_str(), 1);
        SetSoundOutput(TSoundOutput::Device);
        TFModSoundManager sm;
        std::unique_ptr<TFModSoundSource> p(sm.CreateSoundSource());
        const std::string tone = MakeWav(1, 0.5);
        p->Load(tone.data(), static_cast<int>(tone.size()), true, true);
        p->Play(true);
        if (sm.GetSystem()->IsSilent()) _exit(2);
        KX_ASSERT(!"the check fails");
      },
      ::testing::ExitedWithCode(1), "Assertion failed");
  unsetenv(kFolder);
  EXPECT_TRUE(WaveFileClosed(wave)) << "the sound device was left open";
}

}  // namespace

TEST(WaveDecoding, EightBitSamplesAreCentredAndScaledToSixteen) {
  // Unsigned 8-bit: 128 is silence; the lowest sample is the most negative.
  std::string wav = "RIFF";
  Put32(wav, 36 + 4);
  wav += "WAVEfmt ";
  Put32(wav, 16);
  Put16(wav, 1);
  Put16(wav, 1);
  Put32(wav, 22050);
  Put32(wav, 22050);
  Put16(wav, 1);
  Put16(wav, 8);
  wav += "data";
  Put32(wav, 4);
  wav += std::string("\x00\x7F\x80\xFF", 4);
  int nChannels = 0, nFrequency = 0;
  std::vector<int16_t> samples;
  ASSERT_TRUE(DecodeWaveImage(wav.data(), wav.size(), nChannels, nFrequency, samples));
  EXPECT_EQ(nChannels, 1);
  EXPECT_EQ(nFrequency, 22050);
  EXPECT_EQ(samples, (std::vector<int16_t>{-32768, -256, 0, 32512}));
}
