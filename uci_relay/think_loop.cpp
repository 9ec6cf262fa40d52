// The think loop and its shared pieces: the machine runs 20 ms slices, the search
// record in RAM becomes info lines, ENT falls due when the go's budget is spent
// (counted from the reception of the go) or a stop came.
#include "think_loop.h"
#include "command_loop.h"
#include "emergency_move.h"
#include "go_command.h"
#include "machine_keys.h"
#include "machine_move.h"
#include "machine_ram.h"
#include "relay_state.h"
#include "journal.h"
#include "machine_core/bus.h"
#include "platform/platform.h"
#include "relay_rules/rules.h"

#include <cstdio>
#include <cstring>

start_times think_start_seconds;

// Scores beyond this are mates: 30000 - plies.
constexpr int32_t MATE_THRESHOLD = 29900;
constexpr int32_t MATE_BASE = 30001;
constexpr double ONE_SECOND_LINE_INTERVAL = 1.0;
constexpr double SPEED_SLACK_SECONDS = 0.002;

// Reads RAM_NODES as uint32 little endian.
uint64_t read_machine_nodes()
{
    const uint8_t* n = machine_memory + RAM_NODES;
    return (uint64_t)n[0] | (uint64_t)n[1] << 8 | (uint64_t)n[2] << 16 | (uint64_t)n[3] << 24;
}

// Decodes depth, score and the PV pairs; the PV ends at the first pair that is off
// the board or no legal move, and a pawn reaching the last rank reads as a queen.
int read_search_info(search_info* out, const relay_board* board)
{
    memset(out, 0, sizeof *out);
    int length = machine_memory[RAM_PV_LENGTH];
    if (length == 0 || length > PV_SLOTS)
        return 0;
    out->depth = machine_memory[RAM_DEPTH];
    out->score = (int16_t)(machine_memory[RAM_SCORE] | machine_memory[RAM_SCORE + 1] << 8);
    relay_board scratch = *board;
    for (int i = 0; i < length; i++) {
        uint8_t from = machine_memory[RAM_PV + 2 * i];
        uint8_t to = machine_memory[RAM_PV + 2 * i + 1];
        if ((from | to) & 0x88)
            break;
        char text[6] = {(char)('a' + (from & 7)),
                        (char)('1' + (from >> 4)),
                        (char)('a' + (to & 7)),
                        (char)('1' + (to >> 4)),
                        0,
                        0};
        relay_move move;
        if (!find_move(&scratch, text, &move)) {
            text[4] = 'q';
            if (!find_move(&scratch, text, &move))
                break;
        }
        move_to_text(&move, out->pv[out->pv_length]);
        out->pv_length++;
        make_move(&scratch, &move);
    }
    return out->pv_length > 0;
}

// Writes the score text; mates count moves with C's truncating division.
void append_score(char** cursor, int32_t score)
{
    int n;
    if (score > MATE_THRESHOLD)
        n = sprintf(*cursor, " score mate %d", (MATE_BASE - score) / 2);
    else if (score < -MATE_THRESHOLD)
        n = sprintf(*cursor, " score mate -%d", (score + MATE_BASE) / 2);
    else
        n = sprintf(*cursor, " score cp %d", score);
    *cursor += n;
}

// Zeroes the last record and depth, and starts the one-second clock.
void reset_info_state(info_state* state, double start_seconds)
{
    memset(&state->last_info, 0, sizeof state->last_info);
    state->last_info_depth = 0;
    state->last_line_seconds = start_seconds;
}

// Tells whether the record differs from the last one sent.
static int info_differs(const search_info* a, const search_info* b)
{
    if (a->depth != b->depth || a->score != b->score || a->pv_length != b->pv_length)
        return 1;
    for (int i = 0; i < a->pv_length; i++)
        if (strcmp(a->pv[i], b->pv[i]) != 0)
            return 1;
    return 0;
}

// Applies the info-line rule: a new record of at least the last depth, else a
// one-second line with the last depth, else nothing.
void send_search_info(info_state* state, const relay_board* board, double now, double elapsed,
                      uint64_t nodes, uint64_t nps)
{
    search_info info;
    int r = read_search_info(&info, board);
    int milliseconds = (int)(elapsed * 1000);
    if (r == 1 && info.depth >= state->last_info_depth && info_differs(&info, &state->last_info)) {
        char line[256];
        char* cursor = line + sprintf(line, "info depth %d", info.depth);
        append_score(&cursor, info.score);
        cursor += sprintf(cursor, " nodes %llu nps %llu time %d pv", (unsigned long long)nodes,
                          (unsigned long long)nps, milliseconds);
        for (int i = 0; i < info.pv_length; i++)
            cursor += sprintf(cursor, " %s", info.pv[i]);
        uci_printf("%s", line);
        state->last_info = info;
        state->last_info_depth = info.depth;
        state->last_line_seconds = now;
    } else if (now - state->last_line_seconds >= ONE_SECOND_LINE_INTERVAL &&
               state->last_info_depth > 0) {
        uci_printf("info depth %d nodes %llu nps %llu time %d", state->last_info_depth,
                   (unsigned long long)nodes, (unsigned long long)nps, milliseconds);
        state->last_line_seconds = now;
    }
}

// Sleeps off the machine's lead over vitesse times real speed, cumulated since the starts.
void regulate_speed(double machine_start, double real_start)
{
    double vitesse = machine_context.vitesse;
    if (!(vitesse > 0))
        return;
    double ahead = (machine_seconds() - machine_start) / vitesse - (now_seconds() - real_start);
    if (ahead > SPEED_SLACK_SECONDS)
        sleep_seconds(ahead);
}

// Returns the node rate since the base, 0 for elapsed times of 10 ms or less.
static uint64_t node_rate(uint64_t nodes, uint64_t base, double elapsed)
{
    if (!(elapsed > 0.01) || nodes < base)
        return 0;
    return (uint64_t)((double)(nodes - base) / elapsed);
}

// Runs the thinking phase (info lines, budget and stop) and the forcing phase
// (ENT pressed, 30 s of machine time for the move), then reads the move.
void think_loop()
{
    static think_result result;
    static info_state info;
    double t0 = now_seconds();
    think_start_seconds = {machine_seconds(), t0};
    result.t0 = t0;
    if (go_reception_seconds != 0)
        time_budget -= t0 - go_reception_seconds;
    result.node_base = read_machine_nodes();
    result.think_board = machine_context.machine_board;
    result.nodes = 0;
    reset_info_state(&info, t0);
    for (int i = 0; i < START_WAIT_POLLS && machine_memory[RAM_STATE] == MACHINE_STATE_WAITING; i++)
        run_machine_for(POLL_CYCLES);
    if (machine_memory[RAM_STATE] != MACHINE_STATE_THINKING) {
        finish_machine_move(&result);
        return;
    }
    int ent_pressed = 0;
    double ent_seconds = 0;
    for (;;) {
        run_machine_for(THINK_SLICE_CYCLES);
        regulate_speed(think_start_seconds.machine, think_start_seconds.real);
        answer_isready_at_head();
        double now = now_seconds();
        result.nodes = read_machine_nodes();
        if (result.nodes < result.node_base)
            result.node_base = 0;
        if (ent_pressed) {
            if (machine_seconds() - ent_seconds > ENT_REPLY_LIMIT) {
                journal_printf("pas de coup 30 s de machine apres ENT (etat %d)",
                               machine_memory[RAM_STATE]);
                machine_context.machine_in_sync = 0;
                emergency_move();
                return;
            }
        } else {
            double elapsed = now - t0;
            send_search_info(&info, &result.think_board, now, elapsed, result.nodes,
                             node_rate(result.nodes, result.node_base, elapsed));
            if (elapsed >= time_budget || stop_requested.load() != 0) {
                press_key(KEY_ENT);
                ent_seconds = machine_seconds();
                ent_pressed = 1;
            }
        }
        if (machine_memory[RAM_STATE] != MACHINE_STATE_THINKING)
            break;
    }
    finish_machine_move(&result);
}
