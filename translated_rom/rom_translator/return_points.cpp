// Likely return points of every translated RTS: the addresses after the JSRs
// whose routine can reach that RTS through static successors. An RTS block
// compares its computed PC with these before it falls back to the dispatch, so
// a return usually becomes a predictable direct jump; any other PC (a return
// address the program pushed itself, a dropped return) still takes the dispatch.
#include "translated_rom/rom_translator/translator.h"
#include "machine_core/opcode_table.h"
#include "translated_rom/run_loop.h"
#include <cstring>

return_candidates return_points[65536];

static uint16_t queue[65536];
static uint32_t visit_mark[65536];

// Returns the static successors of the entry at a that are entries, a JSR
// continuing at its return point only; out holds at most two.
static int successors(uint32_t a, uint32_t* out)
{
    uint8_t op = rom_byte(a);
    uint32_t next = a + opcode_table[op].length;
    uint32_t word = rom_byte(a + 1) | (rom_byte(a + 2) << 8);
    int n = 0;
    if ((op & 0x1F) == 0x10 || op == 0x80) {
        out[n++] = (a + 2 + static_cast<int8_t>(rom_byte(a + 1))) & 0xFFFF;
    }
    if (op == 0x4C) {
        out[n++] = word;
    }
    if (op != 0x4C && op != 0x80 && op != 0x60 && op != 0x40 && op != 0x6C && op != 0x7C) {
        out[n++] = next;
    }
    int kept = 0;
    for (int i = 0; i < n; i++) {
        if (is_entry(out[i])) {
            out[kept++] = out[i];
        }
    }
    return kept;
}

// Adds a return point to the candidates of an RTS; past the limit the RTS keeps
// the plain dispatch.
static void add_candidate(uint32_t rts, uint16_t point)
{
    return_candidates& c = return_points[rts];
    if (c.count > RETURN_CANDIDATES_MAX) {
        return;
    }
    for (uint32_t i = 0; i < c.count; i++) {
        if (c.points[i] == point) {
            return;
        }
    }
    if (c.count == RETURN_CANDIDATES_MAX) {
        c.count++; // too many: marks the RTS as unpredicted
        return;
    }
    c.points[c.count++] = point;
}

// Finds, for every RTS of the entry set, the return points of the JSRs that reach it.
void find_return_points()
{
    memset(return_points, 0, sizeof return_points);
    memset(visit_mark, 0, sizeof visit_mark);
    uint32_t walk = 0;
    for (uint32_t j = ROM_ENTRY_FIRST; j < 0x10000; j++) {
        if (!is_entry(j) || rom_byte(j) != 0x20) {
            continue;
        }
        uint32_t target = rom_byte(j + 1) | (rom_byte(j + 2) << 8);
        uint32_t point = j + 3;
        if (!is_entry(target) || !is_entry(point)) {
            continue;
        }
        // Every RTS that the routine at target reaches gets this return point.
        walk++;
        uint32_t head = 0;
        uint32_t tail = 0;
        queue[tail++] = static_cast<uint16_t>(target);
        visit_mark[target] = walk;
        while (head < tail) {
            uint32_t a = queue[head++];
            if (rom_byte(a) == 0x60) {
                add_candidate(a, static_cast<uint16_t>(point));
                continue;
            }
            uint32_t next[2];
            int n = successors(a, next);
            for (int i = 0; i < n; i++) {
                if (visit_mark[next[i]] != walk) {
                    visit_mark[next[i]] = walk;
                    queue[tail++] = static_cast<uint16_t>(next[i]);
                }
            }
        }
    }
}
