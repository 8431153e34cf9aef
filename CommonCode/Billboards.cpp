#include "CommonCode/Billboards.h"

#include <Inventor/SbViewportRegion.h>
#include <Inventor/SoFullPath.h>
#include <Inventor/actions/SoGetMatrixAction.h>
#include <Inventor/actions/SoSearchAction.h>
#include <Inventor/misc/SoChildList.h>
#include <Inventor/nodekits/SoBaseKit.h>
#include <Inventor/nodes/SoCoordinate3.h>
#include <Inventor/nodes/SoDrawStyle.h>
#include <Inventor/nodes/SoFaceSet.h>
#include <Inventor/nodes/SoGroup.h>
#include <Inventor/nodes/SoLightModel.h>
#include <Inventor/nodes/SoMaterial.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoSwitch.h>
#include <Inventor/nodes/SoTexture2.h>
#include <Inventor/nodes/SoTextureCoordinate2.h>
#include <Inventor/nodes/SoTransform.h>

#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/System.h"

namespace {

const float kHalfPi = 1.5707964f;

// The first path from the batch's root to each transform in it, as child
// indices, found by one walk of the graph in the search action's order (every
// child of every group and kit, whatever its switches show).
struct TagPathIndex {
  SoNode* pRoot = nullptr;
  std::unordered_map<SoNode*, std::vector<int>> Paths;
};
TagPathIndex s_Batch;

// Walks without recursion and enters each node once: a sub-graph met again
// lies on a later path than the one already kept for its transforms, and a
// graph that holds itself still ends.
void IndexTransforms(SoNode* pRoot) {
  std::unordered_set<SoNode*> seen = {pRoot};
  std::vector<std::pair<SoNode*, int>> stack = {{pRoot, 0}};
  std::vector<int> indices;
  if (pRoot->isOfType(SoTransform::getClassTypeId())) s_Batch.Paths.emplace(pRoot, indices);
  while (!stack.empty()) {
    SoChildList* pChildren = stack.back().first->getChildren();
    const int i = stack.back().second++;
    if (!pChildren || i >= pChildren->getLength()) {
      stack.pop_back();
      if (!indices.empty()) indices.pop_back();
      continue;
    }
    SoNode* pChild = (*pChildren)[i];
    if (!seen.insert(pChild).second) continue;
    indices.push_back(i);
    if (pChild->isOfType(SoTransform::getClassTypeId())) s_Batch.Paths.emplace(pChild, indices);
    stack.emplace_back(pChild, 0);
  }
}

// The world matrix down to the transform node (bParent false) or just above it.
SbMatrix SearchMatrix(const SbViewportRegion& viewport, SoNode* pRoot, SoTransform* pXf, bool bParent) {
  SoBaseKit::setSearchingChildren(TRUE);
  SoPath* pPath = nullptr;
  SoSearchAction search;
  if (s_Batch.pRoot == pRoot) {
    auto it = s_Batch.Paths.find(pXf);
    if (it != s_Batch.Paths.end()) {
      pPath = new SoPath(pRoot);
      for (int i : it->second) pPath->append(i);
    }
  } else {
    search.setNode(pXf);
    search.setSearchingAll(TRUE);
    search.apply(pRoot);
    pPath = search.getPath();
  }
  KX_ASSERT(pPath!=NULL);
  pPath->ref();
  const int nLength = static_cast<SoFullPath*>(pPath)->getLength();
  const SbMatrix matrix = MatrixAlongPath(viewport, pPath, bParent ? nLength - 1 : nLength);
  pPath->unref();
  return matrix;
}

}  // namespace

// The product of the transformations along the first nLength nodes of path,
// as if every switch on it showed the child on the path. The get-matrix action
// stops at a switch that shows another child (or none), so the path is cut
// after each such switch and the pieces are multiplied together.
SbMatrix MatrixAlongPath(const SbViewportRegion& viewport, SoPath* pPath, int nLength) {
  SoFullPath* pFull = static_cast<SoFullPath*>(pPath);
  SbMatrix matrix = SbMatrix::identity();
  int nStart = 0;
  for (int i = 0; i < nLength; ++i) {
    SoNode* pNode = pFull->getNode(i);
    bool bCut = i == nLength - 1;
    if (!bCut && pNode->isOfType(SoSwitch::getClassTypeId())) {
      const int nWhich = static_cast<SoSwitch*>(pNode)->whichChild.getValue();
      bCut = nWhich != SO_SWITCH_ALL && nWhich != pFull->getIndex(i + 1);
    }
    if (!bCut) continue;
    SoPath* pPiece = new SoPath(pFull->getNode(nStart));
    pPiece->ref();
    for (int j = nStart + 1; j <= i; ++j) pPiece->append(pFull->getIndex(j));
    SoGetMatrixAction action(viewport);
    action.apply(pPiece);
    // Later transformations act first on a point: they multiply from the left.
    matrix.multLeft(action.getMatrix());
    pPiece->unref();
    nStart = i + 1;
  }
  return matrix;
}

void TBillboard::BeginXfCacheBatch(SoNode* root) {
  EndXfCacheBatch();
  if (!root) return;
  SoBaseKit::setSearchingChildren(TRUE);
  IndexTransforms(root);
  s_Batch.pRoot = root;
}

void TBillboard::EndXfCacheBatch() { s_Batch = TagPathIndex(); }

TBillboard::TBillboard(SoGroup* root, SbVec3f position, SbVec2f size, float angle) {
  Build(root, position, size, angle);
}

TBillboard::TBillboard(SoGroup* root, SbVec3f position, SbVec2f size, float angle, SoTexture2* texture) {
  Build(root, position, size, angle, texture);
}

void TBillboard::Build(SoGroup* root, SbVec3f position, SbVec2f size, float angle) {
  SoGroup* pRoot = root;
  KX_ASSERT(pRoot);
  // The plain quad still gets a texture node, one with no image.
  SoTexture2* pTex = new SoTexture2;
  KX_ASSERT(pTex);
  Build(pRoot, position, size, angle, pTex);
}

void TBillboard::Build(SoGroup* root, SbVec3f position, SbVec2f size, float angle, SoTexture2* texture) {
  SoGroup* pRoot = root;
  KX_ASSERT(pRoot);
  m_pSwitch = nullptr;
  m_pShape = nullptr;
  m_pMaterial = nullptr;
  m_pTexture = texture;
  m_pXf = nullptr;
  m_pCoords = nullptr;
  m_pFaceSet = nullptr;
  m_pDrawStyle = nullptr;
  m_pLightModel = nullptr;

  const float hw = size[0] * 0.5f;
  const float hh = size[1] * 0.5f;
  const SbVec3f corners[4] = {SbVec3f(-hw, -hh, 0.0f), SbVec3f(hw, -hh, 0.0f), SbVec3f(hw, hh, 0.0f),
                              SbVec3f(-hw, hh, 0.0f)};
  const SbVec2f texCoords[4] = {SbVec2f(0.0f, 0.0f), SbVec2f(1.0f, 0.0f), SbVec2f(1.0f, 1.0f),
                                SbVec2f(0.0f, 1.0f)};

  m_pSwitch = new SoSwitch;
  KX_ASSERT(m_pSwitch);
  m_pSwitch->whichChild = SO_SWITCH_ALL;
  pRoot->addChild(m_pSwitch);

  m_pShape = new SoSeparator;
  KX_ASSERT(m_pShape);
  m_pSwitch->addChild(m_pShape);

  m_pCoords = new SoCoordinate3;
  KX_ASSERT(m_pCoords);
  m_pCoords->point.setValues(0, 4, corners);
  m_pFaceSet = new SoFaceSet;
  KX_ASSERT(m_pFaceSet);

  m_pMaterial = new SoMaterial;
  KX_ASSERT(m_pMaterial);
  m_pMaterial->diffuseColor.setValue(1.0f, 1.0f, 1.0f);

  SoTextureCoordinate2* pTexCoords = new SoTextureCoordinate2;
  KX_ASSERT(pTexCoords);
  pTexCoords->point.setValues(0, 4, texCoords);

  SoTransform* pXfLoc = new SoTransform;
  KX_ASSERT(pXfLoc);
  // Stands the quad up: (x, y, 0) goes to (x, 0, y), its front face toward -Y.
  pXfLoc->rotation.setValue(SbVec3f(1.0f, 0.0f, 0.0f), kHalfPi);

  m_pXf = new SoTransform;
  KX_ASSERT(m_pXf);
  m_pXf->rotation.setValue(SbVec3f(0.0f, 0.0f, 1.0f), angle);
  m_pXf->translation.setValue(position);

  // The order a shape kit traverses its parts in: appearance, transform, then
  // the local transform and the shape's own nodes.
  m_pShape->addChild(m_pMaterial);
  // A missing texture leaves the part empty, as a kit does.
  if (m_pTexture) m_pShape->addChild(m_pTexture);
  m_pShape->addChild(m_pXf);
  m_pShape->addChild(pXfLoc);
  m_pShape->addChild(pTexCoords);
  m_pShape->addChild(m_pCoords);
  m_pShape->addChild(m_pFaceSet);
}

void TBillboard::SetVisible(bool visible) { m_pSwitch->whichChild = visible ? SO_SWITCH_ALL : SO_SWITCH_NONE; }

SoDrawStyle* TBillboard::GetDrawStyle() {
  KX_ASSERT(m_pShape);
  if (!m_pDrawStyle) {
    m_pDrawStyle = new SoDrawStyle;
    KX_ASSERT(m_pDrawStyle);
    m_pShape->insertChild(m_pDrawStyle, 0);
  }
  return m_pDrawStyle;
}

SoMaterial* TBillboard::GetMaterial() {
  KX_ASSERT(m_pShape);
  return m_pMaterial;
}

SoLightModel* TBillboard::GetLightModel() {
  KX_ASSERT(m_pShape);
  if (!m_pLightModel) {
    m_pLightModel = new SoLightModel;
    KX_ASSERT(m_pLightModel);
    m_pShape->insertChild(m_pLightModel, 0);
  }
  return m_pLightModel;
}

SbMatrix TBillboard::GetMatrix(const SbViewportRegion& viewport, SoNode* root) {
  return TransformMatrix(viewport, root, false);
}

SbMatrix TBillboard::GetParentMatrix(const SbViewportRegion& viewport, SoNode* root) {
  return TransformMatrix(viewport, root, true);
}

// The world matrix down to the quad's own transform, or just above it.
SbMatrix TBillboard::TransformMatrix(const SbViewportRegion& viewport, SoNode* root, bool bParent) {
  SoNode* pRoot = root;
  KX_ASSERT(pRoot);
  KX_ASSERT(m_pShape);
  SoTransform* pXf = m_pXf;
  KX_ASSERT(pXf);
  return SearchMatrix(viewport, pRoot, pXf, bParent);
}

void TBillboard::CalcDirection(const SbMatrix& matrix, SbVec3f& dir) {
  SbVec3f front, origin;
  matrix.multVecMatrix(SbVec3f(0.0f, -1.0f, 0.0f), front);
  matrix.multVecMatrix(SbVec3f(0.0f, 0.0f, 0.0f), origin);
  dir = front - origin;
  dir.normalize();
}

void TBillboard::UpdateXfCache(const SbViewportRegion& viewport, SoNode* root) {
  SoNode* pRoot = root;
  KX_ASSERT(pRoot);
  SbMatrix matrix = GetMatrix(viewport, pRoot);
  matrix.getTransform(m_XfCache.T1, m_XfCache.R1, m_XfCache.S1, m_XfCache.SO1);
  matrix = GetParentMatrix(viewport, pRoot);
  matrix.getTransform(m_XfCache.T2, m_XfCache.R2, m_XfCache.S2, m_XfCache.SO2);
  m_XfCache.R2inv = m_XfCache.R2.inverse();
  CalcDirection(matrix, m_XfCache.dir);
  m_XfCache.pXf = m_pXf;
  KX_ASSERT(m_XfCache.pXf);
}

void TBillboard::FaceTo(SbVec3f target, bool bUpright) {
  SbVec3f v = target - m_XfCache.T1;
  if (bUpright) v[2] = 0.0f;
  const SbRotation turn(m_XfCache.dir, v);
  // The cached world orientation turned in world space, seen from the frame above the transform.
  const SbRotation rotation = m_XfCache.R1 * turn * m_XfCache.R2inv;
  // A viewer that has not moved changes nothing, and nothing above is told.
  if (!(m_XfCache.pXf->rotation.getValue() == rotation)) m_XfCache.pXf->rotation = rotation;
}
