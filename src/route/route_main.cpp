/*
 * Passes the command line and route_command to companion_main, whose result becomes the exit
 * status.
 */
#include "cli/companion_main.h"
#include "route/route_command.h"

int main(int argc, char** argv) { return companion_main(argc, argv, route_command); }
