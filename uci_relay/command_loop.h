// The UCI command loop: one queued line at a time, journaled and dispatched by
// its first word; "uci", "isready", "setoption", "ucinewgame" and "position" are
// handled here, a go ponder is kept aside until "ponderhit" or "stop".
#pragma once

constexpr int MAX_COMMAND_TOKENS = 1299;
constexpr int RECEIVED_MOVE_CHARS = 5;

// Splits the line in place at blanks and tabs into at most max_tokens words.
int split_tokens(char* line, char** tokens, int max_tokens);

// Applies a "setoption" line (options Vitesse and Ponder).
void handle_setoption(char** tokens, int token_count);

// Stores the received position of a "position" line.
void handle_position(char** tokens, int token_count);

// Answers "stop" while a go ponder is pending, with the first legal move.
void answer_ponder_stop();

// Journals and handles the line in command_line; returns 0 when it ends the loop.
int handle_line();

// Runs the loop until a line whose first word is "quit"; returns 0.
int run_command_loop();
