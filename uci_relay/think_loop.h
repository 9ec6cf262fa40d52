// The think loop: the machine runs in slices at the chosen speed while its search
// state is read from RAM for the info lines, until the budget is spent or a stop
// comes and ENT makes it show its move; with the pieces shared with the
// permanent-brain loop (search record, info-line rule, speed regulation).
#pragma once
#include "relay_rules/board.h"

#include <cstdint>

constexpr int PV_SLOTS = 8;
constexpr double ENT_REPLY_LIMIT = 30.0;
constexpr int START_WAIT_POLLS = 20;

struct search_info {
    int32_t depth;
    int32_t score;
    int32_t pv_length;
    move_text pv[PV_SLOTS];
};

// The search record's bytes in RAM: depth and score (3), PV length and pairs (17).
constexpr int RAW_RECORD_HEAD_BYTES = 3;
constexpr int RAW_RECORD_PV_BYTES = 1 + 2 * PV_SLOTS;
constexpr int RAW_RECORD_BYTES = RAW_RECORD_HEAD_BYTES + RAW_RECORD_PV_BYTES;

struct info_state {
    search_info last_info;
    int32_t last_info_depth;
    double last_line_seconds;
    // The raw record and the board of the last read, so that a record that has
    // not changed is not decoded again.
    int32_t raw_record_read;
    uint8_t raw_record[RAW_RECORD_BYTES];
    relay_board raw_record_board;
};

struct start_times {
    double machine; // machine seconds when the loop started
    double real;    // now_seconds when the loop started
};

// Machine and real time at the start of the last think loop.
extern start_times think_start_seconds;

// What the think loop hands to the reading of the machine's move.
struct think_result {
    relay_board think_board; // the position the machine thought on
    uint64_t node_base;
    uint64_t nodes; // RAM_NODES after the last slice, 0 when no slice ran
    double t0;      // real time at the loop's start
    int32_t ent_pressed;
    double ent_real_seconds; // real time of the relay's ENT press
};

// Reads the machine's node counter.
uint64_t read_machine_nodes();

// Fills the record from machine RAM, the PV decoded from board; 1 when a PV move decoded.
int read_search_info(search_info* out, const relay_board* board);

// Writes " score cp %d" or " score mate %d" at *cursor and advances it.
void append_score(char** cursor, int32_t score);

// Resets an info state for a loop that starts at the real time.
void reset_info_state(info_state* state, double start_seconds);

// Sends a full info line for a new record, or a one-second line, or nothing.
void send_search_info(info_state* state, const relay_board* board, double now, double elapsed,
                      uint64_t nodes, uint64_t nps);

// Sleeps while the machine is ahead of vitesse times real speed since the starts.
void regulate_speed(double machine_start, double real_start);

// Learns how long the answer takes after ENT from the one about to be sent.
void note_answer_after_ent(double ent_real_seconds);

// Lets the machine think on the go's position and goes on to its move.
void think_loop();
