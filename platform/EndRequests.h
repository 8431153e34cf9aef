#pragma once
// Requests to end the program that come from outside its own controls: the
// termination signals, and windows destroyed by another client of the window
// system. Both are met as the window system's close of the main window is.
#include "platform/Forms.h"

// SIGTERM, SIGINT and SIGHUP close, on the GUI thread, the modal dialog on top
// and then the main form, whose close shuts the program down. A second one of
// them, arriving while the first is still being met, ends the process at once.
void CloseOnTerminationSignals(TForm* pMainForm);

// From then on a window another client destroyed (on X: a DestroyNotify the
// program did not ask for) is met as by the window system's close: a modal
// dialog's closes the dialog, any other window's (the main form's, the
// cockpit's) closes the main form.
void CloseFormsWhoseWindowsAreDestroyed(TForm* pMainForm);
