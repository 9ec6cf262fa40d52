// Fuzz target: the input's blank-separated words fill the FEN fields; a position
// that board_from_fen accepts goes through legal_moves, move_to_text, find_move
// and make_move, two plies deep.
#include "relay_rules/board.h"
#include "relay_rules/rules.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

static relay_move first_moves[MOVE_LIST_CAPACITY];
static relay_move second_moves[MOVE_LIST_CAPACITY];

// Splits the input at blanks into at most six fields, each cut to 99 characters.
static int fill_fen_fields(const uint8_t* data, size_t size)
{
    int count = 0;
    size_t i = 0;
    while (i < size && count < FEN_FIELD_SLOTS) {
        while (i < size && (data[i] == ' ' || data[i] == '\n'))
            i++;
        if (i == size)
            break;
        size_t n = 0;
        while (i < size && data[i] != ' ' && data[i] != '\n') {
            if (n < FEN_FIELD_BYTES - 1)
                fen_fields[count][n++] = (char)data[i];
            i++;
        }
        fen_fields[count][n] = 0;
        count++;
    }
    return count;
}

// Checks that a move stays on the board and that its text finds it again.
static void check_move(const relay_board* board, const relay_move* move)
{
    if (move->from > 63 || move->to > 63 || move->promo > 5)
        abort();
    char text[8];
    move_to_text(move, text);
    relay_move found;
    if (!find_move(board, text, &found) || found.from != move->from || found.to != move->to ||
        found.promo != move->promo)
        abort();
}

// Runs the rules on what the FEN reader accepts.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    memset(fen_fields, 0, sizeof fen_fields);
    int count = fill_fen_fields(data, size);
    relay_board board;
    if (!board_from_fen(count, &board))
        return 0;
    int n = legal_moves(&board, first_moves);
    if (n < 0 || n > MOVE_LIST_CAPACITY)
        abort();
    for (int i = 0; i < n; i++) {
        check_move(&board, &first_moves[i]);
        relay_board next = board;
        make_move(&next, &first_moves[i]);
        int m = legal_moves(&next, second_moves);
        if (m < 0 || m > MOVE_LIST_CAPACITY)
            abort();
        for (int j = 0; j < m; j++) {
            relay_board last = next;
            make_move(&last, &second_moves[j]);
        }
    }
    // Texts that are no legal move must be refused without harm.
    relay_move found;
    char text[8] = {};
    memcpy(text, data, size < 7 ? size : 7);
    (void)find_move(&board, text, &found);
    return 0;
}
