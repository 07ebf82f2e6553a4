#include "progress_ticker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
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
  {
    ProgressTicker ticker("laying out", std::chrono::seconds(30), milliseconds(1000), said.sink());
  }
  EXPECT_TRUE(said.lines.empty());
}

// Without an estimate a tick tells the seconds so far; with one, also the
// seconds the whole step should take (at least 1, for a step that was
// expected to end within a second).
TEST(ProgressTickerTest, ASlowStepTicksUntilItIsDone) {
  const std::pair<std::optional<std::chrono::seconds>, std::string> cases[] = {
      {std::nullopt, "0 s\n"},
      {std::chrono::seconds(34), "0 s of about 34 s\n"},
      {std::chrono::seconds(0), "0 s of about 1 s\n"},
  };
  for (const auto& [estimate, tick_end] : cases) {
    Lines said;
    {
      ProgressTicker ticker("laying out 9 sectors and 4 lines with sfdp", estimate, milliseconds(5),
                            said.sink());
      for (int wait = 0; wait < 2000; ++wait) {
        {
          std::lock_guard lock(said.mutex);
          if (said.lines.size() >= 3) break;
        }
        std::this_thread::sleep_for(milliseconds(1));
      }
    }
    ASSERT_GE(said.lines.size(), 4u) << tick_end;
    const std::string tick = "korvaxen-map: laying out 9 sectors and 4 lines with sfdp: ";
    for (std::size_t i = 0; i + 1 < said.lines.size(); ++i) {
      // The whole seconds so far: none yet, at these intervals.
      EXPECT_EQ(said.lines[i], tick + tick_end);
    }
    EXPECT_EQ(said.lines.back().substr(0, tick.size() + 8), tick + "done in ");
    EXPECT_EQ(said.lines.back().substr(said.lines.back().size() - 3), " s\n");
  }
}

}  // namespace
