// The machine's move after the think loop and the answer of the go: the shown
// move is checked against the relay's rules, reported, played on the sensory
// board and recorded with the reply the machine expects; a failure is handed back
// for the emergency move. Both answers with a move, the machine's and the
// emergency move, end in answer_go.
#include "machine_move.h"
#include "isready_answer.h"
#include "machine_boot.h"
#include "machine_keys.h"
#include "machine_ram.h"
#include "relay_state.h"
#include "search_record.h"
#include "uci_output.h"
#include "journal.h"
#include "machine_core/bus.h"
#include "machine_core/cpu.h"
#include "platform/platform.h"
#include "relay_rules/rules.h"
#include "translated_rom/run_loop.h"

#include <cstdio>
#include <cstring>

constexpr double INFINITE_STOP_POLL_SECONDS = 0.005;
constexpr uint16_t RAM_EXPECTED_REPLY = RAM_PV + 2; // the PV's second pair

// Reports and clears the interpreter counters, waits for the stop of a go infinite
// (answering the isready lines that reach the head of the queue meanwhile),
// then sends the bestmove line.
int answer_go(const char* move, int result, const go_plan* go)
{
    if (interp_passages != 0) {
        journal_printf("interprete utilise : %llu passages, %llu instructions",
                       (unsigned long long)interp_passages,
                       (unsigned long long)interp_instructions);
        interp_passages = 0;
        interp_instructions = 0;
    }
    if (go->go_infinite)
        while (!stop_read_after_go_line(go->go_line)) {
            sleep_seconds(INFINITE_STOP_POLL_SECONDS);
            answer_isready_at_head();
        }
    // Only the machine's own move has a ponder move; the emergency move never does.
    send_bestmove(move, result == 1 ? machine_context.ponder_text : nullptr);
    machine_context.last_go_played = result;
    return result;
}

// Finds the legal move of the board with these squares and promotion code.
static int find_legal(const relay_board* board, int from, int to, int promo, relay_move* out)
{
    static relay_move moves[MOVE_LIST_CAPACITY];
    int n = legal_moves(board, moves);
    for (int i = 0; i < n; i++) {
        if (moves[i].from == from && moves[i].to == to && moves[i].promo == promo) {
            *out = moves[i];
            return 1;
        }
    }
    return 0;
}

// Hands the search's last record to the UCI output: the depth cell as it is now,
// the record decoded on the position thought on, the nodes and their rate.
static void send_final_record(const think_result* result, double real_s)
{
    final_info final;
    final.decoded = read_search_info(&final.info, &result->think_board);
    final.depth = machine_memory[RAM_DEPTH];
    final.counts = {result->nodes, node_rate(result->nodes, result->node_base, real_s), real_s};
    send_final_info(&final);
}

// Journals the search statistics: machine seconds against real seconds and nodes.
static void journal_statistics(const think_result* result, uint64_t cycles_end, double real_s)
{
    double machine_s = (double)cycles_end / MACHINE_CLOCK_HZ - result->think_start_seconds.machine;
    double ratio = real_s > 0.0005 ? machine_s / real_s : 0;
    double rate = machine_s > 0.01 ? (double)result->nodes / machine_s : 0;
    journal_printf("  %s : %.2f s de machine en %.3f s reelles (x %.0f) ; %llu noeuds, %.0f par "
                   "seconde de machine",
                   result->nodes != 0 ? "reflexion" : "livre", machine_s, real_s, ratio,
                   (unsigned long long)result->nodes, rate);
}

// Notes the reply the machine thinks on (queen for a pawn reaching the last rank)
// and the RAM snapshot the permanent-brain loop compares against.
static void note_ponder_move(const relay_board* think_board, const relay_move* shown)
{
    static relay_move replies[MOVE_LIST_CAPACITY];
    relay_board after = *think_board;
    make_move(&after, shown);
    int n = legal_moves(&after, replies);
    uint8_t b1 = machine_memory[RAM_EXPECTED_REPLY];
    uint8_t b2 = machine_memory[RAM_EXPECTED_REPLY + 1];
    if (((b1 | b2) & 0x88) == 0) {
        int from = relay_square_of(b1);
        int to = relay_square_of(b2);
        for (int i = 0; i < n; i++) {
            if (replies[i].from == from && replies[i].to == to &&
                (replies[i].promo == 0 || replies[i].promo == PIECE_QUEEN)) {
                move_to_text(&replies[i], machine_context.ponder_text);
                machine_context.ponder_move = replies[i];
                break;
            }
        }
    }
    memcpy(machine_context.ram_snapshot, machine_memory + RAM_DEPTH, RAM_SNAPSHOT_BYTES);
    journal_printf(
        "permanent brain : la machine reflechit sur %c%c%c%c%s", 'a' + (b1 & 7), '1' + (b1 >> 4),
        'a' + (b2 & 7), '1' + (b2 >> 4),
        ponder_option ? "" : " (Ponder non coche : elle reste arretee jusqu'au coup adverse)");
}

// Runs the steps after the think loop in their order; every failure clears
// machine_in_sync before it hands back 0, except a move not legal in the received position.
int finish_machine_move(const think_result* result, const go_plan* go, move_text text)
{
    double now_end = now_seconds();
    uint64_t cycles_end = cpu_state.cycles;
    uint8_t state = machine_memory[RAM_STATE];
    if (state != MACHINE_STATE_SHOWING_MOVE) {
        journal_printf("la machine ne montre pas de coup (etat %d : mat, pat ou partie finie pour "
                       "elle)",
                       state);
        machine_context.machine_in_sync = 0;
        return 0;
    }
    const uint8_t* shown_bytes = machine_memory + RAM_SHOWN_MOVE;
    relay_move shown_move;
    if (((shown_bytes[0] | shown_bytes[1]) & 0x88) != 0 ||
        !find_legal(&result->think_board, relay_square_of(shown_bytes[0]),
                    relay_square_of(shown_bytes[1]), shown_bytes[2], &shown_move)) {
        journal_printf("coup montre illegal pour le relais : %02x %02x %02x", shown_bytes[0],
                       shown_bytes[1], shown_bytes[2]);
        machine_context.machine_in_sync = 0;
        return 0;
    }
    double real_s = now_end - result->think_start_seconds.real;
    send_final_record(result, real_s);
    journal_statistics(result, cycles_end, real_s);

    sensor_move(&result->think_board, shown_move.from, shown_move.to);
    for (int i = 0; i < MOVE_TAKEN_POLLS && machine_memory[RAM_STATE] != MACHINE_STATE_WAITING; i++)
        run_machine_for(POLL_CYCLES);
    if (machine_memory[RAM_STATE] != MACHINE_STATE_WAITING) {
        journal_printf("coup de la machine execute, mais elle reste dans l'etat %d",
                       machine_memory[RAM_STATE]);
        machine_context.machine_in_sync = 0;
    }
    move_to_text(&shown_move, text);
    record_machine_move(&shown_move, text);
    machine_context.ponder_text[0] = 0;
    if (machine_context.machine_in_sync) {
        if (machine_memory[RAM_PONDERING] != 0) {
            note_ponder_move(&result->think_board, &shown_move);
        } else if (!machine_board_matches(&machine_context.machine_board)) {
            journal_printf("apres le coup : position de la machine differente de celle du relais");
            machine_context.machine_in_sync = 0;
        }
    }
    for (int i = 0; i < go->received_legal_count; i++) {
        const relay_move* m = &go->received_legal_moves[i];
        if (m->from == shown_move.from && m->to == shown_move.to && m->promo == shown_move.promo)
            return 1;
    }
    return 0;
}
