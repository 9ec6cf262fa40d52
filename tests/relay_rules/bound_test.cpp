// Tests of the list bounds: positions with more pseudo moves than the pseudo
// list holds, and with more legal moves than a caller's list holds. Queens and
// kings only, so that a plain reference generator of the same order is short.
#include "board.h"
#include "rules.h"
#include "test_boards.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Twenty-seven white queens round the edge: 279 legal moves.
const char* const QUEEN_FRAME = "kQQQQQQQ/Q6Q/Q6Q/Q6Q/Q6Q/Q6Q/Q6Q/QQQQQQQK w - -";

struct reference_lists {
    std::vector<relay_move> pseudo;
    std::vector<relay_move> legal;
};

// Lists the pseudo and legal moves of a position of queens and kings without
// castling rights, square by square, each piece along the rays in table order.
reference_lists reference_moves(const relay_board& board)
{
    reference_lists lists;
    int s = board.side ? 1 : -1;
    for (int from = 0; from < 64; from++) {
        int type = board.squares[from] * s;
        if (type != PIECE_QUEEN && type != PIECE_KING) {
            continue;
        }
        for (int dir = 0; dir < 8; dir++) {
            int file = from & 7;
            int rank = from >> 3;
            for (;;) {
                file += step_directions[dir][0];
                rank += step_directions[dir][1];
                if (file < 0 || file > 7 || rank < 0 || rank > 7) {
                    break;
                }
                int to = rank * 8 + file;
                if (board.squares[to] * s > 0) {
                    break;
                }
                lists.pseudo.push_back({static_cast<uint8_t>(from), static_cast<uint8_t>(to), 0});
                if (board.squares[to] != 0 || type == PIECE_KING) {
                    break;
                }
            }
        }
    }
    for (const relay_move& move : lists.pseudo) {
        relay_board trial = board;
        make_move(&trial, &move);
        int king = 0;
        while (king < 64 && trial.squares[king] != PIECE_KING * s) {
            king++;
        }
        if (king < 64 && !square_attacked(&trial, king, s > 0 ? 0 : 1)) {
            lists.legal.push_back(move);
        }
    }
    return lists;
}

// Runs legal_moves into a list with guard entries behind its capacity.
std::vector<relay_move> guarded_legal_moves(const relay_board& board)
{
    constexpr int GUARD = 64;
    relay_move list[MOVE_LIST_CAPACITY + GUARD];
    std::memset(list, 0xEE, sizeof list);
    int count = legal_moves(&board, list);
    for (int i = MOVE_LIST_CAPACITY; i < MOVE_LIST_CAPACITY + GUARD; i++) {
        EXPECT_EQ(list[i].from, 0xEE) << "entry " << i << " written";
    }
    EXPECT_GE(count, 0);
    EXPECT_LE(count, MOVE_LIST_CAPACITY);
    return std::vector<relay_move>(list, list + count);
}

// Compares two move lists entry by entry.
void expect_same_moves(const std::vector<relay_move>& got, const std::vector<relay_move>& want)
{
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(text_of(got[i]), text_of(want[i]));
    }
}

} // namespace

TEST(RulesBound, MoreLegalMovesThanTheListHoldsGivesTheFirstInOrder)
{
    relay_board board;
    ASSERT_EQ(load_fen(QUEEN_FRAME, &board), 1);
    reference_lists reference = reference_moves(board);
    ASSERT_GT(reference.legal.size(), static_cast<size_t>(MOVE_LIST_CAPACITY));
    std::vector<relay_move> got = guarded_legal_moves(board);
    reference.legal.resize(MOVE_LIST_CAPACITY);
    expect_same_moves(got, reference.legal);
}

TEST(RulesBound, MorePseudoMovesThanTheListHoldsLosesNoLegalMove)
{
    // The f2 knight checks the h1 king: of the many queen moves only the captures
    // of the knight are legal, and several of them are gathered after the first
    // PSEUDO_LIST_CAPACITY pseudo moves.
    relay_board board;
    ASSERT_EQ(load_fen("kQQQQQQQ/Q6Q/Q6Q/Q6Q/Q6Q/Q6Q/Q4n1Q/QQQQQQQK w - -", &board), 1);
    reference_lists reference = reference_moves(board);
    ASSERT_GT(reference.pseudo.size(), static_cast<size_t>(PSEUDO_LIST_CAPACITY));
    std::vector<relay_move> got = guarded_legal_moves(board);
    expect_same_moves(got, reference.legal);
    std::vector<std::string> texts;
    for (const relay_move& move : got) {
        texts.push_back(text_of(move));
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"e1f2", "f1f2", "g1f2", "h1g2", "a2f2", "h2f2",
                                               "h4f2", "a7f2", "f8f2"}));
}

TEST(RulesBound, FindMoveBeyondTheListIsNotFound)
{
    relay_board board;
    ASSERT_EQ(load_fen(QUEEN_FRAME, &board), 1);
    reference_lists reference = reference_moves(board);
    ASSERT_GT(reference.legal.size(), static_cast<size_t>(MOVE_LIST_CAPACITY));
    relay_move out;
    EXPECT_EQ(find_move(&board, text_of(reference.legal[MOVE_LIST_CAPACITY - 1]).c_str(), &out), 1);
    EXPECT_EQ(find_move(&board, text_of(reference.legal.back()).c_str(), &out), 0);
}
