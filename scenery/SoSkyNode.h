#pragma once
// A scene node that paints a colour-graded band across the view, drawn with
// plain OpenGL and without the depth test. Models read from Inventor text may
// name it; register the class with initClass before any such text is read.
#include <Inventor/fields/SoSFColor.h>
#include <Inventor/fields/SoSFFloat.h>
#include <Inventor/nodes/SoNode.h>
#include <Inventor/nodes/SoSubNode.h>

class SoGLRenderAction;

class SoSkyNode : public SoNode {
  SO_NODE_HEADER(SoSkyNode);

 public:
  static void initClass();
  SoSkyNode();

  SoSFColor horizonColor;
  SoSFFloat horizonHeight;
  SoSFColor skyBottomColor;
  // Kept with the node for the models that set it; the band does not use it.
  SoSFColor skyTopColor;

  SbBool affectsState() const override;
  void GLRender(SoGLRenderAction* action) override;

 protected:
  ~SoSkyNode() override;
};
