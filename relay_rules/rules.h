// The relay's chess rules on relay_board records: attack test, making a move,
// the legal moves in their fixed order and the lookup of a move by its text.
#pragma once
#include "board.h"

// Every list handed to legal_moves holds at least this many entries; legal_moves
// never writes more.
constexpr int MOVE_LIST_CAPACITY = 256;
// Pseudo moves gathered inside legal_moves.
constexpr int PSEUDO_LIST_CAPACITY = 258;

// (file step, rank step) pairs: entries 0-3 are the rook's rays, 4-7 the
// bishop's; the queen and the king use all eight in this order.
extern const int8_t step_directions[8][2];
// The knight's eight (file step, rank step) jumps in the order they are tried.
extern const int8_t knight_offsets[8][2];

int square_attacked(const relay_board* board, int square, int by_white);
void make_move(relay_board* board, const relay_move* move);
int legal_moves(const relay_board* board, relay_move* out);
int find_move(const relay_board* board, const char* text, relay_move* out);
