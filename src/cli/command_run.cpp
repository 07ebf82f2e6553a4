#include "cli/command_run.h"

#include <algorithm>
#include <cstdio>

#include "capture/capture_reader.h"
#include "platform/messages.h"

SectorStore load_store(std::span<const std::string> paths) {
  if (std::ranges::count(paths, "-") > 1) {
    throw UsageError("\"-\" is named more than once: the standard input can be read once only.");
  }
  SectorStore store;
  scan_captures(store, paths);
  return store;
}

int print_run(const CommandRun& run) {
  bool written = std::fwrite(run.output.data(), 1, run.output.size(), stdout) == run.output.size();
  if (std::fflush(stdout) != 0 || !written) {
    // Said as korvaxen says it when its report to the console fails; the
    // status is what tells a script.
    std::string message = output_file_message("write", "con");
    std::fwrite(message.data(), 1, message.size(), stderr);
    std::fflush(stderr);
    return STATUS_FAILED;
  }
  // Only messages go there, each with its status: a message that cannot be
  // printed leaves the status to tell.
  std::fwrite(run.messages.data(), 1, run.messages.size(), stderr);
  std::fflush(stderr);
  return run.status;
}
