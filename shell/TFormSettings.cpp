/*
 * Builds the settings dialog, a fixed-size centred window with one label and a Close button that
 * only hides it.
 */
#include "shell/TFormSettings.h"

TFormSettings::TFormSettings(TForm* pOwner) : TForm(pOwner) {
  SetCaption(" Settings");
  SetBorderStyle(bsDialog);
  SetClientSize(339, 206);
  CenterOnScreen();
  Label1 = new TLabel(this, "Settings ...", 80, 56);
  Button1 = new TButton(this, "&Close", 136, 165, 75, 25);
  Button1->OnClick = [this] { Button1Click(); };
}

void TFormSettings::Button1Click() { Hide(); }
