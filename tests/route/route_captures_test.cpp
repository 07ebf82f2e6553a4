// korvaxen-route in-process over a game in several captures: a route that
// only both together know, as lines and with --line, and the count of
// operands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "route/route_command.h"
#include "route_text.h"
#include "support/bytes_diff.h"
#include "support/command_cases.h"

namespace {

TEST(RouteCapturesTest, ARouteThatOnlyBothCapturesKnow) {
  TempDir dir;
  const std::string routes = std::string(KORVAXEN_TEST_DATA) + "/routes.cap";
  // 60 was never displayed in routes.cap; here it is, with a warp on.
  write_file(dir.path("later.cap"), "Sector: 60\r\nWarps lead to: 61\r\n\r\n");
  const std::string later = dir.path("later.cap");
  expect_command_runs(
      route_command, "korvaxen-route", "",
      {
          {{routes, later, "10", "61"},
           0,
           "010    port: Alder Post, Class 2 (BSB)\n040\n060\n061    unexplored\n3 warps from 10 "
           "to "
           "61\n",
           ""},
          {{routes, later, "--line", "10", "61"}, 0, "10 > 40 > 60 > (61)\n", ""},
          {{later, routes, "--line", "10", "61"}, 0, "10 > 40 > 60 > (61)\n", ""},
          {{routes, "--line", "10", "61"},
           1,
           "",
           "No known route from 10 to 61: sector 61 has never been displayed, and no known warp "
           "leads to it.\n"},
          {{"10", "61"},
           2,
           "",
           "korvaxen-route: at least 3 arguments are needed, a capture and two sector numbers; 2 "
           "given.\n\n" +
               route_usage()},
      });
}

}  // namespace
