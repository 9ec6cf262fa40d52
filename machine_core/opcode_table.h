// What each of the 256 opcodes is: mnemonic, addressing mode, length, base cycle
// count and the extra-cycle marks. Shared by the interpreter's tests, the ROM
// translator and its disassembly comments.
#pragma once
#include <cstdint>

enum address_mode : uint8_t {
    MODE_IMPLIED,     // also the accumulator forms (ASL A, INC A ...)
    MODE_IMMEDIATE,   // #
    MODE_ZP,          // zp
    MODE_ZP_X,        // zp,X
    MODE_ZP_Y,        // zp,Y
    MODE_ABS,         // abs
    MODE_ABS_X,       // abs,X
    MODE_ABS_Y,       // abs,Y
    MODE_ZP_X_IND,    // (zp,X)
    MODE_ZP_IND_Y,    // (zp),Y
    MODE_ZP_IND,      // (zp)
    MODE_ABS_IND,     // (abs), JMP only
    MODE_ABS_X_IND,   // (abs,X), JMP only
    MODE_RELATIVE,    // rel
    MODE_ZP_RELATIVE, // zp,rel: BBR and BBS
};

// Extra-cycle marks of a table cell.
constexpr uint8_t MARK_PAGE = 0x01;    // +p: page crossing of a read, or of a taken branch
constexpr uint8_t MARK_TAKEN = 0x02;   // +t: branch taken
constexpr uint8_t MARK_DECIMAL = 0x04; // +d: ADC and SBC in decimal mode

struct opcode_info {
    const char* mnemonic; // "LDA", "BBR3", "NOP1" ...
    address_mode mode;
    uint8_t length;      // 1, 2 or 3 bytes
    uint8_t base_cycles; // the table's count before any mark
    uint8_t marks;       // MARK_* bits
    uint8_t translatable; // 0 for BRK, RMB/SMB, BBR/BBS and the undefined opcodes
};

extern const opcode_info opcode_table[256];

// Writes the disassembly of the instruction at address (opcode and operand bytes
// given) into out, for example "LDA $12,X" or "BNE $8022"; returns out.
char* disassemble(char* out, int out_bytes, uint16_t address, uint8_t opcode, uint8_t op1,
                  uint8_t op2);
