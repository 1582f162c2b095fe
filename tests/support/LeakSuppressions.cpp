// What LeakSanitizer lets pass in every test process: blocks that libraries
// the tests load keep until the process ends; they are the libraries', not
// the program's. One list, linked into each test, so that no test depends on
// which of a library's symbols it happens to use. libx265 (the test encoders'
// H.265) keeps a few small blocks; SDL keeps a few bytes from each start of
// its audio subsystem.
extern "C" const char* __lsan_default_suppressions() { return "leak:libx265.so\nleak:libSDL2\n"; }
