// Timers: delays, loops, catch-up, next tick, changes from inside callbacks, pause, owners that die,
// and a seeded run of random operations against a simple model.
#include "Engine/World/TimerManager.h"

#include "Engine/Core/RandomStream.h"
#include "Engine/Core/StringFormat.h"
#include "Engine/World/WorldTestTypes.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace
{
	using Strings = TArray<FString>;

	// "frame:label" for every call, frames counted from 1.
	struct FFireLog
	{
		// Stays 0 until RunScenario counts the first tick, so a call made during Setup would show
		// up as frame 0.
		int32 Frame = 0;
		Strings Entries;
		// The returned callback reads Frame when it fires, not when it is made, which is what ties
		// each entry to a tick. It holds a pointer to this log and to the label text, so both must
		// outlive the timer.
		std::function<void()> Record(const char* Label)
		{
			return [this, Label] { Entries.push_back(Printf("%d:%s", Frame, Label)); };
		}
	};

	// One row of the table: Setup schedules on a new manager, Frames are the deltas of successive
	// ticks, and Expected must match in order and in number of repeats.
	struct FScenario
	{
		const char* Label;
		std::function<void(FTimerManager&, FFireLog&)> Setup;
		TArray<float> Frames;
		Strings Expected;
	};

	void RunScenario(const FScenario& S)
	{
		FTimerManager Timers;
		FFireLog Log;
		S.Setup(Timers, Log);
		for (float Delta : S.Frames)
		{
			++Log.Frame;
			Timers.Tick(Delta);
		}
		EXPECT_EQ(Log.Entries, S.Expected) << S.Label;
	}

	TEST(WorldTimerManagerTest, ScheduleTable)
	{
		// Handles outlive the setup lambdas: scenarios that reach their handle from a callback keep it here.
		static FTimerHandle Shared[4];
		// Deltas add up to absolute times. For the phase row, a tick of 2.5 passes the due times
		// 1.0 and 2.0, then 2.9 passes nothing and 3.0 fires in frame 3. With a first delay of 0
		// the periods count from the due time 0, not from the call at 0.1, so the next calls come
		// at 1.0 and 2.0.
		const FScenario Scenarios[] = {
			{"one-shot fires once after its rate",
				[](FTimerManager& T, FFireLog& L) { T.SetTimer(Shared[0], L.Record("A"), 1.0f, false); },
				{0.5f, 0.5f, 0.5f, 0.5f}, {"2:A"}},
			{"loop fires every period",
				[](FTimerManager& T, FFireLog& L) { T.SetTimer(Shared[0], L.Record("A"), 0.5f, true); },
				{0.5f, 0.5f, 0.5f}, {"1:A", "2:A", "3:A"}},
			{"a late loop fires once per elapsed period in one frame",
				[](FTimerManager& T, FFireLog& L) { T.SetTimer(Shared[0], L.Record("A"), 0.25f, true); },
				{1.0f, 0.25f}, {"1:A", "1:A", "1:A", "1:A", "2:A"}},
			{"a late loop keeps its phase after catching up",
				[](FTimerManager& T, FFireLog& L) { T.SetTimer(Shared[0], L.Record("A"), 1.0f, true); },
				{2.5f, 0.4f, 0.1f}, {"1:A", "1:A", "3:A"}},
			{"first delay 0 fires on the next tick, then every rate",
				[](FTimerManager& T, FFireLog& L) { T.SetTimer(Shared[0], L.Record("A"), 1.0f, true, 0.f); },
				{0.1f, 0.5f, 0.4f, 1.0f}, {"1:A", "3:A", "4:A"}},
			{"first delay longer than the rate",
				[](FTimerManager& T, FFireLog& L) { T.SetTimer(Shared[0], L.Record("A"), 1.0f, true, 2.0f); },
				{1.0f, 1.0f, 1.0f}, {"2:A", "3:A"}},
			{"many small frames add up exactly",
				[](FTimerManager& T, FFireLog& L) { T.SetTimer(Shared[0], L.Record("A"), 0.1f, false); },
				{0.01f, 0.01f, 0.01f, 0.01f, 0.01f, 0.01f, 0.01f, 0.01f, 0.01f, 0.01f, 0.01f}, {"10:A"}},
			{"next tick fires once in the next tick",
				[](FTimerManager& T, FFireLog& L) { T.SetTimerForNextTick(L.Record("A")); },
				{0.f, 0.1f}, {"1:A"}},
			{"a rate of 0 sets nothing",
				[](FTimerManager& T, FFireLog& L) {
					// The handle was invalidated before the scenario began, so it must still be
					// invalid after this call.
					T.SetTimer(Shared[0], L.Record("A"), 0.f, false);
					EXPECT_FALSE(Shared[0].IsValid());
				},
				{1.0f}, {}},
			{"due together: earlier due time first, then the order they were set",
				[](FTimerManager& T, FFireLog& L) {
					// Set in an order that differs from the due times, and all due within the
					// single 1.0 tick, so only the sorting by due time can put Early first and
					// Late last.
					T.SetTimer(Shared[0], L.Record("Late"), 0.3f, false);
					T.SetTimer(Shared[1], L.Record("First"), 0.2f, false);
					T.SetTimer(Shared[2], L.Record("Second"), 0.2f, false);
					T.SetTimer(Shared[3], L.Record("Early"), 0.1f, false);
				},
				{1.0f}, {"1:Early", "1:First", "1:Second", "1:Late"}},
			{"setting a handle again replaces its timer",
				[](FTimerManager& T, FFireLog& L) {
					// The loop would have logged in frame 1 at 0.5. An empty frame 1 and a single
					// entry at 1.0 show that it was replaced, not joined.
					T.SetTimer(Shared[0], L.Record("Old"), 0.5f, true);
					T.SetTimer(Shared[0], L.Record("New"), 1.0f, false);
				},
				{0.5f, 0.5f, 0.5f}, {"2:New"}},
			{"next tick set inside a callback waits for the following tick",
				[](FTimerManager& T, FFireLog& L) {
					// Both new timers are already due when they are set: B by its kind, C by its
					// first delay of 0. Neither may run in the tick that is still firing. C's tiny
					// rate is there because a rate of 0 would set nothing.
					T.SetTimer(Shared[0], [&T, &L] {
						L.Record("A")();
						T.SetTimerForNextTick(L.Record("B"));
						T.SetTimer(Shared[1], L.Record("C"), 0.0001f, false, 0.f);
					}, 0.1f, false);
				},
				{0.1f, 0.1f, 0.1f}, {"1:A", "2:B", "2:C"}},
			{"a loop cleared inside its own callback stops, also during catch-up",
				[](FTimerManager& T, FFireLog& L) {
					// The 1.0 tick owes this loop about ten calls. Clearing it in the first must
					// cancel the others, so one entry is left.
					T.SetTimer(Shared[0], [&T, &L] {
						L.Record("A")();
						T.ClearTimer(Shared[0]);
					}, 0.1f, true);
				},
				{1.0f, 1.0f}, {"1:A"}},
			{"a one-shot sets itself again from its callback",
				[](FTimerManager& T, FFireLog& L) {
					// Static because the callbacks run after this setup lambda has returned and a
					// captured local would be gone. It is reset on the next line since the value
					// survives from one run to the next.
					static int32 Count = 0;
					Count = 0;
					T.SetTimer(Shared[0], [&T, &L] {
						L.Record("A")();
						// Count is 1 after A and 2 after Again, so each sets one successor on the
						// same handle. Third is a plain record that sets nothing, which is why the
						// fourth frame stays empty.
						if (++Count < 3) T.SetTimer(Shared[0], [&T, &L] { L.Record("Again")(); if (++Count < 3) T.SetTimer(Shared[0], L.Record("Third"), 0.2f, false); }, 0.2f, false);
					}, 0.2f, false);
				},
				{0.2f, 0.2f, 0.2f, 0.2f}, {"1:A", "2:Again", "3:Third"}},
			{"a callback clears another timer due in the same tick",
				[](FTimerManager& T, FFireLog& L) {
					// A is due at 0.1 and B at 0.2, so A runs first within the shared tick and can
					// still take B out of it.
					T.SetTimer(Shared[0], [&T, &L] {
						L.Record("A")();
						T.ClearTimer(Shared[1]);
					}, 0.1f, false);
					T.SetTimer(Shared[1], L.Record("B"), 0.2f, false);
				},
				{1.0f}, {"1:A"}},
			{"a loop paused inside its callback keeps its remaining time",
				[](FTimerManager& T, FFireLog& L) {
					T.SetTimer(Shared[0], [&T, &L] {
						L.Record("A")();
						T.PauseTimer(Shared[0]);
					}, 0.5f, true);
				},
				{0.5f, 0.5f}, {"1:A"}},
		};
		for (const FScenario& S : Scenarios)
		{
			// The handles are static but each scenario has its own manager, so a handle left from
			// the previous row must not leak into the next.
			for (FTimerHandle& H : Shared) H.Invalidate();
			RunScenario(S);
		}
	}

	TEST(WorldTimerManagerTest, PauseRemainingElapsedAndQueries)
	{
		FTimerManager Timers;
		int32 Calls = 0;
		FTimerHandle Handle;
		// The first delay (2.0) differs from the rate (1.0) so the checks below can tell which of
		// the two a query is measuring.
		Timers.SetTimer(Handle, [&Calls] { ++Calls; }, 1.0f, true, 2.0f);
		EXPECT_TRUE(Timers.IsTimerActive(Handle));
		EXPECT_FLOAT_EQ(Timers.GetTimerRate(Handle), 1.0f);
		Timers.Tick(0.5f);
		// 2.0 - 0.5 leaves 1.5, and elapsed counts within the first delay, not within the rate.
		EXPECT_NEAR(Timers.GetTimerRemaining(Handle), 1.5f, 1e-6);
		EXPECT_NEAR(Timers.GetTimerElapsed(Handle), 0.5f, 1e-6);

		Timers.PauseTimer(Handle);
		EXPECT_TRUE(Timers.IsTimerPaused(Handle));
		EXPECT_FALSE(Timers.IsTimerActive(Handle));
		Timers.Tick(10.f);
		EXPECT_EQ(Calls, 0);
		EXPECT_NEAR(Timers.GetTimerRemaining(Handle), 1.5f, 1e-6);

		Timers.UnPauseTimer(Handle);
		// Exactly the time that was left when the timer was paused. The 10 seconds in between must
		// not count, or the loop would have fired many times.
		Timers.Tick(1.5f);
		EXPECT_EQ(Calls, 1);
		// After the first delay the wait is the rate.
		EXPECT_NEAR(Timers.GetTimerRemaining(Handle), 1.0f, 1e-6);
		EXPECT_NEAR(Timers.GetTimerElapsed(Handle), 0.f, 1e-6);
		Timers.Tick(0.25f);
		EXPECT_NEAR(Timers.GetTimerElapsed(Handle), 0.25f, 1e-6);

		Timers.ClearTimer(Handle);
		// Clearing also resets the caller's handle. The time queries then answer -1, which keeps a
		// timer that does not exist apart from one with 0 left.
		EXPECT_FALSE(Handle.IsValid());
		EXPECT_FALSE(Timers.TimerExists(Handle));
		EXPECT_FLOAT_EQ(Timers.GetTimerRemaining(Handle), -1.f);
		EXPECT_FLOAT_EQ(Timers.GetTimerElapsed(Handle), -1.f);
		EXPECT_FLOAT_EQ(Timers.GetTimerRate(Handle), -1.f);

		// Inside its own callback a one-shot is finished; a loop is active with its next period ahead.
		FTimerHandle OneShot, Loop;
		// Both start at values the checks below reject, so a callback that never ran fails the
		// test as well.
		bool bOneShotActiveInside = true;
		float LoopRemainingInside = -1.f;
		Timers.SetTimer(OneShot, [&] { bOneShotActiveInside = Timers.IsTimerActive(OneShot); }, 0.5f, false);
		Timers.SetTimer(Loop, [&] { LoopRemainingInside = Timers.GetTimerRemaining(Loop); }, 0.5f, true);
		Timers.Tick(0.5f);
		EXPECT_FALSE(bOneShotActiveInside);
		EXPECT_NEAR(LoopRemainingInside, 0.5f, 1e-6);

		// Handles of one manager mean nothing to another.
		FTimerManager Other;
		EXPECT_FALSE(Other.TimerExists(Loop));
		EXPECT_TRUE(Timers.TimerExists(Loop));
	}

	class WorldTimerOwnerTest : public FWorldTestBase
	{
	};

	TEST_F(WorldTimerOwnerTest, TimersOfADestroyedOwnerNeverFire)
	{
		World->BeginPlay();
		struct Case
		{
			const char* Label;
			// The lambda row reports through the int32 counter, the member function row through
			// the world call log.
			std::function<void(FTimerManager&, AWorldTestActor*, FTimerHandle&, int32&)> Set;
		};
		const Case Cases[] = {
			{"member function", [](FTimerManager& T, AWorldTestActor* A, FTimerHandle& H, int32&) { T.SetTimer(H, A, &AWorldTestActor::Fire, 0.5f, true); }},
			{"lambda with an owner", [](FTimerManager& T, AWorldTestActor* A, FTimerHandle& H, int32& Calls) { T.SetTimer(H, A, [&Calls] { ++Calls; }, 0.5f, true); }},
			{"delegate with arguments", [](FTimerManager& T, AWorldTestActor* A, FTimerHandle& H, int32&) {
				 T.SetTimer(H, FTimerDelegate::CreateUObject(A, &AWorldTestActor::SetActorHiddenInGame, true), 0.5f, false);
			 }},
		};
		for (const Case& C : Cases)
		{
			FWorldCallLog::Clear();
			AWorldTestActor* Owner = Spawn("Owner");
			Owner->SetActorTickEnabled(false);
			int32 Calls = 0;
			FTimerHandle Handle;
			C.Set(World->GetTimerManager(), Owner, Handle, Calls);
			EXPECT_TRUE(World->GetTimerManager().IsTimerActive(Handle)) << C.Label;
			Owner->Destroy();
			// Checked before any tick: destroying the owner has to end its timers at once, not
			// when they next come due.
			EXPECT_FALSE(World->GetTimerManager().IsTimerActive(Handle)) << C.Label;
			TickFrames(3, 0.5f);
			EXPECT_TRUE(FWorldCallLog::Filtered("Owner:Fire").empty()) << C.Label;
			EXPECT_EQ(Calls, 0) << C.Label;
		}

		// An owner destroyed by another timer in the same tick: its timer due later in that tick is dropped.
		AWorldTestActor* Victim = Spawn("Victim");
		FTimerHandle Kill, Fire;
		// Both are due within the one 1.0 frame, and Kill at 0.1 comes before Fire at 0.2.
		World->GetTimerManager().SetTimer(Kill, [Victim] { Victim->Destroy(); }, 0.1f, false);
		World->GetTimerManager().SetTimer(Fire, Victim, &AWorldTestActor::Fire, 0.2f, false);
		FWorldCallLog::Clear();
		TickFrames(1, 1.0f);
		EXPECT_TRUE(FWorldCallLog::Filtered("Victim:Fire").empty());

		// Clearing by object removes only that object's timers.
		AWorldTestActor* Keep = Spawn("Keep");
		AWorldTestActor* Drop = Spawn("Drop");
		FTimerHandle KeepHandle, DropHandle, PlainHandle;
		World->GetTimerManager().SetTimer(KeepHandle, Keep, &AWorldTestActor::Fire, 1.f, false);
		World->GetTimerManager().SetTimer(DropHandle, Drop, &AWorldTestActor::Fire, 1.f, false);
		World->GetTimerManager().SetTimer(PlainHandle, [] {}, 1.f, false);
		World->GetTimerManager().ClearAllTimersForObject(Drop);
		EXPECT_TRUE(World->GetTimerManager().TimerExists(KeepHandle));
		EXPECT_FALSE(World->GetTimerManager().TimerExists(DropHandle));
		EXPECT_TRUE(World->GetTimerManager().TimerExists(PlainHandle));
	}

	// Random operations on real timers and on a model that does the obvious thing with a list.
	TEST(WorldTimerManagerTest, RandomOperationsMatchASimpleModel)
	{
		// Expire is an absolute time on the Now clock and means nothing while bPaused is set;
		// Remaining is the reverse. Order breaks ties between equal due times. Id is the slot
		// index, so a slot has at most one entry.
		struct FModelTimer
		{
			int32 Id;
			double Expire;
			double Rate;
			bool bLoop;
			bool bPaused;
			double Remaining;
			int64 Order;
		};
		// The fixed seed repeats the same operations on every run, so a failing step number can be
		// reached again.
		FRandomStream Random(20240611);
		FTimerManager Timers;
		TArray<FModelTimer> Model;
		TArray<FTimerHandle> Handles(24);
		Strings Real, Expected;
		double Now = 0.0;
		int64 NextOrder = 0;

		// The pointer goes into Model's storage, so it must not be used after an entry is added or
		// removed.
		auto Find = [&Model](int32 Id) -> FModelTimer* {
			for (FModelTimer& T : Model)
				if (T.Id == Id) return &T;
			return nullptr;
		};
		auto Remove = [&Model](int32 Id) { std::erase_if(Model, [Id](const FModelTimer& T) { return T.Id == Id; }); };

		for (int32 Step = 0; Step < 4000; ++Step)
		{
			const int32 Slot = Random.RandRange(0, static_cast<int32>(Handles.size()) - 1);
			// Of the ten values, 0 to 3 set a timer, 4 clears, 5 pauses, 6 unpauses and 7 to 9
			// tick.
			const int32 Operation = Random.RandRange(0, 9);
			if (Operation <= 3)
			{
				// Rates run from 0.05 to 2.0 on the same 0.05 grid as the delays and deltas, so
				// timers often fall due together and the tie order is really tested.
				const float Rate = 0.05f * static_cast<float>(Random.RandRange(1, 40));
				const bool bLoop = Random.RandRange(0, 1) == 1;
				// One time in four an explicit first delay of 0 to 1.0 is used. Otherwise -1 asks
				// for the rate as the first wait.
				const float FirstDelay = Random.RandRange(0, 3) == 0 ? 0.05f * static_cast<float>(Random.RandRange(0, 20)) : -1.f;
				Timers.SetTimer(Handles[Slot], [&Real, &Timers, Slot] { Real.push_back(Printf("%d@%.4f", Slot, Timers.GetTime())); }, Rate, bLoop, FirstDelay);
				// Setting a used slot replaces its timer, so the old entry goes first and the new
				// one takes a fresh Order.
				Remove(Slot);
				const double Wait = FirstDelay >= 0.f ? FirstDelay : Rate;
				Model.push_back({Slot, Now + Wait, Rate, bLoop, false, 0.0, NextOrder++});
			}
			else if (Operation == 4)
			{
				Timers.ClearTimer(Handles[Slot]);
				Remove(Slot);
			}
			else if (Operation == 5)
			{
				Timers.PauseTimer(Handles[Slot]);
				if (FModelTimer* T = Find(Slot); T && !T->bPaused)
				{
					T->bPaused = true;
					// Due at 3.0 and paused at 1.2 leaves 1.8; unpausing at 5.0 makes it due at
					// 6.8. A second pause is skipped above, since it would recompute this from an
					// outdated Expire.
					T->Remaining = std::max(0.0, T->Expire - Now);
				}
			}
			else if (Operation == 6)
			{
				Timers.UnPauseTimer(Handles[Slot]);
				if (FModelTimer* T = Find(Slot); T && T->bPaused)
				{
					T->bPaused = false;
					T->Expire = Now + T->Remaining;
				}
			}
			else
			{
				// From 0 to 0.6. Zero is a case of its own: no time passes, yet a timer with a
				// first delay of 0 has to fire.
				const float Delta = 0.05f * static_cast<float>(Random.RandRange(0, 12));
				Timers.Tick(Delta);
				Now += Delta;
				// Due timers in (due time, order) order; a loop fires for every period it missed.
				for (;;)
				{
					FModelTimer* Next = nullptr;
					for (FModelTimer& T : Model)
						if (!T.bPaused && T.Expire <= Now + 1e-6 && (!Next || T.Expire < Next->Expire || (T.Expire == Next->Expire && T.Order < Next->Order))) Next = &T;
					if (!Next) break;
					// Copied because Remove erases the entry that Next points to.
					const int32 Id = Next->Id;
					if (!Next->bLoop)
					{
						Remove(Id);
						// Logged with the time at the end of the tick, not the due time, because
						// that is what GetTime gives inside a real callback.
						Expected.push_back(Printf("%d@%.4f", Id, Now));
						continue;
					}
					// With Expire 1.0, Rate 0.25 and Now 1.6, floor(0.6 / 0.25) + 1 is 3 calls,
					// and Expire moves to 1.75. The result lies past Now, so the search loop ends.
					// The 1e-6 absorbs rounding from adding up floats.
					const int64 Count = static_cast<int64>(std::floor((Now + 1e-6 - Next->Expire) / Next->Rate)) + 1;
					Next->Expire += static_cast<double>(Count) * Next->Rate;
					// All missed periods go out together. A loop due at 0.1, 0.2 and 0.3 makes its
					// three calls before another timer due at 0.15.
					for (int64 I = 0; I < Count; ++I) Expected.push_back(Printf("%d@%.4f", Id, Now));
				}
			}
			// Queries agree too.
			const FModelTimer* T = Find(Slot);
			ASSERT_EQ(Timers.TimerExists(Handles[Slot]), T != nullptr) << "step " << Step;
			if (T)
			{
				ASSERT_EQ(Timers.IsTimerPaused(Handles[Slot]), T->bPaused) << "step " << Step;
				const double Remaining = T->bPaused ? T->Remaining : std::max(0.0, T->Expire - Now);
				ASSERT_NEAR(Timers.GetTimerRemaining(Handles[Slot]), Remaining, 1e-3) << "step " << Step;
			}
			// Comparing the whole logs after every step stops the run at the first operation where
			// the two differ.
			ASSERT_EQ(Real, Expected) << "step " << Step;
		}
		// Guards against a run where the logs agree only because hardly anything fired.
		EXPECT_GT(Real.size(), 500u) << "the run should fire plenty of timers";
		// Paused timers stay in the model, so they count here too.
		EXPECT_EQ(Timers.GetNumTimers(), static_cast<int32>(Model.size()));
	}
}
