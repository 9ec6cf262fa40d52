// Prints, for Vitesse x1, x10 and maximum, the slowest, the 99th-percentile and
// the median time from "stop" to "bestmove" over a few hundred stops that fall at
// random moments of go infinite searches (set-up and first slice included),
// through the deliverable machine-relay with its images.
// Usage: stop_latency_bench [stops per speed (300)] [latest stop after the go, ms (400)]
#include "relay_process.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// Positions out of the book, taken in turn, so that every go searches.
static const char* const POSITIONS[] = {
    "position fen r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 9",
    "position fen r2q1rk1/1b1nbppp/p2ppn2/1p6/3NPP2/1BN1B3/PPP1Q1PP/R4RK1 w - - 0 12",
    "position startpos moves a2a3 h7h6 h2h3 a7a6",
};

// A fixed linear congruential sequence: every run stops at the same moments.
static unsigned next_random(unsigned* state)
{
    *state = *state * 1103515245u + 12345u;
    return (*state >> 8) & 0xFFFFFF;
}

// Returns the value below which the given share of the sorted times lie.
static double quantile(const std::vector<double>& sorted, double share)
{
    size_t at = (size_t)(share * (double)(sorted.size() - 1) + 0.5);
    return sorted[std::min(at, sorted.size() - 1)];
}

// Runs the stops at one speed factor; returns 0 when the relay failed to answer.
static int measure(const char* vitesse, int stops, int latest_ms)
{
    relay_process relay(MACHINE_RELAY_EXE, {});
    relay.send(std::string("setoption name Vitesse value ") + vitesse);
    relay.send("isready");
    if (!relay.wait_for("readyok", 60)) {
        printf("vitesse %s: no readyok\n", vitesse);
        return 0;
    }
    unsigned state = 16;
    std::vector<double> times;
    for (int i = 0; i < stops; i++) {
        relay.send(POSITIONS[i % (sizeof POSITIONS / sizeof POSITIONS[0])]);
        double go = monotonic_seconds();
        relay.send("go infinite");
        double delay = (double)(next_random(&state) % (unsigned)(latest_ms * 1000)) * 1e-6;
        double left = go + delay - monotonic_seconds();
        if (left > 0)
            usleep((useconds_t)(left * 1e6));
        double sent = monotonic_seconds();
        relay.send("stop");
        if (!relay.wait_for("bestmove", 120)) {
            printf("vitesse %s: no bestmove after stop %d\n", vitesse, i);
            return 0;
        }
        times.push_back(monotonic_seconds() - sent);
    }
    std::sort(times.begin(), times.end());
    printf("stop_to_bestmove vitesse %-7s stops %d slowest_ms %.1f p99_ms %.1f median_ms %.1f\n",
           vitesse, stops, times.back() * 1000, quantile(times, 0.99) * 1000,
           quantile(times, 0.5) * 1000);
    fflush(stdout);
    return 1;
}

int main(int argc, char** argv)
{
    int stops = argc > 1 ? atoi(argv[1]) : 300;
    int latest_ms = argc > 2 ? atoi(argv[2]) : 400;
    if (stops < 1 || latest_ms < 1) {
        printf("usage: stop_latency_bench [stops per speed] [latest stop after the go, ms]\n");
        return 2;
    }
    for (const char* vitesse : {"x1", "x10", "maximum"})
        if (!measure(vitesse, stops, latest_ms))
            return 1;
    return 0;
}
