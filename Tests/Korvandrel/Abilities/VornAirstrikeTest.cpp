// The air strike's bomb schedule, the units each bomb hits, the report, and the one-strike-per-team rule.
#include "Engine/World/ActorIterator.h"
#include "Korvandrel/Abilities/VornAbilityGeometry.h"
#include "Korvandrel/Abilities/VornAbilityUnitWorld.h"
#include "Korvandrel/Abilities/VornAirstrike.h"
#include "Korvandrel/Core/VornGameState.h"
#include "Korvandrel/Units/VornAncient.h"
#include "Korvandrel/Units/VornStructure.h"
#include "Korvandrel/Units/VornTurret.h"
#include "Korvandrel/VornGameSettings.h"

#include <cmath>

namespace
{
	class VornAirstrike : public FVornAbilityUnitWorld
	{
	protected:
		void SetUp() override
		{
			FVornAbilityUnitWorld::SetUp();
			// The fog would hide the enemies from the report's count.
			Settings()->bFogOfWarEnabled = false;
			// The caller stands in a corner, some 4240 units from the origin where most strikes
			// are aimed, so the bombs do not reach it.
			Caller = SpawnUnit(EVornTeam::West, EVornUnitKind::Commander, FVector(-3000.0, -3000.0, 0.0));
		}
		// A point Across units beside the corridor through the origin, Along units from its middle.
		FVector Beside(const AVornAirstrike* Strike, double Along, double Across) const
		{
			// Turning the direction (X, Y) into (-Y, X) gives the sideways axis. Flying along (1,
			// 0), Along 200 and Across 250 give (200, 250). The point is relative to the origin,
			// so it only fits a strike that was called there.
			const FVector Direction = Strike->GetFlightDirection();
			return Direction * Along + FVector(-Direction.Y, Direction.X, 0.0) * Across;
		}
		AVornUnitBase* Caller = nullptr;
	};
}

TEST_F(VornAirstrike, BombsFallOnScheduleAlongTheCorridor)
{
	AVornAirstrike* Strike = AVornAirstrike::CallAirstrike(Caller, FVector::ZeroVector);
	ASSERT_NE(Strike, nullptr);
	const double Called = Strike->StartServerTime;
	ASSERT_EQ(Strike->BombCount, 6);
	for (int32 Bomb = 0; Bomb < 6; ++Bomb)
	{
		// The first bomb falls 2.5 s after the call and the sixth at 2.5 + 5 x 0.125 = 3.125 s.
		// They land at 200, 600 and so on up to 2200 from the start, each in the middle of its own
		// 400 long stretch.
		EXPECT_NEAR(Strike->GetBombTime(Bomb) - Called, 2.5 + 0.125 * Bomb, 1e-4) << Bomb;
		EXPECT_NEAR(FVector::Dist2D(Strike->GetBombPoint(Bomb), Strike->StartPoint), 200.0 + 400.0 * Bomb, 1e-3) << Bomb;
	}
	// West flies away from its own side (the south-west without a command post) across the target.
	EXPECT_GT(Strike->GetFlightDirection().X, 0.7);
	EXPECT_EQ(AVornAirstrike::CallAirstrike(Caller, FVector(500.0, 0.0, 0.0)), nullptr) << "one strike per team";
	AVornUnitBase* EastCaller = SpawnUnit(EVornTeam::East, EVornUnitKind::Commander, FVector(3000.0, 3000.0, 0.0));
	EXPECT_FALSE(AVornAirstrike::IsTeamAirstrikeActive(World, EVornTeam::East));
	// At 3.5 s the strike has 0.025 s left; the next step of 0.125 s takes it to 3.625 s, past its
	// end.
	Advance(3.5);
	EXPECT_TRUE(AVornAirstrike::IsTeamAirstrikeActive(World, EVornTeam::West)) << "until 0.4 s after the last bomb (3.525 s)";
	Advance(0.125);
	EXPECT_FALSE(AVornAirstrike::IsTeamAirstrikeActive(World, EVornTeam::West));
	EXPECT_NE(AVornAirstrike::CallAirstrike(EastCaller, FVector::ZeroVector), nullptr);
}

TEST_F(VornAirstrike, BombCountIsLimitedToOneToTwelve)
{
	struct FCase
	{
		int32 Setting;
		int32 Bombs;
	};
	// 0 is raised to 1 and 20 is cut to 12, while 1 and 6 pass unchanged.
	for (const FCase& Case : {FCase{0, 1}, FCase{1, 1}, FCase{20, 12}, FCase{6, 6}})
	{
		Settings()->AirstrikeBombs = Case.Setting;
		// The strike of the previous case would still occupy the team's single place and make the
		// next call return null, so it is destroyed and the world stepped first.
		for (TActorIterator<AVornAirstrike> It(World); It; ++It) It->Destroy();
		Advance(0.125);
		AVornAirstrike* Strike = AVornAirstrike::CallAirstrike(Caller, FVector::ZeroVector);
		ASSERT_NE(Strike, nullptr) << Case.Setting;
		EXPECT_EQ(Strike->BombCount, Case.Bombs);
		if (Case.Bombs == 1)
		{
			EXPECT_NEAR(Strike->GetBombPoint(0).Size2D(), 0.0, 1e-3) << "one bomb at the corridor's centre";
		}
	}
}

TEST_F(VornAirstrike, EachBombHitsTheEnemiesInItsBoxOnce)
{
	AVornAirstrike* Strike = AVornAirstrike::CallAirstrike(Caller, FVector::ZeroVector);
	ASSERT_NE(Strike, nullptr);
	// With six bombs centred on the origin, the hits lie at -1000, -600, -200, 200, 600 and 1000
	// along the corridor. Near and Far each stand level with a bomb, so only their distance to the
	// side decides.
	AVornUnitBase* Near = SpawnUnit(EVornTeam::East, EVornUnitKind::SquadSoldier, Beside(Strike, 200.0, 250.0));
	AVornUnitBase* Far = SpawnUnit(EVornTeam::East, EVornUnitKind::SquadSoldier, Beside(Strike, -200.0, 300.0));
	// On the border of two bombs' stretches: still one bomb.
	AVornUnitBase* Border = SpawnUnit(EVornTeam::East, EVornUnitKind::Commander, Beside(Strike, 0.0, 0.0));
	// The base fixture's SpawnUnit is called directly because it takes the actor class. It does
	// not add the 90 of height that this fixture's version adds, so the location does.
	AVornUnitBase* Barracks = FVornTestWorld::SpawnUnit(EVornTeam::East, EVornUnitKind::Structure, Beside(Strike, 400.0, 0.0) + FVector(0, 0, 90),
		nullptr, {}, AVornStructure::StaticClass());
	AVornUnitBase* Turret = FVornTestWorld::SpawnUnit(EVornTeam::East, EVornUnitKind::Structure, Beside(Strike, -600.0, 0.0) + FVector(0, 0, 90),
		nullptr, {}, AVornTurret::StaticClass());
	const float BarracksHealth = Barracks->GetHealth(), TurretHealth = Turret->GetHealth();
	// Four seconds cover the last bomb at 3.125 s and the end of the strike at 3.525 s, when the
	// report can be checked.
	Advance(4.0);
	EXPECT_LT(Near->GetHealth(), Near->GetMaxHealth()) << "250 beside the corridor is within 290";
	EXPECT_FLOAT_EQ(Far->GetHealth(), Far->GetMaxHealth()) << "300 beside it is not";
	EXPECT_FLOAT_EQ(Barracks->GetHealth(), BarracksHealth) << "buildings other than turrets are spared";
	EXPECT_LT(Turret->GetHealth(), TurretHealth);
	const float Taken = Border->GetMaxHealth() - Border->GetHealth();
	EXPECT_GT(Taken, 0.f);
	EXPECT_LT(Taken, 180.f * 1.5f) << "a unit in two boxes takes one bomb";
	// Near, Border, the turret and the barracks' gunner standing inside it.
	EXPECT_TRUE(Log.Contains("Ataque aereo de " + Caller->GetName() + " terminou: 4 atingidos, 1 Comandante(s)")) << Log.Find("terminou");
}

TEST_F(VornAirstrike, ARunWithoutItsCallerStillHitsByTeam)
{
	AVornAirstrike* Strike = AVornAirstrike::CallAirstrike(Caller, FVector::ZeroVector);
	ASSERT_NE(Strike, nullptr);
	AVornUnitBase* Enemy = SpawnUnit(EVornTeam::East, EVornUnitKind::SquadSoldier, Beside(Strike, 200.0, 0.0));
	AVornUnitBase* Neutral = SpawnUnit(EVornTeam::Neutral, EVornUnitKind::Neutral, Beside(Strike, -200.0, 0.0));
	// Destroyed before the first bomb at 2.5 s, so the whole run has to work from the team alone.
	// The report then names None but still counts both victims.
	Caller->Destroy();
	Advance(4.0);
	EXPECT_LT(Enemy->GetHealth(), Enemy->GetMaxHealth());
	EXPECT_LT(Neutral->GetHealth(), Neutral->GetMaxHealth());
	EXPECT_TRUE(Log.Contains("Ataque aereo de None terminou: 2 atingidos"));
}
