// Program entry.
#include "shell/TopLevel.h"

// No beforeCreate hook is passed, and RunProgram's exit code becomes the process's.
int main(int argc, char** argv) { return RunProgram(argc, argv); }
