// korvaxen-map's options as its command line declares them: what each set
// of words asks for, and the first mistake in them, from the shell's checks
// of each option to how the options go together (read_map_options).
#include "map_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "map/map_command.h"
#include "support/bytes_diff.h"

namespace {

// What `args` ask for, one word each: "around 5", "route 2 3", "within 2",
// "safe", "avoid 5 6"; or the mistake's line.
std::string asked_for(const std::vector<std::string>& args) {
  std::vector<const char*> words = {"korvaxen-map"};
  for (const std::string& arg : args) words.push_back(arg.c_str());
  CommandLine line(MAP_PROGRAM);
  MapOptionWords given;
  given.declare(line);
  CommandRun run = line.run(words, [&given](std::span<const std::string>) -> CommandRun {
    MapOptions options = read_map_options(given);
    // Appended piece by piece: g++ 12 warns falsely (-Wrestrict) on " " + string.
    std::string text;
    auto add = [&text](std::string_view word, auto number) {
      text += word;
      text += std::to_string(number);
    };
    if (options.around) {
      add("around ", *options.around);
      text += "; ";
    }
    if (options.route_from) {
      add("route ", *options.route_from);
      add(" ", *options.route_to);
      text += "; ";
    }
    add("within ", options.within);
    if (options.avoid.safe) text += "; safe";
    if (!options.avoid.named.empty()) text += "; avoid";
    for (std::uint16_t number : options.avoid.named) add(" ", number);
    return {STATUS_DONE, text, ""};
  });
  if (run.status == STATUS_DONE) return run.output;
  return run.messages.substr(0, run.messages.find('\n'));
}

TEST(MapOptionsTest, WhatTheWordsAskFor) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{}, "within 2"},
      {{"--around", "5"}, "around 5; within 2"},
      {{"--around=65535", "--within", "1"}, "around 65535; within 1"},
      {{"--around", "5", "--within", "50"}, "around 5; within 50"},
      {{"--route", "2", "3", "--within=7"}, "route 2 3; within 7"},
      {{"--route", "2", "3", "--around", "9"}, "around 9; route 2 3; within 2"},
      {{"--route", "2", "3", "--safe"}, "route 2 3; within 2; safe"},
      {{"--avoid", "5,6", "--route", "2", "3", "--avoid", "5"}, "route 2 3; within 2; avoid 5 6 5"},
      {{"--route", "3", "3"}, "route 3 3; within 2"},
  };
  for (const auto& [args, expected] : cases) {
    EXPECT_EQ(asked_for(args), expected) << testing::PrintToString(args);
  }
}

TEST(MapOptionsTest, TheFirstMistakeIsNamed) {
  const std::string not_sector = "\", which is not a whole number from 1 to 65535.";
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      // Each option's own value, checked by the shell.
      {{"--around", "5", "--within", "51"},
       "--within is given \"51\", which is not a whole number from 1 to 50."},
      {{"--around", "5", "--within", "0"},
       "--within is given \"0\", which is not a whole number from 1 to 50."},
      {{"--around", "0"}, "--around is given \"0" + not_sector},
      {{"--route", "2", "65536"}, "--route is given \"65536" + not_sector},
      {{"--route", "2"}, "option --route needs 2 values."},
      {{"--around", "2", "--around", "2"}, "option --around is given more than once."},
      // How they go together.
      {{"--within", "3"}, "option --within needs --around or --route."},
      {{"--safe"}, "option --safe needs --route."},
      {{"--around", "2", "--avoid", "5"}, "option --avoid needs --route."},
      {{"--around", "2", "--safe", "--avoid", "5"}, "option --safe needs --route."},
      // A value that is wrong is told before how the options go together.
      {{"--within", "51", "--safe"},
       "--within is given \"51\", which is not a whole number from 1 to 50."},
  };
  for (const auto& [args, mistake] : cases) {
    EXPECT_EQ(asked_for(args), "korvaxen-map: " + mistake) << testing::PrintToString(args);
  }
}

}  // namespace
