#include "capture/capture_reader.h"
#include "capture/keywords.h"

void scan_capture_stream(CaptureStream& capture) {
  LineBuffer line;
  while (!capture.eof()) {
    if (!capture.read_line(line)) continue;
    strip_line(line);
    switch (find_keyword(line.text(), TOP_KEYWORDS)) {
      case TOP_SECTOR: {
        std::uint16_t number = read_number(line.text().substr(TOP_KEYWORDS[TOP_SECTOR].size()));
        if (number != 0) parse_sector_display(number, capture);
        break;
      }
      case TOP_SCOUT_REPORT:
      case TOP_BATTLE_GROUP_REPORT:
        parse_scout_report(capture);
        break;
      default:
        break;
    }
  }
}

void scan_capture(const std::string& path) {
  CaptureStream capture = CaptureStream::open_file(path);
  scan_capture_stream(capture);
}

void scan_capture_bytes(std::string_view bytes) {
  CaptureStream capture(bytes);
  scan_capture_stream(capture);
}
