// Helpers of the tests and benchmarks that start from positions: reading a whole
// FEN line into a board, playing a line of moves and listing the legal moves of a
// board as texts.
#pragma once
#include "board.h"

#include <string>
#include <vector>

// Splits the FEN line at blanks into fen_fields and returns board_from_fen's result.
int load_fen(const char* fen, relay_board* board);

// Plays the moves (UCI texts separated by blanks) on the board in turn; returns
// the first text that is no legal move there (the board as it was before it),
// or "" when every move was played.
std::string play_moves(relay_board* board, const std::string& moves);

// Returns the texts of the legal moves of the board in the order legal_moves lists them.
std::vector<std::string> legal_texts(const relay_board& board);

// Returns the text of one move.
std::string text_of(const relay_move& move);

// Returns the square number of a coordinate such as "e4".
int square_of(const char* coordinate);
