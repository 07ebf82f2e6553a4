// korvaxen-route's command in-process over tests/data/routes.cap: the
// routes it finds, with and without sectors to avoid, its messages, whether
// each is a result or a message, and its exit statuses.
#include "route/route_command.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "route_text.h"
#include "support/bytes_diff.h"
#include "support/command_cases.h"

namespace {

const std::string ROUTES = std::string(KORVAXEN_TEST_DATA) + "/routes.cap";

std::string usage_after(const std::string& mistake) {
  return "korvaxen-route: " + mistake + "\n\n" + route_usage();
}

std::string no_route(const std::string& from, const std::string& to, const std::string& why) {
  return "No known route from " + from + " to " + to + ": " + why + "\n";
}

void expect_runs(const std::vector<CommandCase>& cases) {
  expect_command_runs(route_command, "korvaxen-route", ROUTES, cases);
}

const std::string ALDER = "010    port: Alder Post, Class 2 (BSB)\n";
const std::string IRON_PACT = "420    fighters: 1,200 (Iron Pact) [Offensive]\n";
const std::string OWN_FIGHTERS =
    "440    fighters: 25 (yours) [Defensive]\n"
    "450    fighters: 10 (belong to your Corp) [Toll]\n";

TEST(RouteTest, RoutesOverTheCapture) {
  expect_runs({
      // The shortest way, with what is known on the way: a port, mines and
      // fighters, and at its end a sector known only from a scout report.
      {{"@", "10", "80"},
       0,
       ALDER + "020\n"
               "050    mined; fighters: 300 (Iron Pact) [Offensive]\n"
               "070\n"
               "080    fighters: 1,500 (Rogue Mercenaries); port: Last Lamp (reported)\n"
               "4 warps from 10 to 80\n",
       ""},
      // A port line with nothing behind its label.
      {{"@", "70", "100"}, 0, "070\n090    port\n100\n2 warps from 70 to 100\n", ""},
      // Warps are one-way: 5 leads to 10, nothing leads back.
      {{"@", "5", "10"}, 0, "005\n" + ALDER + "1 warp from 5 to 10\n", ""},
      {{"@", "10", "5"}, 1, "", no_route("10", "5", "no chain of known warps leads from 10 to 5.")},
      // Two ways of two warps: the one through the warp listed first, 230,
      // not the lower number, 210.
      {{"@", "200", "240"}, 0, "200\n230\n240\n2 warps from 200 to 240\n", ""},
      // Fewer warps beat the warp listed first.
      {{"@", "300", "330"}, 0, "300\n320\n330\n2 warps from 300 to 330\n", ""},
      // From a sector to itself, in any spelling of its number.
      {{"@", "50", "050"},
       0,
       "050    mined; fighters: 300 (Iron Pact) [Offensive]\n0 warps from 50 to 50\n",
       ""},
      {{"@", "00015", "15"}, 0, "015\n0 warps from 15 to 15\n", ""},
      // A sector known only from a report has no warps out.
      {{"@", "80", "10"},
       1,
       "",
       no_route("80", "10", "no chain of known warps leads from 80 to 10.")},
      // As players paste it: the numbers plainly, the one never displayed in
      // parentheses (80 has a record, from its report); the same messages.
      {{"--line", "@", "10", "80"}, 0, "10 > 20 > 50 > 70 > 80\n", ""},
      {{"@", "10", "60", "--line"}, 0, "10 > 40 > (60)\n", ""},
      {{"@", "--line", "00015", "15"}, 0, "15\n", ""},
      {{"@", "--line", "--avoid", "410,420", "400", "490"}, 0, "400 > 430 > 440 > 450 > 490\n", ""},
      {{"@", "--line", "10", "5"},
       1,
       "",
       no_route("10", "5", "no chain of known warps leads from 10 to 5.")},
      {{"@", "--line", "--line", "10", "5"},
       2,
       "",
       usage_after("option --line is given more than once.")},
      {{"@", "--line=yes", "10", "5"}, 2, "", usage_after("option --line takes no value.")},
  });
}

// Sector 40 has a warp to 60, and 420 one to 499; neither was displayed.
TEST(RouteTest, ToASectorNeverDisplayedThatAKnownWarpLeadsTo) {
  expect_runs({
      {{"@", "10", "60"}, 0, ALDER + "040\n060    unexplored\n2 warps from 10 to 60\n", ""},
      {{"@", "40", "60"}, 0, "040\n060    unexplored\n1 warp from 40 to 60\n", ""},
      {{"@", "400", "499"},
       0,
       "400\n" + IRON_PACT + "499    unexplored\n2 warps from 400 to 499\n",
       ""},
      // Its own warps are not known: no route starts there.
      {{"@", "60", "10"}, 1, "", no_route("60", "10", "sector 60 has never been displayed.")},
      {{"@", "60", "60"}, 1, "", no_route("60", "60", "sector 60 has never been displayed.")},
      {{"@", "61", "60"}, 1, "", no_route("61", "60", "sector 61 has never been displayed.")},
      // A sector that nothing leads to.
      {{"@", "10", "61"},
       1,
       "",
       no_route("10", "61", "sector 61 has never been displayed, and no known warp leads to it.")},
      {{"@", "60", "61"},
       1,
       "",
       no_route("60", "61", "sectors 60 and 61 have never been displayed.")},
      {{"@", "61", "61"}, 1, "", no_route("61", "61", "sector 61 has never been displayed.")},
      {{"@", "65535", "1"},
       1,
       "",
       no_route("65535", "1", "sectors 65535 and 1 have never been displayed.")},
      // Known, but only from 400 on, over 420.
      {{"@", "10", "499"},
       1,
       "",
       no_route("10", "499", "no chain of known warps leads from 10 to 499.")},
  });
}

TEST(RouteTest, SectorsToAvoidAndSafeRoutes) {
  const std::string four = "400\n430\n" + OWN_FIGHTERS + "490\n4 warps from 400 to 490\n";
  const std::string every = no_route(
      "400", "490", "every chain of known warps from 400 to 490 passes a sector to avoid.");
  expect_runs({
      {{"@", "400", "490"}, 0, "400\n410    mined\n490\n2 warps from 400 to 490\n", ""},
      {{"@", "--avoid", "410", "400", "490"},
       0,
       "400\n" + IRON_PACT + "490\n2 warps from 400 to 490\n",
       ""},
      // Avoiding forces a longer route; lists and repeats alike, anywhere.
      {{"--avoid", "410,420", "@", "400", "490"}, 0, four, ""},
      {{"@", "--avoid=410", "400", "490", "--avoid", "420"}, 0, four, ""},
      {{"@", "--avoid", "20", "10", "80"},
       0,
       ALDER + "030\n"
               "050    mined; fighters: 300 (Iron Pact) [Offensive]\n"
               "070\n"
               "080    fighters: 1,500 (Rogue Mercenaries); port: Last Lamp (reported)\n"
               "4 warps from 10 to 80\n",
       ""},
      // --safe passes neither mines nor hostile fighters, but the player's
      // own and the corporation's.
      {{"@", "400", "490", "--safe"}, 0, four, ""},
      {{"--safe", "--", "@", "400", "490"}, 0, four, ""},
      // The two ends are never avoided.
      {{"@", "--avoid", "400,490", "400", "490"},
       0,
       "400\n410    mined\n490\n2 warps from 400 to 490\n",
       ""},
      {{"@", "--safe", "410", "490"}, 0, "410    mined\n490\n1 warp from 410 to 490\n", ""},
      {{"@", "--safe", "400", "420"}, 0, "400\n" + IRON_PACT + "1 warp from 400 to 420\n", ""},
      {{"@", "--safe", "--avoid", "50", "50", "50"},
       0,
       "050    mined; fighters: 300 (Iron Pact) [Offensive]\n0 warps from 50 to 50\n",
       ""},
      // A chain exists, but every one passes a sector to avoid.
      {{"@", "--safe", "--avoid", "440", "400", "490"}, 1, "", every},
      {{"@", "--avoid", "410,420,430", "400", "490"}, 1, "", every},
      {{"@", "--safe", "400", "499"},
       1,
       "",
       no_route("400", "499",
                "every chain of known warps from 400 to 499 passes a sector to avoid.")},
      {{"@", "--avoid", "40", "10", "60"},
       1,
       "",
       no_route("10", "60", "every chain of known warps from 10 to 60 passes a sector to avoid.")},
      // No chain at all is said so, avoided sectors or not.
      {{"@", "--avoid", "20", "10", "5"},
       1,
       "",
       no_route("10", "5", "no chain of known warps leads from 10 to 5.")},
  });
}

TEST(RouteTest, HelpAndVersionOnTheStandardOutput) {
  const std::string version = "korvaxen-route (KORVAXEN) " KORVAXEN_VERSION "\n";
  expect_runs({
      {{"--help"}, 0, route_usage(), ""},
      {{"@", "10", "--help"}, 0, route_usage(), ""},
      {{"--version"}, 0, version, ""},
      {{"@", "--version", "10", "20"}, 0, version, ""},
  });
}

TEST(RouteTest, EveryBadArgumentPrintsTheUsageWithTheMistake) {
  const std::string count = "at least 3 arguments are needed, a capture and two sector numbers; ";
  expect_runs({
      {{}, 2, "", usage_after(count + "0 given.")},
      {{"@"}, 2, "", usage_after(count + "1 given.")},
      {{"@", "10"}, 2, "", usage_after(count + "2 given.")},
      // Every word before the two numbers is a capture.
      {{"@", "10", "20", "30"}, 3, "", "\n\nError - Cannot open file \"10\"!\n\n"},
      {{"@", "--safe", "--avoid", "5"}, 2, "", usage_after(count + "1 given.")},
      {{"@", "0", "10"},
       2,
       "",
       usage_after("<from> is \"0\", which is not a whole number from 1 to 65535.")},
      {{"@", "10", "65536"},
       2,
       "",
       usage_after("<to> is \"65536\", which is not a whole number from 1 to 65535.")},
      // The first bad number is the one named; the capture is not read.
      {{"no-such.cap", "x", "-1"},
       2,
       "",
       usage_after("<from> is \"x\", which is not a whole number from 1 to 65535.")},
      // After --, an option's name is an operand.
      {{"@", "10", "--", "--safe"},
       2,
       "",
       usage_after("<to> is \"--safe\", which is not a whole number from 1 to 65535.")},
      {{"@", "--avoid", "20,x", "10", "80"},
       2,
       "",
       usage_after("--avoid is given \"x\", which is not a whole number from 1 to 65535.")},
      {{"@", "--avoid", "0", "10", "80"},
       2,
       "",
       usage_after("--avoid is given \"0\", which is not a whole number from 1 to 65535.")},
      {{"@", "10", "80", "--avoid"}, 2, "", usage_after("option --avoid needs a value.")},
      // --avoid without its number takes the capture's name for it: that
      // is the mistake named, not the operands it leaves short.
      {{"--avoid", "@", "10", "80"},
       2,
       "",
       usage_after("--avoid is given \"" + ROUTES +
                   "\", which is not a whole number from 1 to 65535.")},
      {{"@", "10", "80", "--safe", "--safe"},
       2,
       "",
       usage_after("option --safe is given more than once.")},
      {{"@", "10", "80", "--safe=yes"}, 2, "", usage_after("option --safe takes no value.")},
      {{"@", "10", "80", "--fast"}, 2, "", usage_after("unknown option \"--fast\".")},
      {{"-s", "@", "10", "80"}, 2, "", usage_after("unknown option \"-s\".")},
  });
}

TEST(RouteTest, FailuresAreKorvaxensMessages) {
  TempDir dir;
  std::string missing = dir.path("missing.cap");
  expect_runs({
      {{missing, "1", "2"}, 3, "", "\n\nError - Cannot open file \"" + missing + "\"!\n\n"},
      {{dir.path(""), "1", "2"},
       3,
       "",
       "\n\nError - Cannot open file \"" + dir.path("") + "\"!\n\n"},
  });
}

}  // namespace
