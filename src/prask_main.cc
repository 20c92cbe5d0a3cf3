/*
 * Passes the command line to PraskMain and returns its status.
 */
#include "src/prask.h"

int main(int argc, char** argv) { return prask::PraskMain(argc, argv); }
