#include "report/console.h"

#ifdef _WIN32
#include <windows.h>

bool stdout_is_terminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

bool stdout_takes_utf8() { return GetConsoleOutputCP() == CP_UTF8; }

#else
#include <langinfo.h>
#include <unistd.h>

#include <clocale>
#include <string_view>

bool stdout_is_terminal() { return isatty(STDOUT_FILENO) == 1; }

bool stdout_takes_utf8() {
  // The program otherwise runs in the "C" locale; the user's locale is taken
  // only to learn its character set.
  if (std::setlocale(LC_ALL, "") == nullptr) return false;
  std::string_view codeset = nl_langinfo(CODESET);
  return codeset == "UTF-8" || codeset == "utf8";
}
#endif
