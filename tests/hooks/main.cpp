// tarnel-player-hooked: the program as installed, with the test hooks in: what the process tests,
// the crash campaign and the benchmarks start, so that the installed program obeys none of their
// environment variables.
#include "app/Main.h"
#include "hooks/TestHooks.h"

int main(int argc, char** argv) {
    static TestHooks hooks;
    Hooks::Install(&hooks);
    return Main::Run(argc, argv);
}
