// Captures made for the map's tests.
#pragma once

#include <string>

// A capture of `sectors` sectors numbered from 1, every one displayed, each
// with warps to the sectors 1, 17 and 211 further on (around the end), the
// things seen there varying from sector to sector so that plain, filled,
// wedged and mined circles all occur.
std::string ring_capture(int sectors);
