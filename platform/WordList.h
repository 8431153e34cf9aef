#pragma once
// Extension strings, EGL's and OpenGL's, are lists of words separated by spaces.

// Whether `word` is a whole word of `list`; a null list holds none.
bool HasWord(const char* list, const char* word);
