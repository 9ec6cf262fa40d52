// Measures the relay's own cost at full speed. The same search (the game
// a2a3 h7h6 h2h3 a7a6 set up with MEM on a fresh machine, then ENT) runs in turns
// through the deliverable machine-relay at Vitesse maximum with "go movetime"
// (its statistics line gives the factor), raw through the translated
// machine_run_until in this process for the same machine time, and through the
// relay's own go handling in this process (the same code as the raw run, so the
// difference is the relay's work alone). Prints the factors (machine seconds per
// second of real time and of processor time) round by round, their medians and
// bests, and last the relay-to-raw ratio of the medians. The host's speed drifts
// from run to run on a shared machine: run it on an idle one.
// Usage: relay_speed_bench [rounds] [relay movetime in ms]
#include "command_loop.h"
#include "go_command.h"
#include "journal.h"
#include "machine_boot.h"
#include "machine_keys.h"
#include "machine_ram.h"
#include "relay_process.h"
#include "relay_state.h"
#include "setup_protocol.h"
#include "platform/platform.h"
#include "machine_core/bus.h"
#include "machine_core/cpu.h"
#include "translated_rom/run_loop.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>
#include <vector>

static const char* const GAME = "a2a3 h7h6 h2h3 a7a6";
// The raw run's slice: long enough that the loop around it costs nothing.
constexpr uint64_t RAW_SLICE_CYCLES = MACHINE_CLOCK_HZ;

static int rounds = 7;
static int movetime_ms = 2000;

// One run's factors: machine seconds per real second and per second of processor time.
struct run_factors {
    double wall = 0;
    double cpu = 0;
};

// Returns the processor seconds of this thread.
static double thread_cpu_seconds()
{
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return (double)ts.tv_sec + (double)ts.tv_nsec * 1e-9;
}

// Returns the processor seconds of the children waited for so far.
static double children_cpu_seconds()
{
    rusage usage;
    getrusage(RUSAGE_CHILDREN, &usage);
    return (double)usage.ru_utime.tv_sec + (double)usage.ru_utime.tv_usec * 1e-6 +
           (double)usage.ru_stime.tv_sec + (double)usage.ru_stime.tv_usec * 1e-6;
}

// Splits the line into the command tokens (the line is kept in a static buffer).
static int command_tokens(const std::string& text, char** tokens)
{
    static char line[LINE_SLOT_BYTES];
    snprintf(line, sizeof line, "%s", text.c_str());
    return split_tokens(line, tokens, MAX_COMMAND_TOKENS);
}

// Reads the machine and real seconds of the last statistics line of a search.
static bool read_statistics(const std::vector<std::string>& journal, double* machine_s,
                            double* real_s)
{
    bool found = false;
    for (const std::string& l : journal)
        if (sscanf(l.c_str(), "  reflexion : %lf s de machine en %lf s reelles", machine_s,
                   real_s) == 2)
            found = *real_s > 0;
    return found;
}

// Sets the game up on a freshly booted machine as the relay's set-up does, ENT
// included; returns 1 once the machine thinks.
static int start_search()
{
    static char* tokens[MAX_COMMAND_TOKENS];
    int n = command_tokens(std::string("position startpos moves ") + GAME, tokens);
    handle_position(tokens, n);
    if (!machine_boot() || !mem_replay())
        return 0;
    press_key(KEY_ENT);
    for (int i = 0; i < 20 && machine_memory[RAM_STATE] == MACHINE_STATE_WAITING; i++)
        run_machine_for(POLL_CYCLES);
    return machine_memory[RAM_STATE] == MACHINE_STATE_THINKING;
}

// Runs the search raw for the machine seconds the relay ran; all zero on a failure.
static run_factors raw_factors(double machine_seconds_wanted)
{
    run_factors f;
    if (!start_search())
        return f;
    uint64_t start = cpu_state.cycles;
    uint64_t end = start + (uint64_t)(machine_seconds_wanted * MACHINE_CLOCK_HZ);
    double t0 = now_seconds();
    double c0 = thread_cpu_seconds();
    while (cpu_state.cycles < end && machine_memory[RAM_STATE] == MACHINE_STATE_THINKING)
        machine_run_until(std::min(cpu_state.cycles + RAW_SLICE_CYCLES, end));
    double machine_s = (double)(cpu_state.cycles - start) / MACHINE_CLOCK_HZ;
    f.wall = machine_s / (now_seconds() - t0);
    f.cpu = machine_s / (thread_cpu_seconds() - c0);
    return f;
}

// Runs the search through the relay and reads its statistics line; returns its
// factors (the processor time is the whole process's, its start, boot and set-up
// of a few milliseconds included) and the machine seconds it ran; zero on a failure.
static run_factors relay_factors(double* machine_seconds_run)
{
    run_factors f;
    double c0 = children_cpu_seconds();
    relay_process relay(MACHINE_RELAY_EXE, {{"ORVA_VITESSE", "max"}});
    relay.send(std::string("position startpos moves ") + GAME);
    relay.send("go movetime " + std::to_string(movetime_ms));
    if (!relay.wait_for("bestmove", movetime_ms / 1000.0 + 60)) {
        printf("relay: no bestmove\n");
        return f;
    }
    relay.close_input();
    relay.wait_exit(30);
    double machine_s = 0, real_s = 0;
    if (!read_statistics(relay.journal(), &machine_s, &real_s)) {
        printf("relay: no statistics line\n");
        return f;
    }
    *machine_seconds_run = machine_s;
    f.wall = machine_s / real_s;
    f.cpu = machine_s / (children_cpu_seconds() - c0);
    return f;
}

// Handles the same "position" and "go movetime" with the relay's units in this
// process, its UCI lines thrown away; returns the factors as for the relay.
static run_factors in_process_factors(const std::string& journal_file)
{
    run_factors f;
    double c0 = thread_cpu_seconds();
    fflush(stdout);
    int saved = dup(1);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    snprintf(journal_path, PATH_BYTES, "%s", journal_file.c_str());
    machine_context.machine_ready = 0;
    static char* tokens[MAX_COMMAND_TOKENS];
    int n = command_tokens(std::string("position startpos moves ") + GAME, tokens);
    handle_position(tokens, n);
    n = command_tokens("go movetime " + std::to_string(movetime_ms), tokens);
    go_command(tokens, n);
    double cpu = thread_cpu_seconds() - c0;
    journal_path[0] = 0;
    fflush(stdout);
    dup2(saved, 1);
    close(null);
    close(saved);
    std::vector<std::string> lines;
    std::string text = read_file(journal_file);
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            break;
        // Each line opens with its time stamp, "hh:mm:ss ".
        if (end - start > 9)
            lines.push_back(text.substr(start + 9, end - start - 9));
        start = end + 1;
    }
    double machine_s = 0, real_s = 0;
    if (!read_statistics(lines, &machine_s, &real_s))
        return f;
    f.wall = machine_s / real_s;
    f.cpu = machine_s / cpu;
    return f;
}

// Returns the median of the values.
static double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Prints the median and best of one kind of factor for the three runs, with the
// ratios of the relay's to the raw one.
static void print_summary(const char* kind, const std::vector<double>& raw,
                          const std::vector<double>& relay, const std::vector<double>& units)
{
    double best_raw = *std::max_element(raw.begin(), raw.end());
    double best_relay = *std::max_element(relay.begin(), relay.end());
    double best_units = *std::max_element(units.begin(), units.end());
    printf("%s medians: raw x %.1f, relay x %.1f (ratio %.3f), in this process x %.1f (ratio "
           "%.3f)\n",
           kind, median(raw), median(relay), median(relay) / median(raw), median(units),
           median(units) / median(raw));
    printf("%s bests:   raw x %.1f, relay x %.1f (ratio %.3f), in this process x %.1f (ratio "
           "%.3f)\n",
           kind, best_raw, best_relay, best_relay / best_raw, best_units, best_units / best_raw);
}

// Alternates the three runs and prints the figures.
static int bench(int, char**)
{
    relay_state_reset();
    snprintf(machine_context.rom_path, PATH_BYTES, "%s/quillonrx.bin", RELAY_IMAGE_DIR);
    snprintf(machine_context.module_path, PATH_BYTES, "%s/kt770.bin", RELAY_IMAGE_DIR);
    std::string journal_file = make_temp_dir() + "/journal.txt";
    std::vector<double> raw_wall, relay_wall, units_wall, raw_cpu, relay_cpu, units_cpu;
    for (int r = 0; r < rounds; r++) {
        double machine_s = 0;
        run_factors relay = relay_factors(&machine_s);
        run_factors raw = relay.wall > 0 ? raw_factors(machine_s) : run_factors{};
        run_factors units = raw.wall > 0 ? in_process_factors(journal_file) : run_factors{};
        if (units.wall <= 0 || units.cpu <= 0 || relay.cpu <= 0 || raw.cpu <= 0) {
            printf("round %d failed\n", r + 1);
            return 1;
        }
        printf("round %d (%.0f machine s): real time raw x %.1f, relay x %.1f (%.3f), in this "
               "process x %.1f (%.3f); processor time raw x %.1f, relay x %.1f (%.3f), in this "
               "process x %.1f (%.3f)\n",
               r + 1, machine_s, raw.wall, relay.wall, relay.wall / raw.wall, units.wall,
               units.wall / raw.wall, raw.cpu, relay.cpu, relay.cpu / raw.cpu, units.cpu,
               units.cpu / raw.cpu);
        raw_wall.push_back(raw.wall);
        relay_wall.push_back(relay.wall);
        units_wall.push_back(units.wall);
        raw_cpu.push_back(raw.cpu);
        relay_cpu.push_back(relay.cpu);
        units_cpu.push_back(units.cpu);
    }
    print_summary("real time", raw_wall, relay_wall, units_wall);
    print_summary("processor time", raw_cpu, relay_cpu, units_cpu);
    // The relay's statistics line against the raw run, as medians over the rounds.
    printf("raw_translated_factor %.1f\n", median(raw_wall));
    printf("relay_factor %.1f\n", median(relay_wall));
    printf("relay_to_raw_ratio %.3f\n", median(relay_wall) / median(raw_wall));
    printf("relay_to_raw_processor_time_ratio %.3f\n", median(relay_cpu) / median(raw_cpu));
    return 0;
}

int main(int argc, char** argv)
{
    if (argc > 1 && atoi(argv[1]) > 0)
        rounds = atoi(argv[1]);
    if (argc > 2 && atoi(argv[2]) > 0)
        movetime_ms = atoi(argv[2]);
    // The translated code wants the relay's large stack.
    return run_with_large_stack(bench, argc, argv);
}
