// A coordinate of an SVG picture as Graphviz's SVG writer spells it.
//
// Graphviz writes every number of an SVG path, polygon and ellipse with two
// decimals, its trailing zeros and then a trailing point cut ("12.5",
// "-3", "0.07"), and a number within 1e-8 of zero as "0". A full universe's
// picture holds some 25 million of them, mostly the wedges' curves, and
// Graphviz's own writer (through snprintf) took half of the drawing's time.
#pragma once

#include <cstddef>
#include <string_view>

// Room for the longest number: a sign, 309 digits, a point and two more.
inline constexpr std::size_t SVG_NUMBER_ROOM = 320;

// `value` in Graphviz's spelling, written into `room` (SVG_NUMBER_ROOM
// bytes), which the result views.
std::string_view svg_number(double value, char* room);
