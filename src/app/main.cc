/*
 * Passes the process arguments to PraskMain, whose result becomes the exit status.
 */
#include "src/app/command_line.h"

int main(int argc, char** argv) { return prask::PraskMain(argc, argv); }
