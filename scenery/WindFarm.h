#pragma once
// The wind farm's layout as the archive's check needs it: how many copies of
// its two models the world draws each frame. The farm builds itself from these
// and the check bounds the work of every copy, so neither counts them apart.

// Archive lists of the farm's models.
const int KX_WIND_TOWER_MODEL = 3230;
const int KX_WIND_BLADE_MODEL = 3235;
// Three groups of nine turbines, each a tower and its blades.
const int KX_WIND_GROUPS = 3;
const int KX_WIND_TURBINES_PER_GROUP = 9;
const int KX_WIND_TURBINES = KX_WIND_GROUPS * KX_WIND_TURBINES_PER_GROUP;

// Copies of a list's model the farm draws (0 for a list not its own).
inline int WindFarmCopies(int nListId) {
  return nListId == KX_WIND_TOWER_MODEL || nListId == KX_WIND_BLADE_MODEL ? KX_WIND_TURBINES : 0;
}
