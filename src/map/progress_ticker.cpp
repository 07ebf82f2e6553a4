#include "progress_ticker.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <system_error>

namespace {

void write_to_stderr(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

ProgressTicker::ProgressTicker(std::string what, std::optional<std::chrono::seconds> estimate,
                               std::chrono::milliseconds interval, Sink sink)
    : what_(std::move(what)),
      estimate_(estimate ? " of about " +
                               std::to_string(std::max<std::int64_t>(estimate->count(), 1)) + " s"
                         : ""),
      interval_(interval),
      sink_(sink ? std::move(sink) : Sink(write_to_stderr)),
      start_(std::chrono::steady_clock::now()) {
  try {
    thread_ = std::jthread([this](std::stop_token stop) { run(stop); });
  } catch (const std::system_error&) {
    // Without a thread the player waits in silence, but the map is drawn.
  }
}

ProgressTicker::~ProgressTicker() {
  if (thread_.joinable()) {
    thread_.request_stop();
    thread_.join();
  }
  if (!wrote_) return;
  std::chrono::duration<double> took = std::chrono::steady_clock::now() - start_;
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.1f", took.count());
  sink_("korvaxen-map: " + what_ + ": done in " + seconds + " s\n");
}

void ProgressTicker::run(std::stop_token stop) {
  std::unique_lock lock(mutex_);
  for (int ticks = 1;; ++ticks) {
    // Every interval for the first ten, then every ten intervals: a layout of
    // minutes fills no screen with lines.
    auto next = start_ + (ticks <= 10 ? ticks : 10 * (ticks - 9)) * interval_;
    // Nothing but the stop request wakes it before its time.
    wake_.wait_until(lock, stop, next, [] { return false; });
    if (stop.stop_requested()) return;
    auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start_);
    sink_("korvaxen-map: " + what_ + ": " + std::to_string(seconds.count()) + " s" + estimate_ +
          "\n");
    wrote_ = true;
  }
}
