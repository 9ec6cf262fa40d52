// The short soak: about thirty seconds of random games through the deliverable
// executable and the real images; no failure of any kind may occur.
#include "soak_session.h"

#include <gtest/gtest.h>

TEST(Soak, RandomGamesAnswerEveryGoOnceAndLegally)
{
    soak_options options;
    options.executable = MACHINE_RELAY_EXE;
    options.seconds = 30;
    options.seed = (unsigned)::testing::UnitTest::GetInstance()->random_seed();
    soak_totals totals = run_soak(options);
    print_soak_totals(totals);
    EXPECT_GT(totals.games, 0);
    EXPECT_GT(totals.bestmoves, 20);
    EXPECT_EQ(totals.failures, 0);
}
