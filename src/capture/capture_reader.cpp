#include "capture/capture_reader.h"

#include <optional>

#include "chunk_source.h"
#include "pipeline.h"
#include "platform/platform.h"

std::string capture_error_message(std::string_view action, std::string_view path) {
  std::string message = "\n\nError - Cannot ";
  message += action;
  message += " file \"";
  message += path;
  message += "\"!\n\n";
  return message;
}

void scan_capture(SectorStore& store, const std::string& path) {
  std::optional<platform::InputFile> file = platform::InputFile::open(path);
  if (!file) throw CaptureError(capture_error_message("open", path));
  FileChunkSource source(*file);
  read_in_chunks(source, path, store);
}

void scan_capture_bytes(SectorStore& store, std::string_view bytes) {
  MemoryChunkSource source(bytes);
  read_in_chunks(source, "", store);
}
