#pragma once
// The airfield's one runway: the textured surface with its markings and every
// airfield light (edges, centre line, thresholds, PAPI, Calvert, SFL), laid out
// in the runway frame (origin at the centre, +X from the first end to the
// second, +Y to the left, Z up) and placed in the world by one transform.
#include <Inventor/SbVec2f.h>
#include <Inventor/SbVec3f.h>

#include <map>
#include <utility>
#include <vector>

#include "scenery/Shapes.h"

class SbViewportRegion;
class SoEnvironment;
class SoGroup;
class SoNode;
class SoSeparator;
class SoSwitch;
class SoTexture2;
class SoTransform;
class SoWrapperKit;
class TCalvert;
class TLightBar;
class TPapi;
class TSFL;
class TTwinLightBar;

typedef std::vector<TPapi*> TVecPtrPapi;
typedef std::vector<TLightBar*> TVecPtrLightBars;
typedef std::vector<TTwinLightBar*> TVecPtrTwinLightBars;

class TRunway : public TKXShape {
 public:
  // size = (length, width) in metres; heading in radians about +Z; centre in root's coordinates.
  TRunway(SoGroup* root, SbVec2f size, float heading, SbVec3f centre);

  // The surface only: every light group keeps its own switch.
  void ShowRunway(bool show);
  // The built length once the runway exists, never shorter than the one asked for.
  float GetLength() const { return m_Size[0]; }
  float GetWidth() const { return m_Size[1]; }

  // Edge, centre-line and threshold lights together.
  void SwitchRunwayLights(bool on);
  bool IsRunwayLightsOn() const { return m_bLightsOn; }
  void SwitchPapi(bool on);
  void SwitchCalvert(bool on);
  bool IsCalvertOn() const;
  void SwitchSFL(bool on);
  bool IsSFLOn() const;
  // The flashers run a pass at 0.5 x f per second.
  void SetSFLFrequency(double f);
  // Threshold lights and PAPI follow the viewer (world position); needs UpdateXfCache first.
  void Update(const SbVec3f& viewer);
  // Caches the lights' world transforms under root; run once with everything shown.
  void UpdateXfCache(const SbViewportRegion& viewport, SoNode* root);

  SoSeparator* GetCommRoot() const { return m_pCommRoot; }
  SoTransform* GetCommXf() const { return m_pCommXf; }
  SoSwitch* GetSwitch() const { return m_pSwRunway; }
  SoWrapperKit* GetRunway() const { return m_pRunway; }
  SoSeparator* GetRootLights() const { return m_pRootLights; }
  SoSeparator* GetRootPapi() const { return m_pRootPapi; }
  SoSeparator* GetRootCalvert() const { return m_pRootCalvert; }
  SoSeparator* GetRootSFL() const { return m_pRootSFL; }
  SoEnvironment* GetEnvLights() const { return m_pEnvLights; }
  const TVecPtrLightBars& GetLightBars() const { return m_LightBars; }
  const TVecPtrTwinLightBars& GetTwinLightBars() const { return m_TwinLightBars; }
  const TVecPtrPapi& GetPapis() const { return m_Papis; }
  TCalvert* GetCalvert() const { return m_pCalvert; }
  TSFL* GetSFL() const { return m_pSFL; }

 private:
  void Build();
  void BuildRunway();
  SoWrapperKit* BuildRunwayEnd(int designator, SbVec3f start, double segment, double width, double* length);
  // One node per image while the surface is built: tiles that show the same
  // image share it rather than read and decode it again.
  SoTexture2* TileTexture(int list, int userId);
  void BuildLights();
  void BuildPapi();
  void BuildCalvert();
  void BuildSFL();

  float m_fHeading;
  SbVec2f m_Size;
  SbVec3f m_Center;
  SoSwitch* m_pSwRunway;
  SoWrapperKit* m_pRunway;
  SoTransform* m_pCommXf;
  SoSeparator* m_pCommRoot;
  SoSeparator* m_pRootRwy;
  SoSeparator* m_pRootLights;
  SoSeparator* m_pRootPapi;
  SoSeparator* m_pRootCalvert;
  SoSeparator* m_pRootSFL;
  SoEnvironment* m_pEnvLights;
  bool m_bLightsOn;
  TSFL* m_pSFL;
  TCalvert* m_pCalvert;
  TVecPtrPapi m_Papis;
  TVecPtrLightBars m_LightBars;
  TVecPtrTwinLightBars m_TwinLightBars;
  std::map<std::pair<int, int>, SoTexture2*> m_TileTextures;
};
