/*
 * Builds a fixed-size about dialog, centred on screen, with one label and a Close button that only
 * hides the form.
 */
#include "shell/TDlgAbout.h"

TFormAbout::TFormAbout(TForm* pOwner) : TForm(pOwner) {
  SetCaption(" About CRV44");
  SetBorderStyle(bsDialog);
  SetClientSize(339, 206);
  CenterOnScreen();
  Label1 = new TLabel(this, "CRV44 Flight Simulator - Corvane", 40, 40);
  ButtonClose = new TButton(this, "&Close", 128, 160, 75, 25);
  ButtonClose->OnClick = [this] { ButtonCloseClick(); };
}

void TFormAbout::ButtonCloseClick() { Hide(); }
