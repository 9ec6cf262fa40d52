// The long soak as a command: relay_soak [seconds] [seed] [executable] plays
// random games against the relay and prints its totals; status 1 on any failure.
#include "soak_session.h"

#include <cstdio>
#include <cstdlib>

// Reads the arguments, runs the soak and prints the totals.
int main(int argc, char** argv)
{
    soak_options options;
    options.executable = argc > 3 ? argv[3] : MACHINE_RELAY_EXE;
    options.seconds = argc > 1 ? atof(argv[1]) : 600.0;
    options.seed = argc > 2 ? (unsigned)strtoul(argv[2], nullptr, 10) : 1u;
    printf("soak %.0f s, seed %u, %s\n", options.seconds, options.seed, options.executable.c_str());
    soak_totals totals = run_soak(options);
    print_soak_totals(totals);
    return totals.failures == 0 ? 0 : 1;
}
