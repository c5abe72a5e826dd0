// What the Engineer leaves on the field: mines that arm, trigger and replace the oldest, turrets that
// replace the oldest, a trench line laid across the aim, and placements refused beyond reach for free.
#include "Engine/Core/RandomStream.h"
#include "Engine/World/ActorIterator.h"
#include "Engine/Collision/CapsuleComponent.h"
#include "Engine/World/Components/StaticMeshComponent.h"
#include "Korvandrel/Abilities/Engineer/VornEngineerAbilities.h"
#include "Korvandrel/Abilities/VornAbilitySystemComponent.h"
#include "Korvandrel/Abilities/VornAbilityUnitWorld.h"
#include "Korvandrel/Abilities/VornAttributeSet.h"
#include "Korvandrel/Abilities/VornLandMine.h"
#include "Korvandrel/Core/VornPlayerController.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/Map/VornTrenchSegment.h"
#include "Korvandrel/Units/VornTurret.h"
#include "Korvandrel/VornGameplayTags.h"
#include "Korvandrel/Abilities/VornCommanderAbilityTest.h"

#include <limits>

namespace
{
	// Fixture for the Engineer tests. Abilities are cast through CastFree so that cost and
	// cooldown do not interfere, and the outcome is read from the world itself, through All or
	// UGA_LandMine::FindMinesOf, rather than from the ability.
	class VornEngineerAbilities : public FVornAbilityUnitWorld
	{
	protected:
		// An Engineer with the mine, the turret and the trench line learned, owned by a West player.
		AVornUnitBase* SpawnEngineer(const FVector& At = FVector::ZeroVector)
		{
			// Each call adds another West player, so two Engineers in one test share a side but
			// not an owner. Limits that count per Engineer can then be told apart from limits per
			// side.
			AVornPlayerController* Controller = AddPlayer("Pa", EVornTeam::West);
			AVornUnitBase* Unit = FVornTestWorld::SpawnUnit(EVornTeam::West, EVornUnitKind::Commander, At + FVector(0.0, 0.0, 90.0),
				Controller->GetVornPlayerState(), [](AVornUnitBase& U) {
					// Slot 0 stays empty so that the slot numbers used in the tests match this
					// list: 1 is the mine, 2 the turret, 3 the trench line, 4 the fortification.
					U.Abilities = {nullptr, UGA_LandMine::StaticClass(), UGA_AutoTurret::StaticClass(), UGA_TrenchLine::StaticClass(),
						UGA_Fortification::StaticClass()};
				});
			for (int32 Slot = 1; Slot < 5; ++Slot) SetSlotLevel(Unit, Slot, 1);
			return Unit;
		}
		// Casts with energy to spare and without the slot's cooldown in the way.
		bool CastFree(AVornUnitBase* Unit, int32 Slot, const FVector& Point)
		{
			SetEnergy(Unit, 1000.f);
			// The cooldown is an effect that grants the slot's tag, so removing the effects with
			// that tag ends it. Tests cast the same slot several times with little or no time
			// passing in between.
			ASC(Unit)->RemoveActiveEffectsWithGrantedTags(FGameplayTagContainer(UVornGameplayAbility::GetCooldownTagForSlot(Slot)));
			return VornCastSlot(Unit, Slot, Point);
		}
		template <class T> TArray<T*> All() const
		{
			TArray<T*> Found;
			// An actor marked for destruction can still turn up here until it is collected.
			// Skipping it keeps a replaced turret or a cleared trench out of the counts.
			for (TActorIterator<T> It(World); It; ++It)
				if (!It->IsActorBeingDestroyed()) Found.push_back(*It);
			return Found;
		}
		// Lays a mine without any Engineer or cast. The spawn is deferred so that Team and Damage
		// are already set when FinishSpawning completes the actor.
		AVornLandMine* LayMine(EVornTeam Team, const FVector& At)
		{
			const FTransform Transform(At);
			AVornLandMine* Mine = World->SpawnActorDeferred<AVornLandMine>(AVornLandMine::StaticClass(), Transform);
			Mine->Team = Team;
			Mine->Damage = 100.f;
			Mine->FinishSpawning(Transform);
			return Mine;
		}
	};
}

TEST_F(VornEngineerAbilities, SeventhMineReplacesTheFirstAndSparesOtherEngineers)
{
	AVornUnitBase* Engineer = SpawnEngineer();
	AVornUnitBase* Other = SpawnEngineer({0.0, 2000.0, 0.0});
	// This mine is older than all those of the first Engineer. If the limit counted the whole
	// side, it would be the first to go, and the count of 1 for Other below would fail.
	ASSERT_TRUE(CastFree(Other, 1, FVector(200.0, 2000.0, 0.0)));
	TArray<FString> Laid;
	for (int32 i = 0; i < 7; ++i)
	{
		// The points run from X = 100 to X = 340 at Y = 200, so the farthest is about 394 from the
		// Engineer's starting point.
		ASSERT_TRUE(CastFree(Engineer, 1, FVector(100.0 + 40.0 * i, 200.0, 0.0))) << i;
		// Names are stored instead of pointers because the first mine is removed during this loop.
		// Taking back() as the newest relies on FindMinesOf listing mines from oldest to newest.
		Laid.push_back(UGA_LandMine::FindMinesOf(Engineer).back()->GetName());
	}
	const TArray<AVornLandMine*> Mines = UGA_LandMine::FindMinesOf(Engineer);
	ASSERT_EQ(Mines.size(), 6u);
	// Seven were laid and six remain, so index 0 has dropped out and the list now starts with
	// index 1.
	EXPECT_EQ(Mines.front()->GetName(), Laid[1]) << "the first laid is gone";
	EXPECT_EQ(Mines.back()->GetName(), Laid[6]);
	EXPECT_EQ(UGA_LandMine::FindMinesOf(Other).size(), 1u);
	// Laid at the feet, of the Engineer's side, with the level's damage.
	EXPECT_NEAR(Mines.back()->GetActorLocation().Z, 0.0, 5.0);
	EXPECT_EQ(Mines.back()->GetTeam(), EVornTeam::West);
	EXPECT_FLOAT_EQ(Mines.back()->Damage, 150.f);
}

TEST_F(VornEngineerAbilities, MineArmsThenTriggersOnlyOnAnEnemyInReach)
{
	struct Case { EVornTeam Team; EVornUnitKind Kind; double Distance; bool bTriggers; const char* Why; };
	// The first two rows fix the edge of the trigger: 110 still sets it off, 111 does not. The
	// other rows put the unit right on the mine, so only its team or kind can explain the silence.
	const Case Cases[] = {
		{EVornTeam::East, EVornUnitKind::LaneCreep, 110.0, true, "enemy at 110"},
		{EVornTeam::East, EVornUnitKind::LaneCreep, 111.0, false, "enemy at 111"},
		{EVornTeam::West, EVornUnitKind::LaneCreep, 0.0, false, "ally on top"},
		{EVornTeam::East, EVornUnitKind::Drone, 0.0, false, "enemy drone"},
		{EVornTeam::None, EVornUnitKind::LaneCreep, 0.0, false, "no team"},
	};
	double Y = 0.0;
	for (const Case& c : Cases)
	{
		// Mines that did not trigger stay in the world. Moving each case 1000 further along Y
		// keeps them away from the next unit.
		Y += 1000.0;
		AVornLandMine* Mine = LayMine(EVornTeam::West, FVector(0.0, Y, 0.0));
		AVornUnitBase* Unit = SpawnUnit(c.Team, c.Kind, FVector(c.Distance, Y, 0.0));
		// The unit stands there from the start, so the two steps bracket the arming time of 1 s:
		// nothing at 0.875, and the result is due at 1.125.
		Advance(0.875);
		EXPECT_FALSE(Mine->HasExploded()) << c.Why << ": not armed yet";
		Advance(0.25);
		EXPECT_EQ(Mine->HasExploded(), c.bTriggers) << c.Why;
		if (c.bTriggers)
		{
			EXPECT_LT(Unit->GetHealth(), Unit->GetMaxHealth()) << c.Why;
			EXPECT_EQ(Mine->GetExplosionRecord().Count, 1);
			EXPECT_FALSE(Mine->IsShown());
			// Gone a second later, and never twice; a mine already collected is asked through a weak pointer.
			const TWeakObjectPtr<AVornLandMine> WeakMine = Mine;
			Advance(1.25);
			EXPECT_TRUE(!WeakMine.IsValid() || WeakMine->IsActorBeingDestroyed()) << c.Why;
		}
		Unit->Destroy();
	}
}

TEST_F(VornEngineerAbilities, ThirdTurretReplacesTheEarliest)
{
	AVornUnitBase* Engineer = SpawnEngineer();
	TArray<FString> Built;
	for (int32 i = 0; i < 3; ++i)
	{
		// Time passes before every cast, so the turrets differ in age and the earliest one is well
		// defined.
		Advance(0.25);
		ASSERT_TRUE(CastFree(Engineer, 2, FVector(-300.0 + 300.0 * i, 250.0, 0.0))) << i;
		const TArray<AVornTurret*> Turrets = All<AVornTurret>();
		// The last turret visited is taken as the one just built. With none in the world the name
		// is left empty, because back() needs at least one element.
		Built.push_back(Turrets.empty() ? FString() : Turrets.back()->GetName());
	}
	const TArray<AVornTurret*> Turrets = All<AVornTurret>();
	ASSERT_EQ(Turrets.size(), 2u);
	for (const AVornTurret* Turret : Turrets)
	{
		EXPECT_NE(Turret->GetName(), Built[0]);
		EXPECT_FLOAT_EQ(Turret->GetMaxHealth(), 400.f);
		EXPECT_EQ(Turret->GetTeam(), EVornTeam::West);
	}
}

TEST_F(VornEngineerAbilities, TurretSpotKeepsOffTheEngineerAndLivingBuildings)
{
	AVornUnitBase* Engineer = SpawnEngineer();
	// The placement rule is asked directly on the default object, so no cast, energy or cooldown
	// plays a part in the answers.
	const UGA_AutoTurret* Turret = GetDefault<UGA_AutoTurret>();
	AVornUnitBase* Barracks = SpawnUnit(EVornTeam::West, EVornUnitKind::Structure, FVector(0.0, 1200.0, 0.0));
	SpawnUnit(EVornTeam::West, EVornUnitKind::SquadSoldier, FVector(0.0, 700.0, 0.0));
	// The placement search hands in points lifted by the turret's half height above the ground.
	const double H = GetDefault<AVornTurret>()->GetCapsuleComponent()->GetUnscaledCapsuleHalfHeight();
	EXPECT_FALSE(Turret->IsValidTurretSpot(Engineer, FVector(30.0, 0.0, H), 0.f)) << "on the Engineer's toes";
	EXPECT_TRUE(Turret->IsValidTurretSpot(Engineer, FVector(0.0, 400.0, H), 0.f));
	EXPECT_TRUE(Turret->IsValidTurretSpot(Engineer, FVector(0.0, 700.0, H), 0.f)) << "among soldiers";
	EXPECT_FALSE(Turret->IsValidTurretSpot(Engineer, FVector(0.0, 1200.0, H), 0.f)) << "on a living building";
	// This spot is 200 short of the barracks' centre and is asked with 300 as the last argument
	// instead of 0.
	EXPECT_FALSE(Turret->IsValidTurretSpot(Engineer, FVector(0.0, 1000.0, H), 300.f)) << "without room to the building";
	// Only the flag changes and the actor stays where it is, so the same spot going from refused
	// to accepted depends on the building being dead.
	Barracks->bIsDead = true;
	EXPECT_TRUE(Turret->IsValidTurretSpot(Engineer, FVector(0.0, 1200.0, H), 0.f)) << "a dead one does not count";
}

TEST_F(VornEngineerAbilities, TrenchLineLiesAcrossTheAim)
{
	struct Case { float Length; int32 Segments; };
	// With centres 200 apart, five segments span 800, three span 400 and one spans nothing, which
	// leaves 100 of the length over in each case.
	const Case Cases[] = {{900.f, 5}, {500.f, 3}, {100.f, 1}};
	for (const Case& c : Cases)
	{
		// All searches the whole world, so segments of the previous case would be counted again.
		// It returns a finished list, which lets the loop destroy actors without disturbing an
		// iterator.
		for (AVornTrenchSegment* Old : All<AVornTrenchSegment>()) Old->Destroy();
		Advance(0.125);
		AVornUnitBase* Engineer = SpawnEngineer();
		AbilityIn<UGA_TrenchLine>(Engineer, 3)->Length = c.Length;
		ASSERT_TRUE(CastFree(Engineer, 3, FVector(600.0, 0.0, 0.0)));
		const TArray<AVornTrenchSegment*> Segments = All<AVornTrenchSegment>();
		ASSERT_EQ(static_cast<int32>(Segments.size()), c.Segments) << c.Length;
		for (const AVornTrenchSegment* Segment : Segments)
		{
			// Across the aim (+X): on the line X = 600, spaced 200 apart around Y = 0.
			EXPECT_NEAR(Segment->GetActorLocation().X, 600.0, 1.0);
			// Turns Y into a position in the row, which must be a whole number. With five segments
			// Y = -400 gives -2 + 2 = 0 and Y = 400 gives 4; with one, Y = 0 gives 0.
			const double Offset = Segment->GetActorLocation().Y / 200.0 + (c.Segments - 1) / 2.0;
			EXPECT_NEAR(Offset, std::round(Offset), 1e-3);
			EXPECT_FLOAT_EQ(Segment->ArmorBonus, 10.f);
		}
		Engineer->Destroy();
	}
	// Laying the line never costs the side its dug trenches, even at the cap.
	for (AVornTrenchSegment* Old : All<AVornTrenchSegment>()) Old->Destroy();
	Advance(0.125);
	// Fills the side's allowance of unfortified trenches far behind the Engineer, so one more that
	// counted towards it would have to push an old one out.
	for (int32 Index = 0; Index < AVornTrenchSegment::MaxUnfortifiedPerTeam; ++Index)
		AVornTrenchSegment::SpawnSegment(World, EVornTeam::West, FVector(-2000.0, 200.0 * Index, 0.0), FRotator::ZeroRotator, 1.f, 0.f);
	AVornUnitBase* Engineer = SpawnEngineer();
	ASSERT_TRUE(CastFree(Engineer, 3, FVector(600.0, 0.0, 0.0)));
	EXPECT_EQ(AVornTrenchSegment::CountUnfortified(World, EVornTeam::West), AVornTrenchSegment::MaxUnfortifiedPerTeam);
	// The unfortified count has not moved while the total grew by five, so the segments of the
	// line are kept outside that allowance.
	EXPECT_EQ(static_cast<int32>(All<AVornTrenchSegment>().size()), AVornTrenchSegment::MaxUnfortifiedPerTeam + 5);

	FVornTelegraphShape Box = GetDefault<UGA_TrenchLine>()->GetTelegraphShape(nullptr);
	EXPECT_EQ(Box.Shape, 3);
	EXPECT_FLOAT_EQ(Box.Length, 1000.f);
	EXPECT_FLOAT_EQ(Box.Width, 120.f);
}

TEST_F(VornEngineerAbilities, PlacementsBeyondReachOrNotFiniteAreRefusedForFree)
{
	const double NaN = std::numeric_limits<double>::quiet_NaN();
	struct Case { int32 Slot; FVector Point; const char* Why; };
	const Case Cases[] = {
		{1, {2000.0, 0.0, 0.0}, "mine far away"},
		{1, {NaN, 0.0, 0.0}, "mine at no number"},
		{2, {0.0, 3000.0, 0.0}, "turret far away"},
		{2, {std::numeric_limits<double>::infinity(), 0.0, 0.0}, "turret at infinity"},
		{3, {5000.0, 0.0, 0.0}, "trench line far away"},
	};
	AVornUnitBase* Engineer = SpawnEngineer();
	for (const Case& c : Cases)
	{
		// A known amount is set before every case, so an unchanged 250 afterwards shows that
		// nothing was charged. CastFree would set 1000 and clear the cooldown left by an earlier
		// case.
		SetEnergy(Engineer, 250.f);
		VornCastSlot(Engineer, c.Slot, c.Point);
		EXPECT_FLOAT_EQ(ASC(Engineer)->GetNumericAttribute(UVornAttributeSet::GetEnergyAttribute()), 250.f) << c.Why;
		EXPECT_FALSE(Engineer->HasStateTag(UVornGameplayAbility::GetCooldownTagForSlot(c.Slot))) << c.Why;
	}
	// Checked once after all cases, since a single actor left by one of them would still be
	// standing here.
	EXPECT_TRUE(All<AVornLandMine>().empty());
	EXPECT_TRUE(All<AVornTurret>().empty());
	EXPECT_TRUE(All<AVornTrenchSegment>().empty());
}

TEST_F(VornEngineerAbilities, TooltipsSayWhatThePlacementsDo)
{
	EXPECT_EQ(GetDefault<UGA_LandMine>()->GetDescription(nullptr, 2),
		"Mina invisivel a ate 400: arma em 1 s e explode com inimigo perto, 225 de dano em 250 de raio. Ate 6 no chao (a mais antiga some).");
	EXPECT_EQ(GetDefault<UGA_AutoTurret>()->GetLevelSummary(), "Vida 400/550/700/850");
	EXPECT_NE(GetDefault<UGA_AutoTurret>()->GetDescription(nullptr, 1).find("Ate 2. Com o E"), FString::npos);
	EXPECT_NE(GetDefault<UGA_AutoTurret>()->GetDescription(nullptr, 1).find("so nele por 8 s."), FString::npos);
	// Searching backwards from position 0 can only match at the very start, so this checks how the
	// text begins and leaves its ending free.
	EXPECT_EQ(GetDefault<UGA_Fortification>()->GetDescription(nullptr, 1).rfind("Estruturas aliadas a ate 900 do Pa recebem 15% menos dano.", 0), 0u);
}
