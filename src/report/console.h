// What the report writer needs to know of the console, with one body for
// POSIX systems and one for Windows.
#pragma once

// True when the standard output is a terminal (a console window on Windows).
bool stdout_is_terminal();

// True when text written to the standard output is shown as UTF-8: on POSIX
// systems, the character set of the user's locale; on Windows, the console's
// output code page 65001.
bool stdout_takes_utf8();
