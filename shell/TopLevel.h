#pragma once
// The program's outermost guard, and the program itself.
#include <functional>
#include <string>

class TSceneManager;

// A failure the program cannot go on from (no OpenGL context, a damaged
// archive): a box with the reason, then exit code 1.
[[noreturn]] void FatalFailure(const std::string& reason);

// Runs the program and returns its exit code. An exception that reaches here
// is shown in a box that names the archive list and item being read or built
// when it was raised, if one was, and the program ends with code 1.
int RunGuarded(const std::function<int()>& program);

// The whole program: the window-system check, the application, the main form
// and the message loop; returns the exit code. beforeCreate, when given, sees
// the main form before it creates its windows (the loop benchmark measures
// through it).
int RunProgram(int argc, char** argv, const std::function<void(TSceneManager*)>& beforeCreate = nullptr);
