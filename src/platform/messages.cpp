#include "platform/messages.h"

namespace {

// "\n\nKIND - Cannot WHAT \"NAME\"!\n\n", the form of every message about
// a file.
std::string cannot_message(std::string_view kind, std::string_view what, std::string_view name) {
  std::string message = "\n\n";
  message += kind;
  message += " - Cannot ";
  message += what;
  message += " \"";
  message += name;
  message += "\"!\n\n";
  return message;
}

}  // namespace

std::string capture_error_message(std::string_view action, std::string_view path) {
  // The capture's own form, older than the output file's: "Error", and the
  // word "file" after the action.
  return cannot_message("Error", std::string(action) + " file", path);
}

std::string output_file_message(std::string_view action, std::string_view name) {
  return cannot_message("ERROR", std::string(action) + " output file", name);
}

std::string lay_out_map_message(std::string_view path) {
  return cannot_message("ERROR", "lay out map", path);
}

std::string draw_map_message(std::string_view path) {
  return cannot_message("ERROR", "draw map", path);
}
