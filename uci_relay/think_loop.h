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

struct info_state {
    search_info last_info;
    int32_t last_info_depth;
    double last_line_seconds;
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
