// The map as one page of HTML that any browser opens from a file, offline:
// its styles, its script, the pan and zoom library with its licence and the
// data (page_data.h) are all inside it. The data is compressed (zlib) and
// written in base64; the browser unpacks it (DecompressionStream).
//
// The sectors stand where `centres` puts them (the picture's layout); a page
// without centres lays the map out itself in the browser, with a force
// layout, as the build without Graphviz writes it.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "map_layout.h"

// The page of the data `data_json` (page_data_json), with its sectors at
// `centres` (one per sector in the data's order, in points, y growing
// upwards), or laid out by the browser when `centres` is empty. `title` is
// the page's title. Raises std::bad_alloc.
std::string page_html(std::string_view title, std::string_view data_json,
                      std::span<const MapPoint> centres);

// The page's data as page_html hides it in the page: `bytes` compressed
// with zlib, in base64. Raises std::bad_alloc.
std::string packed(std::string_view bytes);
