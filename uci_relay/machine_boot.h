// Turning the machine on: the ROM and module images into memory, the reset, the
// check that the ROM is the one the system carries translated, the boot run and
// the RAM checks; with the board comparison and the sensory-board set-up.
#pragma once
#include "machine_interface.h"
#include "relay_rules/board.h"

#include <cstdint>

// Boots the machine from its image files; returns 1 when it is ready.
int machine_boot();

// Returns 1 when the machine's RAM shows exactly the board's pieces and side to move.
int machine_board_matches(const relay_board* board);

// Puts the board's occupancy on the sensory board.
void set_sensors(const relay_board* board);
