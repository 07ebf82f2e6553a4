// Clocks that the map's tests drive, for the progress lines of a step, and
// the lines a ticker writes.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "progress_ticker.h"

// Time passes when the test says so; a ticker's thread waiting for a time
// wakes once the test has brought the clock there.
class ManualClock final : public TickerClock {
 public:
  time_point now() override {
    std::lock_guard lock(mutex_);
    return time_;
  }
  void wait_until(const std::stop_token& stop, time_point when) override {
    std::unique_lock lock(mutex_);
    moved_.wait(lock, stop, [&] { return time_ >= when; });
  }
  void advance(std::chrono::steady_clock::duration by) {
    {
      std::lock_guard lock(mutex_);
      time_ += by;
    }
    moved_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable_any moved_;
  time_point time_;
};

// A second passes each time the program looks at the clock, and a ticker's
// thread never wakes: every line comes from a step that checks its ticker,
// as many as the times it checks.
class StepClock final : public TickerClock {
 public:
  time_point now() override {
    std::lock_guard lock(mutex_);
    time_ += std::chrono::seconds(1);
    return time_;
  }
  void wait_until(const std::stop_token& stop, time_point) override {
    std::unique_lock lock(mutex_);
    stopped_.wait(lock, stop, [] { return false; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable_any stopped_;
  time_point time_;
};

// The lines of the tickers that write to it, in the order written.
class TickerLines {
 public:
  ProgressLines on(TickerClock& clock) {
    return {[this](std::string_view line) {
              {
                std::lock_guard lock(mutex_);
                lines_.emplace_back(line);
              }
              written_.notify_all();
            },
            &clock};
  }
  // Returns once `count` lines have been written.
  void wait_for(std::size_t count) {
    std::unique_lock lock(mutex_);
    written_.wait(lock, [&] { return lines_.size() >= count; });
  }
  std::vector<std::string> taken() {
    std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable written_;
  std::vector<std::string> lines_;
};
