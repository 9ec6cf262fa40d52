// The set-up protocol: brings the machine to the received position of a go by the
// cheapest path (continue its game, start a fresh machine, or set the game up
// again with POS and MEM) and starts its thinking.
#pragma once
#include "go_plan.h"
#include "relay_rules/board.h"

constexpr int SETUP_WAIT_ROUNDS = 100;

// Sets the machine up for the go and continues in the think loop or the emergency move.
void setup_machine(const go_plan* go);

// Enters the board on the machine in POS set-up mode; returns 1 on success.
int pos_setup(const relay_board* board);

// Replays the received moves on the machine in MEM edit mode; returns 1 on success.
int mem_replay();
