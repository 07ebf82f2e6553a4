#include "app/run.h"

#include <cstdio>
#include <new>
#include <string>

#include "capture/capture_reader.h"
#include "platform/messages.h"
#include "platform/platform.h"
#include "report/report_writer.h"
#include "store/sector_store.h"

namespace {

constexpr int EXIT_OK = 0;
constexpr int EXIT_FAILURE_STATUS = 3;

// False when the text could not be written.
bool print(std::string_view text) {
  return std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
}

// False when the usage text could not be written whole.
bool print_usage() {
  bool written = true;
  for (std::string_view line : USAGE_LINES) {
    written = print(line) && written;
    written = print("\n") && written;
  }
  return written;
}

}  // namespace

int run_korvaxen(std::span<const char* const> args) {
  if (args.size() < 2) {
    // A usage text that could not be written (a full disk) is a failure
    // like any other write; there is nowhere left to say so.
    bool written = print_usage();
    written = std::fflush(stdout) == 0 && std::ferror(stdout) == 0 && written;
    return written ? EXIT_OK : EXIT_FAILURE_STATUS;
  }
  int status = EXIT_OK;
  try {
    std::string output = args.size() == 2 ? std::string("con") : std::string(args[2]);
    SectorStore store;
    scan_capture(store, args[1]);
    // The capture named as its own report (by any name) is flushed to the
    // disk before the report takes its place: nothing could make it again.
    bool replaces_capture = !is_console_name(output) && platform::same_file(args[1], output);
    write_report(store, output,
                 replaces_capture ? ReportTarget::CAPTURE : ReportTarget::OTHER_FILE);
  } catch (const CaptureError& failure) {
    print(failure.what());
    status = EXIT_FAILURE_STATUS;
  } catch (const ReportError& failure) {
    print(failure.what());
    status = EXIT_FAILURE_STATUS;
  } catch (const std::bad_alloc&) {
    print(OUT_OF_MEMORY_MESSAGE);
    status = EXIT_FAILURE_STATUS;
  }
  std::fflush(stdout);
  return status;
}
