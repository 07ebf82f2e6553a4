// The programs' messages for a file that fails them and for storage that
// runs out: each whole message, with the empty lines around it, as korvaxen
// prints it and every companion repeats it. This is their one home, in the
// part that every other part reaches; a message's bytes are the file format
// of what a script reads, so they change here or nowhere.
#pragma once

#include <string>
#include <string_view>

// A run that ran out of storage: "\nOut of memory\n".
inline constexpr std::string_view OUT_OF_MEMORY_MESSAGE = "\nOut of memory\n";

// A capture at `path` that cannot be opened (`action` "open") or read
// ("read"): "\n\nError - Cannot open file \"PATH\"!\n\n".
std::string capture_error_message(std::string_view action, std::string_view path);

// An output file named `name` (a report, a map, or "con" for the console)
// that cannot be opened (`action` "open") or written ("write"):
// "\n\nERROR - Cannot write output file \"NAME\"!\n\n".
std::string output_file_message(std::string_view action, std::string_view name);

// A map for the file `path` whose layout failed: "\n\nERROR - Cannot lay out
// map \"PATH\"!\n\n".
std::string lay_out_map_message(std::string_view path);

// A map for the file `path` that could not be drawn: "\n\nERROR - Cannot
// draw map \"PATH\"!\n\n".
std::string draw_map_message(std::string_view path);
