/*
 * Runs map_command through companion_main, whose result becomes the exit status.
 */
#include "cli/companion_main.h"
#include "map/map_command.h"

int main(int argc, char** argv) { return companion_main(argc, argv, map_command); }
