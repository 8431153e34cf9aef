#include "scenery/LightBatch.h"

#include <Inventor/C/glue/gl.h>
#include <Inventor/SbPlane.h>
#include <Inventor/SbViewVolume.h>
#include <Inventor/SbViewportRegion.h>
#include <Inventor/SbVec4f.h>
#include <Inventor/SbXfBox3f.h>
#include <Inventor/SoDB.h>
#include <Inventor/SoFullPath.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/actions/SoGetBoundingBoxAction.h>
#include <Inventor/actions/SoSearchAction.h>
#include <Inventor/bundles/SoMaterialBundle.h>
#include <Inventor/elements/SoCacheElement.h>
#include <Inventor/elements/SoComplexityElement.h>
#include <Inventor/elements/SoComplexityTypeElement.h>
#include <Inventor/elements/SoModelMatrixElement.h>
#include <Inventor/elements/SoProjectionMatrixElement.h>
#include <Inventor/elements/SoShapeStyleElement.h>
#include <Inventor/elements/SoViewVolumeElement.h>
#include <Inventor/elements/SoViewingMatrixElement.h>
#include <Inventor/elements/SoViewportRegionElement.h>
#include <Inventor/fields/SoSFTime.h>
#include <Inventor/nodekits/SoBaseKit.h>
#include <Inventor/nodes/SoBlinker.h>
#include <Inventor/nodes/SoDrawStyle.h>
#include <Inventor/nodes/SoGroup.h>
#include <Inventor/nodes/SoLightModel.h>
#include <Inventor/nodes/SoMaterial.h>
#include <Inventor/nodes/SoTexture2.h>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "CommonCode/Billboards.h"
#include "platform/System.h"
#include "scenery/Lights.h"

SO_NODE_SOURCE(TLightBatch);

namespace {

const float kHalfPi = 1.5707964f;
// Square pixels of projected bounding box below which the outline replaces the sprite.
const float kOutlineScreenArea = 90.0f;
const float kOutlineScale = 0.25f;
const SbVec2f kTexCoords[4] = {SbVec2f(0.0f, 0.0f), SbVec2f(1.0f, 0.0f), SbVec2f(1.0f, 1.0f), SbVec2f(0.0f, 1.0f)};

// The nodes a light's looks were drawn with, one set per type, shared by
// every batch: the sprite's white material and texture, the outline's
// unlit colour in lines two pixels wide, with texturing off.
struct TagLooks {
  SoMaterial* pWhite = nullptr;
  SoLightModel* pBaseColour = nullptr;
  SoDrawStyle* pLines = nullptr;
  SoTexture2* pNoTexture = nullptr;
  SoMaterial* pOutline[LIGHT_TYPE_COUNT] = {};
};

template <class T>
T* Held(T* pNode) {
  pNode->ref();
  return pNode;
}

const TagLooks& Looks() {
  static TagLooks* s_pLooks = nullptr;
  if (!s_pLooks) {
    s_pLooks = new TagLooks;
    s_pLooks->pWhite = Held(new SoMaterial);
    s_pLooks->pWhite->diffuseColor.setValue(1.0f, 1.0f, 1.0f);
    s_pLooks->pBaseColour = Held(new SoLightModel);
    s_pLooks->pBaseColour->model = SoLightModel::BASE_COLOR;
    s_pLooks->pLines = Held(new SoDrawStyle);
    s_pLooks->pLines->style = SoDrawStyle::LINES;
    s_pLooks->pLines->lineWidth = 2.0f;
    s_pLooks->pNoTexture = Held(new SoTexture2);
    for (int t = 0; t < LIGHT_TYPE_COUNT; ++t) {
      s_pLooks->pOutline[t] = Held(new SoMaterial);
      s_pLooks->pOutline[t]->diffuseColor.setValue(LightColor(t));
    }
  }
  return *s_pLooks;
}

double SceneTime() {
  static SoSFTime* s_pRealTime = static_cast<SoSFTime*>(SoDB::getGlobalField("realTime"));
  return s_pRealTime ? s_pRealTime->getValue().getValue() : 0.0;
}

// Whether the quad lies wholly beyond one side of the clip volume, so that
// no part of it reaches the picture; quads within a hair of a side count as in.
bool OutsideView(const SbMatrix& mvp, const SbVec3f corners[4]) {
  SbVec4f clip[4];
  for (int k = 0; k < 4; ++k) mvp.multVecMatrix(SbVec4f(corners[k][0], corners[k][1], corners[k][2], 1.0f), clip[k]);
  for (int axis = 0; axis < 3; ++axis) {
    for (const float side : {1.0f, -1.0f}) {
      bool bAllOut = true;
      for (int k = 0; k < 4 && bAllOut; ++k) {
        const float w = clip[k][3];
        bAllOut = side * clip[k][axis] - w > 1e-3f * (std::fabs(w) + std::fabs(clip[k][axis]) + 1.0f);
      }
      if (bAllOut) return true;
    }
  }
  return false;
}

// The render action's own shell sort, farthest first: sprites at one place
// (the three of a fixed light) keep the order it gives them.
void SortFarthestFirst(std::vector<std::pair<float, int>>& order) {
  const int n = int(order.size());
  int gap = 1;
  while (gap <= n / 9) gap = 3 * gap + 1;
  for (; gap > 0; gap /= 3) {
    for (int i = gap; i < n; ++i) {
      const std::pair<float, int> item = order[i];
      int j = i;
      while (j >= gap && order[j - gap].first < item.first) {
        order[j] = order[j - gap];
        j -= gap;
      }
      order[j] = item;
    }
  }
}

}  // namespace

void TLightBatch::initClass() {
  static bool s_bDone = false;
  if (s_bDone) return;
  s_bDone = true;
  SO_NODE_INIT_CLASS(TLightBatch, SoShape, "Shape");
}

TLightBatch::TLightBatch()
    : m_nOn(0),
      m_pSequencer(nullptr),
      m_nSortLamp(-1),
      m_nNextDelayed(0),
      m_bDelayedSorted(false),
      m_pWorldRoot(nullptr),
      m_nWorldRootId(0) {
  SO_NODE_CONSTRUCTOR(TLightBatch);
}

TLightBatch::~TLightBatch() {
  if (m_pSequencer) m_pSequencer->unref();
}

TLightBatch* TLightBatch::In(SoGroup* root) {
  KX_ASSERT(root);
  initClass();
  const int n = root->getNumChildren();
  if (n > 0) {
    SoNode* pLast = root->getChild(n - 1);
    if (pLast->isOfType(TLightBatch::getClassTypeId())) return static_cast<TLightBatch*>(pLast);
  }
  TLightBatch* pBatch = new TLightBatch;
  KX_ASSERT(pBatch);
  root->addChild(pBatch);
  return pBatch;
}

int TLightBatch::Add(const SbMatrix& frame, const SbVec3f& position, const SbVec2f& size, int type) {
  KX_ASSERT(type >= 0 && type < LIGHT_TYPE_COUNT);
  TagLamp lamp;
  lamp.Frame = frame;
  lamp.Position = position;
  lamp.Size = size;
  lamp.nType = type;
  m_Lamps.push_back(lamp);
  ++m_nOn;
  Changed();
  return int(m_Lamps.size()) - 1;
}

// Tells the graph, so that the next frame is drawn and no cache keeps the old look.
void TLightBatch::Changed() { touch(); }

template <class T>
bool TLightBatch::WriteIfChanged(T& field, const T& value) {
  if (field == value) return false;
  field = value;
  Changed();
  return true;
}

void TLightBatch::SetOn(int i, bool on) {
  if (WriteIfChanged(m_Lamps[i].bOn, on)) m_nOn += on ? 1 : -1;
}

void TLightBatch::SetSelected(int i, bool selected) { WriteIfChanged(m_Lamps[i].bSelected, selected); }

void TLightBatch::SetBlink(int i, bool blink) { WriteIfChanged(m_Lamps[i].bBlink, blink); }

void TLightBatch::SetBlinkSpeed(int i, float speed) { WriteIfChanged(m_Lamps[i].fSpeed, speed); }

void TLightBatch::SetStep(int i, int step) { WriteIfChanged(m_Lamps[i].nStep, step); }

void TLightBatch::SetSequencer(SoBlinker* pSequencer) {
  if (pSequencer) pSequencer->ref();
  if (m_pSequencer) m_pSequencer->unref();
  m_pSequencer = pSequencer;
  Changed();
}

void TLightBatch::SetRotations(int i, const SbRotation& sprite, const SbRotation& outline) {
  TagLamp& lamp = m_Lamps[i];
  if (lamp.Sprite == sprite && lamp.Outline == outline) return;
  lamp.Sprite = sprite;
  lamp.Outline = outline;
  lamp.bDirty = true;
  Changed();
}

bool TLightBatch::IsShown(int i, double t) const {
  const TagLamp& lamp = m_Lamps[i];
  if (!lamp.bOn || !lamp.bSelected) return false;
  // Lit in the first half of each cycle.
  if (lamp.bBlink && lamp.fSpeed > 0.0f) {
    const double phase = t * double(lamp.fSpeed);
    if (phase - std::floor(phase) >= 0.5) return false;
  }
  if (lamp.nStep >= 0) return m_pSequencer && m_pSequencer->whichChild.getValue() == lamp.nStep;
  return true;
}

SbBox3f TLightBatch::GetLodBox(int i) const { return LodBox(m_Lamps[i]); }

SbMatrix TLightBatch::Placement(const TagLamp& lamp, bool outline) {
  SbMatrix m;
  m.setTransform(lamp.Position, outline ? lamp.Outline : lamp.Sprite, SbVec3f(1.0f, 1.0f, 1.0f));
  return m;
}

void TLightBatch::QuadMatrices(const TagLamp& lamp, SbMatrix& sprite, SbMatrix& outline) {
  SbMatrix stand;
  stand.setRotate(SbRotation(SbVec3f(1.0f, 0.0f, 0.0f), kHalfPi));
  sprite = stand * Placement(lamp, false);
  outline = stand * Placement(lamp, true);
}

SbBox3f TLightBatch::LodBox(const TagLamp& lamp) {
  // The sprite's and the outline's quads joined as the bounding-box action
  // joins them.
  SbMatrix spriteMatrix, outlineMatrix;
  QuadMatrices(lamp, spriteMatrix, outlineMatrix);
  const float hw = lamp.Size[0] * 0.5f, hh = lamp.Size[1] * 0.5f;
  SbXfBox3f box(SbVec3f(-hw, -hh, 0.0f), SbVec3f(hw, hh, 0.0f));
  box.transform(spriteMatrix);
  const float ow = hw * kOutlineScale, oh = hh * kOutlineScale;
  SbXfBox3f outline(SbVec3f(-ow, -oh, 0.0f), SbVec3f(ow, oh, 0.0f));
  outline.transform(outlineMatrix);
  box.extendBy(outline);
  return box.project();
}

void TLightBatch::Refresh(TagLamp& lamp) {
  SbMatrix sprite, outline;
  QuadMatrices(lamp, sprite, outline);
  sprite.multRight(lamp.Frame);
  outline.multRight(lamp.Frame);
  const float hw = lamp.Size[0] * 0.5f, hh = lamp.Size[1] * 0.5f;
  const SbVec2f corners[4] = {SbVec2f(-hw, -hh), SbVec2f(hw, -hh), SbVec2f(hw, hh), SbVec2f(-hw, hh)};
  for (int k = 0; k < 4; ++k) {
    sprite.multVecMatrix(SbVec3f(corners[k][0], corners[k][1], 0.0f), lamp.SpriteCorners[k]);
    outline.multVecMatrix(SbVec3f(corners[k][0] * kOutlineScale, corners[k][1] * kOutlineScale, 0.0f),
                          lamp.OutlineCorners[k]);
  }
  sprite.multDirMatrix(SbVec3f(0.0f, 0.0f, 1.0f), lamp.SpriteNormal);
  lamp.SpriteNormal.normalize();
  lamp.Frame.multVecMatrix(lamp.Position, lamp.Centre);
  SbVec3f lo, hi;
  LodBox(lamp).getBounds(lo, hi);
  for (int k = 0; k < 8; ++k) {
    const SbVec3f c(k & 1 ? lo[0] : hi[0], k & 2 ? lo[1] : hi[1], k & 4 ? lo[2] : hi[2]);
    lamp.Frame.multVecMatrix(c, lamp.LodCorners[k]);
  }
  lamp.bDirty = false;
}

// The visible lights in order, grouped into runs of one look and type.
void TLightBatch::ChooseLooks(SoState* state, double t, std::vector<TagRun>& runs) {
  runs.clear();
  const SbMatrix mvp =
      SoModelMatrixElement::get(state) * SoViewingMatrixElement::get(state) * SoProjectionMatrixElement::get(state);
  const SbVec2s vp = SoViewportRegionElement::get(state).getViewportSizePixels();
  // The level-of-detail node's own rules: bounding-box complexity or none at
  // all takes the outline, full complexity the sprite, and between them the
  // area counts more or less.
  const float complexity = std::min(std::max(SoComplexityElement::get(state), 0.0f), 1.0f);
  int forced = -1;
  if (SoComplexityTypeElement::get(state) == SoComplexityTypeElement::BOUNDING_BOX || complexity == 0.0f)
    forced = 0;
  else if (complexity == 1.0f)
    forced = 1;
  const float factor = complexity + 0.5f;

  for (int i = 0; i < int(m_Lamps.size()); ++i) {
    if (!IsShown(i, t)) continue;
    TagLamp& lamp = m_Lamps[i];
    if (lamp.bDirty) Refresh(lamp);
    bool bSprite = forced == 1;
    if (forced < 0) {
      // The projected size as the scene library measures it for a shape.
      float x0 = 0.0f, x1 = 0.0f, y0 = 0.0f, y1 = 0.0f;
      for (int k = 0; k < 8; ++k) {
        SbVec3f v;
        mvp.multVecMatrix(lamp.LodCorners[k], v);
        if (k == 0) {
          x0 = x1 = v[0];
          y0 = y1 = v[1];
        } else {
          x0 = std::min(x0, v[0]);
          x1 = std::max(x1, v[0]);
          y0 = std::min(y0, v[1]);
          y1 = std::max(y1, v[1]);
        }
      }
      float nx = x1 - x0, ny = y1 - y0;
      if (nx > 10.0f) nx = 10.0f;
      if (ny > 10.0f) ny = 10.0f;
      const short sx = short(std::min(32767.0f, float(vp[0]) * 0.5f * nx));
      const short sy = short(std::min(32767.0f, float(vp[1]) * 0.5f * ny));
      bSprite = float(sx) * float(sy) * factor > kOutlineScreenArea;
    }
    if (runs.empty() || runs.back().bSprite != bSprite || runs.back().nType != lamp.nType)
      runs.push_back(TagRun{bSprite, lamp.nType, {}});
    runs.back().Lamps.push_back(i);
  }
}

void TLightBatch::DrawRun(SoGLRenderAction* action, const TagRun& run) {
  const int n = int(run.Lamps.size());
  m_Vertices.resize(size_t(n) * 12);
  float* pV = m_Vertices.data();
  if (run.bSprite) {
    m_Normals.resize(size_t(n) * 12);
    m_TexCoords.resize(size_t(n) * 8);
  }
  float* pN = m_Normals.data();
  float* pT = m_TexCoords.data();
  for (int i : run.Lamps) {
    const TagLamp& lamp = m_Lamps[i];
    const SbVec3f* pCorners = run.bSprite ? lamp.SpriteCorners : lamp.OutlineCorners;
    for (int k = 0; k < 4; ++k) {
      for (int c = 0; c < 3; ++c) *pV++ = pCorners[k][c];
      if (!run.bSprite) continue;
      for (int c = 0; c < 3; ++c) *pN++ = lamp.SpriteNormal[c];
      *pT++ = kTexCoords[k][0];
      *pT++ = kTexCoords[k][1];
    }
  }

  SoMaterialBundle mb(action);
  mb.sendFirst();
  const cc_glglue* glue = cc_glglue_instance(int(action->getCacheContext()));
  // Plain client arrays: no buffer object may stay bound from the library's own drawing.
  if (cc_glglue_has_vertex_buffer_object(glue)) cc_glglue_glBindBuffer(glue, GL_ARRAY_BUFFER, 0);
  cc_glglue_glVertexPointer(glue, 3, GL_FLOAT, 0, m_Vertices.data());
  cc_glglue_glEnableClientState(glue, GL_VERTEX_ARRAY);
  if (run.bSprite) {
    cc_glglue_glNormalPointer(glue, GL_FLOAT, 0, m_Normals.data());
    cc_glglue_glEnableClientState(glue, GL_NORMAL_ARRAY);
    cc_glglue_glTexCoordPointer(glue, 2, GL_FLOAT, 0, m_TexCoords.data());
    cc_glglue_glEnableClientState(glue, GL_TEXTURE_COORD_ARRAY);
  }
  cc_glglue_glDrawArrays(glue, GL_QUADS, 0, n * 4);
  if (run.bSprite) {
    cc_glglue_glDisableClientState(glue, GL_TEXTURE_COORD_ARRAY);
    cc_glglue_glDisableClientState(glue, GL_NORMAL_ARRAY);
  }
  cc_glglue_glDisableClientState(glue, GL_VERTEX_ARRAY);
}

// Sets the run's look in a pushed state; true for a sprite look that is transparent.
bool TLightBatch::ApplyLook(SoGLRenderAction* action, const TagRun& run) {
  const TagLooks& looks = Looks();
  if (run.bSprite) {
    looks.pWhite->GLRender(action);
    KX_ASSERT(g_pLightTextures[run.nType]);
    g_pLightTextures[run.nType]->GLRender(action);
  } else {
    looks.pBaseColour->GLRender(action);
    looks.pLines->GLRender(action);
    looks.pOutline[run.nType]->GLRender(action);
    looks.pNoTexture->GLRender(action);
  }
  const unsigned flags = SoShapeStyleElement::get(action->getState())->getFlags();
  return run.bSprite && (flags & (SoShapeStyleElement::TRANSP_TEXTURE | SoShapeStyleElement::TRANSP_MATERIAL));
}

void TLightBatch::GLRender(SoGLRenderAction* action) {
  SoState* state = action->getState();
  // What shows follows the clock and the camera: no cache may keep it.
  SoCacheElement::invalidate(state);
  if (action->isRenderingTranspPaths()) {
    DrawDelayed(action);
    return;
  }
  m_Delayed.clear();
  m_nNextDelayed = 0;
  m_bDelayedSorted = false;
  if (m_nOn == 0) return;
  if (SoShapeStyleElement::get(state)->getFlags() & SoShapeStyleElement::INVISIBLE) return;

  std::vector<TagRun>& runs = m_Runs;
  ChooseLooks(state, SceneTime(), runs);
  for (const TagRun& run : runs) {
    state->push();
    bool bDraw = true;
    if (ApplyLook(action, run)) {
      // Each light is a transparent object of its own to the action, placed
      // among the others (the cloud ceiling too) by its own centre, as the
      // single lights were: a delaying action keeps one path to the batch
      // for each and comes back once for each, farthest first. The sprites
      // of one place (a fixed light's three) share one.
      // A sprite wholly outside the view draws nothing wherever it is
      // sorted: it takes no place in the sort, whose every object costs the
      // action a walk down the graph.
      const SbMatrix mvp = SoModelMatrixElement::get(state) * SoViewingMatrixElement::get(state) *
                           SoProjectionMatrixElement::get(state);
      const size_t nBefore = m_Delayed.size();
      bool bAsked = false;
      for (size_t k = 0; k < run.Lamps.size();) {
        const int i = run.Lamps[k];
        TagRun place{true, run.nType, {}};
        for (; k < run.Lamps.size() && m_Lamps[run.Lamps[k]].Centre == m_Lamps[i].Centre; ++k)
          if (!OutsideView(mvp, m_Lamps[run.Lamps[k]].SpriteCorners)) place.Lamps.push_back(run.Lamps[k]);
        if (place.Lamps.empty()) continue;
        bAsked = true;
        m_nSortLamp = i;
        const bool bDelayed = action->handleTransparency(TRUE);
        m_nSortLamp = -1;
        if (bDelayed) m_Delayed.push_back(std::move(place));
      }
      bDraw = bAsked && m_Delayed.size() == nBefore;
    } else {
      action->handleTransparency(FALSE);
    }
    if (bDraw) DrawRun(action, run);
    state->pop();
  }
}

// One place's sprites the first pass left, on each of the action's returns to
// the batch: the action orders them by their centres as it orders every
// transparent object, so the batch's order of its own is the action's.
void TLightBatch::DrawDelayed(SoGLRenderAction* action) {
  if (m_nNextDelayed >= int(m_Delayed.size())) return;
  SoState* state = action->getState();
  if (!m_bDelayedSorted) {
    const SbMatrix& model = SoModelMatrixElement::get(state);
    const SbPlane plane = SoViewVolumeElement::get(state).getPlane(0.0f);
    std::vector<std::pair<float, int>> order;
    for (int k = 0; k < int(m_Delayed.size()); ++k) {
      SbVec3f c;
      model.multVecMatrix(m_Lamps[m_Delayed[k].Lamps[0]].Centre, c);
      order.emplace_back(-plane.getDistance(c), k);
    }
    SortFarthestFirst(order);
    std::vector<TagRun> sorted;
    sorted.reserve(order.size());
    for (const auto& o : order) sorted.push_back(std::move(m_Delayed[o.second]));
    m_Delayed.swap(sorted);
    m_bDelayedSorted = true;
  }
  const TagRun& run = m_Delayed[m_nNextDelayed++];
  state->push();
  if (ApplyLook(action, run)) {
    action->handleTransparency(TRUE);
    DrawRun(action, run);
  }
  state->pop();
}

void TLightBatch::generatePrimitives(SoAction*) {}

// Every place a light's quad can reach, whichever way it turns; while the
// render action places one sprite among the transparent objects, that
// sprite's alone, centred on the light.
void TLightBatch::computeBBox(SoAction*, SbBox3f& box, SbVec3f& center) {
  box.makeEmpty();
  if (m_nSortLamp >= 0) {
    const TagLamp& lamp = m_Lamps[m_nSortLamp];
    const float r = 0.5f * lamp.Size.length();
    box.extendBy(lamp.Centre - SbVec3f(r, r, r));
    box.extendBy(lamp.Centre + SbVec3f(r, r, r));
    center = lamp.Centre;
    return;
  }
  for (const TagLamp& lamp : m_Lamps) {
    SbVec3f c;
    lamp.Frame.multVecMatrix(lamp.Position, c);
    const float r = 0.5f * lamp.Size.length();
    box.extendBy(c - SbVec3f(r, r, r));
    box.extendBy(c + SbVec3f(r, r, r));
  }
  center = box.isEmpty() ? SbVec3f(0.0f, 0.0f, 0.0f) : box.getCenter();
}

// As the shape's own, but never kept: the render action would take a kept box
// for the whole batch over the one sprite it places.
void TLightBatch::getBoundingBox(SoGetBoundingBoxAction* action) {
  SbBox3f box;
  SbVec3f center;
  computeBBox(action, box, center);
  if (box.isEmpty()) return;
  action->extendBy(box);
  action->setCenter(center, TRUE);
}

SbMatrix TLightBatch::WorldMatrix(const SbViewportRegion& viewport, SoNode* root) {
  KX_ASSERT(root);
  if (root == m_pWorldRoot && root->getNodeId() == m_nWorldRootId) return m_World;
  SoBaseKit::setSearchingChildren(TRUE);
  SoSearchAction search;
  search.setNode(this);
  search.setSearchingAll(TRUE);
  search.apply(root);
  SoPath* pPath = search.getPath();
  KX_ASSERT(pPath);
  pPath->ref();
  m_World = MatrixAlongPath(viewport, pPath, static_cast<SoFullPath*>(pPath)->getLength());
  pPath->unref();
  m_pWorldRoot = root;
  m_nWorldRootId = root->getNodeId();
  return m_World;
}
