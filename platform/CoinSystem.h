#pragma once
// The scene library's start-up for this machine: its database, node kits and
// interaction classes, with an EGL off-screen context handed to it before any
// off-screen renderer exists, and the pump of its sensor queues.
#include <string>

// Initialises the scene library once. Returns false, with the reason, when no
// OpenGL context can be made off-screen.
bool InitCoinSystem(std::string* pError = nullptr);
// Runs the scene library's timer and delay queues (rotors, blinkers, timer sensors).
void PumpCoinQueues();
// Pumps the queues from the event loop every 10 ms.
void StartCoinPump();
