// The 256-entry opcode table of the machine's 65C02-class CPU, drawn as four
// 16 x 16 grids (mnemonic, addressing mode, base cycles, extra-cycle marks) and
// combined into opcode_table at compile time, where each cell's operation,
// operand access and control flow follow from its mnemonic and mode; plus the
// static successors of an instruction and the one-line disassembler used for
// the comments of the generated code and for diagnostics.
#include "opcode_table.h"

#include <cstdio>
#include <cstring>

namespace {

// Short names of the addressing modes, so that the mode grid reads as a grid.
constexpr address_mode IMP = MODE_IMPLIED;
constexpr address_mode IMM = MODE_IMMEDIATE;
constexpr address_mode ZP_ = MODE_ZP;
constexpr address_mode ZPX = MODE_ZP_X;
constexpr address_mode ZPY = MODE_ZP_Y;
constexpr address_mode ABS = MODE_ABS;
constexpr address_mode ABX = MODE_ABS_X;
constexpr address_mode ABY = MODE_ABS_Y;
constexpr address_mode IZX = MODE_ZP_X_IND;
constexpr address_mode IZY = MODE_ZP_IND_Y;
constexpr address_mode IZP = MODE_ZP_IND;
constexpr address_mode IND = MODE_ABS_IND;
constexpr address_mode IAX = MODE_ABS_X_IND;
constexpr address_mode REL = MODE_RELATIVE;
constexpr address_mode ZPR = MODE_ZP_RELATIVE;

// Short names of the marks: +p, +t+p, +d, +p+d.
constexpr uint8_t NO = 0;
constexpr uint8_t PG = MARK_PAGE;
constexpr uint8_t TP = MARK_TAKEN | MARK_PAGE;
constexpr uint8_t DC = MARK_DECIMAL;
constexpr uint8_t PD = MARK_PAGE | MARK_DECIMAL;

// NOP1, NOP2 and NOP3 are the undefined opcodes, executed as no-operations of
// 1, 2 and 3 bytes; NOP2 is listed with a 2-byte mode and NOP3 with a 3-byte
// one, although neither reads its operand bytes.
// clang-format off
constexpr const char* mnemonic_grid[256] = {
//    _0     _1     _2     _3     _4     _5     _6     _7     _8     _9     _A     _B     _C     _D     _E     _F
    "BRK", "ORA", "NOP2","NOP1","TSB", "ORA", "ASL", "RMB0","PHP", "ORA", "ASL", "NOP1","TSB", "ORA", "ASL", "BBR0", // 0_
    "BPL", "ORA", "ORA", "NOP1","TRB", "ORA", "ASL", "RMB1","CLC", "ORA", "INC", "NOP1","TRB", "ORA", "ASL", "BBR1", // 1_
    "JSR", "AND", "NOP2","NOP1","BIT", "AND", "ROL", "RMB2","PLP", "AND", "ROL", "NOP1","BIT", "AND", "ROL", "BBR2", // 2_
    "BMI", "AND", "AND", "NOP1","BIT", "AND", "ROL", "RMB3","SEC", "AND", "DEC", "NOP1","BIT", "AND", "ROL", "BBR3", // 3_
    "RTI", "EOR", "NOP2","NOP1","NOP2","EOR", "LSR", "RMB4","PHA", "EOR", "LSR", "NOP1","JMP", "EOR", "LSR", "BBR4", // 4_
    "BVC", "EOR", "EOR", "NOP1","NOP2","EOR", "LSR", "RMB5","CLI", "EOR", "PHY", "NOP1","NOP3","EOR", "LSR", "BBR5", // 5_
    "RTS", "ADC", "NOP2","NOP1","STZ", "ADC", "ROR", "RMB6","PLA", "ADC", "ROR", "NOP1","JMP", "ADC", "ROR", "BBR6", // 6_
    "BVS", "ADC", "ADC", "NOP1","STZ", "ADC", "ROR", "RMB7","SEI", "ADC", "PLY", "NOP1","JMP", "ADC", "ROR", "BBR7", // 7_
    "BRA", "STA", "NOP2","NOP1","STY", "STA", "STX", "SMB0","DEY", "BIT", "TXA", "NOP1","STY", "STA", "STX", "BBS0", // 8_
    "BCC", "STA", "STA", "NOP1","STY", "STA", "STX", "SMB1","TYA", "STA", "TXS", "NOP1","STZ", "STA", "STZ", "BBS1", // 9_
    "LDY", "LDA", "LDX", "NOP1","LDY", "LDA", "LDX", "SMB2","TAY", "LDA", "TAX", "NOP1","LDY", "LDA", "LDX", "BBS2", // A_
    "BCS", "LDA", "LDA", "NOP1","LDY", "LDA", "LDX", "SMB3","CLV", "LDA", "TSX", "NOP1","LDY", "LDA", "LDX", "BBS3", // B_
    "CPY", "CMP", "NOP2","NOP1","CPY", "CMP", "DEC", "SMB4","INY", "CMP", "DEX", "NOP1","CPY", "CMP", "DEC", "BBS4", // C_
    "BNE", "CMP", "CMP", "NOP1","NOP2","CMP", "DEC", "SMB5","CLD", "CMP", "PHX", "NOP1","NOP3","CMP", "DEC", "BBS5", // D_
    "CPX", "SBC", "NOP2","NOP1","CPX", "SBC", "INC", "SMB6","INX", "SBC", "NOP", "NOP1","CPX", "SBC", "INC", "BBS6", // E_
    "BEQ", "SBC", "SBC", "NOP1","NOP2","SBC", "INC", "SMB7","SED", "SBC", "PLX", "NOP1","NOP3","SBC", "INC", "BBS7", // F_
};

constexpr address_mode mode_grid[256] = {
//   _0   _1   _2   _3   _4   _5   _6   _7   _8   _9   _A   _B   _C   _D   _E   _F
    IMP, IZX, IMM, IMP, ZP_, ZP_, ZP_, ZP_, IMP, IMM, IMP, IMP, ABS, ABS, ABS, ZPR, // 0_
    REL, IZY, IZP, IMP, ZP_, ZPX, ZPX, ZP_, IMP, ABY, IMP, IMP, ABS, ABX, ABX, ZPR, // 1_
    ABS, IZX, IMM, IMP, ZP_, ZP_, ZP_, ZP_, IMP, IMM, IMP, IMP, ABS, ABS, ABS, ZPR, // 2_
    REL, IZY, IZP, IMP, ZPX, ZPX, ZPX, ZP_, IMP, ABY, IMP, IMP, ABX, ABX, ABX, ZPR, // 3_
    IMP, IZX, IMM, IMP, IMM, ZP_, ZP_, ZP_, IMP, IMM, IMP, IMP, ABS, ABS, ABS, ZPR, // 4_
    REL, IZY, IZP, IMP, IMM, ZPX, ZPX, ZP_, IMP, ABY, IMP, IMP, ABS, ABX, ABX, ZPR, // 5_
    IMP, IZX, IMM, IMP, ZP_, ZP_, ZP_, ZP_, IMP, IMM, IMP, IMP, IND, ABS, ABS, ZPR, // 6_
    REL, IZY, IZP, IMP, ZPX, ZPX, ZPX, ZP_, IMP, ABY, IMP, IMP, IAX, ABX, ABX, ZPR, // 7_
    REL, IZX, IMM, IMP, ZP_, ZP_, ZP_, ZP_, IMP, IMM, IMP, IMP, ABS, ABS, ABS, ZPR, // 8_
    REL, IZY, IZP, IMP, ZPX, ZPX, ZPY, ZP_, IMP, ABY, IMP, IMP, ABS, ABX, ABX, ZPR, // 9_
    IMM, IZX, IMM, IMP, ZP_, ZP_, ZP_, ZP_, IMP, IMM, IMP, IMP, ABS, ABS, ABS, ZPR, // A_
    REL, IZY, IZP, IMP, ZPX, ZPX, ZPY, ZP_, IMP, ABY, IMP, IMP, ABX, ABX, ABY, ZPR, // B_
    IMM, IZX, IMM, IMP, ZP_, ZP_, ZP_, ZP_, IMP, IMM, IMP, IMP, ABS, ABS, ABS, ZPR, // C_
    REL, IZY, IZP, IMP, IMM, ZPX, ZPX, ZP_, IMP, ABY, IMP, IMP, ABS, ABX, ABX, ZPR, // D_
    IMM, IZX, IMM, IMP, ZP_, ZP_, ZP_, ZP_, IMP, IMM, IMP, IMP, ABS, ABS, ABS, ZPR, // E_
    REL, IZY, IZP, IMP, IMM, ZPX, ZPX, ZP_, IMP, ABY, IMP, IMP, ABS, ABX, ABX, ZPR, // F_
};

// Base counts. The ones that look like misprints are the machine's own: the
// shifts and rotates in abs,X take 7 with or without a page crossing, 0x44,
// 0x54, 0xD4 and 0xF4 take 2, 0x5C, 0xDC and 0xFC take 2, and the stores in
// abs,X, abs,Y and (zp),Y take 5, 5 and 6 whatever the crossing.
constexpr uint8_t cycle_grid[256] = {
//  _0 _1 _2 _3 _4 _5 _6 _7 _8 _9 _A _B _C _D _E _F
    7, 6, 2, 1, 5, 3, 5, 5, 3, 2, 2, 1, 6, 4, 6, 5, // 0_
    2, 5, 5, 1, 5, 4, 6, 5, 2, 4, 2, 1, 6, 4, 7, 5, // 1_
    6, 6, 2, 1, 3, 3, 5, 5, 4, 2, 2, 1, 4, 4, 6, 5, // 2_
    2, 5, 5, 1, 4, 4, 6, 5, 2, 4, 2, 1, 4, 4, 7, 5, // 3_
    6, 6, 2, 1, 2, 3, 5, 5, 3, 2, 2, 1, 3, 4, 6, 5, // 4_
    2, 5, 5, 1, 2, 4, 6, 5, 2, 4, 3, 1, 2, 4, 7, 5, // 5_
    6, 6, 2, 1, 3, 3, 5, 5, 4, 2, 2, 1, 6, 4, 6, 5, // 6_
    2, 5, 5, 1, 4, 4, 6, 5, 2, 4, 4, 1, 6, 4, 7, 5, // 7_
    3, 6, 2, 1, 3, 3, 3, 5, 2, 2, 2, 1, 4, 4, 4, 5, // 8_
    2, 6, 5, 1, 4, 4, 4, 5, 2, 5, 2, 1, 4, 5, 5, 5, // 9_
    2, 6, 2, 1, 3, 3, 3, 5, 2, 2, 2, 1, 4, 4, 4, 5, // A_
    2, 5, 5, 1, 4, 4, 4, 5, 2, 4, 2, 1, 4, 4, 4, 5, // B_
    2, 6, 2, 1, 3, 3, 5, 5, 2, 2, 2, 1, 4, 4, 6, 5, // C_
    2, 5, 5, 1, 2, 4, 6, 5, 2, 4, 3, 1, 2, 4, 7, 5, // D_
    2, 6, 2, 1, 3, 3, 5, 5, 2, 2, 2, 1, 4, 4, 6, 5, // E_
    2, 5, 5, 1, 2, 4, 6, 5, 2, 4, 4, 1, 2, 4, 7, 5, // F_
};

// BRA (0x80) is always taken, so its 3 already holds the taken cycle: +p only.
constexpr uint8_t mark_grid[256] = {
//  _0  _1  _2  _3  _4  _5  _6  _7  _8  _9  _A  _B  _C  _D  _E  _F
    NO, NO, NO, NO, NO, NO, NO, NO, NO, NO, NO, NO, NO, NO, NO, TP, // 0_
    TP, PG, NO, NO, NO, NO, NO, NO, NO, PG, NO, NO, NO, PG, NO, TP, // 1_
    NO, NO, NO, NO, NO, NO, NO, NO, NO, NO, NO, NO, NO, NO, NO, TP, // 2_
    TP, PG, NO, NO, NO, NO, NO, NO, NO, PG, NO, NO, PG, PG, NO, TP, // 3_
    NO, NO, NO, NO, NO, NO, NO, NO, NO, NO, NO, NO, NO, NO, NO, TP, // 4_
    TP, PG, NO, NO, NO, NO, NO, NO, NO, PG, NO, NO, NO, PG, NO, TP, // 5_
    NO, DC, NO, NO, NO, DC, NO, NO, NO, DC, NO, NO, NO, DC, NO, TP, // 6_
    TP, PD, DC, NO, NO, DC, NO, NO, NO, PD, NO, NO, NO, PD, NO, TP, // 7_
    PG, NO, NO, NO, NO, NO, NO, NO, NO, NO, NO, NO, NO, NO, NO, TP, // 8_
    TP, NO, NO, NO, NO, NO, NO, NO, NO, NO, NO, NO, NO, NO, NO, TP, // 9_
    NO, NO, NO, NO, NO, NO, NO, NO, NO, NO, NO, NO, NO, NO, NO, TP, // A_
    TP, PG, NO, NO, NO, NO, NO, NO, NO, PG, NO, NO, PG, PG, PG, TP, // B_
    NO, NO, NO, NO, NO, NO, NO, NO, NO, NO, NO, NO, NO, NO, NO, TP, // C_
    TP, PG, NO, NO, NO, NO, NO, NO, NO, PG, NO, NO, NO, PG, NO, TP, // D_
    NO, DC, NO, NO, NO, DC, NO, NO, NO, DC, NO, NO, NO, DC, NO, TP, // E_
    TP, PD, DC, NO, NO, DC, NO, NO, NO, PD, NO, NO, NO, PD, NO, TP, // F_
};
// clang-format on

// Returns the instruction length that an addressing mode gives.
constexpr uint8_t mode_length(address_mode mode)
{
    switch (mode) {
        case MODE_IMPLIED:
            return 1;
        case MODE_ABS:
        case MODE_ABS_X:
        case MODE_ABS_Y:
        case MODE_ABS_IND:
        case MODE_ABS_X_IND:
        case MODE_ZP_RELATIVE:
            return 3;
        default:
            return 2;
    }
}

// The operations by name, the bit instructions without their bit number; every
// operation but OP_UNDEFINED once.
struct operation_name {
    operation_kind operation;
    const char* name;
};

// clang-format off
constexpr operation_name operation_names[] = {
    {OP_LDA, "LDA"}, {OP_LDX, "LDX"}, {OP_LDY, "LDY"}, {OP_STA, "STA"}, {OP_STX, "STX"},
    {OP_STY, "STY"}, {OP_STZ, "STZ"}, {OP_ORA, "ORA"}, {OP_AND, "AND"}, {OP_EOR, "EOR"},
    {OP_ADC, "ADC"}, {OP_SBC, "SBC"}, {OP_CMP, "CMP"}, {OP_CPX, "CPX"}, {OP_CPY, "CPY"},
    {OP_BIT, "BIT"}, {OP_ASL, "ASL"}, {OP_LSR, "LSR"}, {OP_ROL, "ROL"}, {OP_ROR, "ROR"},
    {OP_INC, "INC"}, {OP_DEC, "DEC"}, {OP_TSB, "TSB"}, {OP_TRB, "TRB"}, {OP_TAX, "TAX"},
    {OP_TAY, "TAY"}, {OP_TXA, "TXA"}, {OP_TYA, "TYA"}, {OP_TSX, "TSX"}, {OP_TXS, "TXS"},
    {OP_INX, "INX"}, {OP_INY, "INY"}, {OP_DEX, "DEX"}, {OP_DEY, "DEY"}, {OP_CLC, "CLC"},
    {OP_SEC, "SEC"}, {OP_CLI, "CLI"}, {OP_SEI, "SEI"}, {OP_CLV, "CLV"}, {OP_CLD, "CLD"},
    {OP_SED, "SED"}, {OP_NOP, "NOP"}, {OP_PHA, "PHA"}, {OP_PHX, "PHX"}, {OP_PHY, "PHY"},
    {OP_PHP, "PHP"}, {OP_PLA, "PLA"}, {OP_PLX, "PLX"}, {OP_PLY, "PLY"}, {OP_PLP, "PLP"},
    {OP_JMP, "JMP"}, {OP_JSR, "JSR"}, {OP_RTS, "RTS"}, {OP_RTI, "RTI"}, {OP_BRK, "BRK"},
    {OP_BRA, "BRA"}, {OP_BPL, "BPL"}, {OP_BMI, "BMI"}, {OP_BVC, "BVC"}, {OP_BVS, "BVS"},
    {OP_BCC, "BCC"}, {OP_BCS, "BCS"}, {OP_BNE, "BNE"}, {OP_BEQ, "BEQ"}, {OP_RMB, "RMB"},
    {OP_SMB, "SMB"}, {OP_BBR, "BBR"}, {OP_BBS, "BBS"},
};
// clang-format on

// Tells whether every operation but OP_UNDEFINED has exactly one name.
constexpr bool every_operation_named()
{
    for (int o = 0; o < OP_UNDEFINED; ++o) {
        int names = 0;
        for (const operation_name& entry : operation_names)
            names += entry.operation == o;
        if (names != 1)
            return false;
    }
    return sizeof operation_names / sizeof operation_names[0] == OP_UNDEFINED;
}
static_assert(every_operation_named(), "an operation has no name or two");

// Returns the operation of a mnemonic of the grid, at compile time: its first
// three letters name it, and NOP with a byte count is an undefined opcode. A
// mnemonic that names no operation gives OP_UNDEFINED + 1, which the check
// below refuses.
constexpr operation_kind operation_of(const char* mnemonic)
{
    bool numbered = mnemonic[3] != '\0';
    for (const operation_name& entry : operation_names) {
        const char* name = entry.name;
        if (name[0] != mnemonic[0] || name[1] != mnemonic[1] || name[2] != mnemonic[2])
            continue;
        operation_kind o = entry.operation;
        if (!numbered)
            return o;
        if (o == OP_NOP)
            return OP_UNDEFINED;
        if (o == OP_RMB || o == OP_SMB || o == OP_BBR || o == OP_BBS)
            return o;
    }
    return static_cast<operation_kind>(OP_UNDEFINED + 1);
}

// Tells whether every mnemonic of the grid names an operation.
constexpr bool every_mnemonic_known()
{
    for (const char* mnemonic : mnemonic_grid) {
        if (operation_of(mnemonic) > OP_UNDEFINED)
            return false;
    }
    return true;
}
static_assert(every_mnemonic_known(), "a mnemonic of the grid names no operation");

// clang-format off
// Returns how an operation uses the byte of its addressing mode.
constexpr operand_access access_of(operation_kind operation)
{
    switch (operation) {
        case OP_LDA: case OP_LDX: case OP_LDY: case OP_ORA: case OP_AND: case OP_EOR:
        case OP_ADC: case OP_SBC: case OP_CMP: case OP_CPX: case OP_CPY: case OP_BIT:
        case OP_BBR: case OP_BBS:
            return ACCESS_READ;
        case OP_STA: case OP_STX: case OP_STY: case OP_STZ:
            return ACCESS_WRITE;
        case OP_ASL: case OP_LSR: case OP_ROL: case OP_ROR: case OP_INC: case OP_DEC:
        case OP_TSB: case OP_TRB: case OP_RMB: case OP_SMB:
            return ACCESS_MODIFY;
        default:
            return ACCESS_NONE;
    }
}

// Returns where control goes after an operation in an addressing mode.
constexpr control_flow flow_of(operation_kind operation, address_mode mode)
{
    switch (operation) {
        case OP_BPL: case OP_BMI: case OP_BVC: case OP_BVS: case OP_BCC: case OP_BCS:
        case OP_BNE: case OP_BEQ: case OP_BBR: case OP_BBS:
            return FLOW_BRANCH;
        case OP_BRA:
            return FLOW_JUMP;
        case OP_JMP:
            return mode == MODE_ABS ? FLOW_JUMP : FLOW_COMPUTED;
        case OP_JSR:
            return FLOW_CALL;
        case OP_RTS: case OP_RTI: case OP_BRK:
            return FLOW_COMPUTED;
        default:
            return FLOW_NEXT;
    }
}
// clang-format on

// Tells whether the translator gives an operation a block: every CMOS
// instruction but BRK; never the bit instructions or the undefined opcodes.
constexpr uint8_t is_translatable(operation_kind operation)
{
    return operation != OP_BRK && operation != OP_RMB && operation != OP_SMB &&
           operation != OP_BBR && operation != OP_BBS && operation != OP_UNDEFINED;
}

} // namespace

#define OPCODE_CELL(i)                                                                             \
    {                                                                                              \
        mnemonic_grid[i], operation_of(mnemonic_grid[i]), mode_grid[i],                            \
            access_of(operation_of(mnemonic_grid[i])),                                             \
            flow_of(operation_of(mnemonic_grid[i]), mode_grid[i]), mode_length(mode_grid[i]),      \
            cycle_grid[i], mark_grid[i], is_translatable(operation_of(mnemonic_grid[i]))           \
    }
#define OPCODE_ROW(r)                                                                              \
    OPCODE_CELL(r + 0x0), OPCODE_CELL(r + 0x1), OPCODE_CELL(r + 0x2), OPCODE_CELL(r + 0x3),        \
        OPCODE_CELL(r + 0x4), OPCODE_CELL(r + 0x5), OPCODE_CELL(r + 0x6), OPCODE_CELL(r + 0x7),    \
        OPCODE_CELL(r + 0x8), OPCODE_CELL(r + 0x9), OPCODE_CELL(r + 0xA), OPCODE_CELL(r + 0xB),    \
        OPCODE_CELL(r + 0xC), OPCODE_CELL(r + 0xD), OPCODE_CELL(r + 0xE), OPCODE_CELL(r + 0xF)

constinit const opcode_info opcode_table[256] = {
    OPCODE_ROW(0x00), OPCODE_ROW(0x10), OPCODE_ROW(0x20), OPCODE_ROW(0x30),
    OPCODE_ROW(0x40), OPCODE_ROW(0x50), OPCODE_ROW(0x60), OPCODE_ROW(0x70),
    OPCODE_ROW(0x80), OPCODE_ROW(0x90), OPCODE_ROW(0xA0), OPCODE_ROW(0xB0),
    OPCODE_ROW(0xC0), OPCODE_ROW(0xD0), OPCODE_ROW(0xE0), OPCODE_ROW(0xF0),
};

#undef OPCODE_ROW
#undef OPCODE_CELL

// Returns the static successors of one instruction: the next address unless
// control always leaves, and the target that a branch, JMP abs, BRA or JSR
// names in its bytes (a branch offset counts from the address after it).
static_successors successors_of(uint16_t address, uint8_t opcode, uint8_t op1, uint8_t op2)
{
    const opcode_info& info = opcode_table[opcode];
    static_successors s{};
    s.next = static_cast<uint16_t>(address + info.length);
    s.has_next = info.flow == FLOW_NEXT || info.flow == FLOW_BRANCH || info.flow == FLOW_CALL;
    s.has_target = info.flow == FLOW_BRANCH || info.flow == FLOW_JUMP || info.flow == FLOW_CALL;
    if (info.mode == MODE_RELATIVE) {
        s.target = static_cast<uint16_t>(address + 2 + static_cast<int8_t>(op1));
    } else if (info.mode == MODE_ZP_RELATIVE) {
        s.target = static_cast<uint16_t>(address + 3 + static_cast<int8_t>(op2));
    } else if (s.has_target) {
        s.target = static_cast<uint16_t>(op1 | (op2 << 8));
    }
    return s;
}

// Tells whether an implied-mode opcode works on the accumulator ("ASL A").
static bool is_accumulator_form(const opcode_info& info)
{
    return info.mode == MODE_IMPLIED && info.access == ACCESS_MODIFY;
}

// Writes the disassembly of one instruction, for example "LDA $12,X" or
// "BNE $8022" (branch targets resolved from the instruction's address).
char* disassemble(char* out, int out_bytes, uint16_t address, uint8_t opcode, uint8_t op1,
                  uint8_t op2)
{
    if (out_bytes <= 0)
        return out;
    const opcode_info& info = opcode_table[opcode];
    const char* name = info.mnemonic;
    unsigned word = op1 | (op2 << 8);
    unsigned size = static_cast<unsigned>(out_bytes);
    switch (info.mode) {
        case MODE_IMPLIED:
            if (is_accumulator_form(info))
                std::snprintf(out, size, "%s A", name);
            else
                std::snprintf(out, size, "%s", name);
            break;
        case MODE_IMMEDIATE:
            std::snprintf(out, size, "%s #$%02X", name, op1);
            break;
        case MODE_ZP:
            std::snprintf(out, size, "%s $%02X", name, op1);
            break;
        case MODE_ZP_X:
            std::snprintf(out, size, "%s $%02X,X", name, op1);
            break;
        case MODE_ZP_Y:
            std::snprintf(out, size, "%s $%02X,Y", name, op1);
            break;
        case MODE_ABS:
            std::snprintf(out, size, "%s $%04X", name, word);
            break;
        case MODE_ABS_X:
            std::snprintf(out, size, "%s $%04X,X", name, word);
            break;
        case MODE_ABS_Y:
            std::snprintf(out, size, "%s $%04X,Y", name, word);
            break;
        case MODE_ZP_X_IND:
            std::snprintf(out, size, "%s ($%02X,X)", name, op1);
            break;
        case MODE_ZP_IND_Y:
            std::snprintf(out, size, "%s ($%02X),Y", name, op1);
            break;
        case MODE_ZP_IND:
            std::snprintf(out, size, "%s ($%02X)", name, op1);
            break;
        case MODE_ABS_IND:
            std::snprintf(out, size, "%s ($%04X)", name, word);
            break;
        case MODE_ABS_X_IND:
            std::snprintf(out, size, "%s ($%04X,X)", name, word);
            break;
        case MODE_RELATIVE: {
            unsigned target =
                (address + 2u + static_cast<unsigned>(static_cast<int8_t>(op1))) & 0xFFFFu;
            std::snprintf(out, size, "%s $%04X", name, target);
            break;
        }
        case MODE_ZP_RELATIVE: {
            unsigned target =
                (address + 3u + static_cast<unsigned>(static_cast<int8_t>(op2))) & 0xFFFFu;
            std::snprintf(out, size, "%s $%02X,$%04X", name, op1, target);
            break;
        }
    }
    return out;
}
