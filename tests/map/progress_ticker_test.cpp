#include "progress_ticker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ticker_clocks.h"

namespace {

using std::chrono::seconds;

TEST(ProgressTickerTest, AQuickStepSaysNothing) {
  ManualClock clock;
  TickerLines said;
  {
    ProgressTicker ticker("laying out", seconds(30), said.on(clock));
    clock.advance(std::chrono::milliseconds(999));
    ticker.check();
  }
  EXPECT_TRUE(said.taken().empty());
}

// Once a second for ten seconds, then every ten seconds; a line whose time
// passed while none was written is left out. Without an estimate a tick
// tells the seconds so far; with one, also the seconds the whole step
// should take (at least 1, for a step that was expected to end within a
// second). Each line comes from the ticker's own thread, once the clock
// says that its time has come.
TEST(ProgressTickerTest, ASlowStepTicksOnItsScheduleUntilItIsDone) {
  const std::pair<std::optional<seconds>, std::string> cases[] = {
      {std::nullopt, ""},
      {seconds(34), " of about 34 s"},
      {seconds(0), " of about 1 s"},
  };
  const std::string tick = "korvaxen-map: laying out 9 sectors and 4 lines with sfdp: ";
  for (const auto& [estimate, of_about] : cases) {
    ManualClock clock;
    TickerLines said;
    std::vector<std::string> expected;
    {
      ProgressTicker ticker("laying out 9 sectors and 4 lines with sfdp", estimate, said.on(clock));
      for (int second = 1; second <= 10; ++second) {
        clock.advance(seconds(1));
        expected.push_back(tick + std::to_string(second) + " s" + of_about + "\n");
        said.wait_for(expected.size());
      }
      // Nothing is due at 15 s; at 20 s the next line.
      clock.advance(seconds(5));
      clock.advance(seconds(5));
      expected.push_back(tick + "20 s" + of_about + "\n");
      said.wait_for(expected.size());
      // The lines of 30 and 40 s were missed: the one of 45 s stands for them.
      clock.advance(seconds(25));
      expected.push_back(tick + "45 s" + of_about + "\n");
      said.wait_for(expected.size());
      clock.advance(std::chrono::milliseconds(2500));
    }
    expected.push_back(tick + "done in 47.5 s\n");
    EXPECT_EQ(said.taken(), expected) << of_about;
  }
}

// A step of the program's own checks its ticker between its pieces of work:
// the line due then is written at once, and only once when the ticker's
// thread wakes for it too.
TEST(ProgressTickerTest, AStepThatChecksWritesTheLineDueThen) {
  ManualClock clock;
  TickerLines said;
  {
    ProgressTicker ticker("spreading 600 sectors", std::nullopt, said.on(clock));
    clock.advance(seconds(3));
    ticker.check();
    EXPECT_EQ(said.taken(), std::vector<std::string>{"korvaxen-map: spreading 600 sectors: 3 s\n"});
    ticker.check();
  }
  EXPECT_EQ(said.taken(), (std::vector<std::string>{"korvaxen-map: spreading 600 sectors: 3 s\n",
                                                    "korvaxen-map: spreading 600 sectors: done "
                                                    "in 3.0 s\n"}));
}

}  // namespace
