// The player's record: the two gold pools, the experience curve and level-ups, ability ranks and the
// suggested slot, commander kills with multi-kills and streaks, and the state kept for a reconnection.
#include "Korvandrel/VornTestWorld.h"

#include "Korvandrel/Abilities/VornGameplayAbility.h"
#include "Korvandrel/Core/VornGameMode.h"
#include "Korvandrel/Core/VornPlayerController.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/Units/VornCommander.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/VornGameSettings.h"

namespace
{
	// Four ranks, like a commander's basic abilities.
	class UGA_PlayerStateTestAbility : public UVornGameplayAbility
	{
		VORN_CLASS(UGA_PlayerStateTestAbility, UVornGameplayAbility)

	public:
		// The maximum belongs to the ability and is separate from the rank rules the player state
		// applies to a slot. The test of a capped ability relies on the two being able to differ.
		UGA_PlayerStateTestAbility() { MaxLevel = 4; }
	};
	VORN_IMPLEMENT_CLASS(UGA_PlayerStateTestAbility)

	// Three ranks, like an ultimate.
	class UGA_PlayerStateTestUltimate : public UVornGameplayAbility
	{
		VORN_CLASS(UGA_PlayerStateTestUltimate, UVornGameplayAbility)

	public:
		UGA_PlayerStateTestUltimate() { MaxLevel = 3; }
	};
	VORN_IMPLEMENT_CLASS(UGA_PlayerStateTestUltimate)
}

class VornPlayerState : public FVornTestWorld
{
protected:
	// Adds a new player on every call, so cases run in a loop do not inherit gold, experience or
	// points from the one before.
	AVornPlayerState* AddState(const char* Name = "Ana", EVornTeam Team = EVornTeam::West)
	{
		return AddPlayer(Name, Team)->GetVornPlayerState();
	}

	// A commander of Q, W, E and R owned by Player.
	AVornUnitBase* GiveCommander(AVornPlayerState* Player)
	{
		// The position in the list is the slot number: 0 to 2 are the basic abilities and 3 is the
		// ultimate. The list is set in the callback handed to SpawnUnit.
		AVornUnitBase* Unit = SpawnUnit(Player->GetTeam(), EVornUnitKind::Commander, FVector::ZeroVector, Player, [](AVornUnitBase& U) {
			U.Abilities = {UGA_PlayerStateTestAbility::StaticClass(), UGA_PlayerStateTestAbility::StaticClass(),
				UGA_PlayerStateTestAbility::StaticClass(), UGA_PlayerStateTestUltimate::StaticClass()};
		});
		// Without this link the state has no commander, and every question about ability slots is
		// answered with a refusal.
		Player->SetCommander(Unit);
		return Unit;
	}

	// Gives exactly what is missing to the next level, so levels come one at a time with nothing
	// left over: from 1 to 3 the gifts are 240 and 360. Level must not be above 30, because at the
	// cap the missing amount is 0 and the loop would never end. A level already reached changes
	// nothing.
	void LevelTo(AVornPlayerState* Player, int32 Level)
	{
		while (Player->GetPlayerLevel() < Level) Player->AddXP(Player->GetXPToNextLevel() - Player->GetXP());
	}
};

TEST_F(VornPlayerState, TheExperienceCurveRaisesLevelsAndCarriesTheRest)
{
	struct Case
	{
		float Gift;
		int32 Level;
		float XP;
		int32 Points;
	};
	// Steps 240, 360, 480, ...: each level gained gives one point and the rest carries over.
	const Case Cases[] = {
		{239.f, 1, 239.f, 1},
		{240.f, 2, 0.f, 2},
		{1000.f, 3, 400.f, 3},
		{0.f, 1, 0.f, 1},
		{-50.f, 1, 0.f, 1},
		{std::nanf(""), 1, 0.f, 1},
		{55680.f, 30, 0.f, 30},
		{1.0e9f, 30, 0.f, 30},
	};
	for (const Case& C : Cases)
	{
		// A gift of 1000 pays 240 and 360, and the remaining 400 is short of the 480 for level 4.
		// The 29 steps from 240 to 3600 add up to 55680, which is exactly level 30. Negative and
		// NaN gifts leave the fresh state as it was.
		AVornPlayerState* Player = AddState();
		Player->AddXP(C.Gift);
		EXPECT_EQ(Player->GetPlayerLevel(), C.Level) << C.Gift;
		EXPECT_FLOAT_EQ(Player->GetXP(), C.XP) << C.Gift;
		EXPECT_EQ(Player->GetAbilityPoints(), C.Points) << C.Gift;
	}

	AVornPlayerState* Capped = AddState();
	Capped->AddXP(55680.f);
	// At the cap the next level costs 0, so code that divides by this value or loops on it has to
	// treat level 30 apart.
	EXPECT_EQ(Capped->GetXPToNextLevel(), 0.f);
	Capped->AddXP(500.f);
	EXPECT_EQ(Capped->GetXP(), 0.f) << "experience at the cap is not kept";

	AVornPlayerState* Fresh = AddState();
	EXPECT_EQ(Fresh->GetXPToNextLevel(), 240.f);
	Fresh->AddXP(240.f);
	EXPECT_EQ(Fresh->GetXPToNextLevel(), 360.f);
}

TEST_F(VornPlayerState, LevelUpsRaiseTheUnitsAndTellListeners)
{
	AVornPlayerState* Player = AddState();
	AVornUnitBase* Commander = GiveCommander(Player);
	AVornUnitBase* Soldier = SpawnUnit(EVornTeam::West, EVornUnitKind::SquadSoldier, FVector(300.0, 0.0, 0.0), Player);
	Player->AddSquadMember(Soldier);
	// The same soldier again and then a null: neither may add an entry, so the squad holds one
	// unit.
	Player->AddSquadMember(Soldier);
	Player->AddSquadMember(nullptr);
	ASSERT_EQ(Player->GetSquad().size(), 1u);

	TArray<int32> Heard;
	Player->OnLevelChanged.AddLambda([&](AVornPlayerState* State, int32 NewLevel) {
		EXPECT_EQ(State, Player);
		Heard.push_back(NewLevel);
	});
	Player->AddXP(1000.f);
	// The jump from 1 to 3 is announced once with the final level; a listener cannot count on
	// hearing about level 2.
	EXPECT_EQ(Heard, TArray<int32>{3}) << "one broadcast for several levels at once";
	EXPECT_EQ(Commander->GetUnitLevel(), 3);
	EXPECT_EQ(Soldier->GetUnitLevel(), 3);

	Player->RemoveSquadMember(Soldier);
	EXPECT_TRUE(Player->GetSquad().empty());
}

TEST_F(VornPlayerState, GoldPoolsNeverGoBelowZeroAndSpendingTakesUnreliableFirst)
{
	struct Case
	{
		int32 Unreliable, Reliable, Spend;
		bool bSpent;
		int32 UnreliableAfter, ReliableAfter;
	};
	// In the first row 30 comes from the unreliable pool and the other 70 from the reliable one,
	// leaving 130. A price of 300 against 250 in all is refused whole, with neither pool touched.
	// A negative price is refused, while a price of 0 succeeds and takes nothing.
	const Case Cases[] = {
		{30, 200, 100, true, 0, 130},
		{100, 150, 300, false, 100, 150},
		{100, 150, -5, false, 100, 150},
		{100, 150, 250, true, 0, 0},
		{100, 150, 0, true, 100, 150},
	};
	for (const Case& C : Cases)
	{
		AVornPlayerState* Player = AddState();
		Player->AddGold(C.Unreliable, false);
		Player->AddGold(C.Reliable, true);
		EXPECT_EQ(Player->SpendGold(C.Spend), C.bSpent) << C.Spend;
		EXPECT_EQ(Player->GetUnreliableGold(), C.UnreliableAfter) << C.Spend;
		EXPECT_EQ(Player->GetReliableGold(), C.ReliableAfter) << C.Spend;
	}

	AVornPlayerState* Player = AddState();
	Player->AddGold(20, false);
	// Taking 50 from 20 stops at 0; the missing 30 is neither owed nor taken from the other pool.
	Player->AddGold(-50, false);
	EXPECT_EQ(Player->GetUnreliableGold(), 0);
	Player->AddGold(500, true);
	Player->AddGold(400, false);
	Player->AddXP(1000.f); // level 3: loses 90
	Player->ApplyDeathGoldLoss();
	EXPECT_EQ(Player->GetUnreliableGold(), 310);
	EXPECT_EQ(Player->GetReliableGold(), 500) << "reliable gold is never lost on death";
	// More than enough for level 30, where the loss on death is large enough to take the remaining
	// 310.
	Player->AddXP(100000.f);
	Player->ApplyDeathGoldLoss();
	EXPECT_EQ(Player->GetUnreliableGold(), 0);
	EXPECT_EQ(Player->GetNetWorth(), 500);
}

TEST_F(VornPlayerState, AbilityRanksOpenWithTheLevel)
{
	struct Case
	{
		int32 Level;
		int32 Slot;
		int32 Rank; // raised beforehand, whatever the level allows
		bool bCan;
	};
	// For the basic slots the table has the second rank closed at level 2 and open at 3, the third
	// open at 5 and the fourth at 7, with none after it. The ultimate opens at 6 and again at 12,
	// and ends at three ranks. The last two rows ask for slots that do not exist.
	const Case Cases[] = {
		{1, 0, 0, true},  {2, 0, 1, false}, {3, 0, 1, true}, {5, 2, 2, true},  {7, 1, 3, true},
		{30, 1, 4, false}, {5, 3, 0, false}, {6, 3, 0, true}, {11, 3, 1, false}, {12, 3, 1, true},
		{30, 3, 3, false}, {30, 4, 0, false}, {30, -1, 0, false},
	};
	for (const Case& C : Cases)
	{
		AVornPlayerState* Player = AddState();
		AVornUnitBase* Commander = GiveCommander(Player);
		// Raises the unit's ability directly, past the level rules and without using points. The
		// player thus keeps at least the point of level 1, and a refusal in the table is not for
		// lack of points.
		for (int32 Rank = 0; Rank < C.Rank; ++Rank) Commander->UpgradeAbility(C.Slot);
		LevelTo(Player, C.Level);
		EXPECT_EQ(Player->CanLevelUpAbility(C.Slot), C.bCan) << "level " << C.Level << " slot " << C.Slot << " rank " << C.Rank;
	}

	AVornPlayerState* NoCommander = AddState();
	EXPECT_FALSE(NoCommander->CanLevelUpAbility(0));
	EXPECT_FALSE(NoCommander->LevelUpAbility(0));
	EXPECT_EQ(NoCommander->GetSuggestedAbilitySlot(), -1);
}

TEST_F(VornPlayerState, SpendingAPointRaisesTheRankAndLogs)
{
	AVornPlayerState* Player = AddState();
	AVornUnitBase* Commander = GiveCommander(Player);
	// A fresh player starts with one point, so this first rank needs no experience and the next
	// request fails.
	ASSERT_TRUE(Player->LevelUpAbility(1));
	EXPECT_EQ(Commander->GetAbilityLevel(1), 1);
	EXPECT_EQ(Player->GetAbilityPoints(), 0);
	EXPECT_TRUE(Log.Contains("Ponto de habilidade: Ana slot 1 nivel 0 -> 1 (0 ponto(s) sobrando)"));
	EXPECT_FALSE(Player->LevelUpAbility(0)) << "no point left";

	// An ability already at its own maximum refuses and keeps the point.
	AVornPlayerState* Other = AddState("Bia");
	// The ability with three ranks sits in slot 0, where the player state allows four. At rank 3
	// and level 7 the slot rule therefore still says yes.
	AVornUnitBase* Capped = SpawnUnit(EVornTeam::West, EVornUnitKind::Commander, FVector::ZeroVector, Other,
		[](AVornUnitBase& U) { U.Abilities = {UGA_PlayerStateTestUltimate::StaticClass()}; });
	Other->SetCommander(Capped);
	LevelTo(Other, 7);
	for (int32 Step = 0; Step < 3; ++Step) Capped->UpgradeAbility(0);
	ASSERT_EQ(Capped->GetAbilityLevel(0), 3);
	const int32 Points = Other->GetAbilityPoints();
	EXPECT_TRUE(Other->CanLevelUpAbility(0));
	// The state's own check passes, and it is the unit that refuses at the ability's maximum. The
	// point may only be taken after the unit has accepted.
	EXPECT_FALSE(Other->LevelUpAbility(0));
	EXPECT_EQ(Other->GetAbilityPoints(), Points);
}

TEST_F(VornPlayerState, TheSuggestionLearnsEverythingOnceThenTheUltimateFirst)
{
	AVornPlayerState* Player = AddState();
	GiveCommander(Player);
	// Without a class build order: 0, 1, 2 in order while unlearned, the ultimate from level 6.
	TArray<int32> Taken;
	for (int32 Step = 0; Step < 6; ++Step)
	{
		// The answer is -1 while there is no point to spend; one more level brings exactly one
		// point, so a slot must be suggested on the next line.
		if (Player->GetSuggestedAbilitySlot() == -1) Player->AddXP(Player->GetXPToNextLevel() - Player->GetXP());
		const int32 Slot = Player->GetSuggestedAbilitySlot();
		ASSERT_GE(Slot, 0);
		ASSERT_TRUE(Player->LevelUpAbility(Slot));
		Taken.push_back(Slot);
	}
	// One slot per level from 1 to 6. At levels 4 and 5 the basics are all learned and the
	// ultimate is still closed, so slot 0 takes its second and third ranks; at 6 the ultimate goes
	// first.
	EXPECT_EQ(Taken, (TArray<int32>{0, 1, 2, 0, 0, 3}));
}

TEST_F(VornPlayerState, CommanderKillsCountMultiKillsWithinTheirWindows)
{
	struct Case
	{
		float Time;
		int32 MultiKill;
	};
	// 10 s between kills, the fifth within 30 s of the fourth; a longer gap starts again.
	const Case Cases[] = {{100.f, 1}, {110.f, 2}, {120.1f, 1}, {125.f, 2}, {130.f, 3}, {135.f, 4}, {164.f, 5}, {200.f, 1}};
	AVornPlayerState* Player = AddState();
	// A gap of exactly 10 s still counts, as 100 to 110 shows, while 10.1 s starts again at 1. The
	// 29 s before 164 are accepted because that kill is the fifth; the 36 s before 200 are too
	// long even for that.
	for (const Case& C : Cases) EXPECT_EQ(Player->RegisterCommanderKill(C.Time), C.MultiKill) << C.Time;
	EXPECT_EQ(Player->Kills, 8);
	// The streak is not broken by the gaps that reset the multi-kill; only EndKillStreak ends it.
	EXPECT_EQ(Player->KillStreak, 8);
	EXPECT_EQ(Player->BestMultiKill, 5);

	Player->DeathStreak = 2;
	// Returns the length of the streak it ends and counts the death, raising the death streak from
	// 2 to 3. The best values are kept.
	EXPECT_EQ(Player->EndKillStreak(), 8);
	EXPECT_EQ(Player->KillStreak, 0);
	EXPECT_EQ(Player->MultiKill, 0);
	EXPECT_EQ(Player->DeathStreak, 3);
	EXPECT_EQ(Player->BestKillStreak, 8);
	// Only 1 s after the last kill, and yet not a double: the reset counter decides here, not the
	// time.
	EXPECT_EQ(Player->RegisterCommanderKill(201.f), 1) << "an ended streak starts the count again";
	EXPECT_EQ(Player->DeathStreak, 0);
}

TEST_F(VornPlayerState, APlayerWithATokenIsKeptWithUnitsUntilTheWindowRunsOut)
{
	AVornPlayerController* Leaving = AddPlayer("Ana", EVornTeam::West);
	// Weak pointers, because these objects are destroyed during the test and must still be asked
	// afterwards whether they exist.
	TWeakObjectPtr<AVornPlayerState> Kept = Leaving->GetVornPlayerState();
	// Has to be set before the controller is destroyed, since the token decides whether the state
	// is kept.
	Kept->ResumeToken = FString(64, 'a');
	TWeakObjectPtr<AVornUnitBase> Commander = GiveCommander(Kept.Get());
	TWeakObjectPtr<AVornUnitBase> Soldier = SpawnUnit(EVornTeam::West, EVornUnitKind::SquadSoldier, FVector(300.0, 0.0, 0.0), Kept.Get());
	Kept->AddSquadMember(Soldier.Get());

	AVornPlayerController* NoToken = AddPlayer("Bia", EVornTeam::East);
	TWeakObjectPtr<AVornPlayerState> Gone = NoToken->GetVornPlayerState();
	NoToken->Destroy();
	Leaving->Destroy();
	Advance(1.0);
	EXPECT_FALSE(Gone.IsValid()) << "without a token the state goes at once";
	ASSERT_TRUE(Kept.IsValid());
	EXPECT_TRUE(Kept->IsAwaitingReconnect());
	EXPECT_EQ(Kept->GetOwningController(), nullptr);
	EXPECT_TRUE(Commander.IsValid());

	// One second of the window has already passed, so a full window more goes safely beyond its
	// end.
	Advance(AVornPlayerState::ReconnectSeconds);
	EXPECT_FALSE(Kept.IsValid());
	EXPECT_FALSE(Commander.IsValid()) << "the units go with the state";
	EXPECT_FALSE(Soldier.IsValid());
}

TEST_F(VornPlayerState, ReachingTheThirdSoldierLevelTopsUpTheSquad)
{
	AVornPlayerState* Player = AddState();
	// The class must be known before SpawnCommander, which creates the commander and his first
	// squad from it.
	Player->CommanderClass = GameMode->FindCommanderClass("Assault");
	GameMode->SpawnCommander(Player);
	ASSERT_NE(Player->GetCommander(), nullptr);
	const int32 Initial = UVornGameSettings::Get()->InitialSquadSize;
	ASSERT_EQ(static_cast<int32>(Player->GetSquad().size()), Initial);
	// Stops one level short to show that the extra soldier comes with the level itself and not
	// earlier.
	LevelTo(Player, UVornGameSettings::Get()->ThirdSoldierLevel - 1);
	EXPECT_EQ(static_cast<int32>(Player->GetSquad().size()), Initial);
	LevelTo(Player, UVornGameSettings::Get()->ThirdSoldierLevel);
	EXPECT_EQ(static_cast<int32>(Player->GetSquad().size()), Initial + 1);
	// Covers the soldier who has just joined as well: he must arrive at the player's level and not
	// at level 1.
	for (AVornUnitBase* Soldier : Player->GetSquad()) EXPECT_EQ(Soldier->GetUnitLevel(), Player->GetPlayerLevel());
}

TEST_F(VornPlayerState, ATalentCostsAPointWhenTheCommanderTakesIt)
{
	AVornPlayerState* Player = AddState();
	EXPECT_FALSE(Player->TryChooseTalent(0, 0)) << "no commander";
	Player->CommanderClass = GameMode->FindCommanderClass("Assault");
	GameMode->SpawnCommander(Player);
	const AVornCommander* Commander = Cast<AVornCommander>(Player->GetCommander());
	ASSERT_NE(Commander, nullptr);
	ASSERT_GT(Commander->GetTalentTierCount(), 0);
	// Read from the commander's own table, so the test follows the class if its tiers are moved to
	// other levels.
	const int32 TierLevel = Commander->Talents[0].Level;
	if (TierLevel > 1)
	{
		EXPECT_FALSE(Player->TryChooseTalent(0, 0)) << "below the tier level";
	}
	// At least level 2, so that two points are there even for a tier open from level 1. One is
	// left after the choice, and the second attempt then fails because the tier is taken and not
	// for want of a point.
	LevelTo(Player, std::max(TierLevel, 2));
	const int32 Points = Player->GetAbilityPoints();
	ASSERT_TRUE(Player->TryChooseTalent(0, 1));
	EXPECT_EQ(Player->GetAbilityPoints(), Points - 1);
	EXPECT_EQ(Commander->GetTalentChoice(0), 1);
	EXPECT_FALSE(Player->TryChooseTalent(0, 0)) << "a tier is chosen once";
	EXPECT_EQ(Player->GetAbilityPoints(), Points - 1);
}
