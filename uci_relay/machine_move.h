// The end of a search: the move the machine shows is read, checked against the
// relay's rules, reported, played on the sensory board and recorded, the reply it
// expects is noted; and the answer of the go with bestmove.
#pragma once
#include "go_plan.h"
#include "relay_rules/board.h"

#include <cstdint>

constexpr int MOVE_TAKEN_POLLS = 200;

struct start_times {
    double machine; // machine seconds when the loop started
    double real;    // now_seconds when the loop started
};

// What the think loop hands to the reading of the machine's move.
struct think_result {
    relay_board think_board; // the position the machine thought on
    uint64_t node_base;
    uint64_t nodes;                  // RAM_NODES after the last slice, 0 when no slice ran
    start_times think_start_seconds; // machine and real time at the loop's start
    int32_t ent_pressed;
    double ent_real_seconds; // real time of the relay's ENT press
};

// Reads, checks, reports, plays and records the machine's move; returns 1 with its
// text when it answers the go, 0 when the emergency move must answer instead.
int finish_machine_move(const think_result* result, const go_plan* go, move_text text);

// Sends bestmove for the go (after the interpreter counters and a go infinite's
// stop read after its line) and sets last_go_played to result (1 the machine's
// move, 0 the emergency move).
int answer_go(const char* move, int result, const go_plan* go);
