/*
 * Times a long step and reports it through a sink. The constructor takes the start time and
 * launches a thread whose run() sleeps until the next tick is due, then calls check(), which the
 * step may call too. The two share ticks_ and wrote_ under mutex_, so each due tick is reported at
 * most once.
 */
#include "progress_ticker.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <system_error>

namespace {

void write_to_stderr(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

class SteadyTickerClock final : public TickerClock {
 public:
  time_point now() override { return std::chrono::steady_clock::now(); }
  void wait_until(const std::stop_token& stop, time_point when) override {
    std::mutex mutex;
    std::condition_variable_any wake;
    std::unique_lock lock(mutex);
    // Nothing but the stop request wakes it before its time.
    wake.wait_until(lock, stop, when, [] { return false; });
  }
};

}  // namespace

TickerClock& steady_ticker_clock() {
  static SteadyTickerClock clock;
  return clock;
}

ProgressTicker::ProgressTicker(std::string what, std::optional<std::chrono::seconds> estimate,
                               ProgressLines lines)
    : what_(std::move(what)),
      estimate_(estimate ? " of about " +
                               std::to_string(std::max<std::int64_t>(estimate->count(), 1)) + " s"
                         : ""),
      sink_(lines.sink ? std::move(lines.sink) : Sink(write_to_stderr)),
      clock_(*lines.clock),
      start_(clock_.now()) {
  try {
    thread_ = std::jthread([this](const std::stop_token& stop) { run(stop); });
  } catch (const std::system_error&) {
    // Without a thread the player waits in silence, but the map is drawn.
  }
}

ProgressTicker::~ProgressTicker() {
  if (thread_.joinable()) {
    thread_.request_stop();
    thread_.join();
  }
  // The thread has been joined, so wrote_ can be read without the mutex.
  if (!wrote_) return;
  std::chrono::duration<double> took = clock_.now() - start_;
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.1f", took.count());
  sink_("korvaxen-map: " + what_ + ": done in " + seconds + " s\n");
}

// Tick 10 falls at 10 s, tick 11 at 20 s, tick 12 at 30 s.
TickerClock::time_point ProgressTicker::due(std::int64_t tick) const {
  // Every second for the first ten, then every ten seconds: a layout of
  // minutes fills no screen with lines.
  return start_ + std::chrono::seconds(tick <= 10 ? tick : 10 * (tick - 9));
}

// Passed ticks collapse into one line: with ticks_ at 3 and 25 s gone, the loop stops at 11 and
// "25 s" is written. The sink runs under mutex_, so it must not call check().
void ProgressTicker::check() {
  std::lock_guard lock(mutex_);
  TickerClock::time_point now = clock_.now();
  if (now < due(ticks_ + 1)) return;
  while (now >= due(ticks_ + 1)) ++ticks_;
  auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now - start_);
  sink_("korvaxen-map: " + what_ + ": " + std::to_string(seconds.count()) + " s" + estimate_ +
        "\n");
  wrote_ = true;
}

void ProgressTicker::run(const std::stop_token& stop) {
  while (!stop.stop_requested()) {
    TickerClock::time_point next;
    {
      std::lock_guard lock(mutex_);
      next = due(ticks_ + 1);
    }
    // Sleeps without the mutex, so that the step's own check() is not held up.
    clock_.wait_until(stop, next);
    // A stop ends the wait early; no further line may come before the destructor's last one.
    if (stop.stop_requested()) return;
    check();
  }
}
