// The relay's UCI lines about a search: the machine side hands over records (what
// the search has reached with its counts, the last line of a search, the move and
// the reply it expects) and they are formatted here, in one place, and sent
// through uci_printf.
#pragma once
#include "relay_rules/board.h"

#include <cstdint>

constexpr int PV_SLOTS = 8;
// The move text of an answer without a move.
constexpr const char* NO_MOVE_TEXT = "0000";

// What the machine's search has reached: depth, score and the principal variation.
struct search_info {
    int32_t depth;
    int32_t score;
    int32_t pv_length;
    move_text pv[PV_SLOTS];
};

// The counts that go with a line: the machine's node counter, nodes per second
// since the search started, and the real seconds since then.
struct search_counts {
    uint64_t nodes;
    uint64_t nps;
    double elapsed;
};

// The search's last record when the machine has shown its move.
struct final_info {
    int32_t depth;        // the depth cell as read at the end, 0 when none was reached
    int32_t decoded;      // 1 when the record's PV decoded on the position thought on
    search_info info;     // that record (score and first PV move used)
    search_counts counts; // nodes 0 when the move came without a search (the book)
};

// Returns the nodes per second since the base, 0 for 10 ms or less or a counter below the base.
uint64_t node_rate(uint64_t nodes, uint64_t base, double elapsed);

// Writes " score cp %d" or " score mate %d" at *cursor and advances it.
void append_score(char** cursor, int32_t score);

// Sends the full info line of a new record: depth, score, counts and PV.
void send_search_line(const search_info* info, const search_counts* counts);

// Sends the one-second line: the last depth sent and the counts, no score or PV.
void send_one_second_line(int32_t depth, const search_counts* counts);

// Sends the search's last info line, or the book line for a move shown without a
// search, or nothing when there is neither a search nor a decoded record.
void send_final_info(const final_info* final);

// Sends "bestmove" with the move, and " ponder" with the reply when there is one
// (null or empty: none).
void send_bestmove(const char* move, const char* ponder);
