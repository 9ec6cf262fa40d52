// Prints the real-time figures of the relay: how late the speed regulation's
// sleep ends (the relay's units on a machine that only counts cycles), and with
// the real machine through machine-relay the time from "stop" to bestmove during
// a search, the real time a "go movetime" takes, and the machine seconds per real
// second of a search at Vitesse x1, x2 and x4.
// Usage: relay_timing_bench [repeats] (10 by default).
#include "fake_machine.h"
#include "machine_ram.h"
#include "relay_process.h"
#include "relay_state.h"
#include "think_loop.h"
#include "platform/platform.h"
#include "machine_core/bus.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <time.h>
#include <vector>

// A position out of the book, so that the machine searches.
static const char* const OUT_OF_BOOK = "position startpos moves a2a3 h7h6 h2h3 a7a6";

// Reads the monotonic clock.
static double seconds_now()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (double)ts.tv_sec + (double)ts.tv_nsec * 1e-9;
}

// Prints the median and the largest of the samples under the name.
static void print_samples(const char* name, std::vector<double> samples, const char* unit)
{
    if (samples.empty()) {
        printf("%s none\n", name);
        return;
    }
    std::sort(samples.begin(), samples.end());
    printf("%s_median %.1f %s\n", name, samples[samples.size() / 2], unit);
    printf("%s_max %.1f %s\n", name, samples.back(), unit);
}

// Returns how many milliseconds after the due time the regulation of 0.2 s of
// machine time at the factor comes back, once per repeat.
static std::vector<double> regulation_lateness(double vitesse, int repeats)
{
    std::vector<double> samples;
    relay_state_reset();
    fake_machine_reset();
    machine_context.vitesse = vitesse;
    for (int i = 0; i < repeats; i++) {
        double machine_start = machine_seconds();
        double real_start = now_seconds();
        run_machine_for(MACHINE_CLOCK_HZ / 5);
        regulate_speed(machine_start, real_start);
        samples.push_back((now_seconds() - real_start - 0.2 / vitesse) * 1000);
    }
    return samples;
}

// Finds the last statistics line of a search in the journal and reads its seconds.
static bool read_search_seconds(const relay_process& relay, double* machine_s, double* real_s)
{
    bool found = false;
    for (const std::string& l : relay.journal())
        if (sscanf(l.c_str(), "  reflexion : %lf s de machine en %lf s reelles", machine_s,
                   real_s) == 2)
            found = true;
    return found;
}

// Stops go infinite searches once their first info line has come; returns the
// milliseconds from each "stop" to its bestmove.
static std::vector<double> stop_latencies(relay_process& relay, int repeats)
{
    std::vector<double> samples;
    for (int i = 0; i < repeats; i++) {
        relay.send(OUT_OF_BOOK);
        relay.send("go infinite");
        if (!relay.wait_for("info depth", 60))
            break;
        double sent = seconds_now();
        relay.send("stop");
        if (!relay.wait_for("bestmove", 60))
            break;
        samples.push_back((seconds_now() - sent) * 1000);
    }
    return samples;
}

// Returns the milliseconds of each go with the movetime, from its sending to its bestmove.
static std::vector<double> movetime_taken(relay_process& relay, int movetime, int repeats)
{
    std::vector<double> samples;
    std::string go = "go movetime " + std::to_string(movetime);
    for (int i = 0; i < repeats; i++) {
        relay.send(OUT_OF_BOOK);
        double sent = seconds_now();
        relay.send(go);
        if (!relay.wait_for("bestmove", 60))
            break;
        samples.push_back((seconds_now() - sent) * 1000);
    }
    return samples;
}

// Runs a 3 s search at the speed factor and prints its machine seconds per real second.
static void print_regulation(const char* vitesse, double factor)
{
    relay_process relay(MACHINE_RELAY_EXE, {});
    relay.send(std::string("setoption name Vitesse value ") + vitesse);
    relay.send(OUT_OF_BOOK);
    relay.send("go movetime 3000");
    double machine_s = 0, real_s = 0;
    if (!relay.wait_for("bestmove", 60) || !read_search_seconds(relay, &machine_s, &real_s) ||
        !(real_s > 0)) {
        printf("vitesse_%s no statistics line\n", vitesse);
        return;
    }
    double ratio = machine_s / real_s;
    printf("vitesse_%s_machine_per_real %.4f (error %+.2f %%)\n", vitesse, ratio,
           (ratio / factor - 1) * 100);
    relay.close_input();
    relay.wait_exit(30);
}

int main(int argc, char** argv)
{
    int repeats = argc > 1 ? atoi(argv[1]) : 10;
    if (repeats < 1)
        repeats = 1;
    print_samples("regulation_x2_late", regulation_lateness(2, repeats), "ms");
    print_samples("regulation_x4_late", regulation_lateness(4, repeats), "ms");
    relay_process relay(MACHINE_RELAY_EXE, {});
    relay.send("isready");
    if (!relay.wait_for("readyok", 60)) {
        printf("relay did not answer\n");
        return 1;
    }
    print_samples("stop_to_bestmove", stop_latencies(relay, repeats), "ms");
    print_samples("movetime_300_taken", movetime_taken(relay, 300, repeats), "ms");
    print_samples("movetime_1000_taken", movetime_taken(relay, 1000, repeats / 2 + 1), "ms");
    relay.close_input();
    relay.wait_exit(30);
    print_regulation("x1", 1);
    print_regulation("x2", 2);
    print_regulation("x4", 4);
    return 0;
}
