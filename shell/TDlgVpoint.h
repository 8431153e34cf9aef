#pragma once
#include "platform/Forms.h"

// Places the camera at a typed view point looking at a typed target.
class TDlgVPoint : public TForm {
 public:
  explicit TDlgVPoint(TForm* pOwner);
  void EditVpXKeyDown(int& key, TShiftState shift);
  TLabel* Label1;
  TLabel* Label2;
  TEdit* EditVpX;
  TEdit* EditVpY;
  TEdit* EditVpZ;
  TEdit* EditTpX;
  TEdit* EditTpY;
  TEdit* EditTpZ;
};
