// The values of the go being handled, as the go command hands them to the set-up,
// the think loop, the reading of the machine's move and the emergency move: the
// arguments, when the go was taken, the budget, the infinite flag, the legal moves
// of the received position and the number of the go's line. Only the go command writes them.
#pragma once
#include "relay_rules/board.h"
#include "relay_rules/rules.h"

constexpr int MAX_GO_ARGUMENTS = 64;

struct go_plan {
    double go_reception_seconds; // now_seconds when the go (or its ponderhit) was taken
    const char* go_arguments[MAX_GO_ARGUMENTS]; // the tokens after "go", the first 64
    int go_argument_count;
    int go_infinite; // 1 when any token after "go" is "infinite"
    relay_move received_legal_moves[MOVE_LIST_CAPACITY];
    int received_legal_count;
    double time_budget; // real seconds the machine may think, counted from the reception
    // The number, among the go lines taken from the queue, of this go's line (the go
    // ponder's for a ponderhit): a stop read after it ends the search, whatever go
    // lines came later; 0 for a go that did not come through the queue.
    int go_line;
};
