/*
 * Hands the command line to runProgram() and returns its result as the exit code.
 */
#include "kxStartUp.h"

int main(int argc, char **argv) { return kxgui::runProgram(argc, argv); }
