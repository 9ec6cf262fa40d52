// Test driver of the machine's program: boots the real ROM in the emulator and
// operates the machine the way the relay does (60 ms key presses, 40 ms sensor
// pauses, castling as four changes at once), with the relay's chess rules for
// positions and moves.
#pragma once
#include <cstdint>
#include <string>
#include "board.h"

constexpr uint64_t KEY_HOLD = 0x48000;     // 60 ms
constexpr uint64_t SENSOR_PAUSE = 0x30000; // 40 ms
constexpr uint64_t POLL = 0x6000;          // 5 ms

constexpr uint64_t MS = 4915;              // cycles in a millisecond (rounded down)
constexpr uint64_t BOOT_CYCLES = 0x168000; // 300 ms

// RAM cells the relay reads.
constexpr int RAM_DEPTH = 0x0200;
constexpr int RAM_SCORE = 0x0201;
constexpr int RAM_STATE = 0x0206;
constexpr int RAM_SIDE = 0x0207;
constexpr int RAM_PV_LENGTH = 0x0208;
constexpr int RAM_PV = 0x0209;
constexpr int RAM_SHOWN = 0x021E;
constexpr int RAM_CASTLING = 0x00D6;
constexpr int RAM_NODES = 0x16D8;
constexpr int RAM_PONDERING = 0x1EC1;

constexpr int KEY_LEAVE = 0;
constexpr int KEY_POS = 1;
constexpr int KEY_MEM = 2;
constexpr int KEY_ENT = 5;
constexpr int KEY_WHITE = 6;
constexpr int KEY_BLACK = 7;

constexpr int STATE_WAITING = 0;
constexpr int STATE_THINKING = 1;
constexpr int STATE_SHOWING = 2;
constexpr int STATE_EDIT = 3;
constexpr int STATE_SETUP = 4;
constexpr int STATE_PROMOTION = 5;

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

// Reads a FEN into a record; returns 0 when it does not read.
int fen_board(const char* fen, relay_board* board);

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

// The machine's square (0x88) of a relay square, and back.
int square_88(int square);
int square_relay(int square88);
