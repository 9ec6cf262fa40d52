// The search record: depth, score and PV pairs read from machine RAM and decoded
// against a board, and the rule that turns a run of records into info lines (a new
// record of at least the last depth, else once a second the last depth). Only the
// records go to the UCI output; the text is made there.
#include "search_record.h"
#include "machine_ram.h"
#include "machine_core/bus.h"
#include "relay_rules/rules.h"

#include <cstring>

constexpr double ONE_SECOND_LINE_INTERVAL = 1.0;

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

// Zeroes the last record and depth, starts the one-second clock and forgets the
// last raw record read.
void reset_info_state(info_state* state, double start_seconds)
{
    memset(&state->last_info, 0, sizeof state->last_info);
    state->last_info_depth = 0;
    state->last_line_seconds = start_seconds;
    state->raw_record_read = 0;
}

// Copies the search record's bytes from RAM: depth and score, then the PV length
// and the eight PV pairs; read_search_info reads nothing else.
static void copy_raw_record(uint8_t* out)
{
    memcpy(out, machine_memory + RAM_DEPTH, RAW_RECORD_HEAD_BYTES);
    memcpy(out + RAW_RECORD_HEAD_BYTES, machine_memory + RAM_PV_LENGTH, RAW_RECORD_PV_BYTES);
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
    // A record and board unchanged since the last call decode as they did then, and
    // that record was either sent (it is last_info now) or not new: it cannot be
    // new now, so the PV is not replayed for it.
    uint8_t raw[RAW_RECORD_BYTES];
    copy_raw_record(raw);
    int unchanged = state->raw_record_read && memcmp(raw, state->raw_record, sizeof raw) == 0 &&
                    memcmp(board, &state->raw_record_board, sizeof *board) == 0;
    search_info info;
    int r = 0;
    if (!unchanged) {
        r = read_search_info(&info, board);
        memcpy(state->raw_record, raw, sizeof raw);
        state->raw_record_board = *board;
        state->raw_record_read = 1;
    }
    const search_counts counts = {nodes, nps, elapsed};
    if (r == 1 && info.depth >= state->last_info_depth && info_differs(&info, &state->last_info)) {
        send_search_line(&info, &counts);
        state->last_info = info;
        state->last_info_depth = info.depth;
        state->last_line_seconds = now;
    } else if (now - state->last_line_seconds >= ONE_SECOND_LINE_INTERVAL &&
               state->last_info_depth > 0) {
        send_one_second_line(state->last_info_depth, &counts);
        state->last_line_seconds = now;
    }
}
