// ProgressTicker: tells a waiting player what a long step is doing.
//
// A layout of a large map takes Graphviz seconds to minutes without a word.
// A ticker runs beside such a step on a thread of its own: once a second for
// the first ten seconds, then every ten seconds, it writes a line
// "korvaxen-map: WHAT: N s" (N the whole seconds so far), or with an
// estimate of the step's whole time "korvaxen-map: WHAT: N s of about T s",
// and when the step ends, if it wrote anything, "korvaxen-map: WHAT: done in
// N.N s". A step that ends within its first second writes nothing.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

class ProgressTicker {
 public:
  using Sink = std::function<void(std::string_view line)>;

  // Starts ticking for `what`, with the step's `estimate` if there is one
  // (written in whole seconds, at least 1), `interval` standing for the
  // second of the schedule above; each line, with its line feed, goes to
  // `sink`, by default the standard error. If no thread can be started the
  // step goes on without a ticker.
  explicit ProgressTicker(std::string what, std::optional<std::chrono::seconds> estimate = {},
                          std::chrono::milliseconds interval = std::chrono::seconds(1),
                          Sink sink = {});
  ProgressTicker(const ProgressTicker&) = delete;
  ProgressTicker& operator=(const ProgressTicker&) = delete;
  // Ends the ticking; writes the "done" line if any line was written.
  ~ProgressTicker();

 private:
  void run(std::stop_token stop);

  std::string what_;
  std::string estimate_;  // " of about T s", or nothing
  std::chrono::milliseconds interval_;
  Sink sink_;
  std::chrono::steady_clock::time_point start_;
  std::mutex mutex_;
  std::condition_variable_any wake_;
  bool wrote_ = false;   // guarded by mutex_
  std::jthread thread_;  // last: it stops before the rest goes
};
