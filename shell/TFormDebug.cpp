/*
 * Sets up a black log window whose rich edit shows white text, with a menu that saves the text to
 * a chosen .txt file or clears it.
 */
#include "shell/TFormDebug.h"

TFormDebug::TFormDebug(TForm* pOwner) : TForm(pOwner) {
  SetCaption(" CRV44 :  Debug");
  SetClientSize(367, 302);
  SetColor(clBlack);
  RichEdit = new TRichEdit(this);
  RichEdit->SetColors(clBlack, clWhite);
  RichEdit->SetFont("Verdana", true);
  MainMenu = new TMainMenu(this);
  MainMenu->AddItem("&File", "&Save As ...", [this] { FileSaveAsClick(); });
  MainMenu->AddItem("&Actions", "&Clear", [this] { ActionsClearClick(); });
  SaveDialog.DefaultExt = "*.txt";
  SaveDialog.Filter = "Ascii text file|*.txt";
}

void TFormDebug::FileSaveAsClick() {
  // Nothing is saved if the dialog is cancelled.
  if (SaveDialog.Execute(this)) RichEdit->SaveToFile(SaveDialog.FileName);
}

void TFormDebug::ActionsClearClick() { RichEdit->Clear(); }
