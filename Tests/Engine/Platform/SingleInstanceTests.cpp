/*
 * Checks that a named marker lets one process at a time count as the first copy, with a POSIX
 * shared memory object holding the process id and flock deciding ownership. The fixture gives each
 * test its own object name, and its helpers open that object directly, so the stored id is checked
 * independently of the marker. Rival copies are played by further markers, forked children or a
 * bare locked descriptor.
 */
#include "Engine/Platform/SingleInstance.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
	using EResult = FSingleInstanceMarker::EResult;

	class SingleInstanceTest : public testing::Test
	{
	protected:
		void SetUp() override
		{
			const testing::TestInfo* Info = testing::UnitTest::GetInstance()->current_test_info();
			// The process id and test name keep test programs running side by side from sharing an
			// object.
			Name = "VornTest.SingleInstance." + std::to_string(getpid()) + "." + Info->name();
			shm_unlink(("/" + Name).c_str());
		}
		void TearDown() override { shm_unlink(("/" + Name).c_str()); }

		bool ObjectExists() const
		{
			const int Fd = shm_open(("/" + Name).c_str(), O_RDONLY, 0);
			if (Fd >= 0) close(Fd);
			return Fd >= 0;
		}

		uint32 ReadObjectId() const
		{
			uint32 Value = 0;
			const int Fd = shm_open(("/" + Name).c_str(), O_RDONLY, 0);
			if (Fd < 0) return 0;
			// A short read counts as no id, so an object still at size zero gives 0, just as a
			// missing one does.
			if (pread(Fd, &Value, sizeof(Value), 0) != static_cast<ssize_t>(sizeof(Value))) Value = 0;
			close(Fd);
			return Value;
		}

		// Runs Body in a child process and returns its exit code (the child never runs our destructors).
		template <class F> int RunInChild(F&& Body)
		{
			const pid_t Child = fork();
			if (Child == 0) _exit(Body());
			int Status = 0;
			waitpid(Child, &Status, 0);
			// -1 marks a child ended by a signal; no exit code (0 to 255) can equal it.
			return WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
		}

		FString Name;
	};
}

TEST_F(SingleInstanceTest, FirstThenSecondThenFirstAfterRelease)
{
	const uint32 Pid = static_cast<uint32>(getpid());
	FSingleInstanceMarker First;
	ASSERT_EQ(First.Acquire(Name), EResult::First);
	EXPECT_TRUE(First.IsHeld());
	EXPECT_EQ(ReadObjectId(), Pid);

	FSingleInstanceMarker Second;
	// flock belongs to the open file description, not to the process, so two markers in one
	// process conflict as two programs would.
	EXPECT_EQ(Second.Acquire(Name), EResult::Second);
	EXPECT_FALSE(Second.IsHeld());
	EXPECT_EQ(Second.GetStoredProcessId(), Pid);
	// Looking did not disturb the holder.
	FSingleInstanceMarker Third;
	EXPECT_EQ(Third.Acquire(Name), EResult::Second);

	First.Release();
	EXPECT_FALSE(First.IsHeld());
	EXPECT_FALSE(ObjectExists());

	FSingleInstanceMarker Next;
	EXPECT_EQ(Next.Acquire(Name), EResult::First);
	EXPECT_EQ(Next.GetStoredProcessId(), Pid);
}

TEST_F(SingleInstanceTest, AnotherProcessSeesTheFirstCopyAndItsId)
{
	FSingleInstanceMarker First;
	ASSERT_EQ(First.Acquire(Name), EResult::First);
	const uint32 Pid = static_cast<uint32>(getpid());

	// Pid is taken before the fork, as getpid() in the child would differ. Exit code 1 means a
	// wrong result, 2 a wrong id.
	const int Code = RunInChild([&] {
		FSingleInstanceMarker Marker;
		if (Marker.Acquire(Name) != EResult::Second) return 1;
		return Marker.GetStoredProcessId() == Pid ? 0 : 2;
	});
	EXPECT_EQ(Code, 0);
	EXPECT_TRUE(First.IsHeld());
}

TEST_F(SingleInstanceTest, MarkerLeftByAnExitedFirstCopyMakesTheNextStartFirst)
{
	pid_t ChildPid = 0;
	{
		const pid_t Child = fork();
		if (Child == 0)
		{
			// Holds the marker and ends without letting go of it, like a crashed game.
			FSingleInstanceMarker Marker;
			_exit(Marker.Acquire(Name) == EResult::First ? 0 : 1);
		}
		int Status = 0;
		waitpid(Child, &Status, 0);
		ASSERT_TRUE(WIFEXITED(Status));
		ASSERT_EQ(WEXITSTATUS(Status), 0);
		ChildPid = Child;
	}
	// The kernel dropped the lock when the child ended, but the object stays until it is unlinked,
	// so its existence alone must not count as a running copy.
	ASSERT_TRUE(ObjectExists());
	EXPECT_EQ(ReadObjectId(), static_cast<uint32>(ChildPid));

	FSingleInstanceMarker Marker;
	EXPECT_EQ(Marker.Acquire(Name), EResult::First);
	EXPECT_EQ(ReadObjectId(), static_cast<uint32>(getpid()));
}

TEST_F(SingleInstanceTest, SecondReadsZeroWhileTheFirstHasWrittenNoId)
{
	// A first copy that holds the lock but has not sized the object yet.
	const int Fd = shm_open(("/" + Name).c_str(), O_RDWR | O_CREAT, 0600);
	ASSERT_GE(Fd, 0);
	ASSERT_EQ(flock(Fd, LOCK_EX | LOCK_NB), 0);

	FSingleInstanceMarker Marker;
	EXPECT_EQ(Marker.Acquire(Name), EResult::Second);
	EXPECT_EQ(Marker.GetStoredProcessId(), 0u);
	close(Fd);
}

TEST_F(SingleInstanceTest, UnusableNameFailsWithoutHoldingAnything)
{
	FSingleInstanceMarker Marker;
	// A portable shared memory name has no slash after the leading one.
	EXPECT_EQ(Marker.Acquire("VornTest/Nested"), EResult::Failed);
	EXPECT_FALSE(Marker.IsHeld());
}

TEST(SingleInstancePlatformTest, HeadlessWindowCalls)
{
	EXPECT_EQ(FPlatformWindows::FindTopLevelWindow(static_cast<uint32>(getpid())), "");
	FPlatformWindows::BringToFront("");
	// Capturing must begin before the call that prints.
	testing::internal::CaptureStderr();
	FPlatformWindows::ShowMessageBox("Korvandrel", "O jogo ja esta aberto");
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "Korvandrel: O jogo ja esta aberto\n");
}
