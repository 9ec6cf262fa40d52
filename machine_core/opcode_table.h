// What each of the 256 opcodes is: mnemonic, operation, addressing mode, how it
// uses its operand, where control goes next, length, base cycle count and the
// extra-cycle marks, with the static successors of one instruction. Shared by the
// interpreter's tests, the ROM translator and its disassembly comments.
#pragma once
#include <cstdint>

// What an opcode does, apart from its addressing mode. RMB, SMB, BBR and BBS
// stand for their eight opcodes each (the bit is (opcode >> 4) & 7);
// OP_UNDEFINED is every undefined opcode, a no-operation of 1, 2 or 3 bytes.
// clang-format off
enum operation_kind : uint8_t {
    OP_LDA, OP_LDX, OP_LDY, OP_STA, OP_STX, OP_STY, OP_STZ,
    OP_ORA, OP_AND, OP_EOR, OP_ADC, OP_SBC, OP_CMP, OP_CPX, OP_CPY, OP_BIT,
    OP_ASL, OP_LSR, OP_ROL, OP_ROR, OP_INC, OP_DEC, OP_TSB, OP_TRB,
    OP_TAX, OP_TAY, OP_TXA, OP_TYA, OP_TSX, OP_TXS, OP_INX, OP_INY, OP_DEX, OP_DEY,
    OP_CLC, OP_SEC, OP_CLI, OP_SEI, OP_CLV, OP_CLD, OP_SED, OP_NOP,
    OP_PHA, OP_PHX, OP_PHY, OP_PHP, OP_PLA, OP_PLX, OP_PLY, OP_PLP,
    OP_JMP, OP_JSR, OP_RTS, OP_RTI, OP_BRK, OP_BRA,
    OP_BPL, OP_BMI, OP_BVC, OP_BVS, OP_BCC, OP_BCS, OP_BNE, OP_BEQ,
    OP_RMB, OP_SMB, OP_BBR, OP_BBS, OP_UNDEFINED,
};
// clang-format on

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

// How an instruction uses the byte its addressing mode designates.
enum operand_access : uint8_t {
    ACCESS_NONE,   // registers, flags, the stack and control transfers only
    ACCESS_READ,   // reads it once: loads, ORA/AND/EOR, ADC/SBC, compares, BIT, BBR/BBS
    ACCESS_WRITE,  // writes it once without reading it: STA, STX, STY, STZ
    ACCESS_MODIFY, // reads it once and writes the result once: shifts, rotates,
                   // INC, DEC, TSB, TRB, RMB, SMB; in the implied mode the operand is A
};

// Where control goes after an instruction.
enum control_flow : uint8_t {
    FLOW_NEXT,     // the next instruction
    FLOW_BRANCH,   // the next instruction or the constant target, by a condition
    FLOW_JUMP,     // the constant target: JMP abs, BRA
    FLOW_CALL,     // JSR: the constant target, returning to the next instruction
    FLOW_COMPUTED, // an address known only at run time: RTS, RTI, JMP (abs),
                   // JMP (abs,X), and BRK through its vector
};

struct opcode_info {
    const char* mnemonic; // "LDA", "BBR3", "NOP1" ...
    operation_kind operation;
    address_mode mode;
    operand_access access;
    control_flow flow;
    uint8_t length;       // 1, 2 or 3 bytes
    uint8_t base_cycles;  // the table's count before any mark
    uint8_t marks;        // MARK_* bits
    uint8_t translatable; // 0 for BRK, RMB/SMB, BBR/BBS and the undefined opcodes
};

extern const opcode_info opcode_table[256];

// The successors of one instruction that its own bytes give: next, the address
// after it (16-bit wrap), where control can continue (a JSR's return point
// included); target, a branch's target or the constant target of JMP abs, BRA
// and JSR. Computed transfers have neither.
struct static_successors {
    uint16_t next;
    uint16_t target;
    bool has_next;
    bool has_target;
};

// Returns the static successors of the instruction at address, given its
// opcode and the two bytes after it.
static_successors successors_of(uint16_t address, uint8_t opcode, uint8_t op1, uint8_t op2);

// Writes the disassembly of the instruction at address (opcode and operand bytes
// given) into out, for example "LDA $12,X" or "BNE $8022"; returns out.
char* disassemble(char* out, int out_bytes, uint16_t address, uint8_t opcode, uint8_t op1,
                  uint8_t op2);
