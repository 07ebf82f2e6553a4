// Graphviz's work in a test, done in a child process as the program does it.
//
// Graphviz keeps state from one of its contexts to the next in a process
// (the text layout keeps a font name that one context frees and the next
// reads) and caches that are never freed; the program lays out and draws in
// a child process of its own each time, and so do the tests.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "map_layout.h"
#include "map_render.h"
#include "platform/platform.h"

// What `work` returns, done in a child process; a failure of the test when
// the child did not end with it.
inline std::string in_child(const std::function<std::string()>& work) {
  platform::ChildResult done = platform::run_in_child(
      [&](std::FILE*, const platform::HandBack& hand_back) { hand_back(work()); });
  EXPECT_EQ(done.outcome, platform::ChildResult::Outcome::DONE) << done.message;
  return std::move(done.bytes);
}

// lay_out_map of `graph`, in a child process.
inline std::vector<MapPoint> laid_out_in_child(const MapGraph& graph) {
  std::string bytes = in_child([&] {
    std::vector<MapPoint> centres = lay_out_map(graph, nullptr);
    return std::string(reinterpret_cast<const char*>(centres.data()),
                       centres.size() * sizeof(MapPoint));
  });
  std::vector<MapPoint> centres(bytes.size() / sizeof(MapPoint));
  std::memcpy(centres.data(), bytes.data(), centres.size() * sizeof(MapPoint));
  return centres;
}

// The picture of `graph` in `format` as draw_map draws it, in a child
// process.
inline std::string drawn_in_child(const MapGraph& graph, std::string_view format) {
  return in_child([&] { return std::string(draw_map(graph, format, nullptr).bytes()); });
}
