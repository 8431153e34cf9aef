#pragma once
// Places the 3-D view's camera: at the pilot's eye in the cockpit view, at one
// of a few world-aligned points round the aircraft in the outside view.
#include <Inventor/SbVec3f.h>

#include <vector>

class SoPerspectiveCamera;
class TAirplane;
class TSceneManager;

// Offset from the aircraft to the eye, world metres, Z up.
struct TagViewInfo {
  SbVec3f Offset;
};

class TViewHandler {
 public:
  explicit TViewHandler(TSceneManager* pSM);

  void NextView(float distance);
  void SetView(int index, float distance);
  void SetTracking(bool b) { m_bTracking = b; }
  bool IsTracking() const { return m_bTracking; }
  void UpdateCamera(SoPerspectiveCamera* camera, TAirplane* aircraft);
  void PlaceCamera(SoPerspectiveCamera* camera, TAirplane* aircraft);

  int GetView() const { return m_nView; }
  float GetDistance() const { return m_fDistance; }
  int GetViewCount() const { return int(m_Views.size()); }
  const TagViewInfo& GetViewInfo(int index) const { return m_Views.at(index); }

 private:
  void InitViews();

  TSceneManager* m_pSM;
  std::vector<TagViewInfo> m_Views;
  int m_nView = 0;
  float m_fDistance = 1.0f;
  bool m_bTracking = true;
};
