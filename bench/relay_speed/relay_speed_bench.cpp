// Measures the relay's own cost at full speed. The same search (the game
// a2a3 h7h6 h2h3 a7a6 set up with MEM on a fresh machine, then ENT) runs in turns
// through the deliverable machine-relay at Vitesse maximum with "go movetime"
// (its statistics line gives the factor), raw through the translated
// machine_run_until in this process for the same machine time, and through the
// relay's own go handling in this process (the same code as the raw run, so the
// difference is the relay's work alone). Prints each factor (machine seconds per
// real second), their medians and the ratios to the raw factor.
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
#include <unistd.h>
#include <vector>

static const char* const GAME = "a2a3 h7h6 h2h3 a7a6";
// The raw run's slice: long enough that the loop around it costs nothing.
constexpr uint64_t RAW_SLICE_CYCLES = MACHINE_CLOCK_HZ;

static int rounds = 3;
static int movetime_ms = 5000;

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

// Runs the search raw for about the relay's real time; returns its factor, 0 on a failure.
static double raw_factor(double machine_seconds_wanted)
{
    if (!start_search())
        return 0;
    uint64_t start = cpu_state.cycles;
    uint64_t end = start + (uint64_t)(machine_seconds_wanted * MACHINE_CLOCK_HZ);
    double t0 = now_seconds();
    while (cpu_state.cycles < end && machine_memory[RAM_STATE] == MACHINE_STATE_THINKING)
        machine_run_until(std::min(cpu_state.cycles + RAW_SLICE_CYCLES, end));
    double real = now_seconds() - t0;
    return (double)(cpu_state.cycles - start) / MACHINE_CLOCK_HZ / real;
}

// Runs the search through the relay and reads its statistics line; returns its
// factor and the machine seconds it ran, 0 on a failure.
static double relay_factor(double* machine_seconds_run)
{
    relay_process relay(MACHINE_RELAY_EXE, {{"ORVA_VITESSE", "max"}});
    relay.send(std::string("position startpos moves ") + GAME);
    relay.send("go movetime " + std::to_string(movetime_ms));
    if (!relay.wait_for("bestmove", movetime_ms / 1000.0 + 60)) {
        printf("relay: no bestmove\n");
        return 0;
    }
    relay.close_input();
    relay.wait_exit(30);
    double machine_s = 0, real_s = 0;
    if (!read_statistics(relay.journal(), &machine_s, &real_s)) {
        printf("relay: no statistics line\n");
        return 0;
    }
    *machine_seconds_run = machine_s;
    return machine_s / real_s;
}

// Handles the same "position" and "go movetime" with the relay's units in this
// process, its UCI lines thrown away; returns the statistics line's factor.
static double in_process_factor(const std::string& journal_file)
{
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
        return 0;
    return machine_s / real_s;
}

// Returns the median of the values.
static double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Alternates the two runs and prints the figures.
static int bench(int, char**)
{
    relay_state_reset();
    snprintf(machine_context.rom_path, PATH_BYTES, "%s/quillonrx.bin", RELAY_IMAGE_DIR);
    snprintf(machine_context.module_path, PATH_BYTES, "%s/kt770.bin", RELAY_IMAGE_DIR);
    std::string journal_file = make_temp_dir() + "/journal.txt";
    std::vector<double> raw, relayed, in_process;
    for (int r = 0; r < rounds; r++) {
        double machine_s = 0;
        double relay = relay_factor(&machine_s);
        double direct = relay > 0 ? raw_factor(machine_s) : 0;
        double units = direct > 0 ? in_process_factor(journal_file) : 0;
        if (relay <= 0 || direct <= 0 || units <= 0) {
            printf("round %d failed\n", r + 1);
            return 1;
        }
        printf("round %d: raw x %.1f, relay x %.1f (ratio %.3f), relay units in this process "
               "x %.1f (ratio %.3f); %.0f machine s\n",
               r + 1, direct, relay, relay / direct, units, units / direct, machine_s);
        raw.push_back(direct);
        relayed.push_back(relay);
        in_process.push_back(units);
    }
    double raw_median = median(raw);
    printf("raw_translated_factor %.1f\n", raw_median);
    printf("relay_factor %.1f\n", median(relayed));
    printf("relay_to_raw_ratio %.3f\n", median(relayed) / raw_median);
    printf("in_process_relay_factor %.1f\n", median(in_process));
    printf("in_process_relay_to_raw_ratio %.3f\n", median(in_process) / raw_median);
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
