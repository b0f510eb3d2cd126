// A shared library that opens but lacks the desktop library's entry: put in
// the desktop library's place by program_start_test.
extern "C" int tr5120_not_the_desktop() { return 0; }
