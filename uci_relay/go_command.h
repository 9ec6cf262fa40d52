// The go command: a go ponder set aside, or the received position built with its
// legal moves and the time budget, the answers that need no search, and the
// hand-over to the set-up protocol.
#pragma once
#include "relay_rules/board.h"
#include "relay_rules/rules.h"

constexpr int MAX_GO_ARGUMENTS = 64;

// Values of the go being handled.
extern double go_reception_seconds;
extern const char* go_arguments[MAX_GO_ARGUMENTS];
extern int go_argument_count;
extern int go_infinite;
extern relay_move received_legal_moves[MOVE_LIST_CAPACITY];
extern int received_legal_count;
extern double time_budget;

// Returns the real seconds the machine may think for these go arguments.
double compute_time_budget(const char* const* arguments, int count, int side);

// Handles one go line split into tokens (token 0 is "go").
void go_command(char** tokens, int token_count);
