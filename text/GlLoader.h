// The text library's use of the GL loader; not installed.
#pragma once

namespace icosphere {

// Makes the GL entry points ready for the current context before the library's first GL call.
// Nothing to do when a program has loaded the loader this library shares with it; a shared or
// installed library has its own copy, which it loads here from the system's libGL.
void loadGlEntryPoints();

}  // namespace icosphere
