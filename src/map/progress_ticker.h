// ProgressTicker: tells a waiting player what a long step is doing.
//
// A layout of a large map takes Graphviz seconds to minutes without a word.
// A ticker runs beside such a step on a thread of its own: once a second for
// the first ten seconds, then every ten seconds, it writes a line
// "korvaxen-map: WHAT: N s" (N the whole seconds so far), or with an
// estimate of the step's whole time "korvaxen-map: WHAT: N s of about T s",
// and when the step ends, if it wrote anything, "korvaxen-map: WHAT: done in
// N.N s". A step that ends within its first second writes nothing. A line
// whose time passed while none could be written (a busy machine) is left
// out: the next line tells the seconds then.
//
// The seconds are a TickerClock's: the steady clock in the program, a clock
// that a test drives in the tests. A step of the program's own may also call
// check() between its pieces of work, which writes the line that is due by
// then; with a clock that a test drives, its lines come from the step alone.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>

class TickerClock {
 public:
  using time_point = std::chrono::steady_clock::time_point;
  virtual ~TickerClock() = default;
  virtual time_point now() = 0;
  // Returns once now() has reached `when`, or once `stop` is requested.
  virtual void wait_until(const std::stop_token& stop, time_point when) = 0;
};

// The steady clock, for every ticker of the program.
TickerClock& steady_ticker_clock();

// Where a run's progress lines go, each with its line feed (nowhere else
// but the standard error when `sink` is empty), and the clock that times
// them.
struct ProgressLines {
  std::function<void(std::string_view line)> sink;
  TickerClock* clock = &steady_ticker_clock();
};

class ProgressTicker {
 public:
  using Sink = std::function<void(std::string_view line)>;

  // Starts ticking for `what`, with the step's `estimate` if there is one
  // (written in whole seconds, at least 1). `lines.clock` must outlive the
  // ticker. If no thread can be started, only check() writes lines.
  explicit ProgressTicker(std::string what, std::optional<std::chrono::seconds> estimate = {},
                          ProgressLines lines = {});
  ProgressTicker(const ProgressTicker&) = delete;
  ProgressTicker& operator=(const ProgressTicker&) = delete;
  // Ends the ticking; writes the "done" line if any line was written.
  ~ProgressTicker();

  // Writes the line that is due by now, if one is.
  void check();

 private:
  // When line `tick` (from 1) is due.
  TickerClock::time_point due(std::int64_t tick) const;
  void run(const std::stop_token& stop);

  std::string what_;
  std::string estimate_;  // " of about T s", or nothing
  Sink sink_;
  TickerClock& clock_;
  TickerClock::time_point start_;
  std::mutex mutex_;
  std::int64_t ticks_ = 0;  // guarded by mutex_: the last tick whose time passed
  bool wrote_ = false;      // guarded by mutex_
  std::jthread thread_;     // last: it stops before the rest goes
};
