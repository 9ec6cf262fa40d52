// Fuzz target: the input's lines go one by one through the command loop's
// handle_line, as if the reader had queued them (position, setoption, go with
// its arguments and time budget, ponder and the rest). The machine is the fake
// translation and no image can be read, so every go that needs a search ends in
// the emergency move; a stop is always already counted, so no go infinite waits.
#include "command_loop.h"
#include "go_command.h"
#include "line_queue.h"
#include "relay_state.h"
#include "journal.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

constexpr int MAX_LINES_PER_INPUT = 16;

// Sends the UCI output and the journal to /dev/null.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (freopen("/dev/null", "w", stdout) == nullptr)
        abort();
    return 0;
}

// Runs compute_time_budget on the words of a line for both sides: the budget lies
// between its floor and the longest movetime (2^31 - 1 ms), whatever the words.
static void check_budget(const char* line)
{
    static char copy[LINE_SLOT_BYTES];
    static char* tokens[MAX_GO_ARGUMENTS];
    snprintf(copy, sizeof copy, "%s", line);
    int n = split_tokens(copy, tokens, MAX_GO_ARGUMENTS);
    for (int side = 0; side < 2; side++) {
        double budget = compute_time_budget(tokens, n, side);
        if (!(budget >= 0) || budget > 2147483.647)
            abort();
    }
}

// Handles every line of the input with a fresh relay state.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    relay_state_reset();
    line_queue_reset();
    snprintf(journal_path, sizeof journal_path, "/dev/null");
    stop_go_count = INT_MAX;
    stop_requested = 1;
    size_t i = 0;
    for (int lines = 0; lines < MAX_LINES_PER_INPUT && i < size; lines++) {
        size_t n = 0;
        while (i < size && data[i] != '\n') {
            if (n < LINE_SLOT_BYTES - 1)
                command_line[n++] = (char)data[i];
            i++;
        }
        i++;
        command_line[n] = 0;
        check_budget(command_line);
        if (!handle_line())
            break;
        if (received_move_count < 0 || received_move_count > MAX_RECEIVED_MOVES ||
            fen_field_count < 0 || fen_field_count > FEN_FIELD_SLOTS ||
            strlen(received_fen_key) >= FEN_KEY_BYTES)
            abort();
    }
    return 0;
}
