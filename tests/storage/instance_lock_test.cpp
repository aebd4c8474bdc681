#include "storage/instance_lock.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace budtick::storage {
namespace {

namespace fs = std::filesystem;

class instance_lock_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path()
            / ("budtick-lock-" + std::to_string(::getpid()) + "-"
               + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    fs::path folder() const { return m_dir / "com.budtick"; }

    std::optional<InstanceLock> take() const
    {
        core::Result<std::optional<InstanceLock>> taken = InstanceLock::take(folder());
        if (!taken) {
            ADD_FAILURE() << taken.error().message;
            return std::nullopt;
        }
        return std::move(*taken);
    }

    fs::path m_dir;
};

TEST_F(instance_lock_test, one_holder_at_a_time_and_free_again_when_it_lets_go)
{
    EXPECT_FALSE(InstanceLock::heldElsewhere(folder()));
    EXPECT_FALSE(fs::exists(m_dir)) << "asking makes nothing";

    std::optional<InstanceLock> first = take();
    ASSERT_TRUE(first);
    EXPECT_TRUE(fs::exists(folder() / INSTANCE_LOCK_FILE));
    EXPECT_TRUE(InstanceLock::heldElsewhere(folder()));
    EXPECT_FALSE(take()) << "a second start on the same folder";
    EXPECT_TRUE(InstanceLock::heldElsewhere(folder())) << "asking does not take it away";

    first.reset();
    EXPECT_FALSE(InstanceLock::heldElsewhere(folder()));
    EXPECT_TRUE(take());
}

TEST_F(instance_lock_test, a_killed_holder_frees_it_and_programs_the_holder_starts_do_not_keep_it)
{
    std::optional<InstanceLock> lock = take();
    ASSERT_TRUE(lock);
    // A program the holder starts (an installer, the program itself after an update).
    const pid_t started = ::fork();
    ASSERT_NE(started, -1);
    if (started == 0) {
        ::execl("/bin/sleep", "sleep", "30", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::usleep(100'000);  // until it runs the program
    lock.reset();
    EXPECT_FALSE(InstanceLock::heldElsewhere(folder()));
    ::kill(started, SIGKILL);
    ::waitpid(started, nullptr, 0);

    // A holder killed with the lock.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    ASSERT_NE(holder, -1);
    if (holder == 0) {
        core::Result<std::optional<InstanceLock>> taken = InstanceLock::take(folder());
        const char held = taken && *taken ? '1' : '0';
        (void)::write(ready[1], &held, 1);
        ::pause();
        ::_exit(0);
    }
    char held = 0;
    ASSERT_EQ(::read(ready[0], &held, 1), 1);
    EXPECT_EQ(held, '1');
    EXPECT_TRUE(InstanceLock::heldElsewhere(folder()));
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    EXPECT_FALSE(InstanceLock::heldElsewhere(folder()));
    EXPECT_TRUE(take());
}

TEST_F(instance_lock_test, a_folder_that_cannot_be_made_is_an_error)
{
    fs::create_directories(m_dir);
    std::ofstream(m_dir / "com.budtick") << "a file where the folder goes";
    const core::Result<std::optional<InstanceLock>> taken = InstanceLock::take(folder());
    ASSERT_FALSE(taken);
    EXPECT_NE(taken.error().message.find("com.budtick"), std::string::npos) << taken.error().message;
}

}  // namespace
}  // namespace budtick::storage
