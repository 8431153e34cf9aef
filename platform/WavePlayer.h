#pragma once
// Plays one WAV image from memory at a time, in the background, like the
// system's sound playback: a new sound cuts off the one before.
#include <cstdint>
#include <string>
#include <vector>

// Starts the sound (the bytes are copied); false if it cannot be played.
bool PlayWaveAsync(const std::string& name, const std::vector<uint8_t>& wav);
// Stops whatever is playing.
void StopWave();
// Stops the sound and closes the sound device; the next sound opens it again.
void CloseWavePlayer();
// Whether the sound device is open.
bool WavePlayerOpen();
// The name of the sound started last and not stopped since; empty if none.
std::string CurrentWave();
