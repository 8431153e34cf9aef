#pragma once
// Resources built into the executable (splash pictures, sounds, icon), by name.
#include <cstdint>
#include <string>
#include <vector>

// The bytes of a resource; empty if the executable has none by that name.
std::vector<uint8_t> LoadResourceData(const std::string& name);
bool HasResource(const std::string& name);
