#pragma once
// The first window: a random splash picture, the start-up sound, radio
// chatter while it stays open, and the choice of render quality.
#include <string>
#include <vector>

#include "platform/FormExtras.h"
#include "platform/Forms.h"
#include "platform/Timer.h"

class TDlgStartup : public TForm {
 public:
  explicit TDlgStartup(TForm* pOwner);
  void FormCreate();
  void FormShow() override;
  void FormHide() override;
  void ButtonStartClick();
  void ButtonExitClick();
  void TimerTimer();
  void ImageMouseDown(TMouseButton button, TShiftState shift, int x, int y) {}
  void ShowRandomSplash();
  void PlayRandomChatter();
  void PlayStartupSound();

  // The item a random value 0..32767 picks among n names (1-based).
  static int PickIndex(int r, int n);

  TImage* Image;
  TButton* ButtonExit;
  TComboBox* ComboBoxRunConfig;
  TButton* ButtonStart;
  TTimer Timer;
  int m_nQuality = 2;
  std::string m_SplashName;

 private:
  void PlayResourceSound(const std::string& name);
  std::vector<std::string> m_SplashNames;
  std::vector<std::string> m_ChatterNames;
};
