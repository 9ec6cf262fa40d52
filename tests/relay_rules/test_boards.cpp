// Helpers of the tests and benchmarks: FEN lines into fen_fields, lines of moves
// played on a board, legal moves as texts.
#include "test_boards.h"

#include "rules.h"

#include <cstring>
#include <sstream>

// Splits the FEN line at blanks into fen_fields and returns board_from_fen's result.
int load_fen(const char* fen, relay_board* board)
{
    std::memset(fen_fields, 0, sizeof fen_fields);
    int count = 0;
    int length = 0;
    for (const char* c = fen; *c != '\0'; c++) {
        if (*c == ' ') {
            if (length > 0) {
                count++;
                length = 0;
            }
            continue;
        }
        if (count < FEN_FIELD_SLOTS && length < FEN_FIELD_BYTES - 1) {
            fen_fields[count][length++] = *c;
        }
    }
    if (length > 0) {
        count++;
    }
    return board_from_fen(count < FEN_FIELD_SLOTS ? count : FEN_FIELD_SLOTS, board);
}

// Looks each text up with find_move and makes it.
std::string play_moves(relay_board* board, const std::string& moves)
{
    std::istringstream in(moves);
    std::string text;
    while (in >> text) {
        relay_move move;
        if (find_move(board, text.c_str(), &move) != 1)
            return text;
        make_move(board, &move);
    }
    return "";
}

// Returns the text of one move.
std::string text_of(const relay_move& move)
{
    move_text text;
    move_to_text(&move, text);
    return text;
}

// Returns the texts of the legal moves of the board in the order legal_moves lists them.
std::vector<std::string> legal_texts(const relay_board& board)
{
    relay_move list[MOVE_LIST_CAPACITY];
    int count = legal_moves(&board, list);
    std::vector<std::string> texts;
    for (int i = 0; i < count; i++) {
        texts.push_back(text_of(list[i]));
    }
    return texts;
}

// Returns the square number of a coordinate such as "e4".
int square_of(const char* coordinate)
{
    return (coordinate[0] - 'a') + 8 * (coordinate[1] - '1');
}
