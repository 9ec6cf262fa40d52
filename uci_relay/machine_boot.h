// Turning the machine on: the ROM and module images into memory, the reset, the
// check that the ROM is the one the system carries translated, the boot run and
// the RAM checks; with the board comparison and the sensory-board set-up.
#pragma once
#include "relay_rules/board.h"

#include <cstdint>

constexpr uint32_t MODULE_IMAGE_BYTES = 16384;
constexpr uint16_t ROM_BASE = 0x8000;
constexpr uint16_t MODULE_BASE = 0x4000;

// Boots the machine from its image files; returns 1 when it is ready.
int machine_boot();

// Returns 1 when the machine's RAM shows exactly the board's pieces and side to move.
int machine_board_matches(const relay_board* board);

// Puts the board's occupancy on the sensory board.
void set_sensors(const relay_board* board);
