// The relay's own position record: the start position, the reading of the FEN
// fields that the command loop leaves in fen_fields, and the UCI text of a move.
// The reading is lenient on purpose: it accepts every position that has a king of
// each colour and places no piece off the board; the rules cope with the rest.
#include "board.h"

char fen_fields[FEN_FIELD_SLOTS][FEN_FIELD_BYTES];

// Piece type of a FEN letter is its position in this string + 1 (upper case).
static const char fen_piece_letters[] = "PNBRQK";
// Promotion letter of a piece type, indexed by promo (0 is never written).
static const char promotion_letters[] = " pnbrqk";

// Writes the standard start position into the record.
void set_start_position(relay_board* board)
{
    static const int8_t back_rank[8] = {PIECE_ROOK, PIECE_KNIGHT, PIECE_BISHOP, PIECE_QUEEN,
                                        PIECE_KING, PIECE_BISHOP, PIECE_KNIGHT, PIECE_ROOK};
    for (int square = 0; square < 64; square++) {
        board->squares[square] = 0;
    }
    for (int file = 0; file < 8; file++) {
        board->squares[file] = back_rank[file];
        board->squares[8 + file] = PIECE_PAWN;
        board->squares[48 + file] = -PIECE_PAWN;
        board->squares[56 + file] = static_cast<int8_t>(-back_rank[file]);
    }
    board->side = 1;
    board->castling =
        CASTLE_WHITE_SHORT | CASTLE_WHITE_LONG | CASTLE_BLACK_SHORT | CASTLE_BLACK_LONG;
    board->ep = -1;
}

// Returns the piece code of a FEN piece letter, or 0 when it is none.
static int8_t piece_of_letter(char letter)
{
    char upper = letter;
    if (upper >= 'a' && upper <= 'z') {
        upper = static_cast<char>(upper - 'a' + 'A');
    }
    for (int index = 0; fen_piece_letters[index] != '\0'; index++) {
        if (fen_piece_letters[index] == upper) {
            int8_t type = static_cast<int8_t>(index + 1);
            return upper == letter ? type : static_cast<int8_t>(-type);
        }
    }
    return 0;
}

// Reads the placement field onto the cleared board; returns 0 on a foreign
// character or a piece that falls off the board, 1 otherwise.
static int read_placement(const char* placement, relay_board* board)
{
    int rank = 7;
    int file = 0;
    // The slot is NUL-terminated by its writer; its size bounds the walk anyway.
    for (const char* c = placement; c < placement + FEN_FIELD_BYTES && *c != '\0'; c++) {
        if (*c == '/') {
            rank--;
            file = 0;
        } else if (*c >= '1' && *c <= '8') {
            // Surplus digits are only counted: a rank may describe more than
            // eight squares as long as no piece lands beyond the h-file.
            file += *c - '0';
        } else {
            if (rank < 0 || file > 7) {
                return 0;
            }
            int8_t piece = piece_of_letter(*c);
            if (piece == 0) {
                return 0;
            }
            board->squares[file + 8 * rank] = piece;
            file++;
        }
    }
    return 1;
}

// Returns 1 when the text contains the character anywhere.
static int contains(const char* text, char wanted)
{
    for (const char* c = text; c < text + FEN_FIELD_BYTES && *c != '\0'; c++) {
        if (*c == wanted) {
            return 1;
        }
    }
    return 0;
}

// Builds the position from the first min(field_count, 4) slots of fen_fields;
// returns 1 when it is usable, 0 when it is refused (the record is then partial).
int board_from_fen(int field_count, relay_board* board)
{
    for (int square = 0; square < 64; square++) {
        board->squares[square] = 0;
    }
    board->side = 1;
    board->castling = 0;
    board->ep = -1;
    if (field_count <= 0) {
        return 0;
    }
    if (!read_placement(fen_fields[0], board)) {
        return 0;
    }
    if (field_count >= 2) {
        // Only a leading lower-case b means black; anything else is white.
        board->side = fen_fields[1][0] == 'b' ? 0 : 1;
    }
    if (field_count >= 3) {
        // The four letters count wherever they stand; the rights are taken as
        // given, whatever the places of kings and rooks.
        const char* rights = fen_fields[2];
        board->castling = (contains(rights, 'K') ? CASTLE_WHITE_SHORT : 0) |
                          (contains(rights, 'Q') ? CASTLE_WHITE_LONG : 0) |
                          (contains(rights, 'k') ? CASTLE_BLACK_SHORT : 0) |
                          (contains(rights, 'q') ? CASTLE_BLACK_LONG : 0);
    }
    if (field_count >= 4) {
        // Any square a1..h8 is taken; only its first two characters are read.
        const char* ep = fen_fields[3];
        if (ep[0] >= 'a' && ep[0] <= 'h' && ep[1] >= '1' && ep[1] <= '8') {
            board->ep = (ep[0] - 'a') + 8 * (ep[1] - '1');
        }
    }
    int white_king = 0;
    int black_king = 0;
    for (int square = 0; square < 64; square++) {
        white_king |= board->squares[square] == PIECE_KING;
        black_king |= board->squares[square] == -PIECE_KING;
    }
    return white_king && black_king;
}

// Writes the UCI text of the move: four coordinates, the promotion letter or NUL, NUL.
void move_to_text(const relay_move* move, char* out)
{
    out[0] = static_cast<char>('a' + (move->from & 7));
    out[1] = static_cast<char>('1' + (move->from >> 3));
    out[2] = static_cast<char>('a' + (move->to & 7));
    out[3] = static_cast<char>('1' + (move->to >> 3));
    out[4] = move->promo != 0 ? promotion_letters[move->promo] : '\0';
    out[5] = '\0';
}
