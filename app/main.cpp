/*
 * Passes the command line to Main::Run and returns its result as exit status.
 */
#include "app/Main.h"

int main(int argc, char** argv) {
    return Main::Run(argc, argv);
}
