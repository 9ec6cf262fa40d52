// The relay's chess rules: the attack test, playing a move on a record, the
// legal moves of a position in their fixed order and the lookup of a move by its
// UCI text. The steps of every piece come from two small direction tables,
// unrolled at compile time into per-square ray and jump tables.
#include "rules.h"

// clang-format off
constexpr int8_t step_directions[8][2] = {
    //  file  rank
    {   +1,    0 },   // 0 rook rays
    {   -1,    0 },   // 1
    {    0,   +1 },   // 2
    {    0,   -1 },   // 3
    {   +1,   +1 },   // 4 bishop rays
    {   +1,   -1 },   // 5
    {   -1,   +1 },   // 6
    {   -1,   -1 },   // 7
};
constexpr int8_t knight_offsets[8][2] = {
    {   +1,   +2 },
    {   +2,   +1 },
    {   +2,   -1 },
    {   +1,   -2 },
    {   -1,   -2 },
    {   -2,   -1 },
    {   -2,   +1 },
    {   -1,   +2 },
};
// clang-format on

// Every square's rays (nearest square first) and knight targets, in table order.
struct step_tables {
    uint8_t ray_length[64][8];
    uint8_t ray_squares[64][8][7];
    uint8_t knight_count[64];
    uint8_t knight_squares[64][8];
};

// Walks the direction tables from every square; a step leaves the board when
// file | rank, taken unsigned, exceeds 7.
static constexpr step_tables build_step_tables()
{
    step_tables t{};
    for (int square = 0; square < 64; square++) {
        for (int dir = 0; dir < 8; dir++) {
            unsigned file = square & 7;
            unsigned rank = square >> 3;
            int length = 0;
            for (;;) {
                file += step_directions[dir][0];
                rank += step_directions[dir][1];
                if ((file | rank) > 7) {
                    break;
                }
                t.ray_squares[square][dir][length++] = static_cast<uint8_t>(rank * 8 + file);
            }
            t.ray_length[square][dir] = static_cast<uint8_t>(length);
        }
        int count = 0;
        for (int jump = 0; jump < 8; jump++) {
            unsigned file = (square & 7) + knight_offsets[jump][0];
            unsigned rank = (square >> 3) + knight_offsets[jump][1];
            if ((file | rank) <= 7) {
                t.knight_squares[square][count++] = static_cast<uint8_t>(rank * 8 + file);
            }
        }
        t.knight_count[square] = static_cast<uint8_t>(count);
    }
    return t;
}

static constexpr step_tables steps = build_step_tables();

// Castling rights that survive a move touching each square (e1, e8 and the corners).
static constexpr int32_t rights_kept_after(int square)
{
    switch (square) {
        case 4:
            return ~(CASTLE_WHITE_SHORT | CASTLE_WHITE_LONG);
        case 60:
            return ~(CASTLE_BLACK_SHORT | CASTLE_BLACK_LONG);
        case 7:
            return ~CASTLE_WHITE_SHORT;
        case 0:
            return ~CASTLE_WHITE_LONG;
        case 63:
            return ~CASTLE_BLACK_SHORT;
        case 56:
            return ~CASTLE_BLACK_LONG;
        default:
            return ~0;
    }
}

struct rights_table {
    int32_t kept[64];
};

// Fills the rights mask of every square.
static constexpr rights_table build_rights_table()
{
    rights_table t{};
    for (int square = 0; square < 64; square++) {
        t.kept[square] = rights_kept_after(square);
    }
    return t;
}

static constexpr rights_table castling_kept = build_rights_table();

// Answers whether the side s (+1 white, -1 black) attacks the square; the content
// of the square itself is never looked at.
static inline int attacked_by(const int8_t* squares, int square, int s)
{
    int file = square & 7;
    int pawn_rank = (square >> 3) - s;
    if (pawn_rank >= 0 && pawn_rank <= 7) {
        const int8_t* row = squares + pawn_rank * 8;
        if (file > 0 && row[file - 1] == s) {
            return 1;
        }
        if (file < 7 && row[file + 1] == s) {
            return 1;
        }
    }
    const int8_t knight = static_cast<int8_t>(PIECE_KNIGHT * s);
    for (int i = 0; i < steps.knight_count[square]; i++) {
        if (squares[steps.knight_squares[square][i]] == knight) {
            return 1;
        }
    }
    // Rook rays: a queen or rook at the first occupied square attacks, a king
    // only when it stands next to the square.
    const int8_t queen = static_cast<int8_t>(PIECE_QUEEN * s);
    const int8_t rook = static_cast<int8_t>(PIECE_ROOK * s);
    const int8_t bishop = static_cast<int8_t>(PIECE_BISHOP * s);
    const int8_t king = static_cast<int8_t>(PIECE_KING * s);
    for (int dir = 0; dir < 4; dir++) {
        const uint8_t* ray = steps.ray_squares[square][dir];
        int length = steps.ray_length[square][dir];
        for (int i = 0; i < length; i++) {
            int8_t code = squares[ray[i]];
            if (code != 0) {
                if (code == queen || code == rook || (code == king && i == 0)) {
                    return 1;
                }
                break;
            }
        }
    }
    // Bishop rays, the same with the bishop in place of the rook.
    for (int dir = 4; dir < 8; dir++) {
        const uint8_t* ray = steps.ray_squares[square][dir];
        int length = steps.ray_length[square][dir];
        for (int i = 0; i < length; i++) {
            int8_t code = squares[ray[i]];
            if (code != 0) {
                if (code == queen || code == bishop || (code == king && i == 0)) {
                    return 1;
                }
                break;
            }
        }
    }
    return 0;
}

// Answers 1 when white (by_white 1) or black (by_white 0) attacks the square.
int square_attacked(const relay_board* board, int square, int by_white)
{
    return attacked_by(board->squares, square, by_white ? 1 : -1);
}

// Plays the move on the record without any legality test: en passant, castling's
// rook, promotion, the en-passant square, castling rights and the side to move.
static inline void play_move(relay_board* board, relay_move move)
{
    int8_t* squares = board->squares;
    int from = move.from;
    int to = move.to;
    int8_t piece = squares[from];
    int c = piece > 0 ? 1 : -1;
    int type = piece * c;
    int8_t placed = move.promo != 0 ? static_cast<int8_t>(move.promo * c) : piece;
    int ep = -1;
    if (type == PIECE_PAWN) {
        if (to == board->ep) {
            // The captured pawn stands behind the target, seen from the mover;
            // the square is emptied whatever it holds.
            squares[to - 8 * c] = 0;
        }
        if (to - from == 16 || from - to == 16) {
            ep = (from + to) / 2;
        }
    } else if (type == PIECE_KING && (to - from == 2 || from - to == 2)) {
        // A king's two-square move is castling: the rook jumps over it.
        if (to > from) {
            squares[from + 1] = squares[from + 3];
            squares[from + 3] = 0;
        } else {
            squares[from - 1] = squares[from - 4];
            squares[from - 4] = 0;
        }
    }
    squares[to] = placed;
    squares[from] = 0;
    board->ep = ep;
    board->castling &= castling_kept.kept[from] & castling_kept.kept[to];
    board->side = board->side == 0 ? 1 : 0;
}

// Plays the move on the record; the move must come from legal_moves for it.
void make_move(relay_board* board, const relay_move* move)
{
    play_move(board, *move);
}

// The working state of one legal_moves call: the pseudo list being gathered and
// the output it is filtered into.
struct generation {
    const relay_board* board;
    relay_move* out;
    int out_count;
    int pseudo_count;
    int s;            // +1 white moves, -1 black
    int8_t king_code; // the mover's king
    int king_square;  // the first square from a1 that holds it
    int single_king;  // 1 when the mover has exactly one king
    relay_move pseudo[PSEUDO_LIST_CAPACITY];
};

// Returns the first square from a1 holding the piece, or -1.
static inline int first_square_of(const int8_t* squares, int8_t piece)
{
    for (int square = 0; square < 64; square++) {
        if (squares[square] == piece) {
            return square;
        }
    }
    return -1;
}

// Moves the legal ones of the gathered pseudo moves to the output, in order, and
// empties the pseudo list; the output never takes more than MOVE_LIST_CAPACITY.
static void filter_pseudo(generation* gen)
{
    const relay_board* board = gen->board;
    for (int i = 0; i < gen->pseudo_count && gen->out_count < MOVE_LIST_CAPACITY; i++) {
        relay_move move = gen->pseudo[i];
        relay_board trial = *board;
        play_move(&trial, move);
        int king = gen->king_square;
        if (board->squares[move.from] == gen->king_code) {
            king = gen->single_king ? move.to : first_square_of(trial.squares, gen->king_code);
        } else if (trial.squares[king] != gen->king_code) {
            // Only an en-passant capture on a square read from a FEN can take
            // the mover's own king off; the next king from a1 then counts.
            king = first_square_of(trial.squares, gen->king_code);
        }
        if (king >= 0 && !attacked_by(trial.squares, king, -gen->s)) {
            gen->out[gen->out_count++] = move;
        }
    }
    gen->pseudo_count = 0;
}

// Appends a pseudo move; a full pseudo list is filtered at once and started
// again, so no move is lost and the order stays the gathering order.
static inline void add_pseudo(generation* gen, int from, int to, int promo)
{
    gen->pseudo[gen->pseudo_count++] = {static_cast<uint8_t>(from), static_cast<uint8_t>(to),
                                        static_cast<uint8_t>(promo)};
    if (gen->pseudo_count == PSEUDO_LIST_CAPACITY) {
        filter_pseudo(gen);
    }
}

// Appends a pawn move, as four promotions (queen, rook, bishop, knight) when it
// reaches the last rank.
static inline void add_pawn_move(generation* gen, int from, int to, int last_rank)
{
    if ((to >> 3) == last_rank) {
        add_pseudo(gen, from, to, PIECE_QUEEN);
        add_pseudo(gen, from, to, PIECE_ROOK);
        add_pseudo(gen, from, to, PIECE_BISHOP);
        add_pseudo(gen, from, to, PIECE_KNIGHT);
    } else {
        add_pseudo(gen, from, to, 0);
    }
}

// Gathers the pawn's push, double step and captures toward a and h, in that order.
static void gather_pawn(generation* gen, int from)
{
    const int8_t* squares = gen->board->squares;
    int s = gen->s;
    int rank = from >> 3;
    int file = from & 7;
    int ahead_rank = rank + s;
    if (ahead_rank < 0 || ahead_rank > 7) {
        return;
    }
    int last_rank = s > 0 ? 7 : 0;
    int start_rank = s > 0 ? 1 : 6;
    int ahead = ahead_rank * 8 + file;
    if (squares[ahead] == 0) {
        add_pawn_move(gen, from, ahead, last_rank);
        // A pawn on its start rank can never reach the last rank with its push.
        if (rank == start_rank && squares[ahead + 8 * s] == 0) {
            add_pseudo(gen, from, ahead + 8 * s, 0);
        }
    }
    int ep = gen->board->ep;
    if (file > 0 && (squares[ahead - 1] * s < 0 || ahead - 1 == ep)) {
        add_pawn_move(gen, from, ahead - 1, last_rank);
    }
    if (file < 7 && (squares[ahead + 1] * s < 0 || ahead + 1 == ep)) {
        add_pawn_move(gen, from, ahead + 1, last_rank);
    }
}

// Gathers the knight's jumps to empty or enemy squares.
static void gather_knight(generation* gen, int from)
{
    const int8_t* squares = gen->board->squares;
    for (int i = 0; i < steps.knight_count[from]; i++) {
        int to = steps.knight_squares[from][i];
        if (squares[to] * gen->s <= 0) {
            add_pseudo(gen, from, to, 0);
        }
    }
}

// Gathers the slides along rays first_dir..last_dir, nearest square first.
static void gather_slider(generation* gen, int from, int first_dir, int last_dir)
{
    const int8_t* squares = gen->board->squares;
    for (int dir = first_dir; dir <= last_dir; dir++) {
        const uint8_t* ray = steps.ray_squares[from][dir];
        int length = steps.ray_length[from][dir];
        for (int i = 0; i < length; i++) {
            int to = ray[i];
            int v = squares[to] * gen->s;
            if (v > 0) {
                break;
            }
            add_pseudo(gen, from, to, 0);
            if (v < 0) {
                break;
            }
        }
    }
}

// Gathers the king's steps, then short and long castling from its home square.
static void gather_king(generation* gen, int from)
{
    const relay_board* board = gen->board;
    const int8_t* squares = board->squares;
    int s = gen->s;
    for (int dir = 0; dir < 8; dir++) {
        if (steps.ray_length[from][dir] != 0) {
            int to = steps.ray_squares[from][dir][0];
            if (squares[to] * s <= 0) {
                add_pseudo(gen, from, to, 0);
            }
        }
    }
    int home = s > 0 ? 4 : 60;
    int short_right = s > 0 ? CASTLE_WHITE_SHORT : CASTLE_BLACK_SHORT;
    int long_right = s > 0 ? CASTLE_WHITE_LONG : CASTLE_BLACK_LONG;
    if (from != home || (board->castling & (short_right | long_right)) == 0) {
        return;
    }
    if (attacked_by(squares, from, -s)) {
        return;
    }
    int8_t rook = static_cast<int8_t>(PIECE_ROOK * s);
    // The destination square is covered by the final test on the trial position.
    if ((board->castling & short_right) && squares[from + 3] == rook && squares[from + 1] == 0 &&
        squares[from + 2] == 0 && !attacked_by(squares, from + 1, -s)) {
        add_pseudo(gen, from, from + 2, 0);
    }
    if ((board->castling & long_right) && squares[from - 4] == rook && squares[from - 1] == 0 &&
        squares[from - 2] == 0 && squares[from - 3] == 0 && !attacked_by(squares, from - 1, -s)) {
        add_pseudo(gen, from, from - 2, 0);
    }
}

// Writes the legal moves of the position to out in the fixed order (squares from
// a1 to h8, each piece's steps in table order); returns their number, at most
// MOVE_LIST_CAPACITY (the first ones of that order when a position has more).
int legal_moves(const relay_board* board, relay_move* out)
{
    generation gen;
    gen.board = board;
    gen.out = out;
    gen.out_count = 0;
    gen.pseudo_count = 0;
    gen.s = board->side != 0 ? 1 : -1;
    gen.king_code = static_cast<int8_t>(PIECE_KING * gen.s);
    gen.king_square = first_square_of(board->squares, gen.king_code);
    if (gen.king_square < 0) {
        // Without its king the mover has no legal move at all.
        return 0;
    }
    gen.single_king = 1;
    for (int square = gen.king_square + 1; square < 64; square++) {
        if (board->squares[square] == gen.king_code) {
            gen.single_king = 0;
        }
    }
    for (int from = 0; from < 64 && gen.out_count < MOVE_LIST_CAPACITY; from++) {
        switch (board->squares[from] * gen.s) {
            case PIECE_PAWN:
                gather_pawn(&gen, from);
                break;
            case PIECE_KNIGHT:
                gather_knight(&gen, from);
                break;
            case PIECE_BISHOP:
                gather_slider(&gen, from, 4, 7);
                break;
            case PIECE_ROOK:
                gather_slider(&gen, from, 0, 3);
                break;
            case PIECE_QUEEN:
                gather_slider(&gen, from, 0, 7);
                break;
            case PIECE_KING:
                gather_king(&gen, from);
                break;
            default:
                break;
        }
    }
    filter_pseudo(&gen);
    return gen.out_count;
}

// Finds the legal move whose text equals the whole text, case included; writes
// it to out and returns 1, or returns 0 and leaves out untouched.
int find_move(const relay_board* board, const char* text, relay_move* out)
{
    relay_move list[MOVE_LIST_CAPACITY];
    int count = legal_moves(board, list);
    for (int i = 0; i < count; i++) {
        move_text candidate;
        move_to_text(&list[i], candidate);
        int k = 0;
        while (candidate[k] != '\0' && candidate[k] == text[k]) {
            k++;
        }
        if (candidate[k] == '\0' && text[k] == '\0') {
            *out = list[i];
            return 1;
        }
    }
    return 0;
}
