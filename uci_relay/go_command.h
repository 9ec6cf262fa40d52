// The go command: a go ponder set aside, or the received position built with its
// legal moves and the time budget, the answers that need no search, and the
// hand-over to the set-up protocol.
#pragma once
#include "go_plan.h"

// Returns the real seconds the machine may think for these go arguments.
double compute_time_budget(const char* const* arguments, int count, int side);

// Handles one go line split into tokens (token 0 is "go").
void go_command(char** tokens, int token_count);
