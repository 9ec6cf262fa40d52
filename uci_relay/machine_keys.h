// The relay's hands on the machine: its sixteen keys, the key press, the sensor
// events of one move and the playing of a move with the check that the machine
// took it.
#pragma once
#include "relay_rules/board.h"

#include <cstdint>

constexpr int KEY_LEAVE_MODE = 0;
constexpr int KEY_POS = 1;
constexpr int KEY_MEM = 2;
constexpr int KEY_ENT = 5;
constexpr int KEY_WHITE = 6;
constexpr int KEY_BLACK = 7;

// Entries 1..8: the key of file, rank and piece type i; 0 and 9 the colour keys.
extern const int32_t coordinate_keys[10];
// The key of each promotion code (2 knight .. 5 queen); 0 for the others.
extern const int32_t promotion_keys[6];

constexpr int PLAY_MOVE_PASSES = 600;

// Holds the key for KEY_HOLD_CYCLES, then releases its byte for KEY_HOLD_CYCLES.
void press_key(int key);

// Lifts and places the pieces of the move on the sensory board, with the pauses.
void sensor_move(const relay_board* board, uint8_t from, uint8_t to);

// Plays the move on the sensory board and records it when the machine takes it.
int play_move_on_machine(const relay_move* move);
