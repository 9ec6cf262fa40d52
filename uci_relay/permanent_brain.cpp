// The permanent-brain loop: between commands, after the machine's own move, the
// machine keeps running in 20 ms slices (thinking on the opponent's time) until a
// line is queued or 600 s pass; a pending go ponder gets info lines.
#include "permanent_brain.h"
#include "machine_ram.h"
#include "relay_state.h"
#include "search_record.h"
#include "think_loop.h"
#include "uci_output.h"
#include "journal.h"
#include "machine_core/bus.h"
#include "platform/platform.h"
#include "relay_rules/rules.h"

#include <cstring>

// The search bytes compared with ram_snapshot (taken from RAM_DEPTH on): depth
// and score, then the PV length and the eight PV pairs.
constexpr int SNAPSHOT_HEAD_BYTES = RAM_SCORE + 2 - RAM_DEPTH;
constexpr int SNAPSHOT_PV_FIRST = RAM_PV_LENGTH - RAM_DEPTH;
constexpr int SNAPSHOT_PV_BYTES = RAM_PV + 16 - RAM_PV_LENGTH;
static_assert(SNAPSHOT_PV_FIRST + SNAPSHOT_PV_BYTES <= RAM_SNAPSHOT_BYTES,
              "record past the snapshot");

// Tells whether the search record in RAM is still the one of the machine's move.
static int search_unchanged()
{
    const uint8_t* ram = machine_memory + RAM_DEPTH;
    const uint8_t* snapshot = machine_context.ram_snapshot;
    return memcmp(ram, snapshot, SNAPSHOT_HEAD_BYTES) == 0 &&
           memcmp(ram + SNAPSHOT_PV_FIRST, snapshot + SNAPSHOT_PV_FIRST, SNAPSHOT_PV_BYTES) == 0;
}

// Runs the machine until a line is queued; leaves with the line in command_line.
void permanent_brain_loop()
{
    static info_state info;
    static relay_board info_board;
    double t0 = now_seconds();
    double m0 = machine_seconds();
    uint64_t node_base = read_machine_nodes();
    int info_lines = go_ponder_pending != 0 && machine_context.ponder_text[0] != 0;
    if (info_lines) {
        info_board = machine_context.machine_board;
        make_move(&info_board, &machine_context.ponder_move);
    }
    reset_info_state(&info, t0);
    for (;;) {
        if (poll_line())
            break;
        double now = now_seconds();
        if (now - t0 > PONDER_IDLE_LIMIT) {
            journal_printf("permanent brain : 10 min sans commande, la machine s'arrete");
            take_line();
            break;
        }
        run_machine_for(THINK_SLICE_CYCLES);
        regulate_speed(m0, t0);
        if (!info_lines || search_unchanged())
            continue;
        now = now_seconds();
        uint64_t nodes = read_machine_nodes();
        double elapsed = now - t0;
        send_search_info(&info, &info_board, now, elapsed, nodes,
                         node_rate(nodes, node_base, elapsed));
    }
    double now = now_seconds();
    if (now - t0 > 0.01) {
        uint64_t nodes = read_machine_nodes();
        journal_printf("permanent brain : %.2f s de machine en %.2f s reelles, %llu noeuds",
                       machine_seconds() - m0, now - t0,
                       (unsigned long long)(nodes >= node_base ? nodes - node_base : 0));
    }
}
