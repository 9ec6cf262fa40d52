// The machine's search record in RAM and the info-line rule: the record is read
// and its PV decoded against the position thought on, and a new record (or once
// a second the last depth) is handed to the UCI output. Shared by the think loop
// and the permanent-brain loop, each with an info state of its own.
#pragma once
#include "uci_output.h"
#include "relay_rules/board.h"

#include <cstdint>

// The search record's bytes in RAM: depth and score (3), PV length and pairs (17).
constexpr int RAW_RECORD_HEAD_BYTES = 3;
constexpr int RAW_RECORD_PV_BYTES = 1 + 2 * PV_SLOTS;
constexpr int RAW_RECORD_BYTES = RAW_RECORD_HEAD_BYTES + RAW_RECORD_PV_BYTES;

struct info_state {
    search_info last_info;
    int32_t last_info_depth;
    double last_line_seconds;
    // The raw record and the board of the last read, so that a record that has
    // not changed is not decoded again.
    int32_t raw_record_read;
    uint8_t raw_record[RAW_RECORD_BYTES];
    relay_board raw_record_board;
};

// Reads the machine's node counter.
uint64_t read_machine_nodes();

// Fills the record from machine RAM, the PV decoded from board; 1 when a PV move decoded.
int read_search_info(search_info* out, const relay_board* board);

// Resets an info state for a loop that starts at the real time.
void reset_info_state(info_state* state, double start_seconds);

// Sends a full info line for a new record, or a one-second line, or nothing.
void send_search_info(info_state* state, const relay_board* board, double now, double elapsed,
                      uint64_t nodes, uint64_t nps);
