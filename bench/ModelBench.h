#pragma once
// What the model benchmarks share: the scene library started as the program
// has it before it reads a model.
#include <cstdio>
#include <string>

#include "platform/CoinSystem.h"
#include "scenery/SoSkyNode.h"

// The scene library with the sky node registered (model text may name it);
// false, said on standard error, where it cannot start.
inline bool StartModelLibrary() {
  std::string err;
  if (!InitCoinSystem(&err)) {
    std::fprintf(stderr, "%s\n", err.c_str());
    return false;
  }
  SoSkyNode::initClass();
  return true;
}
