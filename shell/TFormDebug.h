#pragma once
#include "platform/Forms.h"

// A log window with Save As and Clear.
class TFormDebug : public TForm {
 public:
  explicit TFormDebug(TForm* pOwner);
  void FileSaveAsClick();
  void ActionsClearClick();
  TRichEdit* RichEdit;
  TMainMenu* MainMenu;
  TSaveDialog SaveDialog;
};
