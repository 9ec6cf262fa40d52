// rom_translator's own state and steps: the ROM image being translated, the
// entry set built from its roots, and the emitters that write machine_run_until
// with its tables as C++ source. A host program run by the build, never delivered.
#pragma once
#include <cstdint>
#include <cstdio>

// Room for every 16-bit address: the entry list keeps each address once.
constexpr uint32_t ENTRY_LIST_MAX = 65536;

// The image being translated: byte i is the byte at 0x8000 + i.
extern uint8_t rom_image[32768];
extern const char* rom_image_name;

// The entry set: 1 at every address that gets a translated block.
extern uint8_t entry_set[65536];
extern uint32_t entry_count;

// Roots read from the entry list file, each address once, in the order first listed.
extern uint16_t listed_roots[ENTRY_LIST_MAX];
extern uint32_t listed_root_count;

// Counts gathered while emitting, printed as the build's statistics line.
struct translation_stats {
    uint32_t label_roots;
    uint32_t table_roots;
    uint32_t handovers;
    uint32_t handover_addresses;
    uint32_t computed_transfers;
    uint32_t calls_out_of_rom;
    uint32_t opcodes_used;
    uint32_t predicted_returns;
};
extern translation_stats stats;

// Returns the byte at a ROM address (0x8000-0xFFFF) of the image.
inline uint8_t rom_byte(uint32_t address)
{
    return rom_image[(address - 0x8000) & 0x7FFF];
}

// Reads the entry list file: one address per line (0x8013, $8013 or 8013),
// '#' starts a comment. Returns 0 when the file cannot be read or holds a bad line.
int read_entry_list(const char* path);

// Reads an ld65 -Ln label file and keeps its ROM addresses as candidate roots.
// Returns 0 when the file cannot be read.
int read_label_file(const char* path);

// Builds the entry set: the closure over static successors of the vector
// targets, the listed roots and the label roots that are not data. Ends the
// program with a message (exit status 1) when its work list fills.
void build_entry_set(bool empty);

// Writes the whole generated source to out; command is the regenerating command line.
void emit_translation(FILE* out, const char* command, const char* name_space);

// Writes the translated block of the entry at address a; layout_next is the
// address of the block written right after it, reached by falling through.
void emit_block(FILE* out, uint16_t a, uint32_t layout_next);

// Likely return points of an RTS (see return_points.cpp); count above the
// maximum means too many to test, so the RTS uses the dispatch alone.
constexpr uint32_t RETURN_CANDIDATES_MAX = 4;
struct return_candidates {
    uint16_t points[RETURN_CANDIDATES_MAX];
    uint32_t count;
};
extern return_candidates return_points[65536];

// Finds the return points of every RTS of the entry set.
void find_return_points();

// Writes the budget exits of the blocks that the emitted code continues to.
void emit_budget_stubs(FILE* out);

// Returns 1 when the address has a block of its own.
inline int is_entry(uint32_t address)
{
    return address < 65536 && entry_set[address];
}
