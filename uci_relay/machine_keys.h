// The relay's hands on the machine: the key press, the sensor events of one move
// and the playing of a move with the check that the machine took it. The keys and
// their tables (coordinate_keys, promotion_keys) are the machine's interface.
#pragma once
#include "machine_interface.h"
#include "relay_rules/board.h"

#include <cstdint>

constexpr int PLAY_MOVE_PASSES = 600;

// Holds the key for KEY_HOLD_CYCLES, then releases its byte for KEY_HOLD_CYCLES.
void press_key(int key);

// Lifts and places the pieces of the move on the sensory board, with the pauses.
void sensor_move(const relay_board* board, uint8_t from, uint8_t to);

// Plays the move on the sensory board and records it when the machine takes it.
int play_move_on_machine(const relay_move* move);
