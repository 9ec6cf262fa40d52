// The relay's chess rules on relay_board records: attack test, making a move,
// the legal moves in their fixed order and the lookup of a move by its text.
#pragma once
#include "board.h"

// Every list handed to legal_moves holds at least this many entries; legal_moves
// never writes more.
constexpr int MOVE_LIST_CAPACITY = 256;
// Pseudo moves gathered inside legal_moves.
constexpr int PSEUDO_LIST_CAPACITY = 258;

int square_attacked(const relay_board* board, int square, int by_white);
void make_move(relay_board* board, const relay_move* move);
int legal_moves(const relay_board* board, relay_move* out);
int find_move(const relay_board* board, const char* text, relay_move* out);
