// Real terminal logs: for every terminal type of the terminfo database that
// sets its colours with ANSI sequences and uses no 8-bit controls, the
// strings a program writes for it (colours, bold, underline, clearing,
// cursor moves, keypad and cursor modes) put at the start, the end and
// inside the lines of the example capture change nothing it reads.
//
// The database is Debian's ncurses-term (and ncurses-base); the strings are
// what the terminal library itself makes of each type's capabilities.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <term.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "support/bytes_diff.h"
#include "support/capture_helpers.h"

// term.h defines these as macros of the capabilities; the test names its own.
#undef lines
#undef columns

// The terminal library keeps what it read of the database to the end of the
// process, whatever is freed: no leak of this program's, for the leak check
// of the sanitizer builds.
extern "C" const char* __lsan_default_suppressions() { return "leak:libtinfo.so\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }

namespace {

const std::string SAMPLE = std::string(KORVAXEN_EXAMPLES) + "/sample.cap";

// Every terminal type in the database, each file once (aliases are links to
// one file).
std::vector<std::string> terminal_types() {
  std::vector<std::string> names;
  std::set<std::pair<std::uintmax_t, std::uintmax_t>> seen;
  for (const char* root : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"}) {
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root, error)) {
      if (!entry.is_regular_file(error)) continue;
      struct stat status {};
      if (stat(entry.path().c_str(), &status) != 0) continue;
      if (!seen.insert({status.st_dev, status.st_ino}).second) continue;
      names.push_back(entry.path().filename().string());
    }
  }
  return names;
}

// What tputs writes, gathered here.
std::string written;
int gather(int c) {
  written += static_cast<char>(c);
  return c;
}

// The string a program writes for `capability` (after tparm with `params`
// for a parameterised one), padding done as the library does it; nothing
// when the type lacks it.
std::string string_of(const char* capability, std::vector<int> params = {}) {
  char* raw = tigetstr(const_cast<char*>(capability));
  if (raw == nullptr || raw == reinterpret_cast<char*>(-1)) return "";
  if (params.size() == 1) raw = tiparm(raw, params[0]);
  if (params.size() == 2) raw = tiparm(raw, params[0], params[1]);
  if (raw == nullptr) return "";
  written.clear();
  tputs(raw, 1, gather);
  return written;
}

struct TerminalType {
  std::string name;
  std::vector<std::string> strings;
};

// The display strings of `name`, when it is a type of the ANSI family (its
// colours are ESC [ sequences) that uses no 8-bit controls.
std::optional<TerminalType> ansi_type(const std::string& name) {
  int error = 0;
  if (setupterm(name.c_str(), 1, &error) != 0) return std::nullopt;  // 0: OK
  TerminalType type{name, {}};
  for (const char* capability : {"sgr0", "bold", "dim", "rev", "smso", "rmso", "smul", "rmul", "el",
                                 "ed", "home", "civis", "cnorm", "sc", "rc", "smkx", "rmkx"}) {
    if (std::string s = string_of(capability); !s.empty()) type.strings.push_back(s);
  }
  std::string foreground = string_of("setaf", {1});
  for (int colour : {1, 3, 6}) {
    for (const char* capability : {"setaf", "setab"}) {
      if (std::string s = string_of(capability, {colour}); !s.empty()) type.strings.push_back(s);
    }
  }
  if (std::string s = string_of("cup", {5, 10}); !s.empty()) type.strings.push_back(s);
  del_curterm(cur_term);
  if (!foreground.starts_with("\x1B[")) return std::nullopt;
  for (const std::string& s : type.strings) {
    for (unsigned char c : s) {
      if (c >= 0x80) return std::nullopt;
    }
  }
  return type;
}

// The capture with the type's strings at the start and the end of every
// line (before its CR LF) and at two places inside it, drawn from the
// type's name.
std::string decorated(const std::string& capture, const TerminalType& type) {
  std::mt19937 random(static_cast<std::uint32_t>(std::hash<std::string>{}(type.name)));
  auto any = [&] { return type.strings[random() % type.strings.size()]; };
  std::string out;
  std::size_t start = 0;
  while (start < capture.size()) {
    std::size_t end = capture.find('\n', start);
    std::size_t next = end == std::string::npos ? capture.size() : end + 1;
    std::string line = capture.substr(start, next - start);
    std::string ending;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
      ending.insert(ending.begin(), line.back());
      line.pop_back();
    }
    // Two places in the line itself, the later first, so that no string
    // lands inside another.
    std::size_t first = random() % (line.size() + 1);
    std::size_t second = random() % (line.size() + 1);
    if (first < second) std::swap(first, second);
    line.insert(first, any());
    line.insert(second, any());
    out += any() + line + any() + ending;
    start = next;
  }
  return out;
}

TEST(TerminalTypesTest, EveryAnsiTerminalsStringsChangeNothing) {
  std::string capture = read_file(SAMPLE);
  std::string expected = store_of(capture);
  std::size_t family = 0;
  for (const std::string& name : terminal_types()) {
    std::optional<TerminalType> type = ansi_type(name);
    if (!type || type->strings.empty()) continue;
    ++family;
    EXPECT_TRUE(same_bytes(expected, store_of(decorated(capture, *type)))) << "terminal " << name;
  }
  // Debian's ncurses-term holds several hundred such types; far fewer means
  // the database is missing.
  EXPECT_GT(family, 200u) << "install ncurses-term";
  std::printf("terminal types of the ANSI family: %zu\n", family);
}

}  // namespace
