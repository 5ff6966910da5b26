// The decoder program.
#include "frontend/ProgramBlock.h"

int main(int argc, char** argv) { return RunProgram(argc, argv, "Dremmit"); }
