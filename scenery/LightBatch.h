#pragma once
// Every light of a group drawn by one node: the lights' places, sizes, types
// and facings are kept in arrays, and each frame one pass picks the lights
// that show (switched on, shown by their owner, in the bright half of their
// blink, on the sequencer's step), gives each the look a level-of-detail node
// with a 90 square-pixel threshold would give it (the textured sprite near, a
// small outline square far), and draws the sprites as vertex arrays of quads,
// one per run of a texture, and the outlines as line-mode quads. The sprites
// keep the scene library's transparency handling: where the render action
// delays and sorts transparent objects, each place in view (a fixed light's
// three sprites together) is one of them, drawn in its place among the others;
// a place wholly outside the view is left out of the sort, as it draws nothing.
#include <Inventor/SbBox3f.h>
#include <Inventor/SbMatrix.h>
#include <Inventor/SbRotation.h>
#include <Inventor/SbVec2f.h>
#include <Inventor/SbVec3f.h>
#include <Inventor/fields/SoSubField.h>
#include <Inventor/nodes/SoShape.h>
#include <Inventor/nodes/SoSubNode.h>

#include <vector>

class SbViewportRegion;
class SoBlinker;
class SoGroup;
class SoGLRenderAction;
class SoGetBoundingBoxAction;
class SoState;

class TLightBatch : public SoShape {
  SO_NODE_HEADER(TLightBatch);

 public:
  static void initClass();
  TLightBatch();

  // The batch that is root's last child, or a new one added to root: lights
  // built one after another under the same group share one node, in the
  // frame the group has at its end.
  static TLightBatch* In(SoGroup* root);

  // frame places the light's own frame in the batch's; the light stands at
  // position in it, facing -Y, hidden by nothing but its switch (on).
  int Add(const SbMatrix& frame, const SbVec3f& position, const SbVec2f& size, int type);
  int GetCount() const { return int(m_Lamps.size()); }

  // What the light's owner and switch decide; every call writes only a change.
  void SetOn(int i, bool on);
  void SetSelected(int i, bool selected);
  void SetBlink(int i, bool blink);
  void SetBlinkSpeed(int i, float speed);
  // The light shows only while the sequencer's whichChild is step.
  void SetStep(int i, int step);
  void SetSequencer(SoBlinker* pSequencer);
  // Turns of the sprite and of the outline in the light's frame.
  void SetRotations(int i, const SbRotation& sprite, const SbRotation& outline);

  bool IsOn(int i) const { return m_Lamps[i].bOn; }
  bool IsBlinking(int i) const { return m_Lamps[i].bBlink; }
  float GetBlinkSpeed(int i) const { return m_Lamps[i].fSpeed; }
  int GetStep(int i) const { return m_Lamps[i].nStep; }
  int GetType(int i) const { return m_Lamps[i].nType; }
  SbVec2f GetSize(int i) const { return m_Lamps[i].Size; }
  const SbMatrix& GetFrame(int i) const { return m_Lamps[i].Frame; }
  SbVec3f GetLocalPosition(int i) const { return m_Lamps[i].Position; }
  SbRotation GetSpriteRotation(int i) const { return m_Lamps[i].Sprite; }
  SbRotation GetOutlineRotation(int i) const { return m_Lamps[i].Outline; }
  // The light's own transform in its frame: the sprite's or the outline's
  // turn, then the move to its position.
  SbMatrix GetPlacement(int i, bool outline) const { return Placement(m_Lamps[i], outline); }
  SoBlinker* GetSequencer() const { return m_pSequencer; }

  // Whether the light shows at the scene library's time t (seconds).
  bool IsShown(int i, double t) const;
  // The box a level-of-detail node over the light's sprite and outline would
  // measure, in the light's frame.
  SbBox3f GetLodBox(int i) const;

  // The matrix from root down to the batch, as if every switch on the way
  // showed it; kept while nothing under root changes.
  SbMatrix WorldMatrix(const SbViewportRegion& viewport, SoNode* root);

  void GLRender(SoGLRenderAction* action) override;
  void getBoundingBox(SoGetBoundingBoxAction* action) override;

 protected:
  ~TLightBatch() override;
  void generatePrimitives(SoAction* action) override;
  void computeBBox(SoAction* action, SbBox3f& box, SbVec3f& center) override;

 private:
  struct TagLamp {
    SbMatrix Frame = SbMatrix::identity();
    SbVec3f Position;
    SbVec2f Size;
    int nType = 0;
    bool bOn = true;
    bool bSelected = true;
    bool bBlink = false;
    float fSpeed = 1.0f;
    int nStep = -1;
    SbRotation Sprite = SbRotation::identity();
    SbRotation Outline = SbRotation::identity();
    // In the batch's frame, remade after a turn.
    bool bDirty = true;
    SbVec3f SpriteCorners[4];
    SbVec3f OutlineCorners[4];
    SbVec3f SpriteNormal;
    SbVec3f LodCorners[8];
    SbVec3f Centre;
  };
  struct TagRun {
    bool bSprite;
    int nType;
    std::vector<int> Lamps;
  };

  static SbMatrix Placement(const TagLamp& lamp, bool outline);
  // The sprite's and the outline's quads stood up, each under its own turn, in the light's frame.
  static void QuadMatrices(const TagLamp& lamp, SbMatrix& sprite, SbMatrix& outline);
  static SbBox3f LodBox(const TagLamp& lamp);
  void Changed();
  // Writes value and tells the graph, when it is a change; true then.
  template <class T>
  bool WriteIfChanged(T& field, const T& value);
  void Refresh(TagLamp& lamp);
  void ChooseLooks(SoState* state, double t, std::vector<TagRun>& runs);
  bool ApplyLook(SoGLRenderAction* action, const TagRun& run);
  void DrawRun(SoGLRenderAction* action, const TagRun& run);
  void DrawDelayed(SoGLRenderAction* action);

  std::vector<TagLamp> m_Lamps;
  int m_nOn;
  SoBlinker* m_pSequencer;
  // The sprite whose box the render action is measuring, or -1.
  int m_nSortLamp;
  // The transparent sprites the first pass left, a run for each place, and
  // the next to draw.
  std::vector<TagRun> m_Delayed;
  int m_nNextDelayed;
  bool m_bDelayedSorted;
  // The matrix down to the batch, for the root and state it was found in.
  SoNode* m_pWorldRoot;
  uint32_t m_nWorldRootId;
  SbMatrix m_World;
  // Vertex arrays of the run being drawn.
  std::vector<TagRun> m_Runs;
  std::vector<float> m_Vertices, m_Normals, m_TexCoords;
};
