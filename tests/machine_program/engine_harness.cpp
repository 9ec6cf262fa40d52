// Host side of the engine tests and benchmark: the test image in the emulator
// (run by machine_run_until of its empty translation: the interpreter with the
// run loop's NMI schedule), routine calls through a trap, the image's names from
// its debug file, and positions and moves shared with the relay's rules.
#include "engine_harness.h"
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>
#include "machine_core/bus.h"
#include "machine_core/cpu.h"
#include "machine_core/interpreter.h"

// Finds the key= of a whole field (after a comma or a tab) and returns its value.
std::string debug_field(const char* line, const char* key)
{
    std::string pattern = std::string(key) + "=";
    const char* at = strstr(line, pattern.c_str());
    // A hit inside a longer key does not count. Looking for id in "mid=4,id=7", the first hit
    // follows an 'm', so the search moves on to the one after the comma. A hit at the very start
    // of the line is accepted.
    while (at != nullptr && at != line && at[-1] != ',' && at[-1] != '\t') {
        at = strstr(at + 1, pattern.c_str());
    }
    if (at == nullptr) {
        return "";
    }
    at += pattern.size();
    // A quoted value runs to the closing quote, so it may hold commas. Without a closing quote the
    // field counts as absent.
    if (*at == '"') {
        const char* end = strchr(at + 1, '"');
        return end ? std::string(at + 1, end) : "";
    }
    const char* end = at;
    while (*end != 0 && *end != ',' && *end != '\n') {
        end++;
    }
    return std::string(at, end);
}

// The labels and equates of the modules' outer scopes in the debug file (ld65
// --dbgfile): each module lists the names it includes, so a name that two
// modules give different values is left out. Read once, on the first use.
static const std::map<std::string, uint16_t>& image_names()
{
    static std::map<std::string, uint16_t> names;
    static bool read = false;
    if (read) {
        return names;
    }
    // Set before the file is opened, so a failed open is not tried again: later calls get the same
    // empty map, which engine_boot reports as failure.
    read = true;
    FILE* f = fopen(ENGINE_TEST_DBGFILE, "r");
    if (!f) {
        return names;
    }
    std::set<std::string> outer_scopes;
    // Symbols are gathered first and filtered after the whole file is read, so a sym line may come
    // before the scope line it refers to.
    std::vector<std::pair<std::string, std::pair<std::string, uint16_t>>> symbols;
    char line[4096];
    while (fgets(line, sizeof line, f)) {
        if (strncmp(line, "scope\t", 6) == 0 && debug_field(line, "parent").empty()) {
            outer_scopes.insert(debug_field(line, "id"));
        } else if (strncmp(line, "sym\t", 4) == 0) {
            std::string type = debug_field(line, "type");
            std::string value = debug_field(line, "val");
            if ((type == "lab" || type == "equ") && !value.empty()) {
                // Base 0 lets the text choose the base: "0x1F" gives 31 and "31" does too. The
                // cast keeps the low 16 bits.
                uint16_t v = static_cast<uint16_t>(strtol(value.c_str(), nullptr, 0));
                symbols.push_back({debug_field(line, "scope"), {debug_field(line, "name"), v}});
            }
        }
    }
    fclose(f);
    std::set<std::string> ambiguous;
    for (const auto& [scope, symbol] : symbols) {
        if (!outer_scopes.count(scope)) {
            continue;
        }
        // insert keeps the first value of a name. Meeting the same value again is harmless; only a
        // different one makes the name ambiguous.
        auto [it, added] = names.insert(symbol);
        if (!added && it->second != symbol.second) {
            ambiguous.insert(symbol.first);
        }
    }
    // Erased only after the loop. With the values 1, 2, 1 for one name, erasing at the 2 would let
    // the last 1 put the name back.
    for (const std::string& name : ambiguous) {
        names.erase(name);
    }
    return names;
}

uint16_t engine_label(const char* name)
{
    const std::map<std::string, uint16_t>& names = image_names();
    auto it = names.find(name);
    return it == names.end() ? 0 : it->second;
}

// These are set before main. The map lives in a function-local static, so the first engine_label
// call builds it, whichever source file's constants are initialised first. Without the debug file
// they are all 0.
const uint16_t ZP_MV_FROM = engine_label("mv_from");
const uint16_t ZP_MV_TO = engine_label("mv_to");
const uint16_t ZP_MV_PROMO = engine_label("mv_promo");
const uint16_t ZP_SEARCH_MODE = engine_label("search_mode");
const uint16_t ZP_BEST_FROM = engine_label("best_from");
const uint16_t ZP_BEST_TO = engine_label("best_to");
const uint16_t ZP_BEST_PROMO = engine_label("best_promo");
const uint16_t ZP_LEGAL_COUNT = engine_label("legal_count");
const uint16_t RAM_LEGAL_LIST = engine_label("legal_list");
const uint16_t RAM_PERFT_COUNT = engine_label("perft_count");
const uint16_t ZP_HASH = engine_label("hz");
const uint16_t RAM_TEST_STOP = engine_label("TEST_STOP");
const uint16_t RAM_TEST_HIT = engine_label("TEST_HIT");

bool engine_boot()
{
    if (image_names().empty() || !load_rom_image(fopen(ENGINE_TEST_ROM, "rb"))) {
        return false;
    }
    load_module_image(nullptr);
    machine_power_on();
    uint16_t idle = engine_label("test_idle");
    // The pc is compared only between slices, so a slice has to end on the idle label itself.
    // After 100 slices of 10000 cycles, about a million, the boot counts as failed.
    for (int i = 0; i < 100 && cpu_state.pc != idle; i++) {
        machine_run_until(cpu_state.cycles + 10000);
    }
    return cpu_state.pc == idle;
}

// Sets the registers and the stack for a JSR-like entry that returns to the trap.
static void enter_routine(uint16_t address, uint8_t a, uint8_t x)
{
    // RTS pulls the low byte, then the high byte, and adds 1, so the stack holds the trap address
    // less one. For a trap at C000 that is BF at 01FF and FF at 01FE, with S at FD just below
    // them. Setting S afresh also drops whatever an unfinished call left on the stack.
    uint16_t back = static_cast<uint16_t>(engine_label("test_trap") - 1);
    machine_memory[0x01FF] = static_cast<uint8_t>(back >> 8);
    machine_memory[0x01FE] = static_cast<uint8_t>(back & 0xFF);
    cpu_state.s = 0xFD;
    cpu_state.a = a;
    cpu_state.x = x;
    cpu_state.y = 0;
    cpu_state.pc = address;
}

static call_result finish(bool returned, uint64_t start)
{
    // The registers and flags are the routine's results only when returned is true; after a
    // timeout they are whatever it was working with.
    return call_result{returned,   cpu_state.cycles - start, cpu_state.a, cpu_state.x, cpu_state.y,
                       cpu_state.p};
}

call_result engine_call(const char* name, uint8_t a, uint8_t x, uint64_t limit_cycles,
                        uint64_t slice_cycles)
{
    uint16_t trap = engine_label("test_trap");
    uint64_t start = cpu_state.cycles;
    enter_routine(engine_label(name), a, x);
    // The trap and the limit are checked only between slices, so a call can run past limit_cycles
    // by about one slice. A name the image lacks resolves to address 0, so callers must pass an
    // existing label.
    while (cpu_state.pc != trap && cpu_state.cycles - start < limit_cycles) {
        machine_run_until(cpu_state.cycles + slice_cycles);
    }
    return finish(cpu_state.pc == trap, start);
}

call_result engine_step_call(const char* name, uint8_t a, uint8_t x, uint64_t limit_cycles,
                             step_hook hook)
{
    uint16_t trap = engine_label("test_trap");
    uint64_t start = cpu_state.cycles;
    enter_routine(engine_label(name), a, x);
    while (cpu_state.pc != trap && cpu_state.cycles - start < limit_cycles) {
        // The hook sees the entry address first and is not called for the trap, because the loop
        // ends there. With a check after every instruction, the cycle count stops right at the
        // return.
        if (hook) {
            hook(cpu_state.pc, cpu_state.cycles);
        }
        interpret_one();
    }
    // Stepping takes no NMI: move the schedule past the present so that the
    // next run does not take a burst of overdue ones.
    next_nmi_cycle = (cpu_state.cycles / NMI_PERIOD + 1) * NMI_PERIOD;
    return finish(cpu_state.pc == trap, start);
}

void engine_start(const char* name, uint8_t a, uint8_t x)
{
    // All progress is kept in cpu_state, so engine_run_for can be called repeatedly and the caller
    // can change memory cells in between.
    enter_routine(engine_label(name), a, x);
}

bool engine_run_for(uint64_t cycles, uint64_t slice_cycles)
{
    uint16_t trap = engine_label("test_trap");
    uint64_t end = cpu_state.cycles + cycles;
    while (cpu_state.pc != trap && cpu_state.cycles < end) {
        uint64_t next = cpu_state.cycles + slice_cycles;
        // The last slice is cut at end: 50000 cycles in slices of 20000 run as 20000, 20000 and
        // 10000.
        machine_run_until(next < end ? next : end);
    }
    return cpu_state.pc == trap;
}

void engine_set_position(const relay_board& board)
{
    engine_call("board_clear", 0, 0, 1000000);
    for (int sq = 0; sq < 64; sq++) {
        int piece = board.squares[sq];
        if (piece) {
            engine_call("board_put", machine_piece_code(piece), machine_square_of(sq), 1000000);
        }
    }
    // The castling bits are copied unchanged in both directions, so relay and program must share
    // one bit layout. The en passant square of the relay board is not passed on.
    machine_memory[RAM_CASTLING] = static_cast<uint8_t>(board.castling);
    // The two sides count opposite ways: non-zero in the relay is 0 in the program.
    // engine_get_position turns it back.
    machine_memory[RAM_SIDE] = board.side ? 0 : SIDE_BLACK;
}

void engine_get_position(relay_board* board)
{
    for (int sq = 0; sq < 64; sq++) {
        board->squares[sq] = relay_piece_of(machine_memory[RAM_BOARD + machine_square_of(sq)]);
    }
    board->side = machine_memory[RAM_SIDE] ? 0 : 1;
    board->castling = machine_memory[RAM_CASTLING];
    board->ep = -1;
}

static bool move_less(const relay_move& a, const relay_move& b)
{
    if (a.from != b.from) {
        return a.from < b.from;
    }
    if (a.to != b.to) {
        return a.to < b.to;
    }
    // The promotion piece decides last, giving the promotions of one pawn move a fixed order.
    // Equal moves compare false both ways, as std::sort requires.
    return a.promo < b.promo;
}

std::vector<relay_move> engine_legal_moves()
{
    engine_call("gen_legal", 0, 0, 10000000);
    std::vector<relay_move> moves;
    int count = machine_memory[ZP_LEGAL_COUNT];
    for (int i = 0; i < count; i++) {
        // Entries are 4 bytes apart, so entry 3 starts at byte 12; only from, to and promotion are
        // read. Squares are converted before sorting, so the order follows the relay's numbering.
        const uint8_t* e = machine_memory + RAM_LEGAL_LIST + 4 * i;
        moves.push_back(relay_move{static_cast<uint8_t>(relay_square_of(e[0])),
                                   static_cast<uint8_t>(relay_square_of(e[1])), e[2]});
    }
    std::sort(moves.begin(), moves.end(), move_less);
    return moves;
}

std::vector<relay_move> relay_legal_moves(const relay_board& board)
{
    relay_move list[MOVE_LIST_CAPACITY];
    int n = legal_moves(&board, list);
    std::vector<relay_move> moves(list, list + n);
    std::sort(moves.begin(), moves.end(), move_less);
    return moves;
}

uint64_t relay_perft(const relay_board& board, int depth)
{
    relay_move list[MOVE_LIST_CAPACITY];
    int n = legal_moves(&board, list);
    // The last ply is counted from the list length without playing its moves: the starting
    // position at depth 1 gives 20. Depth 0 gives the same count, not 1.
    if (depth <= 1) {
        return static_cast<uint64_t>(n);
    }
    uint64_t total = 0;
    for (int i = 0; i < n; i++) {
        // Each move is played on a fresh copy, so nothing has to be undone before the next one.
        relay_board next = board;
        make_move(&next, &list[i]);
        total += relay_perft(next, depth - 1);
    }
    return total;
}

uint32_t read_u32(uint16_t address)
{
    // Low byte first: 01 02 00 00 reads as 513. Each byte is widened before shifting, since a byte
    // of 0x80 or more shifted by 24 would not fit a signed int.
    return static_cast<uint32_t>(machine_memory[address]) |
           static_cast<uint32_t>(machine_memory[address + 1]) << 8 |
           static_cast<uint32_t>(machine_memory[address + 2]) << 16 |
           static_cast<uint32_t>(machine_memory[address + 3]) << 24;
}

int16_t read_i16(uint16_t address)
{
    // The cast brings back the sign: FF FF is 65535 as an int and becomes -1.
    return static_cast<int16_t>(machine_memory[address] | machine_memory[address + 1] << 8);
}
