/*
 * Program entry point: passes the command-line arguments to ProgramMain and returns its result as
 * the exit code.
 */
#include "app/windows.h"

int main(int argc, char** argv) { return vesk::ProgramMain(argc, argv); }
