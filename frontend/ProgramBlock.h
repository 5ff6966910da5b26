// The program block both programs run: the application object, its title, the main window
// and the message loop.
#pragma once

// Program: the program's name as its icon is filed ("Lorvane", "Dremmit"). Returns the
// process's exit code.
int RunProgram(int argc, char** argv, const char* Program);
