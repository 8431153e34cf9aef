/*
 * Declares the about dialog; the constructor sets its public controls.
 */
#pragma once
#include "platform/Forms.h"

// The about box.
class TFormAbout : public TForm {
 public:
  explicit TFormAbout(TForm* pOwner);
  void ButtonCloseClick();
  TLabel* Label1;
  TButton* ButtonClose;
};
