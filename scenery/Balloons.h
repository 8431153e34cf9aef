#pragma once
// A landmark shown on demand: a balloon turning slowly about its vertical axis
// and carrying an airship round it on a wide circle, the airship's propeller
// turning on its own. Rotor nodes move it from real time; nothing updates it.
#include <Inventor/SbVec3f.h>

class SoGroup;
class SoSeparator;
class SoSwitch;
class SoTransform;

class TBalloons {
 public:
  TBalloons(SoGroup* root, SbVec3f position);
  TBalloons(const TBalloons&) = delete;
  TBalloons& operator=(const TBalloons&) = delete;

  void SetVisible(bool show);
  bool IsVisible() const;
  SbVec3f GetPosition() const;

  SoSwitch* GetSwitch() const { return m_pSwitch; }

 private:
  void Build(SoGroup* root, SbVec3f position);
  SoSeparator* BuildZeppelin();

  SoTransform* m_pXf;
  SoTransform* m_pXfZeppelin;
  SoSwitch* m_pSwitch;
};
