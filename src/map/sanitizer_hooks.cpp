// What the sanitizer builds should not report of korvaxen-map and of its
// tests, which draw with Graphviz too: read by the sanitizers' runtimes at
// start, unused in any other build.
//
// Graphviz keeps its configuration, the state of its label parser and the
// font libraries' caches to the end of the process, and no call of its
// interface frees them; those leaks are not this program's. Pango starts a
// thread of its own that loads the font configuration, whose cache it maps
// into memory; the sanitizer sees that mapping as a write racing the reads
// of the same cache that follow.

extern "C" const char* __lsan_default_suppressions() {
  return "leak:libgvc.so\n"
         "leak:libcgraph.so\n"
         "leak:libfontconfig.so\n"
         "leak:libglib-2.0.so\n"
         "leak:libpango\n"
         "leak:libcairo.so\n";
}

// The standard error keeps to the program's own lines there too.
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }

extern "C" const char* __tsan_default_suppressions() {
  return "race:libfontconfig.so\n"
         "race:libglib-2.0.so\n"
         "race:libpango\n";
}
