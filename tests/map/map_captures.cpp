/*
 * Builds capture text sector by sector, the number's divisors choosing each sector's lines, so
 * equal counts give equal text.
 */
#include "map_captures.h"

std::string ring_capture(int sectors) {
  std::string capture;
  for (int number = 1; number <= sectors; ++number) {
    capture += "Sector: " + std::to_string(number) + "\r\n";
    if (number % 2 == 0) capture += "Port: Depot, Class 1 (BBS)\r\n";
    if (number % 3 == 0) capture += "Planet: Ore (L)\r\n";
    if (number % 5 == 0) capture += "Fighters in sector: 40\r\n";
    if (number % 7 == 0) capture += "** WARNING! SECTOR IS MINED! **\r\n";
    capture += "Warps lead to: ";
    for (int step : {1, 17, 211}) {
      if (step != 1) capture += ", ";
      // Subtracting 1 before the modulo avoids a sector 0: of 300, sector 300 leads to 1.
      capture += std::to_string((number - 1 + step) % sectors + 1);
    }
    capture += "\r\n\r\n";
  }
  return capture;
}
