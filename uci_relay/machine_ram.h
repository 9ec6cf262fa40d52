// The machine as the relay sees it: the RAM locations its program publishes, the
// slices of machine time the relay runs it for, and the machine states.
#pragma once
#include <cstdint>

// RAM written by the machine's program and read between runs.
constexpr uint16_t RAM_DEPTH = 0x0200;
constexpr uint16_t RAM_SCORE = 0x0201; // int16 little endian
constexpr uint16_t RAM_STATE = 0x0206;
constexpr uint16_t RAM_SIDE = 0x0207; // 0 white, 8 black
constexpr uint16_t RAM_PV_LENGTH = 0x0208;
constexpr uint16_t RAM_PV = 0x0209;        // (from, to) pairs of 0x88 squares
constexpr uint16_t RAM_SIGNATURE = 0x0219; // "Q88"
constexpr uint16_t RAM_ROM_VERSION = 0x021C;
constexpr uint16_t RAM_LEVEL = 0x021D;
constexpr uint16_t RAM_SHOWN_MOVE = 0x021E; // from, to, promotion code
constexpr uint16_t RAM_BOARD = 0x0300;      // 0x88 layout
constexpr uint16_t RAM_NODES = 0x16D8;      // uint32 little endian
constexpr uint16_t RAM_PONDERING = 0x1EC1;
constexpr uint16_t RAM_CASTLING = 0x00D6;

constexpr uint8_t ANALYSIS_LEVEL = 9;
constexpr uint8_t SIDE_BLACK = 8;

// Slices of machine time (cycles at 4,915,200 per second).
constexpr uint64_t POLL_CYCLES = 0x6000;                 // 5 ms
constexpr uint64_t THINK_SLICE_CYCLES = 0x18000;         // 20 ms
constexpr uint64_t SENSOR_PAUSE_CYCLES = 0x30000;        // 40 ms
constexpr uint64_t KEY_HOLD_CYCLES = 0x48000;            // 60 ms
constexpr uint64_t BOOT_CYCLES = 0x168000;               // 300 ms
constexpr uint64_t FRESH_MACHINE_LIMIT = 17694720000ull; // one hour

// Machine states at RAM_STATE.
constexpr uint8_t MACHINE_STATE_WAITING = 0;
constexpr uint8_t MACHINE_STATE_THINKING = 1;
constexpr uint8_t MACHINE_STATE_SHOWING_MOVE = 2;
constexpr uint8_t MACHINE_STATE_EDIT = 3;
constexpr uint8_t MACHINE_STATE_SETUP = 4;
constexpr uint8_t MACHINE_STATE_PROMOTION = 5;

// Converts a 0x88 machine square into the relay's square 0..63.
inline int relay_square_of(uint8_t machine_square)
{
    return (machine_square & 7) + (machine_square >> 4) * 8;
}

// Returns the current machine time in seconds.
double machine_seconds();

// Runs the machine for the slice of cycles after the current count.
void run_machine_for(uint64_t cycles);
