/*
 * Runs the start-up dialog. On construction it fills the quality list, shows one of ten splash
 * bitmaps picked at random and plays the start-up sound; after that, each timer firing may play
 * one of sixty chatter sounds. Start stores the selected list index as the quality and closes with
 * OK, while Exit closes with Cancel. Hiding the form stops the timer and closes the wave player,
 * so sounds play only while the dialog is up.
 */
#include "shell/TDlgStartup.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <stdexcept>

#include "platform/Resources.h"
#include "platform/System.h"
#include "platform/WavePlayer.h"

// The selected index becomes m_nQuality, so item 0, the prompt, yields 0.
static const char* const kQualities[] = {" Please, choose render quality", " Render quality: Poor",
                                         " Render quality: Medium", " Render quality: High [fastest PC]"};

// Builds n resource names numbered 1..n; for example, "BMP_SPLASH_%02d" with 3 gives BMP_SPLASH_01
// to BMP_SPLASH_03. snprintf cuts any name longer than the 32-byte buffer allows.
static std::vector<std::string> Names(const char* format, int n) {
  std::vector<std::string> names;
  char buf[32];
  for (int i = 1; i <= n; ++i) {
    std::snprintf(buf, sizeof buf, format, i);
    names.push_back(buf);
  }
  return names;
}

TDlgStartup::TDlgStartup(TForm* pOwner) : TForm(pOwner) {
  SetCaption(" CRV44 Startup :");
  SetBorderStyle(bsNone);
  SetFormStyle(fsStayOnTop);
  SetClientSize(640, 400);
  CenterOnScreen();
  Image = new TImage(this, 0, 0, 640, 400);
  Image->OnMouseDown = [this](TMouseButton b, TShiftState s, int x, int y) { ImageMouseDown(b, s, x, y); };
  ButtonExit = new TButton(this, "&Exit", 14, 371, 180, 21);
  ButtonExit->OnClick = [this] { ButtonExitClick(); };
  ComboBoxRunConfig = new TComboBox(this, 196, 371, 240, 21);
  ComboBoxRunConfig->SetColors(clBlack, clWhite);
  ButtonStart = new TButton(this, "&Start", 439, 371, 180, 21);
  ButtonStart->OnClick = [this] { ButtonStartClick(); };
  for (TControl* c : std::initializer_list<TControl*>{ButtonExit, ComboBoxRunConfig, ButtonStart})
    SetControlFont(c, "Verdana", 11, true, true);
  // The interval is about fifteen seconds between chances of chatter.
  Timer.SetInterval(15013);
  Timer.OnTimer = [this] { TimerTimer(); };
  Timer.SetEnabled(true);
  // FormCreate runs last because it fills the combo box, which must already exist.
  FormCreate();
}

void TDlgStartup::FormCreate() {
  for (const char* q : kQualities) ComboBoxRunConfig->AddItem(q);
  ComboBoxRunConfig->SetItemIndex(0);
  ShowRandomSplash();
  PlayStartupSound();
}

void TDlgStartup::FormShow() { FocusControl(ButtonStart); }

void TDlgStartup::FormHide() {
  // The dialog's sounds are done: the device goes with them.
  CloseWavePlayer();
  // The chatter belongs to the dialog: none once it is closed.
  Timer.SetEnabled(false);
}

void TDlgStartup::ButtonStartClick() {
  m_nQuality = ComboBoxRunConfig->ItemIndex();
  SetModalResult(mrOk);
  Hide();
}

void TDlgStartup::ButtonExitClick() {
  SetModalResult(mrCancel);
  Hide();
}

// The tick count of the moment the timer fired by its own schedule: the one
// read when the thread gets to run follows the machine's load, not chance.
void TDlgStartup::TimerTimer() {
  // Chatter plays only when the due tick count is odd.
  if (Timer.DueTickCount() & 1) PlayRandomChatter();
}

// Maps r in 0..RANDOM15_MAX to 1..n as the truncated r*n/max plus one, clamped to n. With a
// maximum of 32767 and n=10: r=0 gives 1, r=16384 gives 6, and r=32767 gives 11, clamped to 10.
int TDlgStartup::PickIndex(int r, int n) { return std::min(int(double(r) * n / RANDOM15_MAX) + 1, n); }

void TDlgStartup::ShowRandomSplash() {
  m_SplashNames = Names("BMP_SPLASH_%02d", 10);
  SeedRandom15(unsigned(std::time(nullptr)));
  SeedRandom15(GetTickCount());
  // m_SplashNames keeps all ten names; only the picked one is loaded.
  m_SplashName = m_SplashNames[size_t(PickIndex(Random15(), 10) - 1)];
  std::vector<uint8_t> data = LoadResourceData(m_SplashName);
  TBitmap picture;
  // A resource that is missing or does not decode as a bitmap throws, so building the dialog
  // fails.
  if (!picture.LoadFromMemory(data.data(), data.size()))
    throw std::runtime_error("Resource " + m_SplashName + " not found");
  Image->SetPicture(picture);
}

void TDlgStartup::PlayRandomChatter() {
  // The sixty names are rebuilt on every call.
  m_ChatterNames = Names("SND_CHATTER_%02d", 60);
  PlayResourceSound(m_ChatterNames[size_t(PickIndex(Random15(), 60) - 1)]);
}

void TDlgStartup::PlayStartupSound() { PlayResourceSound("SND_STARTUP"); }

void TDlgStartup::PlayResourceSound(const std::string& name) {
  // The asserts check that the resource exists and is not empty before the name and data go to
  // asynchronous playback.
  const bool hFound = HasResource(name);
  KX_ASSERT(hFound);
  const std::vector<uint8_t> hRes = LoadResourceData(name);
  KX_ASSERT(!hRes.empty());
  const uint8_t* pWave = hRes.empty() ? nullptr : hRes.data();
  KX_ASSERT(pWave);
  PlayWaveAsync(name, hRes);
}
