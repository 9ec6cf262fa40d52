// A model of the machine's program for the driver tests: it plays the ROM's part
// through key_matrix, sensor_board and the RAM locations the relay reads (states,
// POS and MEM modes, promotion question, thinking until ENT, showing its move,
// pondering), and can break one promise at a time on purpose.
#pragma once
#include "relay_rules/board.h"

#include <cstdint>
#include <string>

struct model_faults {
    bool ignores_moves = false;           // never takes a move from the sensors
    bool keeps_thinking = false;          // ENT in state 1 does nothing
    bool shows_nothing = false;           // ENT in state 1 goes back to state 0
    bool ignores_pos_key = false;         // KEY_POS does nothing
    bool ignores_mem_key = false;         // KEY_MEM does nothing
    bool stays_showing = false;           // never leaves state 2
    bool board_differs = false;           // a stray pawn appears in RAM after its move
    bool ponders = false;                 // thinks on the expected reply after its move
    bool shows_book_move = false;         // answers the opponent's move at once (state 2)
    int shown_override[3] = {-1, -1, -1}; // raw bytes shown at RAM_SHOWN_MOVE
};

extern model_faults model_fault;

// Number of times ENT, POS and MEM were recognised, and the reboots seen.
extern int model_ent_presses;
extern int model_pos_presses;
extern int model_mem_presses;
extern int model_resets;

// Installs the model as the fake machine's run and clears its state and faults.
void model_machine_install();

// The move the model will show next (UCI text), chosen as the first legal move when empty.
extern std::string model_next_move;
