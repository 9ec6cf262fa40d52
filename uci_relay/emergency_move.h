// The relay's own move when the machine gives none: a one-move look at the
// opponent's replies that avoids allowing a capture or a mate and keeps the own
// king near the centre.
#pragma once
#include "go_plan.h"
#include "relay_rules/board.h"

constexpr int EMERGENCY_START_SCORE = -1000000000;
constexpr int EMERGENCY_CAPTURE_PENALTY = -1000;
constexpr int EMERGENCY_MATED_SCORE = -100000;
constexpr int EMERGENCY_KING_WEIGHT = 10;

// Returns the larger of the file and rank distances of the square from d4-e5.
int king_centre_distance(int square);

// Returns the index among the legal moves of the board that the emergency rule picks.
int choose_emergency_move(const relay_board* board, const relay_move* moves, int count);

// Picks the move for received_board among the go's legal moves, journals and
// announces it, and answers the go.
void emergency_move(const go_plan* go);
