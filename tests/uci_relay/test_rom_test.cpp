// The relay with small test ROMs that boot well and then break one promise: the
// boot passes through the real interpreter and digest check, and each broken
// promise gives its journal line, the emergency move and a set-up afresh next.
#include "relay_process.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

const double WAIT = 60.0;

int count(const std::vector<std::string>& lines, const std::string& text)
{
    return (int)std::count(lines.begin(), lines.end(), text);
}

struct rom_case {
    const char* relay;
    const char* line;
};

TEST(TestRoms, BrokenPromisesEndInTheEmergencyMove)
{
    const rom_case cases[] = {
        {SILENT_RELAY_EXE,
         "la machine ne montre pas de coup (etat 0 : mat, pat ou partie finie pour elle)"},
        {STUCK_RELAY_EXE, "pas de coup 30 s de machine apres ENT (etat 1)"},
    };
    for (const rom_case& c : cases) {
        SCOPED_TRACE(c.relay);
        relay_process relay(c.relay, {});
        relay.send("isready");
        relay.send("position startpos");
        relay.send("go movetime 50");
        relay.send("go movetime 50");
        relay.close_input();
        std::vector<std::string> out = relay.drain(WAIT);
        EXPECT_EQ(relay.wait_exit(WAIT), 0);
        ASSERT_FALSE(out.empty());
        EXPECT_EQ(out[0],
                  "info string module kt770.bin absent : Orva joue sans livre d'ouvertures");
        EXPECT_EQ(count(out, "bestmove b1c3"), 2);
        std::vector<std::string> journal = relay.journal();
        EXPECT_EQ(count(journal, "demarrage : ROM Quillon v1, niveau 9 (analyse), prete"), 1);
        EXPECT_EQ(count(journal, c.line), 2);
        EXPECT_EQ(count(journal, "COUP DE SECOURS b1c3"), 2);
        // The first go starts the fresh machine; the failure puts it out of step,
        // so the second go boots it again.
        EXPECT_EQ(count(journal, "partie remise en place (0 coups)"), 1);
    }
}

} // namespace
