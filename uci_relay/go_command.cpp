// The go command up to the set-up of the machine: a go ponder is saved for
// "ponderhit", every other go builds the received position, its legal moves and
// the budget, answers at once where no search can be made, and hands over.
#include "go_command.h"
#include "emergency_move.h"
#include "machine_boot.h"
#include "setup_protocol.h"
#include "relay_state.h"
#include "journal.h"
#include "uci_output.h"
#include "platform/platform.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

// The go being handled, handed to the steps after the go command; the next go
// overwrites it.
static go_plan current_go;

constexpr double DEFAULT_BUDGET_SECONDS = 5.0;
constexpr double INFINITE_BUDGET_SECONDS = 86400.0;
constexpr double BUDGET_MARGIN_SECONDS = 0.03;
constexpr double BUDGET_FLOOR_SECONDS = 0.02;
// The largest part of the side's own remaining time that one move may take.
constexpr double OWN_TIME_SHARE_CAP = 0.4;

// Reads a whole token as a base-10 integer saturated to 32 bits; 0 when it is not one.
static int read_whole_integer(const char* token, double* value)
{
    if (token[0] == 0)
        return 0;
    char* end = nullptr;
    errno = 0;
    long long v = strtoll(token, &end, 10);
    if (end == token || *end != 0)
        return 0;
    if (v > INT_MAX)
        v = INT_MAX;
    if (v < INT_MIN)
        v = INT_MIN;
    *value = (double)v;
    return 1;
}

// Reads the arguments as (keyword, value) pairs for the side to move and applies the
// rules: movetime first, then infinite, then the own clock with its increment,
// never more than 40 % of the own clock.
double compute_time_budget(const char* const* arguments, int count, int side)
{
    if (count == 0)
        return DEFAULT_BUDGET_SECONDS;
    if (count == 1)
        return strcmp(arguments[0], "infinite") == 0 ? INFINITE_BUDGET_SECONDS
                                                     : DEFAULT_BUDGET_SECONDS;
    double movetime = -1, time = -1, inc = 0, moves_to_go = 0;
    const char* own_time = side == 1 ? "wtime" : "btime";
    const char* own_inc = side == 1 ? "winc" : "binc";
    for (int i = 0; i + 1 < count; i += 2) {
        double value;
        if (!read_whole_integer(arguments[i + 1], &value))
            continue;
        if (strcmp(arguments[i], "movetime") == 0)
            movetime = value;
        else if (strcmp(arguments[i], own_time) == 0)
            time = value;
        else if (strcmp(arguments[i], own_inc) == 0)
            inc = value;
        else if (strcmp(arguments[i], "movestogo") == 0)
            moves_to_go = value;
    }
    if (movetime >= 0) {
        double budget = movetime / 1000 - BUDGET_MARGIN_SECONDS;
        return budget > BUDGET_FLOOR_SECONDS ? budget : BUDGET_FLOOR_SECONDS;
    }
    for (int i = 0; i < count; i++)
        if (strcmp(arguments[i], "infinite") == 0)
            return INFINITE_BUDGET_SECONDS;
    if (time == -1)
        return DEFAULT_BUDGET_SECONDS;
    double d = moves_to_go != 0 ? moves_to_go : 30;
    double share = inc / 1000 * 0.8 + (time / 1000) / d;
    double cap = time / 1000 * OWN_TIME_SHARE_CAP;
    double budget = (share < cap ? share : cap) - BUDGET_MARGIN_SECONDS;
    if (budget < BUDGET_FLOOR_SECONDS)
        budget = BUDGET_FLOOR_SECONDS;
    // The floor gives way to the cap: with 50 ms left, 20 ms is the most one move may
    // take, and with nothing left (or less than nothing) the move comes at once.
    if (budget > cap)
        budget = cap > 0 ? cap : 0;
    return budget;
}

// Writes saved_go: "go" and every token but "ponder", each after one blank.
static void save_go_ponder(char** tokens, int token_count)
{
    size_t used = 0;
    size_t room = sizeof saved_go;
    used += (size_t)snprintf(saved_go, room, "go");
    for (int i = 1; i < token_count && used < room - 1; i++) {
        if (strcmp(tokens[i], "ponder") == 0)
            continue;
        used += (size_t)snprintf(saved_go + used, room - used, " %s", tokens[i]);
    }
    go_ponder_pending = 1;
    saved_go_line = taken_go_lines;
}

// Runs the steps of the go command in their order.
void go_command(char** tokens, int token_count)
{
    go_plan* go = &current_go;
    go->go_reception_seconds = now_seconds();
    if (!machine_context.machine_ready)
        machine_boot();
    for (int i = 1; i < token_count; i++) {
        if (strcmp(tokens[i], "ponder") == 0) {
            save_go_ponder(tokens, token_count);
            return;
        }
    }
    go->go_line = go_from_ponderhit ? saved_go_line : taken_go_lines;
    go_from_ponderhit = 0;
    machine_context.last_go_played = 0;
    go->go_argument_count = 0;
    go->go_infinite = 0;
    for (int i = 1; i < token_count; i++) {
        if (go->go_argument_count < MAX_GO_ARGUMENTS)
            go->go_arguments[go->go_argument_count++] = tokens[i];
        if (strcmp(tokens[i], "infinite") == 0)
            go->go_infinite = 1;
    }
    go_count += 1;

    int usable = build_received_position();
    go->time_budget =
        compute_time_budget(go->go_arguments, go->go_argument_count, received_board.side);
    if (!usable) {
        uci_printf("info string position recue illisible ou coup illegal");
        send_bestmove(NO_MOVE_TEXT, nullptr);
        return;
    }
    go->received_legal_count = legal_moves(&received_board, go->received_legal_moves);
    if (go->received_legal_count == 0) {
        send_bestmove(NO_MOVE_TEXT, nullptr);
        return;
    }
    if (!machine_context.machine_ready)
        emergency_move(go);
    else
        setup_machine(go);
}
