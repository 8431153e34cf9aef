#pragma once
// Changes of the screen that must be seen whole: a form shown or hidden
// together with the new picture of the forms under it.
#include <vector>

#include "platform/Forms.h"

// Shows or hides the form and repaints the forms given, so that the screen
// goes from the old picture to the new one at once. On X no other client sees
// the screen in between (the server is held for the change), and a form that
// appears carries its own picture as the window's background, so the server
// shows it whole from the moment it maps the window, before any paint.
void SetVisibleWith(TForm* pForm, bool b, const std::vector<TForm*>& repainted);
