// Start-up configuration: the executable's directory, the paths and the speed
// from the ORVA_ variables or their defaults, the journal path with its process
// id; and the platform layer's clock, sleeps and directory creation.
#include "relay_process.h"
#include "relay_state.h"
#include "startup.h"
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <thread>

namespace {

TEST(StartUp, ExecutableDirectoryIsCutAtTheLastSeparator)
{
    const struct {
        const char* path;
        const char* dir;
    } cases[] = {
        {"C:\\engines\\machine-relay.exe", "C:/engines"},
        {"machine-relay", "."},
        {"/machine-relay", ""},
        {"/opt/orva/bin/machine-relay", "/opt/orva/bin"},
        {"./machine-relay", "."},
        {"", "."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        set_exe_dir(c.path);
        EXPECT_STREQ(exe_dir, c.dir);
    }
}

struct StartUpEnvironment : ::testing::Test {
    std::string dir = make_temp_dir();
    void SetUp() override
    {
        relay_state_reset();
        for (const char* name : {"ORVA_ROM", "ORVA_MODULE", "ORVA_VITESSE", "ORVA_JOURNAL"})
            unsetenv(name);
        set_exe_dir((dir + "/machine-relay").c_str());
    }
    void TearDown() override
    {
        for (const char* name : {"ORVA_ROM", "ORVA_MODULE", "ORVA_VITESSE", "ORVA_JOURNAL"})
            unsetenv(name);
        journal_path[0] = 0;
    }
};

TEST_F(StartUpEnvironment, DefaultsLieBesideTheExecutable)
{
    configure_from_environment();
    EXPECT_EQ(std::string(machine_context.rom_path), dir + "/quillonrx.bin");
    EXPECT_EQ(std::string(machine_context.module_path), dir + "/kt770.bin");
    EXPECT_EQ(machine_context.vitesse, 0.0);
    EXPECT_EQ(std::string(journal_path),
              dir + "/journaux/journal_" + std::to_string(process_id()) + ".txt");
    struct stat info;
    ASSERT_EQ(stat((dir + "/journaux").c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    // A second start finds the directory there and changes nothing.
    configure_from_environment();
    EXPECT_EQ(stat((dir + "/journaux").c_str(), &info), 0);
}

TEST_F(StartUpEnvironment, VariablesAreTakenAsTheyStand)
{
    setenv("ORVA_ROM", "", 1);
    setenv("ORVA_MODULE", std::string(2000, 'm').c_str(), 1);
    setenv("ORVA_VITESSE", "x2", 1);
    setenv("ORVA_JOURNAL", (dir + "/j_%p_%p.txt").c_str(), 1);
    configure_from_environment();
    EXPECT_STREQ(machine_context.rom_path, "");
    EXPECT_EQ(std::string(machine_context.module_path), std::string(1099, 'm'));
    EXPECT_EQ(machine_context.vitesse, 2.0);
    EXPECT_EQ(std::string(journal_path), dir + "/j_" + std::to_string(process_id()) + "_%p.txt");
    struct stat info;
    EXPECT_NE(stat((dir + "/journaux").c_str(), &info), 0) << "no directory for a given journal";
    setenv("ORVA_JOURNAL", "", 1);
    setenv("ORVA_VITESSE", "fast", 1);
    configure_from_environment();
    EXPECT_STREQ(journal_path, "");
    EXPECT_EQ(machine_context.vitesse, 0.0);
}

TEST(Platform, ClockSleepAndDirectories)
{
    double before = now_seconds();
    sleep_seconds(0.0049);
    double after = now_seconds();
    EXPECT_GE(after - before, 0.0049);
    EXPECT_LT(after - before, 0.5);
    sleep_seconds(-1.0);
    EXPECT_GE(now_seconds(), after);
    std::string dir = make_temp_dir() + "/made";
    make_directory(dir.c_str());
    make_directory(dir.c_str());
    struct stat info;
    EXPECT_EQ(stat(dir.c_str(), &info), 0);
}

TEST(Platform, SleepUntilWokenEndsAtTheWakeUp)
{
    // A wake-up that came while nothing slept ends the next sleep at once, and only that one.
    wake_sleeper();
    double before = now_seconds();
    sleep_until_woken(20.0);
    EXPECT_LT(now_seconds() - before, 5.0);
    before = now_seconds();
    sleep_until_woken(0.02);
    EXPECT_GE(now_seconds() - before, 0.02);
    // A wake-up from another thread ends a sleep in progress.
    before = now_seconds();
    std::thread waker([] {
        sleep_seconds(0.05);
        wake_sleeper();
    });
    sleep_until_woken(20.0);
    double slept = now_seconds() - before;
    waker.join();
    EXPECT_GE(slept, 0.049);
    EXPECT_LT(slept, 5.0);
    // Nothing to sleep: returns at once and leaves no wake-up behind.
    sleep_until_woken(-1.0);
    before = now_seconds();
    sleep_until_woken(0.01);
    EXPECT_GE(now_seconds() - before, 0.01);
}

} // namespace
