// Runs the machine program's search for a fixed machine time on a few fixed
// middlegame positions and prints the depth reached, the machine time at which
// each depth from 3 on was completed, and the nodes per machine second of each,
// their mean, the mean time to depth 5, and a node-count signature (the sum of
// the counts, the same for interpreted and translated runs).
#include <cstdio>
#include <cstdlib>
#include "engine_harness.h"

constexpr int FIRST_DEPTH = 3;
constexpr int LAST_DEPTH = 8;
constexpr int SLICES_PER_SECOND = 50;

// clang-format off
static const char* const bench_positions[] = {
    "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP2BPPP/R2QKB1R w KQ - 0 8",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r1bqk2r/pp1nbppp/2p1pn2/3p4/2PP4/2N1PN2/PPQ2PPP/R1B1KB1R w KQkq - 2 7",
    "2rq1rk1/pb1nbppp/1p2pn2/2pp4/2PP4/1P2PN2/PB1NBPPP/2RQ1RK1 w - - 0 11",
    "r2q1rk1/1b2bppp/p2ppn2/1p6/3BP3/2NB1Q2/PPP2PPP/R4RK1 w - - 0 13",
};
// clang-format on

int main(int argc, char** argv)
{
    double seconds = argc > 1 ? atof(argv[1]) : 10.0;
    if (seconds <= 0) {
        seconds = 10.0;
    }
    uint64_t budget = static_cast<uint64_t>(seconds * MACHINE_CLOCK_HZ);
    // The engine's cell holding the depth of the iteration under way (internal).
    const uint16_t root_depth = engine_label("root_depth");
    double total_rate = 0;
    double total_to_5 = 0;
    uint64_t signature = 0;
    int count = 0;
    for (const char* fen : bench_positions) {
        relay_board board;
        if (!engine_boot() || !load_fen(fen, &board)) {
            fprintf(stderr, "machine_search_bench: cannot set up %s\n", fen);
            return 1;
        }
        engine_set_position(board);
        machine_memory[ZP_SEARCH_MODE] = 0;
        machine_memory[RAM_TEST_STOP] = 0;
        uint64_t start = cpu_state.cycles;
        engine_start("search_run", 0, 0);
        double done_at[LAST_DEPTH + 1] = {};
        uint64_t slice = MACHINE_CLOCK_HZ / SLICES_PER_SECOND;
        while (cpu_state.cycles - start < budget) {
            engine_run_for(slice, slice);
            int completed = machine_memory[root_depth] - 1;
            for (int d = FIRST_DEPTH; d <= LAST_DEPTH && d <= completed; d++) {
                if (done_at[d] == 0) {
                    done_at[d] = static_cast<double>(cpu_state.cycles - start) / MACHINE_CLOCK_HZ;
                }
            }
        }
        machine_memory[RAM_TEST_STOP] = 1;
        engine_run_for(100000000, 1000);
        double machine_s = static_cast<double>(cpu_state.cycles - start) / MACHINE_CLOCK_HZ;
        uint32_t nodes = read_u32(RAM_NODES);
        double rate = nodes / machine_s;
        printf("%-72s depth %2d nodes %8u  %7.0f nodes per machine second\n", fen,
               machine_memory[RAM_DEPTH], nodes, rate);
        printf("    completed:");
        for (int d = FIRST_DEPTH; d <= LAST_DEPTH; d++) {
            if (done_at[d] > 0) {
                printf("  d%d %.2f s", d, done_at[d]);
            }
        }
        printf("\n");
        total_to_5 += done_at[5] > 0 ? done_at[5] : seconds;
        total_rate += rate;
        signature += nodes;
        count++;
    }
    printf("mean %.0f nodes per machine second over %d positions, %.1f machine s each; "
           "signature %llu\n",
           total_rate / count, count, seconds, static_cast<unsigned long long>(signature));
    printf("mean time to depth 5: %.2f machine s (a position short of it counts %.1f s)\n",
           total_to_5 / count, seconds);
    return 0;
}
