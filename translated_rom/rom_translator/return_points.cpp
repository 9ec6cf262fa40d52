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
// continuing at its return point only (the walk stays inside one routine); out
// holds at most two.
static int successors(uint32_t a, uint32_t* out)
{
    uint8_t op = rom_byte(a);
    static_successors next =
        successors_of(static_cast<uint16_t>(a), op, rom_byte(a + 1), rom_byte(a + 2));
    int n = 0;
    if (next.has_target && opcode_table[op].flow != FLOW_CALL && is_entry(next.target)) {
        out[n++] = next.target;
    }
    if (next.has_next && is_entry(next.next)) {
        out[n++] = next.next;
    }
    return n;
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
        if (!is_entry(j) || opcode_table[rom_byte(j)].flow != FLOW_CALL) {
            continue;
        }
        static_successors call =
            successors_of(static_cast<uint16_t>(j), rom_byte(j), rom_byte(j + 1), rom_byte(j + 2));
        uint32_t target = call.target;
        uint32_t point = call.next; // the JSR's return point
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
            if (opcode_table[rom_byte(a)].operation == OP_RTS) {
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
