#include "progress_ticker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using std::chrono::milliseconds;

struct Lines {
  std::mutex mutex;
  std::vector<std::string> lines;
  ProgressTicker::Sink sink() {
    return [this](std::string_view line) {
      std::lock_guard lock(mutex);
      lines.emplace_back(line);
    };
  }
};

TEST(ProgressTickerTest, AQuickStepSaysNothing) {
  Lines said;
  { ProgressTicker ticker("laying out", milliseconds(1000), said.sink()); }
  EXPECT_TRUE(said.lines.empty());
}

TEST(ProgressTickerTest, ASlowStepTicksUntilItIsDone) {
  Lines said;
  {
    ProgressTicker ticker("laying out 9 sectors and 4 lines with sfdp", milliseconds(5),
                          said.sink());
    for (int wait = 0; wait < 2000; ++wait) {
      {
        std::lock_guard lock(said.mutex);
        if (said.lines.size() >= 3) break;
      }
      std::this_thread::sleep_for(milliseconds(1));
    }
  }
  ASSERT_GE(said.lines.size(), 4u);
  const std::string tick = "korvaxen-map: laying out 9 sectors and 4 lines with sfdp: ";
  for (std::size_t i = 0; i + 1 < said.lines.size(); ++i) {
    // The whole seconds so far: none yet, at these intervals.
    EXPECT_EQ(said.lines[i], tick + "0 s\n");
  }
  EXPECT_EQ(said.lines.back().substr(0, tick.size() + 8), tick + "done in ");
  EXPECT_EQ(said.lines.back().substr(said.lines.back().size() - 3), " s\n");
}

}  // namespace
