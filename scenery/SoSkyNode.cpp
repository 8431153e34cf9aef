/*
 * Defines a custom node that, when rendered, draws one quad placed from the current view volume.
 * The quad is coloured from the horizon colour along its lower edge to the sky-bottom colour along
 * its upper edge. It is rebuilt from the view volume on every render, drawn with base colours and
 * without the depth test. Afterwards the node restores the state and the material cache it
 * touched, so the nodes after it render as before.
 */
#include "scenery/SoSkyNode.h"

#include <GL/gl.h>

#include <Inventor/SbViewVolume.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/elements/SoGLLazyElement.h>
#include <Inventor/elements/SoViewVolumeElement.h>
#include <Inventor/misc/SoState.h>

#include "platform/System.h"

// The band reaches far beyond the sides of the view, whatever its width.
static const float kBandWidthFactor = 2000.0f;

SO_NODE_SOURCE(SoSkyNode)

// The library's SO_NODE_INIT_CLASS, with its checks kept in release builds.
void SoSkyNode::initClass() {
  KX_ASSERT(classTypeId == SoType::badType());
  const SoType parentType = SoType::fromName("SoNode");
  KX_ASSERT(parentType != SoType::badType());
  classTypeId = SoType::createType(parentType, "SoSkyNode", &SoSkyNode::createInstance,
                                   uint16_t(SoNode::getNextActionMethodIndex()));
  SoNode::incNextActionMethodIndex();
  parentFieldData = SoNode::getFieldDataPtr();
}

SoSkyNode::SoSkyNode() {
  SoBase::staticDataLock();
  classinstances++;
  KX_ASSERT(classTypeId != SoType::badType());
  if (!fieldData) fieldData = new SoFieldData(parentFieldData ? *parentFieldData : nullptr);
  // Not one of the library's own: written out with its field descriptions.
  isBuiltIn = FALSE;
  SoBase::staticDataUnlock();

  SO_NODE_ADD_FIELD(horizonColor, (0.8f, 0.8f, 1.0f));
  SO_NODE_ADD_FIELD(horizonHeight, (1.0f));
  SO_NODE_ADD_FIELD(skyBottomColor, (0.0f, 0.4f, 0.7f));
  SO_NODE_ADD_FIELD(skyTopColor, (0.0f, 0.0f, 0.44f));
}

SoSkyNode::~SoSkyNode() {}

// The node pushes and pops the state around its drawing, so it reports that it leaves the state
// unchanged.
SbBool SoSkyNode::affectsState() const { return FALSE; }

void SoSkyNode::GLRender(SoGLRenderAction* action) {
  SoState* state = action->getState();
  state->push();
  SoLazyElement::setLightModel(state, SoLazyElement::BASE_COLOR);
  // With the depth test off, OpenGL neither tests nor writes depth, so the band hides nothing
  // drawn after it.
  glDisable(GL_DEPTH_TEST);

  const SbViewVolume& vv = SoViewVolumeElement::get(state);
  const SbVec3f Z = vv.zVector();
  const SbVec3f U = vv.getViewUp();
  // With a view volume 2 wide, w is 4000 on each side of the centre.
  const float w = vv.getWidth() * kBandWidthFactor;
  SbVec3f S = Z.cross(U);
  S.normalize();

  const float h = horizonHeight.getValue();
  const SbVec3f P0 = Z - w * S;
  const SbVec3f P1 = Z + w * S;
  const SbVec3f P2 = P1 + h * U;
  const SbVec3f P3 = P0 + h * U;

  // Tells the lazy element not to send a material, since the colours go straight to OpenGL.
  SoGLLazyElement::sendNoMaterial(state);
  glBegin(GL_QUADS);
  glColor3fv(horizonColor.getValue().getValue());
  glVertex3fv(P0.getValue());
  glVertex3fv(P1.getValue());
  glColor3fv(skyBottomColor.getValue().getValue());
  glVertex3fv(P2.getValue());
  glVertex3fv(P3.getValue());
  glEnd();
  glEnable(GL_DEPTH_TEST);
  // The colour went to OpenGL behind the cache's back.
  SoGLLazyElement::getInstance(state)->reset(state, SoLazyElement::DIFFUSE_MASK);

  state->pop();
}
