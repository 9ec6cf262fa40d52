// The end of a search: the move the machine shows is read, checked against the
// relay's rules, reported, played on the sensory board and recorded, the reply it
// expects is noted, and the go is answered with bestmove.
#pragma once
#include "relay_rules/board.h"

#include <cstdint>

struct think_result;

constexpr int MOVE_TAKEN_POLLS = 200;

// Reads, checks, reports, plays and records the machine's move, then answers the go.
void finish_machine_move(const think_result* result);

// Sends bestmove for the go (after the interpreter counters and a go infinite's
// stop) and sets last_go_played to result (1 the machine's move, 0 the emergency move).
int answer_go(const char* move, int result);
