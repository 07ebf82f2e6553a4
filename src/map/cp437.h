// The capture's texts are the bytes that the game sent, in code page 437;
// the pictures and the page show them as the characters they mean.
#pragma once

#include <string>

// Appends the character of `byte` in code page 437 to `out` in UTF-8: a byte
// below 0x80 as itself (ASCII), one from 0x80 to 0xFF as the character that
// code page 437 gives it ("\x82" is "é", "\xB3" is "│"). Raises
// std::bad_alloc.
void append_cp437_character(std::string& out, unsigned char byte);
