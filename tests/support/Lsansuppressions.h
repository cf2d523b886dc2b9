// Leaks inside system libraries that the window tests load (the font
// configuration library keeps caches for the life of the process). Included
// by exactly one source of each test program that shows windows.
#pragma once

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
