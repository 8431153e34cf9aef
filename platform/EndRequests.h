#pragma once
// Requests to end the program that come from outside its own controls: the
// termination signals, and windows destroyed by another client of the window
// system. Both are met as the window system's close of the window is.
#include "platform/Forms.h"

// SIGTERM and SIGINT close, on the GUI thread, the modal dialog on top and
// then the main form, whose close shuts the program down. A second signal,
// arriving while the first is still being met, ends the process at once.
void CloseOnTerminationSignals(TForm* pMainForm);

// From then on a form whose window another client destroyed (on X: a
// DestroyNotify the program did not ask for) is closed as by the window system.
void CloseFormsWhoseWindowsAreDestroyed();
