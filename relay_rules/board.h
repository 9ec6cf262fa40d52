// The relay's position record, its move record and move text, the start
// position and the reading of FEN fields into a position.
#pragma once
#include <cstdint>

// Piece codes: positive white, negative black.
constexpr int8_t PIECE_PAWN = 1;
constexpr int8_t PIECE_KNIGHT = 2;
constexpr int8_t PIECE_BISHOP = 3;
constexpr int8_t PIECE_ROOK = 4;
constexpr int8_t PIECE_QUEEN = 5;
constexpr int8_t PIECE_KING = 6;

// Castling bits.
constexpr int32_t CASTLE_WHITE_SHORT = 1;
constexpr int32_t CASTLE_WHITE_LONG = 2;
constexpr int32_t CASTLE_BLACK_SHORT = 4;
constexpr int32_t CASTLE_BLACK_LONG = 8;

struct relay_board {
    int8_t squares[64]; // a1 = 0 ... h8 = 63
    int32_t side;       // 1 white, 0 black
    int32_t castling;   // CASTLE_* bits
    int32_t ep;         // en-passant target square, -1 none
};

struct relay_move {
    uint8_t from;
    uint8_t to;
    uint8_t promo; // 0 none, else 2..5
};

// The UCI text of a move: four coordinate characters, the promotion letter or
// NUL, then NUL.
typedef char move_text[6];

constexpr int FEN_FIELD_SLOTS = 6;
constexpr int FEN_FIELD_BYTES = 100;
extern char fen_fields[FEN_FIELD_SLOTS][FEN_FIELD_BYTES];

void set_start_position(relay_board* board);
int board_from_fen(int field_count, relay_board* board);
void move_to_text(const relay_move* move, char* out);
