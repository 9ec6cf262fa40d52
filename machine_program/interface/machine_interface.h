// The machine's interface for host code: the cells, keys, states, codes and
// machine times of the interface table (machine_interface.txt, turned into
// machine_interface_table.h by the build), the squares and piece codes of the
// machine's board, its key tables, and the power-on that the relay's boot, the
// tests and the benchmarks share.
#pragma once
#include <cstdint>
#include <cstdio>
#include "machine_interface_table.h"
#include "relay_rules/board.h"

constexpr uint16_t ROM_BASE = 0x8000;
constexpr uint16_t MODULE_BASE = 0x4000;
constexpr uint32_t MODULE_IMAGE_BYTES = 16384;

static_assert(MACHINE_PAWN == PIECE_PAWN && MACHINE_KNIGHT == PIECE_KNIGHT &&
                  MACHINE_BISHOP == PIECE_BISHOP && MACHINE_ROOK == PIECE_ROOK &&
                  MACHINE_QUEEN == PIECE_QUEEN && MACHINE_KING == PIECE_KING,
              "the piece codes below and the promotion codes pass between the relay's "
              "rules and the machine unchanged");

// Converts a 0x88 machine square (rank * 16 + file) into the relay's square 0..63.
inline int relay_square_of(uint8_t machine_square)
{
    return (machine_square & 7) + (machine_square >> 4) * 8;
}

// Converts a relay square 0..63 into the machine's 0x88 square.
inline uint8_t machine_square_of(int square)
{
    return static_cast<uint8_t>((square >> 3) * 16 + (square & 7));
}

// Gives the machine's code of a relay piece: 0 empty, the type for white, the
// type plus SIDE_BLACK for black.
inline uint8_t machine_piece_code(int piece)
{
    return static_cast<uint8_t>(piece == 0 ? 0 : piece > 0 ? piece : -piece + SIDE_BLACK);
}

// Gives the relay's piece of a machine piece code.
inline int8_t relay_piece_of(uint8_t code)
{
    int type = code & (SIDE_BLACK - 1);
    return static_cast<int8_t>(code & SIDE_BLACK ? -type : type);
}

// Entries 1..8: the key of file, rank and piece type i; 0 and 9 the colour keys.
extern const int32_t coordinate_keys[10];
// The key of each promotion code (2 knight .. 5 queen); 0 for the others.
extern const int32_t promotion_keys[6];

// Zeroes the whole memory image and reads the ROM image from the open file to
// ROM_BASE, then closes the file; returns 1 when ROM_IMAGE_BYTES came (the rest
// of the file is ignored), 0 without a file (memory left as it was) or when it is
// shorter (zeroed, partly loaded). The caller opens the file its own way.
int load_rom_image(FILE* file);

// Reads the module image from the open file to MODULE_BASE and closes the file;
// returns 1 when MODULE_IMAGE_BYTES came. Without a file, or with a shorter one,
// the module area reads 0xFF throughout and the result is 0.
int load_module_image(FILE* file);

// Puts the devices and the CPU in their power-on state: devices reset, every CPU
// field 0, the reset sequence, cycle count 8, the first NMI due at NMI_PERIOD.
void machine_power_on();
