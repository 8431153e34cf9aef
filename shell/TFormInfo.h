#pragma once
#include "platform/Forms.h"

// A small translucent information window.
class TFormInfo : public TForm {
 public:
  explicit TFormInfo(TForm* pOwner);
  TRichEdit* RichEdit;
};
