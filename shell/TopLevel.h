#pragma once
// The program's outermost guard.
#include <functional>

// Runs the program and returns its exit code. An exception that reaches here
// is shown in a box that names the archive list and item being read or built
// when it was raised, if one was, and the program ends with code 1.
int RunGuarded(const std::function<int()>& program);
