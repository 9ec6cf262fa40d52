// Test driver of the machine's program: boots the real ROM in the emulator and
// operates the machine the way the relay does (60 ms key presses, 40 ms sensor
// pauses, castling as four changes at once), with the relay's chess rules for
// positions and moves.
#pragma once
#include <cstdint>
#include <string>
#include "board.h"
#include "machine_interface.h"
#include "test_boards.h"

constexpr uint64_t MS = 4915; // cycles in a millisecond (rounded down)

// Loads the ROM (and the module when the path is not null), resets the
// machine, puts the start position on the sensors and runs the given cycles.
// Returns 0 when an image cannot be read whole.
int machine_start(const char* rom_path, const char* module_path, uint64_t boot_cycles);

// Runs the machine for the given number of cycles.
void run_cycles(uint64_t cycles);

// Presses a key as the relay does: held 60 ms, released 60 ms.
void press(int key);

// Reads one byte of the machine's memory.
int ram(int address);

// Puts every occupied square of the board on the sensors at once.
void sensors_show(const relay_board* board);

// Makes a move on the sensors in the relay's order, with its pauses.
void sensors_move(const relay_board* before, int from, int to);

// Runs 5 ms polls until the state is reached, at most 100 of them.
int wait_for_state(int state);

// Returns 1 when the machine's board and side to move equal the record's.
int machine_matches(const relay_board* board);

// Finds a move by its UCI text in the position; returns 0 when it is not legal.
int legal_move(const relay_board* board, const char* text, relay_move* move);

// Plays a move on the machine as the relay does: the sensors, the promotion key
// when the machine asks, then waits until the side flips or the machine starts
// answering. Makes the move on the record and returns 1 when taken.
int play_on_machine(relay_board* board, const char* text);

// Sets a FEN position up with POS, as the relay does: the position on the
// sensors and KEY_POS in the same instant, five keys per piece, the side, ENT,
// leave mode. Returns 1 when the machine came back to state 0.
int pos_setup(const char* fen, relay_board* board);

// Reads the node counter.
uint32_t nodes();

// The UCI text of a machine move given as 0x88 squares and a promotion code.
std::string machine_move_text(int from88, int to88, int promo);

// The move the machine shows in state 2, as UCI text.
std::string shown_text();

// Tells whether a file can be opened for reading.
bool file_exists(const char* path);
