/*
 * Provides a small always-on-top tool window with six edits for a view point and a target, which
 * default to (500, 500, 100) and the origin. Pressing Enter in any edit parses all six values and
 * moves the scene manager's camera; a bad entry shows an error and leaves the camera where it was.
 */
#include "shell/TDlgVpoint.h"

#include <Inventor/SbVec3f.h>

#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include "platform/Application.h"
#include "platform/System.h"
#include "shell/TSceneManager.h"

TDlgVPoint::TDlgVPoint(TForm* pOwner) : TForm(pOwner) {
  SetCaption(" ViewPoint");
  SetBorderStyle(bsToolWindow);
  SetFormStyle(fsStayOnTop);
  SetClientSize(257, 66);
  Label1 = new TLabel(this, "View Point (x,y,z) :", 22, 14);
  Label2 = new TLabel(this, "Target Point (x,y,z) :", 12, 38);
  EditVpX = new TEdit(this, "500", 120, 12, 38, 21);
  EditVpY = new TEdit(this, "500", 162, 12, 38, 21);
  EditVpZ = new TEdit(this, "100", 204, 12, 38, 21);
  EditTpX = new TEdit(this, "0", 120, 36, 38, 21);
  EditTpY = new TEdit(this, "0", 162, 36, 38, 21);
  EditTpZ = new TEdit(this, "0", 204, 36, 38, 21);
  // All six edits share one handler, so Enter works from any of them.
  for (TEdit* e : {EditVpX, EditVpY, EditVpZ, EditTpX, EditTpY, EditTpZ})
    e->OnKeyDown = [this](int& key, TShiftState shift) { EditVpXKeyDown(key, shift); };
}

// The whole text must be a number: anything after it makes the entry invalid.
static float ToFloat(const std::string& text) {
  const char* s = text.c_str();
  char* end = nullptr;
  double v = std::strtod(s, &end);
  while (end && *end == ' ') ++end;
  if (end == s || (end && *end) || !std::isfinite(v))
    throw std::invalid_argument("'" + text + "' is not a valid floating point value");
  return float(v);
}

void TDlgVPoint::EditVpXKeyDown(int& key, TShiftState) {
  KX_ASSERT_IN(SceneManager, "TDlgVpoint");
  if (key != 13) return;
  try {
    SbVec3f vp(ToFloat(EditVpX->Text()), ToFloat(EditVpY->Text()), ToFloat(EditVpZ->Text()));
    SbVec3f tp(ToFloat(EditTpX->Text()), ToFloat(EditTpY->Text()), ToFloat(EditTpZ->Text()));
    SceneManager->SetViewpoint(vp, tp);
  } catch (const std::invalid_argument& e) {
    TApplication::ShowException(e.what());
  }
}
