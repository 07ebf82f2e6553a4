// The files that make the map's page, built into the program by
// cmake/embed-files.cmake from src/map/page/ and from the pan and zoom
// library's Debian package.
#pragma once

#include <string_view>

namespace korvaxen_embedded {

extern const std::string_view PAGE_HTML;        // the page, with places for the rest
extern const std::string_view PAGE_CSS;         // its styles
extern const std::string_view PAGE_SCRIPT;      // its script
extern const std::string_view LIBRARY;          // d3, whose zoom and quadtree the script uses
extern const std::string_view LIBRARY_LICENCE;  // d3's licence

}  // namespace korvaxen_embedded
