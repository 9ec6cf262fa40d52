// The relay's UCI command loop. Lines are taken from the queue (or from the
// permanent-brain loop, which takes them while the machine ponders), journaled
// with "< " and dispatched; every limit cuts silently.
#include "command_loop.h"
#include "go_command.h"
#include "machine_boot.h"
#include "permanent_brain.h"
#include "relay_state.h"
#include "startup.h"
#include "journal.h"
#include "uci_output.h"
#include "relay_rules/rules.h"

#include <cstring>

static const char* const START_FEN_FIELDS[4] = {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", "w",
                                                "KQkq", "-"};

// Longest received_fen_key before its last blank.
constexpr int FEN_KEY_TEXT_LIMIT = 398;

// Writes NULs over the separators and keeps a pointer to every word.
int split_tokens(char* line, char** tokens, int max_tokens)
{
    int count = 0;
    char* c = line;
    while (*c && count < max_tokens) {
        while (*c == ' ' || *c == '\t')
            c++;
        if (*c == 0)
            break;
        tokens[count++] = c;
        while (*c && *c != ' ' && *c != '\t')
            c++;
        if (*c)
            *c++ = 0;
    }
    return count;
}

// Reads "setoption ... <name> ... value <v>": token 2 is the name, the last "value" counts.
void handle_setoption(char** tokens, int token_count)
{
    if (token_count <= 2)
        return;
    int v = -1;
    for (int i = 1; i < token_count; i++)
        if (strcmp(tokens[i], "value") == 0)
            v = i;
    if (v <= 0 || v + 1 >= token_count)
        return;
    const char* name = tokens[2];
    const char* value = tokens[v + 1];
    if (strcmp(name, "Vitesse") == 0) {
        machine_context.vitesse = parse_vitesse(value);
        journal_printf("vitesse : %s", machine_context.vitesse == 0 ? "maximum" : value);
    } else if (strcmp(name, "Ponder") == 0) {
        ponder_option = strcmp(value, "true") == 0;
        journal_printf("ponder : %s", ponder_option ? "oui" : "non");
    }
}

// Appends one FEN field and a blank to received_fen_key, the field cut at 398 characters.
static void append_fen_key_field(const char* field)
{
    size_t n = strlen(received_fen_key);
    while (*field && n < FEN_KEY_TEXT_LIMIT)
        received_fen_key[n++] = *field++;
    received_fen_key[n++] = ' ';
    received_fen_key[n] = 0;
}

// Copies a text into a fixed slot, cut to limit characters.
static void copy_cut(char* out, const char* text, size_t limit)
{
    size_t n = strnlen(text, limit);
    memcpy(out, text, n);
    out[n] = 0;
}

// Keeps the moves after "moves" and, for "fen", the FEN fields and their key.
void handle_position(char** tokens, int token_count)
{
    received_fen_key[0] = 0;
    if (token_count == 1) {
        fen_field_count = 0;
        received_move_count = 0;
        return;
    }
    int m = -1;
    for (int i = 1; i < token_count; i++) {
        if (strcmp(tokens[i], "moves") == 0) {
            m = i;
            break;
        }
    }
    received_move_count = 0;
    if (m >= 0)
        for (int i = m + 1; i < token_count && received_move_count < MAX_RECEIVED_MOVES; i++)
            copy_cut(received_moves[received_move_count++], tokens[i], RECEIVED_MOVE_CHARS);
    fen_field_count = 0;
    if (strcmp(tokens[1], "fen") != 0)
        return;
    int e = m >= 0 ? m : token_count;
    int first = 2;
    if (e - first >= 4) {
        int start = 1;
        for (int i = 0; i < 4; i++)
            if (strcmp(tokens[first + i], START_FEN_FIELDS[i]) != 0)
                start = 0;
        if (start)
            return;
    }
    for (int i = first; i < e && fen_field_count < FEN_FIELD_SLOTS; i++)
        copy_cut(fen_fields[fen_field_count++], tokens[i], FEN_FIELD_BYTES - 1);
    for (int i = 0; i < fen_field_count && i < 4; i++)
        append_fen_key_field(fen_fields[i]);
}

// Sends the first legal move of the received position, or "bestmove 0000".
void answer_ponder_stop()
{
    go_ponder_pending = 0;
    go_count += 1;
    static relay_move moves[MOVE_LIST_CAPACITY];
    if (!build_received_position()) {
        send_bestmove(NO_MOVE_TEXT, nullptr);
        return;
    }
    int count = legal_moves(&received_board, moves);
    if (count == 0) {
        send_bestmove(NO_MOVE_TEXT, nullptr);
        return;
    }
    move_text text;
    move_to_text(&moves[0], text);
    send_bestmove(text, nullptr);
}

// Clears what "ucinewgame" forgets; the FEN fields and move texts stay.
static void forget_game()
{
    received_fen_key[0] = 0;
    machine_context.machine_in_sync = 0;
    machine_context.last_go_played = 0;
    go_ponder_pending = 0;
    received_move_count = 0;
}

// Dispatches one line already in command_line; returns 0 when the loop must end.
static int dispatch_line()
{
    static char* command_tokens[MAX_COMMAND_TOKENS];
    int n = split_tokens(command_line, command_tokens, MAX_COMMAND_TOKENS);
    if (n == 0)
        return 1;
    const char* word = command_tokens[0];
    if (strcmp(word, "uci") == 0) {
        uci_printf("id name Torvane Quillon RX + KT770 v19b KV UCI");
        uci_printf("id author Tavik Orsen (Torvane)");
        uci_printf("option name Vitesse type combo default maximum var x1 var x2 var x3.66 "
                   "var x4 var x5 var x10 var x20 var x50 var x100 var maximum");
        uci_printf("option name Ponder type check default false");
        uci_printf("uciok");
    } else if (strcmp(word, "setoption") == 0) {
        handle_setoption(command_tokens, n);
    } else if (strcmp(word, "isready") == 0) {
        if (!machine_context.machine_ready)
            machine_boot();
        uci_printf("readyok");
    } else if (strcmp(word, "go") == 0) {
        go_command(command_tokens, n);
    } else if (strcmp(word, "ucinewgame") == 0) {
        forget_game();
    } else if (strcmp(word, "position") == 0) {
        handle_position(command_tokens, n);
    } else if (strcmp(word, "quit") == 0) {
        return 0;
    }
    return 1;
}

// Handles "ponderhit" and the stop of a pending go ponder, else dispatches the line.
int handle_line()
{
    journal_printf("< %s", command_line);
    if (strcmp(command_line, "ponderhit") == 0) {
        if (!go_ponder_pending)
            return 1;
        go_ponder_pending = 0;
        // Clears the flag of a stop read before the go ponder; a stop read after the
        // ponderhit still ends the search it starts, by the go ponder's line number.
        stop_requested = 0;
        go_from_ponderhit = 1;
        memcpy(command_line, saved_go, sizeof command_line);
    } else if (go_ponder_pending && strcmp(command_line, "stop") == 0) {
        answer_ponder_stop();
        return 1;
    }
    return dispatch_line();
}

// Takes lines (through the permanent-brain loop while the machine ponders) until "quit".
int run_command_loop()
{
    for (;;) {
        if (ponder_option && machine_context.last_go_played && machine_context.machine_ready &&
            machine_context.machine_in_sync)
            permanent_brain_loop();
        else
            take_line();
        if (!handle_line())
            return 0;
    }
}
