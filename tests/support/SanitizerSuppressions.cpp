// What the sanitizers let pass in every test process: what libraries the
// tests load do on their own, not what the program does. One list, linked into
// each test, so that no test depends on which of a library's symbols it
// happens to use.
// - LeakSanitizer: libx265 (the test encoders' H.265) keeps a few small blocks
//   until the process ends; SDL keeps a few bytes from each start of its audio
//   subsystem.
// - ThreadSanitizer: libx265 is not built for it; its worker threads hand
//   frames to each other through its own primitives, which ThreadSanitizer
//   does not see, so it reports races inside libx265 while a test encodes.
extern "C" const char* __lsan_default_suppressions() { return "leak:libx265.so\nleak:libSDL2\n"; }
extern "C" const char* __tsan_default_suppressions() { return "race:libx265.so\n"; }
