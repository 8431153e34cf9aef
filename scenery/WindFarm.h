#pragma once
// The wind farm's layout, which the farm builds itself from and the archive's
// check counts the copies of its models by: how many the world draws each
// frame, and where, so that the faces of every copy are weighed together as
// the camera sees them.
#include <array>
#include <vector>

// Archive lists of the farm's models.
const int KX_WIND_TOWER_MODEL = 3230;
const int KX_WIND_BLADE_MODEL = 3235;
// Three groups of nine turbines, each a tower and its blades.
const int KX_WIND_GROUPS = 3;
const int KX_WIND_TURBINES_PER_GROUP = 9;
const int KX_WIND_TURBINES = KX_WIND_GROUPS * KX_WIND_TURBINES_PER_GROUP;
// Metres: the blades' hub above the tower's foot, and the spacing the groups are laid out by.
const float KX_WIND_HUB_HEIGHT = 81.0f;
const float KX_WIND_SPACING = 200.0f;

typedef std::array<float, 3> TWindPoint;

// Where each group stands from the one before (their translations add up),
// and each turbine within its group; Z is up.
inline std::array<TWindPoint, KX_WIND_GROUPS> WindGroupSteps() {
  const float s = KX_WIND_SPACING;
  return {{{0.0f, 0.0f, 0.0f}, {-2.75f * s, -2.85f * s, 0.0f}, {-2.75f * s * 1.35f, -2.85f * s * 1.25f, 0.0f}}};
}
inline std::array<TWindPoint, KX_WIND_TURBINES_PER_GROUP> WindTurbineOffsets() {
  const float s = KX_WIND_SPACING;
  return {{{0.0f, 0.0f, 0.0f},
           {0.0f, s + 50.0f, 0.0f},
           {0.0f, 2.0f * s + 75.0f, 0.0f},
           {s - 25.0f, 50.0f, 0.0f},
           {s + 25.0f, s + 25.0f, 0.0f},
           {200.0f, 2.0f * s + 25.0f, 0.0f},
           {2.0f * s - 50.0f, -50.0f, 0.0f},
           {2.0f * s - 25.0f, s - 50.0f, 0.0f},
           {2.0f * s + 25.0f, 2.0f * s - 75.0f, 0.0f}}};
}

// Where the farm draws each copy of a list's model, from the farm's origin
// (none for a list not its own): the towers at the turbines' feet, the
// blades at their hubs.
inline std::vector<TWindPoint> WindFarmPlacements(int nListId) {
  std::vector<TWindPoint> v;
  if (nListId != KX_WIND_TOWER_MODEL && nListId != KX_WIND_BLADE_MODEL) return v;
  TWindPoint origin{0.0f, 0.0f, 0.0f};
  for (const TWindPoint& step : WindGroupSteps()) {
    for (int i = 0; i < 3; ++i) origin[i] += step[i];
    for (const TWindPoint& offset : WindTurbineOffsets())
      v.push_back({origin[0] + offset[0], origin[1] + offset[1],
                   origin[2] + offset[2] + (nListId == KX_WIND_BLADE_MODEL ? KX_WIND_HUB_HEIGHT : 0.0f)});
  }
  return v;
}

// Copies of a list's model the farm draws (0 for a list not its own).
inline int WindFarmCopies(int nListId) { return int(WindFarmPlacements(nListId).size()); }
