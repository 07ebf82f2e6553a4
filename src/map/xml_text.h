// The capture's texts as text of an XML document, for the tooltips of an SVG
// map.
//
// A capture's texts are the bytes that the game sent, in code page 437; an
// SVG file is UTF-8, and XML forbids most control characters even as
// character references. Any text of any capture converts to text that a
// picture can hold and every XML parser reads.
#pragma once

#include <string>
#include <string_view>

// `cp437` as UTF-8 text for an XML attribute or element: each byte from 0x80
// to 0xFF as the character that code page 437 gives it ("\x82" is "é",
// "\xB3" is "│"), the bytes below 0x80 as ASCII (0x7F too); '&', '<', '>',
// '"' and '\'' as the entities &amp; &lt; &gt; &quot; &#39;; and the control
// bytes that XML forbids (0x00 to 0x1F but tab, line feed and carriage
// return) left out. Raises std::bad_alloc.
std::string xml_text(std::string_view cp437);
