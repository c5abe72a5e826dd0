// What every death pays on the server: the bounty formulas (single precision, halves up), the commander's
// death with credit, first blood, shutdown, assists, team elimination, experience, respawn and the
// Control Chip; creeps, soldiers and structures; and the end of the match with its statistics.
#include "Korvandrel/VornTestWorld.h"

#include "Engine/World/GameInstance.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/Core/VornGameMode.h"
#include "Korvandrel/Core/VornGameState.h"
#include "Korvandrel/Core/VornPlayerController.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/Economy/VornEconomySubsystem.h"
#include "Korvandrel/Economy/VornInventoryComponent.h"
#include "Korvandrel/Units/VornBarracks.h"
#include "Korvandrel/Units/VornCourierDrone.h"
#include "Korvandrel/Units/VornHangar.h"
#include "Korvandrel/Units/VornStructure.h"
#include "Korvandrel/Units/VornTrainingDummy.h"
#include "Korvandrel/VornGameSettings.h"

// Kills units and ends matches, then checks what that changes in the player states, the game state
// and the log. AddCommander joins a player to a commander unit, Die on a unit makes the game mode
// hand out gold, experience and counters, and LastEvent shows how it judged the killer. These
// payouts are read straight after Die, with no time advanced; time moves only for revivals, the
// damage credit and the match clock. Where the units stand matters, since assists and experience
// depend on the distance to the body.
class VornGameModeDeaths : public FVornTestWorld
{
protected:
	struct FPlayer
	{
		AVornPlayerState* State = nullptr;
		AVornUnitBase* Commander = nullptr;
	};

	// Raises the player one level at a time with just the experience that is missing, then spawns
	// a unit of the same level. SetCommander ties that unit to the player state, which the later
	// checks read through the returned pair.
	FPlayer AddCommander(const char* Name, EVornTeam Team, const FVector& Location, int32 Level = 1)
	{
		FPlayer Player;
		Player.State = AddPlayer(Name, Team)->GetVornPlayerState();
		while (Player.State->GetPlayerLevel() < Level) Player.State->AddXP(Player.State->GetXPToNextLevel() - Player.State->GetXP());
		Player.Commander = SpawnUnit(Team, EVornUnitKind::Commander, Location, Player.State, [Name](AVornUnitBase& U) { U.DisplayName = Name; },
			nullptr, Level);
		Player.State->SetCommander(Player.Commander);
		return Player;
	}

	// A hit of Amount from Source, recorded as the source player's recent damage.
	void Hit(AVornUnitBase* Target, AVornUnitBase* Source, float Amount = 1.f)
	{
		FVornDamageInfo Info;
		Info.Amount = Amount;
		Info.Type = EVornDamageType::Pure;
		Info.Source = Source;
		Target->ReceiveDamage(Info);
	}

	// Null while no event has been recorded. The pointer leads into the game state's own list, so
	// fetch it again after each further death instead of keeping an old one.
	const FVornKillEvent* LastEvent() const
	{
		const auto& Events = GameState->GetKillEvents();
		return Events.empty() ? nullptr : &Events.back().Event;
	}
};

TEST_F(VornGameModeDeaths, BountyFormulasRoundHalvesUpInSinglePrecision)
{
	struct Case
	{
		int32 Level, PriorDeaths, Commander;
	};
	// 110 + 8L, reduced by 15 % per credited death beyond the first, never below 40 %.
	const Case Commanders[] = {{1, 0, 118}, {1, 1, 118}, {10, 2, 162}, {10, 3, 133}, {10, 4, 104}, {10, 5, 76}, {10, 9, 76}, {30, 0, 350}};
	// Level 10 starts from 190. Two prior deaths give 190 x 0.85 = 161.5, rounded up to 162. Four
	// give 190 x 0.55, which is 104.5 on paper but comes out just below that in single precision,
	// hence 104; a change to double precision or to the order of the operations can move this
	// result. From five on, the 40 % floor holds at 76.
	for (const Case& C : Commanders) EXPECT_EQ(AVornGameMode::GetCommanderBounty(C.Level, C.PriorDeaths), C.Commander) << C.Level << " " << C.PriorDeaths;

	struct SoldierCase
	{
		int32 Level, Gold;
	};
	const SoldierCase Soldiers[] = {{1, 30}, {2, 32}, {10, 48}, {30, 88}};
	// A quarter of the commander's full value, so each of these levels ends in a half that is
	// rounded up: level 1 gives 118 / 4 = 29.5, paid as 30, and level 10 gives 190 / 4 = 47.5,
	// paid as 48.
	for (const SoldierCase& C : Soldiers) EXPECT_EQ(AVornGameMode::GetSoldierBounty(C.Level), C.Gold) << C.Level;

	struct ShutdownCase
	{
		int32 Streak, Gold;
	};
	const ShutdownCase Shutdowns[] = {{0, 0}, {2, 0}, {3, 60}, {4, 110}, {5, 160}, {12, 500}, {20, 500}};
	// Nothing below a streak of 3, then 60 and 50 more for each further kill, up to 500: a streak
	// of 5 gives 60 + 2 x 50 = 160, and 12 would give 510 but is capped.
	for (const ShutdownCase& C : Shutdowns) EXPECT_EQ(UVornGameSettings::Get()->GetShutdownGold(C.Streak), C.Gold) << C.Streak;
}

TEST_F(VornGameModeDeaths, ACreditedKillPaysBountyFirstBloodShutdownAndAssists)
{
	FPlayer Killer = AddCommander("Ana", EVornTeam::West, FVector(0.0, 0.0, 0.0));
	// Exactly at the assist radius, and higher: height does not count.
	FPlayer Helper = AddCommander("Bia", EVornTeam::West, FVector(1300.0, 0.0, 400.0));
	FPlayer Far = AddCommander("Caio", EVornTeam::West, FVector(5000.0, 0.0, 0.0));
	FPlayer Victim = AddCommander("Duda", EVornTeam::East, FVector(0.0, 0.0, 0.0), 10);
	// Both streaks must be in place before the death, which clears the first and raises the
	// second. The kill streak of 5 is worth 160 shutdown gold; the two prior deaths cut the bounty
	// from 190 to 162.
	Victim.State->KillStreak = 5;
	Victim.State->DeathStreak = 2;
	// The flag selects the kind of gold: false adds the unreliable kind, which a death takes from,
	// and true adds the reliable kind, which it leaves alone.
	Victim.State->AddGold(400, false);
	Victim.State->AddGold(100, true);

	Victim.Commander->Die(Killer.Commander);

	const int32 Bounty = AVornGameMode::GetCommanderBounty(10, 2);
	// 162 for the kill, 135 for first blood and 160 for the ended streak make 457.
	const int32 Expected = Bounty + 135 + 160;
	EXPECT_EQ(Killer.State->GetReliableGold(), Expected);
	EXPECT_EQ(Killer.State->Kills, 1);
	EXPECT_EQ(Killer.State->KillStreak, 1);
	EXPECT_EQ(Helper.State->Assists, 1);
	// 80 gold just for standing near enough, since Helper never hit the victim. Assist gold is
	// unreliable while the killer's is reliable.
	EXPECT_EQ(Helper.State->GetUnreliableGold(), 10 * 4 + 40);
	EXPECT_EQ(Far.State->Assists, 0);
	EXPECT_EQ(Victim.State->Deaths, 1);
	EXPECT_EQ(Victim.State->KillStreak, 0);
	EXPECT_EQ(Victim.State->DeathStreak, 3);
	EXPECT_EQ(Victim.State->GetUnreliableGold(), 400 - 30 * 10) << "the victim loses unreliable gold by its level";
	EXPECT_EQ(Victim.State->GetReliableGold(), 100);
	EXPECT_EQ(GameState->GetKills(EVornTeam::West), 1);
	EXPECT_TRUE(GameMode->IsFirstBloodTaken());
	// 4 + 2 x 10 = 24 s after the death, counted in server time and not in match time.
	EXPECT_FLOAT_EQ(Victim.State->RespawnServerTime, static_cast<float>(Now()) + 4.f + 2.f * 10.f);

	const FVornKillEvent* Event = LastEvent();
	ASSERT_NE(Event, nullptr);
	EXPECT_EQ(Event->Kind, EVornKillEventKind::Commander);
	EXPECT_EQ(Event->Killer.Get(), Killer.State);
	EXPECT_EQ(Event->Gold, Expected);
	EXPECT_EQ(Event->ShutdownGold, 160);
	EXPECT_EQ(Event->FirstBloodGold, 135);
	EXPECT_EQ(Event->EndedStreak, 5);
	EXPECT_TRUE(Event->bFirstBlood);
	ASSERT_EQ(Event->Assisters.size(), 1u);
	EXPECT_EQ(Event->Assisters[0].Get(), Helper.State);
	EXPECT_FALSE(Event->bAce) << "a team of one never counts as eliminated";
	EXPECT_TRUE(Log.Contains(Printf("Abate: Ana abateu Duda (Duda, nv 10): ouro %d (primeiro sangue 135, sequencia de 5 encerrada 160), multi 1, "
								   "sequencia 1, assistencias 1",
		Expected)));
	// Kill experience: 100 + 20 x 10 split between the two West commanders near the body.
	EXPECT_EQ(Killer.State->GetPlayerLevel(), 1);
	// 300 / 2 = 150 stays below the 240 that level 1 needs, so the amount can be read directly as
	// leftover experience.
	EXPECT_FLOAT_EQ(Killer.State->GetXP(), 150.f);
	EXPECT_FLOAT_EQ(Helper.State->GetXP(), 150.f);
	EXPECT_FLOAT_EQ(Far.State->GetXP(), 0.f);

	// A second kill pays no first blood.
	Victim.Commander->Revive(FVector::ZeroVector, 1.f);
	// No time passes between the two kills, so the second one joins the first as a multi-kill of
	// 2.
	Victim.Commander->Die(Killer.Commander);
	EXPECT_EQ(LastEvent()->FirstBloodGold, 0);
	EXPECT_FALSE(LastEvent()->bFirstBlood);
	EXPECT_EQ(LastEvent()->MultiKill, 2);
}

TEST_F(VornGameModeDeaths, AnUncreditedDeathIsAnExecutionAndRecentDamageTakesTheCredit)
{
	FPlayer Victim = AddCommander("Duda", EVornTeam::East, FVector::ZeroVector);
	FPlayer Near = AddCommander("Ana", EVornTeam::West, FVector(600.0, 0.0, 0.0));
	AVornUnitBase* Creep = SpawnUnit(EVornTeam::West, EVornUnitKind::LaneCreep, FVector(200.0, 0.0, 0.0));
	Victim.State->KillStreak = 2;

	// The creep has no player state behind it and no player has hurt the victim, so nobody is
	// credited.
	Victim.Commander->Die(Creep);
	EXPECT_TRUE(Log.Contains(", executado"));
	ASSERT_NE(LastEvent(), nullptr);
	EXPECT_EQ(LastEvent()->Killer.Get(), nullptr);
	EXPECT_EQ(LastEvent()->KillerLabel, "Tropas");
	EXPECT_EQ(LastEvent()->Gold, 0);
	EXPECT_EQ(Victim.State->Deaths, 1);
	EXPECT_EQ(Victim.State->KillStreak, 2) << "an uncredited death keeps the streak";
	// A level 1 commander is worth 100 + 20 x 1 = 120, undivided because Near is the only enemy
	// commander.
	EXPECT_FLOAT_EQ(Near.State->GetXP(), 120.f) << "the enemy side near the body still shares the experience";
	EXPECT_FALSE(GameMode->IsFirstBloodTaken());

	// An enemy player's hit 14 s before a creep's last blow takes the credit (everybody stands far apart
	// so that nobody fights in the meantime).
	Victim.Commander->Revive(FVector::ZeroVector, 1.f);
	Near.Commander->SetActorLocation(FVector(8000.0, 0.0, 0.0));
	Creep->SetActorLocation(FVector(-8000.0, 0.0, 0.0));
	// A single point of damage is enough to hold the credit; the creep's blow is still named in
	// the log as the last one.
	Hit(Victim.Commander, Near.Commander);
	Advance(14.0);
	Victim.Commander->Die(Creep);
	EXPECT_EQ(LastEvent()->Killer.Get(), Near.State);
	EXPECT_TRUE(LastEvent()->bCreditByDamage);
	EXPECT_TRUE(Log.Contains(" (golpe de Tropas, credito pelo dano)"));
	EXPECT_EQ(Near.State->Kills, 1);
	// The execution above left first blood open, so this credited kill can still take it.
	EXPECT_TRUE(LastEvent()->bFirstBlood);
}

TEST_F(VornGameModeDeaths, AnAllyKillPaysNothingAndItsOwnSideSharesTheExperience)
{
	FPlayer Victim = AddCommander("Duda", EVornTeam::East, FVector::ZeroVector);
	FPlayer Friend = AddCommander("Eva", EVornTeam::East, FVector(500.0, 0.0, 0.0));
	FPlayer Enemy = AddCommander("Ana", EVornTeam::West, FVector(500.0, 500.0, 0.0));
	// With an ally as the killer, the experience changes sides: Friend gets all 120, and Enemy
	// gets none although it stands only about 707 units from the body.
	Victim.Commander->Die(Friend.Commander);
	EXPECT_EQ(Friend.State->GetGold(), 0);
	EXPECT_EQ(Friend.State->Kills, 0);
	EXPECT_EQ(GameState->GetKills(EVornTeam::East), 0);
	EXPECT_EQ(LastEvent()->KillerTeam, EVornTeam::East);
	EXPECT_FALSE(LastEvent()->bAce);
	EXPECT_FLOAT_EQ(Friend.State->GetXP(), 120.f);
	EXPECT_FLOAT_EQ(Enemy.State->GetXP(), 0.f);
}

TEST_F(VornGameModeDeaths, TheLastLivingCommanderOfATeamOfTwoIsAnAce)
{
	FPlayer Killer = AddCommander("Ana", EVornTeam::West, FVector::ZeroVector);
	FPlayer First = AddCommander("Duda", EVornTeam::East, FVector(100.0, 0.0, 0.0));
	FPlayer Second = AddCommander("Eva", EVornTeam::East, FVector(200.0, 0.0, 0.0));
	First.Commander->Die(Killer.Commander);
	EXPECT_FALSE(LastEvent()->bAce);
	// No time passes between the deaths, so First is still down when Second falls. That leaves
	// nobody alive on East.
	Second.Commander->Die(Killer.Commander);
	EXPECT_TRUE(LastEvent()->bAce);
	EXPECT_TRUE(Log.Contains(", TIME ELIMINADO"));
}

TEST_F(VornGameModeDeaths, TheControlChipRevivesTheCommanderWhereItFell)
{
	FPlayer Killer = AddCommander("Ana", EVornTeam::West, FVector::ZeroVector);
	FPlayer Victim = AddCommander("Duda", EVornTeam::East, FVector(100.0, 0.0, 0.0));
	Victim.State->bHasReviveChip = true;
	// A normal death at level 1 would take 30 x 1 = 30 of this, so an untouched 300 proves that
	// the loss was skipped.
	Victim.State->AddGold(300, false);
	const FVector Fell = Victim.Commander->GetActorLocation();
	Victim.Commander->Die(Killer.Commander);

	EXPECT_FALSE(Victim.State->bHasReviveChip);
	EXPECT_EQ(Victim.State->Deaths, 1);
	EXPECT_EQ(Victim.State->GetUnreliableGold(), 300) << "a chip revive loses no gold";
	// The kill is counted for the killer, but the death is not settled as a full one: no gold, no
	// streak, no entry in the game mode's commander deaths, and first blood stays open.
	EXPECT_EQ(Killer.State->Kills, 1);
	EXPECT_EQ(Killer.State->GetGold(), 0);
	EXPECT_EQ(Killer.State->KillStreak, 0);
	EXPECT_EQ(GameMode->GetCommanderDeaths(), 0);
	EXPECT_EQ(LastEvent()->Kind, EVornKillEventKind::ChipRevive);
	EXPECT_TRUE(Log.Contains("usou o Chip de Controle: volta em 5 s"));
	EXPECT_FALSE(GameMode->IsFirstBloodTaken());

	// The revival is due at 5 s: 4.875 stops just short of it and 0.125 more reaches it. The
	// body's position is read in between, because the height check compares against where it lies
	// right before the revival.
	Advance(4.875);
	EXPECT_FALSE(Victim.Commander->IsAlive());
	const FVector Body = Victim.Commander->GetActorLocation();
	Advance(0.125);
	ASSERT_TRUE(Victim.Commander->IsAlive());
	EXPECT_NEAR(Victim.Commander->GetActorLocation().X, Fell.X, 1.0) << "where the body lies";
	// Raised 20 units above the body (it starts falling within the same frame on this flat test world).
	EXPECT_GT(Victim.Commander->GetActorLocation().Z, Body.Z + 5.0);
	EXPECT_LE(Victim.Commander->GetActorLocation().Z, Body.Z + 20.0);
	EXPECT_FLOAT_EQ(Victim.Commander->GetHealthFraction(), 1.f);
}

TEST_F(VornGameModeDeaths, CreepsPayTheLastHitAndDeniesOnlyCount)
{
	FPlayer West = AddCommander("Ana", EVornTeam::West, FVector::ZeroVector);
	FPlayer East = AddCommander("Duda", EVornTeam::East, FVector(300.0, 0.0, 0.0));
	// Each call makes a new creep halfway between the two commanders, so distance favours neither
	// side. Gold and experience are fixed here to keep the sums below independent of the unit's
	// own stats.
	const auto Creep = [&](EVornTeam Team) {
		return SpawnUnit(Team, EVornUnitKind::LaneCreep, FVector(150.0, 0.0, 0.0), nullptr, [](AVornUnitBase& U) {
			U.Stats.GoldBounty = 40;
			U.Stats.XPBounty = 60.f;
		});
	};
	Creep(EVornTeam::East)->Die(West.Commander);
	EXPECT_EQ(West.State->LastHits, 1);
	EXPECT_EQ(West.State->GetUnreliableGold(), 40);
	EXPECT_FLOAT_EQ(West.State->GetXP(), 60.f) << "the side opposite the creep shares its experience";

	Creep(EVornTeam::East)->Die(East.Commander);
	EXPECT_EQ(East.State->Denies, 1);
	EXPECT_EQ(East.State->GetGold(), 0);
	// 60 from the first creep plus 60 / 2 from the denied one make 90.
	EXPECT_FLOAT_EQ(West.State->GetXP(), 90.f) << "a denied creep still gives half its experience to the other side";
	EXPECT_FLOAT_EQ(East.State->GetXP(), 0.f);

	AVornUnitBase* Dummy = World->SpawnActor<AVornTrainingDummy>(FVector(100.0, 0.0, 0.0));
	ASSERT_NE(Dummy, nullptr);
	Dummy->SetTeam(EVornTeam::East);
	Dummy->Die(West.Commander);
	EXPECT_EQ(West.State->LastHits, 1) << "training dummies give no last hit";
	EXPECT_TRUE(Log.Contains("TropaMorta:"));
}

TEST_F(VornGameModeDeaths, SoldiersPayAQuarterOfACommanderBounty)
{
	FPlayer West = AddCommander("Ana", EVornTeam::West, FVector::ZeroVector);
	FPlayer East = AddCommander("Duda", EVornTeam::East, FVector(300.0, 0.0, 0.0));
	// The level sets the gold, (110 + 8 x 10) / 4 = 47.5, paid as 48. The experience comes from
	// the soldier's own XPBounty instead and goes whole to the one West player.
	AVornUnitBase* Soldier = SpawnUnit(EVornTeam::East, EVornUnitKind::SquadSoldier, FVector(100.0, 0.0, 0.0), East.State,
		[](AVornUnitBase& U) { U.Stats.XPBounty = 50.f; }, nullptr, 10);
	East.State->AddSquadMember(Soldier);
	Soldier->Die(West.Commander);
	EXPECT_EQ(West.State->GetUnreliableGold(), 48);
	EXPECT_FLOAT_EQ(West.State->GetXP(), 50.f);
}

TEST_F(VornGameModeDeaths, AStructurePaysEverybodyOnTheOtherSideAndTheLastBarracksMakesVeterans)
{
	FPlayer West = AddCommander("Ana", EVornTeam::West, FVector::ZeroVector);
	FPlayer WestFar = AddCommander("Bia", EVornTeam::West, FVector(9000.0, 0.0, 0.0));
	// Deferred spawning lets team, lane and bounty be set before FinishSpawning completes the
	// structure.
	const auto Barracks = [&](FName Lane, const FVector& Where) {
		AVornBarracks* B = World->SpawnActorDeferred<AVornBarracks>(AVornBarracks::StaticClass(), FTransform(Where));
		B->SetTeam(EVornTeam::East);
		B->LaneName = Lane;
		B->Stats.GoldBounty = 150;
		B->FinishSpawning(FTransform(Where));
		return B;
	};
	AVornBarracks* Top = Barracks("Topo", FVector(2000.0, 0.0, 0.0));
	AVornBarracks* Road = Barracks("Estrada", FVector(-2000.0, 0.0, 0.0));
	Top->Die(West.Commander);
	EXPECT_EQ(West.State->GetReliableGold(), 150);
	EXPECT_EQ(WestFar.State->GetReliableGold(), 150) << "every player of the other side is paid";
	ASSERT_EQ(LastEvent()->Kind, EVornKillEventKind::Structure);
	// Each lane has a single barracks here, so the fall of Top already settles its lane, while
	// Road still keeps the all-down flag off.
	EXPECT_TRUE(LastEvent()->bLaneVeteran);
	EXPECT_FALSE(LastEvent()->bAllBarracksDown);
	EXPECT_EQ(LastEvent()->Killer.Get(), West.State);
	// A structure that falls without a killer still raises the flag for the last barracks; only
	// the killer stays empty.
	Road->Die(nullptr);
	EXPECT_TRUE(LastEvent()->bAllBarracksDown);
	EXPECT_EQ(LastEvent()->Killer.Get(), nullptr);
	EXPECT_TRUE(Log.Contains("destruida aos"));
}

TEST_F(VornGameModeDeaths, AMatchEndsOnceWithItsFirstWinner)
{
	// Starting the clock at 0 skips the wait for players and the preparation, so 75 s later the
	// log reads 1:15.
	GameState->StartMatchClock(0.f);
	Advance(75.0);
	GameMode->EndMatch(EVornTeam::East);
	// The second call must change nothing: the first winner stays and the closing line is logged
	// once.
	GameMode->EndMatch(EVornTeam::West);
	EXPECT_EQ(GameState->GetWinnerTeam(), EVornTeam::East);
	EXPECT_TRUE(GameMode->IsMatchOver());
	EXPECT_FALSE(GameMode->IsMatchWonByWest());
	EXPECT_EQ(Log.Count("Partida encerrada: vitoria do time Leste aos 1:15"), 1);
	EXPECT_TRUE(Log.Contains("Esquadrao (resumo) 1:15: soldados mortos=0 (0.0/min) comandantes mortos=0 | assassino: - |"));
}

TEST_F(VornGameModeDeaths, TheFallOfACommandPostEndsTheMatchForTheOtherSide)
{
	GameState->StartMatchClock(0.f);
	AVornUnitBase* Post = SpawnUnit(EVornTeam::West, EVornUnitKind::Ancient, FVector::ZeroVector);
	// There is no killer to take the winner from, so it has to follow from the post's own team.
	Post->Die(nullptr);
	EXPECT_EQ(GameState->GetPhase(), EVornMatchPhase::Ended);
	EXPECT_EQ(GameState->GetWinnerTeam(), EVornTeam::East);
}

TEST_F(VornGameModeDeaths, StatisticsSummariesAndPercentiles)
{
	EXPECT_EQ(AVornGameMode::SummarizeCounts({}), "-");
	EXPECT_EQ(AVornGameMode::SummarizeCounts({{"tropa", 3}, {"torreta", 5}}), "torreta=5 tropa=3");
	struct Case
	{
		TArray<float> Values;
		float P, Expected;
	};
	// The values are sorted and then interpolated at position P x (n - 1). For P = 0.25 and four
	// values that is 0.75, so 10 + 0.75 x 10 = 17.5 even from unsorted input. An empty list gives
	// 0, and P = 2 is held to the largest value.
	const Case Cases[] = {{{10.f, 20.f, 30.f, 40.f}, 0.5f, 25.f}, {{40.f, 10.f, 30.f, 20.f}, 0.25f, 17.5f}, {{10.f, 20.f, 30.f, 40.f}, 0.75f, 32.5f},
		{{7.f}, 0.3f, 7.f}, {{}, 0.5f, 0.f}, {{1.f, 2.f}, 2.f, 2.f}};
	for (const Case& C : Cases) EXPECT_FLOAT_EQ(AVornGameMode::Percentile(C.Values, C.P), C.Expected);

	GameMode->LogMatchStatistics();
	EXPECT_FALSE(Log.Contains("Esquadrao (resumo)")) << "nothing before the clock starts";
	GameState->StartMatchClock(0.f);
	Advance(60.0);
	// Five deaths by "torreta" are recorded first and seven by "tropa" after them. The summary
	// still lists "tropa" first because it orders by count, and 12 deaths in 60 s make 12.0 a
	// minute.
	for (int32 Death = 0; Death < 12; ++Death) GameMode->RecordSoldierDeath(Death < 5 ? "torreta" : "tropa", "Escolta", "Move", false, false, false);
	GameMode->LogMatchStatistics();
	EXPECT_TRUE(Log.Contains("soldados mortos=12 (12.0/min)"));
	EXPECT_TRUE(Log.Contains("assassino: tropa=7 torreta=5"));

	GameMode->DebugSetWeather(false);
	EXPECT_FALSE(GameState->IsRaining());
}

TEST_F(VornGameModeDeaths, TheHangarPaysTheKillersSideGivesTheChipAndComesBack)
{
	FPlayer Killer = AddCommander("Ana", EVornTeam::West, FVector::ZeroVector);
	FPlayer Mate = AddCommander("Bia", EVornTeam::West, FVector(9000.0, 0.0, 0.0));
	FPlayer Enemy = AddCommander("Duda", EVornTeam::East, FVector(-9000.0, 0.0, 0.0));
	const FTransform Where(FVector(300.0, 0.0, 0.0));
	AVornHangar* Hangar = World->SpawnActorDeferred<AVornHangar>(AVornHangar::StaticClass(), Where);
	// The hangar belongs to neither side, so the payout has to follow the killer's team and not
	// the opposite of the victim's.
	Hangar->SetTeam(EVornTeam::Neutral);
	Hangar->FinishSpawning(Where);

	Hangar->Die(Killer.Commander);
	EXPECT_EQ(Killer.State->GetReliableGold(), Hangar->TeamGold);
	EXPECT_EQ(Mate.State->GetReliableGold(), Hangar->TeamGold) << "every player of the killer's side";
	EXPECT_EQ(Enemy.State->GetGold(), 0);
	EXPECT_TRUE(Killer.State->bHasReviveChip);
	EXPECT_FALSE(Mate.State->bHasReviveChip);
	// 400 experience to the only West commander near it: level 2 and 160 over.
	EXPECT_EQ(Killer.State->GetPlayerLevel(), 2);
	// 400 - 240 for the first level leaves 160. Mate gets the gold at any distance, but stands too
	// far away to share the experience.
	EXPECT_FLOAT_EQ(Killer.State->GetXP(), 160.f);
	ASSERT_NE(LastEvent(), nullptr);
	EXPECT_EQ(LastEvent()->Kind, EVornKillEventKind::Hangar);
	EXPECT_EQ(LastEvent()->Gold, Hangar->TeamGold);
	EXPECT_TRUE(Log.Contains("Hangar de Drones abatido pelo time Oeste; Chip de Controle para Ana"));

	// The exact respawn moment lies between the two limits. This check comes 1 s before the
	// earliest one, and the next at maximum + 1 s, past the latest.
	Advance(Hangar->RespawnMinSeconds - 1.0, 0.5f);
	EXPECT_FALSE(Hangar->IsAlive());
	Advance(Hangar->RespawnMaxSeconds - Hangar->RespawnMinSeconds + 2.0, 0.5f);
	EXPECT_TRUE(Hangar->IsAlive()) << "between 480 and 660 s later";
}

TEST_F(VornGameModeDeaths, ACourierPaysItsBountyAndComesBackAMinuteLater)
{
	FPlayer Killer = AddCommander("Ana", EVornTeam::West, FVector::ZeroVector);
	FPlayer Owner = AddCommander("Duda", EVornTeam::East, FVector(-9000.0, 0.0, 0.0));
	// The courier class is passed along with the Drone kind, and the cast below confirms that the
	// unit really is one before its bounty is relied on.
	AVornUnitBase* Courier = SpawnUnit(EVornTeam::East, EVornUnitKind::Drone, FVector(400.0, 0.0, 0.0), Owner.State, {},
		AVornCourierDrone::StaticClass());
	ASSERT_NE(Cast<AVornCourierDrone>(Courier), nullptr);
	Owner.State->SetCourier(Courier);
	Courier->Die(Killer.Commander);
	EXPECT_EQ(Killer.State->GetUnreliableGold(), Courier->Stats.GoldBounty);
	ASSERT_NE(LastEvent(), nullptr);
	EXPECT_EQ(LastEvent()->Kind, EVornKillEventKind::Courier);
	EXPECT_EQ(LastEvent()->Killer.Get(), Killer.State);
	EXPECT_EQ(LastEvent()->Victim.Get(), Owner.State);
	EXPECT_EQ(LastEvent()->Gold, Courier->Stats.GoldBounty);
	EXPECT_FLOAT_EQ(Owner.State->CourierRespawnServerTime, static_cast<float>(Now()) + 60.f);
	EXPECT_TRUE(Log.Contains("Drone pessoal " + Courier->GetName() + " abatido; renasce em 60 s"));

	// Shot down by a creep: no gold, the creep's label in the feed.
	Courier->Revive(FVector(400.0, 0.0, 0.0), 1.f);
	// Placed far from the other units; what matters is that it has no player state, so its kill
	// leaves the event without a killer or gold.
	AVornUnitBase* Creep = SpawnUnit(EVornTeam::West, EVornUnitKind::LaneCreep, FVector(-3000.0, 3000.0, 0.0));
	Courier->Die(Creep);
	EXPECT_EQ(LastEvent()->Killer.Get(), nullptr);
	EXPECT_EQ(LastEvent()->Gold, 0);
	EXPECT_EQ(LastEvent()->KillerLabel, "Tropas");
}

TEST_F(VornGameModeDeaths, TheRadioGoesToThePreferredThenThePoorestHumanThenBots)
{
	// The shop catalog of the game's content, through a game instance.
	UGameInstance* Instance = NewObject<UGameInstance>();
	Instance->Init();
	// The item catalog is reached through the world's game instance, so this must come before
	// FindItem is asked for the radio.
	World->SetGameInstance(Instance);
	// The class is set before SpawnCommander, which is handed nothing but the state. A commander
	// is needed here because its inventory receives the radio.
	const auto Player = [&](const char* Name, int32 Gold, bool bBot) {
		AVornPlayerState* State = AddPlayer(Name, EVornTeam::West, bBot)->GetVornPlayerState();
		State->CommanderClass = GameMode->FindCommanderClass("Assault");
		GameMode->SpawnCommander(State);
		State->AddGold(Gold, false);
		return State;
	};
	AVornPlayerState* Rich = Player("Rica", 300, false);
	AVornPlayerState* Poor = Player("Pobre", 100, false);
	// With the smallest sum added, the bot would win if gold alone decided. Its empty inventory at
	// the end shows that humans go first.
	AVornPlayerState* Bot = Player("Bot 1", 50, true);
	const UVornItemDefinition* Radio = UVornEconomySubsystem::Get(World)->FindItem("radio_aereo");
	ASSERT_NE(Radio, nullptr);
	const auto Radios = [&](AVornPlayerState* State) { return State->GetCommander()->GetInventory()->CountItem(Radio); };

	ASSERT_TRUE(GameMode->GiveAirstrikeRadioToTeam(EVornTeam::West, 2, nullptr));
	EXPECT_EQ(Radios(Poor), 1) << "the poorest human";
	EXPECT_TRUE(Log.Contains("Radio de Apoio Aereo para Pobre (entrega)"));
	// The log tells the two ways apart: "(Hangar)" with a preferred player and "(entrega)" without
	// one.
	ASSERT_TRUE(GameMode->GiveAirstrikeRadioToTeam(EVornTeam::West, 1, Rich));
	EXPECT_EQ(Radios(Rich), 1) << "the preferred player first";
	EXPECT_TRUE(Log.Contains("Radio de Apoio Aereo para Rica (Hangar)"));
	EXPECT_EQ(Radios(Bot), 0);
	// East has no players at all, so the call returns false and logs the refusal.
	EXPECT_FALSE(GameMode->GiveAirstrikeRadioToTeam(EVornTeam::East, 2, nullptr));
	EXPECT_TRUE(Log.Contains("Radio de Apoio Aereo do time Leste: ninguem com lugar no inventario"));
	// The world still refers to the game instance, so it is destroyed first; only then is the
	// instance shut down and given up.
	DestroyTestWorld();
	Instance->Shutdown();
	Instance->MarkAsGarbage();
}

TEST_F(VornGameModeDeaths, PlayerNamesAreEscapedInTheKillLine)
{
	// Without the C++ escapes the name is Ana "a\b". The log must put a backslash before each
	// quote and before the backslash itself, which gives Ana \"a\\b\".
	FPlayer Killer = AddCommander("Ana \"a\\b\"", EVornTeam::West, FVector::ZeroVector);
	FPlayer Victim = AddCommander("Duda", EVornTeam::East, FVector(100.0, 0.0, 0.0));
	Victim.Commander->Die(Killer.Commander);
	EXPECT_TRUE(Log.Contains("Abate: Ana \\\"a\\\\b\\\" abateu Duda"));
}
