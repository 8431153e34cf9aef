#pragma once
// A flat quad, textured or plain, that turns toward a point of the world.
// Its world transform is found once by searching the scene (slow) and cached;
// every later turn works from the cache alone, so nothing above it may move.
#include <Inventor/SbMatrix.h>
#include <Inventor/SbRotation.h>
#include <Inventor/SbVec2f.h>
#include <Inventor/SbVec3f.h>

class SbViewportRegion;
class SoCoordinate3;
class SoDrawStyle;
class SoFaceSet;
class SoGroup;
class SoLightModel;
class SoMaterial;
class SoNode;
class SoSeparator;
class SoSwitch;
class SoTexture2;
class SoTransform;

class SoPath;

// The product of the transformations along the first nLength nodes of path,
// as if every switch on it showed the child on the path.
SbMatrix MatrixAlongPath(const SbViewportRegion& viewport, SoPath* pPath, int nLength);

struct TagXfCache {
  SoTransform* pXf = nullptr;
  SbVec3f dir = SbVec3f(0.0f, -1.0f, 0.0f);
  SbVec3f T1 = SbVec3f(0.0f, 0.0f, 0.0f);
  SbVec3f T2 = SbVec3f(0.0f, 0.0f, 0.0f);
  SbRotation R1 = SbRotation::identity();
  SbRotation R2 = SbRotation::identity();
  SbRotation R2inv = SbRotation::identity();
  SbVec3f S1 = SbVec3f(1.0f, 1.0f, 1.0f);
  SbVec3f S2 = SbVec3f(1.0f, 1.0f, 1.0f);
  SbRotation SO1 = SbRotation::identity();
  SbRotation SO2 = SbRotation::identity();
};

class TBillboard {
 public:
  // A plain white quad of size (width, height) metres, turned angle radians about +Z.
  TBillboard(SoGroup* root, SbVec3f position, SbVec2f size, float angle);
  // The same with a texture node, which may be shared by many billboards.
  TBillboard(SoGroup* root, SbVec3f position, SbVec2f size, float angle, SoTexture2* texture);

  void SetVisible(bool visible);
  SoDrawStyle* GetDrawStyle();
  SoMaterial* GetMaterial();
  SoLightModel* GetLightModel();

  // Caches the world transform of the billboard under root, as if every switch
  // on the way showed the child that leads to it. Called once, in the start-up pass.
  void UpdateXfCache(const SbViewportRegion& viewport, SoNode* root);
  // Turns the front face toward target, freely or about the vertical only.
  void FaceTo(SbVec3f target, bool bUpright);
  SbVec3f GetDirection() const { return m_XfCache.dir; }
  // While a batch is open, the caches of every billboard under root take their
  // paths from one search of the graph instead of one search each; the graph
  // must not change until the batch is closed.
  static void BeginXfCacheBatch(SoNode* root);
  static void EndXfCacheBatch();
  SbVec3f GetPosition() const { return m_XfCache.T1; }

  SoSwitch* GetSwitch() const { return m_pSwitch; }
  // The quad's own nodes: [light model, draw style,] material, texture,
  // transform, local transform (stands the quad up), texture coordinates,
  // coordinates, face set. Plain nodes: over a thousand light sprites are
  // drawn every frame, and a shape kit's traversal costs several times more.
  SoSeparator* GetShape() const { return m_pShape; }
  SoTransform* GetTransform() const { return m_pXf; }
  SoTexture2* GetTexture() const { return m_pTexture; }
  SoCoordinate3* GetCoordinates() const { return m_pCoords; }
  SoFaceSet* GetFaceSet() const { return m_pFaceSet; }
  const TagXfCache& GetXfCache() const { return m_XfCache; }

 private:
  void Build(SoGroup* root, SbVec3f position, SbVec2f size, float angle);
  void Build(SoGroup* root, SbVec3f position, SbVec2f size, float angle, SoTexture2* texture);
  SbMatrix GetMatrix(const SbViewportRegion& viewport, SoNode* root);
  SbMatrix GetParentMatrix(const SbViewportRegion& viewport, SoNode* root);
  SbMatrix TransformMatrix(const SbViewportRegion& viewport, SoNode* root, bool bParent);
  void CalcDirection(const SbMatrix& matrix, SbVec3f& dir);

  SoSwitch* m_pSwitch;
  SoSeparator* m_pShape;
  SoMaterial* m_pMaterial;
  SoTexture2* m_pTexture;
  SoTransform* m_pXf;
  SoCoordinate3* m_pCoords;
  SoFaceSet* m_pFaceSet;
  SoDrawStyle* m_pDrawStyle;
  SoLightModel* m_pLightModel;
  TagXfCache m_XfCache;
};
