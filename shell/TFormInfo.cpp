/*
 * Builds a small resizable, always-on-top tool window, slightly translucent, holding one rich
 * edit.
 */
#include "shell/TFormInfo.h"

TFormInfo::TFormInfo(TForm* pOwner) : TForm(pOwner) {
  SetCaption(" CRV44 :  Info Window");
  SetBorderStyle(bsSizeToolWin);
  SetFormStyle(fsStayOnTop);
  SetClientSize(306, 96);
  SetAlphaBlend(250);
  RichEdit = new TRichEdit(this);
  RichEdit->SetFont("Tahoma", false);
}
