// korvaxen-route run as a real process over tests/data/routes.cap: the
// routes it finds, its messages and its exit statuses.
#include "route/route_command.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "route_text.h"
#include "support/bytes_diff.h"

namespace {

const std::string ROUTES = std::string(KORVAXEN_TEST_DATA) + "/routes.cap";

struct RouteCase {
  std::vector<std::string> args;  // after the capture
  int status;
  std::string output;
};

ProcessResult run_route_binary(const std::vector<std::string>& args) {
  return run_binary(KORVAXEN_ROUTE_BINARY, args);
}

std::string usage_after(const std::string& mistake) {
  return "korvaxen-route: " + mistake + "\n\n" + std::string(ROUTE_USAGE);
}

TEST(RouteTest, RoutesOverTheCapture) {
  const std::vector<RouteCase> cases = {
      // The shortest way, with what is known on the way: a port, mines and
      // fighters, and at its end a sector known only from a scout report.
      {{"10", "80"},
       0,
       "010    port: Alder Post, Class 2 (BSB)\n"
       "020\n"
       "050    mined; fighters: 300 (Iron Pact) [Offensive]\n"
       "070\n"
       "080    fighters: 1,500 (Rogue Mercenaries); port: Last Lamp (reported)\n"
       "4 warps from 10 to 80\n"},
      // A port line with nothing behind its label.
      {{"70", "100"}, 0, "070\n090    port\n100\n2 warps from 70 to 100\n"},
      // Warps are one-way: 5 leads to 10, nothing leads back.
      {{"5", "10"}, 0, "005\n010    port: Alder Post, Class 2 (BSB)\n1 warp from 5 to 10\n"},
      {{"10", "5"},
       1,
       "No known route from 10 to 5: no chain of known warps leads from 10 to 5.\n"},
      // Two ways of two warps: the one through the warp listed first, 230,
      // not the lower number, 210.
      {{"200", "240"}, 0, "200\n230\n240\n2 warps from 200 to 240\n"},
      // Fewer warps beat the warp listed first.
      {{"300", "330"}, 0, "300\n320\n330\n2 warps from 300 to 330\n"},
      // From a sector to itself, in any spelling of its number.
      {{"50", "050"},
       0,
       "050    mined; fighters: 300 (Iron Pact) [Offensive]\n0 warps from 50 to 50\n"},
      {{"00015", "15"}, 0, "015\n0 warps from 15 to 15\n"},
      // A sector known only from a report has no warps out.
      {{"80", "10"},
       1,
       "No known route from 80 to 10: no chain of known warps leads from 80 to 10.\n"},
      // Sector 40 has a warp to 60, but 60 was never displayed.
      {{"10", "60"}, 1, "No known route from 10 to 60: sector 60 has never been displayed.\n"},
      {{"60", "10"}, 1, "No known route from 60 to 10: sector 60 has never been displayed.\n"},
      {{"60", "61"},
       1,
       "No known route from 60 to 61: sectors 60 and 61 have never been displayed.\n"},
      {{"60", "60"}, 1, "No known route from 60 to 60: sector 60 has never been displayed.\n"},
      {{"65535", "1"},
       1,
       "No known route from 65535 to 1: sectors 65535 and 1 have never been displayed.\n"},
  };
  for (const RouteCase& c : cases) {
    std::vector<std::string> args = {ROUTES};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ProcessResult result = run_route_binary(args);
    EXPECT_EQ(result.status, c.status) << c.args[0] << " " << c.args[1];
    EXPECT_TRUE(same_bytes(c.output, result.output)) << c.args[0] << " " << c.args[1];
  }
}

TEST(RouteTest, EveryBadArgumentPrintsTheUsageWithTheMistake) {
  const std::string count = "3 arguments are needed, a capture and two sector numbers; ";
  const std::vector<RouteCase> cases = {
      {{}, 2, usage_after(count + "0 given.")},
      {{ROUTES}, 2, usage_after(count + "1 given.")},
      {{ROUTES, "10"}, 2, usage_after(count + "2 given.")},
      {{ROUTES, "10", "20", "30"}, 2, usage_after(count + "4 given.")},
      {{ROUTES, "0", "10"},
       2,
       usage_after("<from> is \"0\", which is not a whole number from 1 to 65535.")},
      {{ROUTES, "10", "65536"},
       2,
       usage_after("<to> is \"65536\", which is not a whole number from 1 to 65535.")},
      // The first bad number is the one named; the capture is not read.
      {{"no-such.cap", "x", "-1"},
       2,
       usage_after("<from> is \"x\", which is not a whole number from 1 to 65535.")},
  };
  for (const RouteCase& c : cases) {
    ProcessResult result = run_route_binary(c.args);
    EXPECT_EQ(result.status, c.status) << c.args.size() << " arguments";
    EXPECT_TRUE(same_bytes(c.output, result.output)) << c.args.size() << " arguments";
  }
}

TEST(RouteTest, SectorNumbersAreWholeNumbersFrom1To65535) {
  for (const char* bad : {"", "0", "000", "65536", "99999999999999999999", "-1", "+5", " 5", "5 ",
                          "1.0", "1e3", "0x10", "abc", "12a"}) {
    EXPECT_EQ(parse_sector_number(bad), std::nullopt) << '"' << bad << '"';
  }
  const std::pair<const char*, int> good[] = {
      {"1", 1}, {"007", 7}, {"214", 214}, {"65535", 65535}, {"0000065535", 65535}};
  for (auto [text, number] : good) EXPECT_EQ(parse_sector_number(text), number) << text;
}

TEST(RouteTest, CaptureFailuresAreKorvaxensMessages) {
  TempDir dir;
  std::string missing = dir.path("missing.cap");
  ProcessResult result = run_route_binary({missing, "1", "2"});
  EXPECT_EQ(result.status, 3);
  EXPECT_TRUE(same_bytes("\n\nError - Cannot open file \"" + missing + "\"!\n\n", result.output));

  result = run_route_binary({dir.path(""), "1", "2"});
  EXPECT_EQ(result.status, 3);
  EXPECT_TRUE(
      same_bytes("\n\nError - Cannot open file \"" + dir.path("") + "\"!\n\n", result.output));
}

}  // namespace
