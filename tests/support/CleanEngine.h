// Every test starts from the engine and game a fresh test process has: a listener resets them
// before each test, whatever ran before in the same process (--gtest_shuffle included).
#pragma once

namespace testsupport {

// No scenes, no game singletons, no stand-in bridges; the search paths, writable folder,
// language, clock, log, randomness and sound of the process's start; the build's settings as
// the global test environments left them; and nothing left in the caches (pictures, font
// names, lines logged once, Java classes). Runs before each test's fixture is built, so
// fixtures set up on top of it.
void resetEngine();

}  // namespace testsupport
