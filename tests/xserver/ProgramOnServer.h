#pragma once
// The shipped program run as a child process on the test's X server, and
// what another client of the server does with it: find its windows, press
// Start in its dialog, type on the server's own keyboard.
#include <sys/types.h>
#include <xcb/xcb.h>

#include <string>

#include "TestSupport.h"

// The program started as a user starts it; its sound goes to a WAV file that
// OpenAL completes only when the device closes. `program` is the built one
// unless given.
pid_t StartProgram(const TTempDir& dir, const std::string& extraEnv = "", std::string program = "");

enum TWindow { MainWindow, CockpitWindow, AnyWindow };

// A shown top-level window: the main window covers the screen from its top,
// the cockpit window lies 20 pixels lower; any window is the top shown one.
xcb_window_t FindShownWindow(xcb_connection_t* c, TWindow which);

// Presses Start in the program's dialog as a click of another client does
// (again, should one be lost), until the dialog is gone; false when it never
// showed or stayed.
bool PressStart(xcb_connection_t* c, pid_t pid);

// The keycode the server's keyboard gives a keysym, or 0.
uint8_t KeycodeOf(xcb_connection_t* c, uint32_t keysym);

// Presses and releases a key of the server's own keyboard (the XTEST
// extension, as xdotool does): the server hands it to whichever window has the
// input focus. False when the server lacks the extension.
bool TypeKey(xcb_connection_t* c, uint8_t keycode);
