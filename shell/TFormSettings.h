#pragma once
#include "platform/Forms.h"

// The settings window; the simulator has nothing to set yet.
class TFormSettings : public TForm {
 public:
  explicit TFormSettings(TForm* pOwner);
  void Button1Click();
  TLabel* Label1;
  TButton* Button1;
};
