/*
 * Hands the process's arguments to companion_main, with find_command to answer them.
 */
#include "cli/companion_main.h"
#include "find/find_command.h"

int main(int argc, char** argv) { return companion_main(argc, argv, find_command); }
