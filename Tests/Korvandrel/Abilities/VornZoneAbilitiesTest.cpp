// The ground zones of the commanders: the barbed-wire strip's rectangle and its pulses, the field
// hospital's heal and its one revive per tent, and the jammer placed where the Drone Operator aims.
#include "Engine/World/ActorIterator.h"
#include "Korvandrel/Abilities/DroneOperator/VornDroneOperatorAbilities.h"
#include "Korvandrel/Abilities/Engineer/VornEngineerAbilities.h"
#include "Korvandrel/Abilities/Medic/VornHospitalZone.h"
#include "Korvandrel/Abilities/Medic/VornMedicAbilities.h"
#include "Korvandrel/Abilities/VornAbilitySystemComponent.h"
#include "Korvandrel/Abilities/VornAbilityUnitWorld.h"
#include "Korvandrel/Abilities/VornAttributeSet.h"
#include "Korvandrel/Abilities/VornBarbedWire.h"
#include "Korvandrel/Abilities/VornCommanderAbilityTest.h"
#include "Korvandrel/Abilities/Zones/VornJammerZone.h"
#include "Korvandrel/VornGameplayTags.h"

namespace
{
	// Casts commander abilities from their slots and measures the ground zone each one leaves
	// behind. A test gives the commander a level and energy, casts at a point, fetches the zone
	// from the world with First and lets time run so that the zone pulses. The units around it
	// come from SpawnBody with known health, so a change in health can be compared with pulse
	// arithmetic.
	class VornZoneAbilities : public FVornAbilityUnitWorld
	{
	protected:
		// Without armour or regeneration, so that health lost is the blow itself.
		AVornUnitBase* SpawnBody(EVornTeam Team, const FVector& At, EVornUnitKind Kind = EVornUnitKind::SquadSoldier, float Health = 1000.f)
		{
			AVornUnitBase* Unit = SpawnUnit(Team, Kind, At);
			ASC(Unit)->SetNumericAttributeBase(UVornAttributeSet::GetArmorAttribute(), 0.f);
			ASC(Unit)->SetNumericAttributeBase(UVornAttributeSet::GetHealthRegenAttribute(), 0.f);
			// The maximum goes in before the current value, so that a clamp against it already
			// sees 1000 and not the kind's own maximum.
			ASC(Unit)->SetNumericAttributeBase(UVornAttributeSet::GetMaxHealthAttribute(), 1000.f);
			ASC(Unit)->SetNumericAttributeBase(UVornAttributeSet::GetHealthAttribute(), Health);
			return Unit;
		}
		// Skips actors already on their way out, so a zone that has ended reads as null even if
		// the world still lists it. Null also means that none was placed.
		template <class T> T* First() const
		{
			for (TActorIterator<T> It(World); It; ++It)
				if (!It->IsActorBeingDestroyed()) return *It;
			return nullptr;
		}
	};
}

TEST_F(VornZoneAbilities, BarbedWireActsOnItsRectangleOnly)
{
	// Cast from the origin at (0, 500): the strip lies along X through that point.
	AVornUnitBase* Engineer = SpawnUnit(EVornTeam::West, EVornUnitKind::Commander, FVector::ZeroVector, {UGA_BarbedWire::StaticClass()});
	// Slot 0 is the first entry of the ability list above. The level matters: the 22.5 damage
	// expected below belongs to level 4.
	SetSlotLevel(Engineer, 0, 4);
	SetEnergy(Engineer, 300.f);
	struct Case { FVector At; EVornTeam Team; EVornUnitKind Kind; bool bHurt; const char* Why; };
	// The strip reaches 300 each way along X and 80 to either side in Y. The first four rows stand
	// one unit inside or outside an edge, measured from the unit's centre: Y 579 is 79 from the
	// line at 500, and 581 is 81. The last two stand well inside and are spared for their kind and
	// their team.
	const Case Cases[] = {
		{{0.0, 579.0, 0.0}, EVornTeam::East, EVornUnitKind::SquadSoldier, true, "79 beside the line"},
		{{0.0, 581.0, 0.0}, EVornTeam::East, EVornUnitKind::SquadSoldier, false, "81 beside the line"},
		{{299.0, 500.0, 0.0}, EVornTeam::East, EVornUnitKind::SquadSoldier, true, "299 along"},
		{{-301.0, 500.0, 0.0}, EVornTeam::East, EVornUnitKind::SquadSoldier, false, "301 along"},
		{{100.0, 500.0, 0.0}, EVornTeam::East, EVornUnitKind::Drone, false, "a drone flies over"},
		{{-100.0, 500.0, 0.0}, EVornTeam::West, EVornUnitKind::SquadSoldier, false, "an ally"},
	};
	// Filled in the order of Cases, since the checks below pair the two by index.
	TArray<AVornUnitBase*> Bodies;
	for (const Case& c : Cases) Bodies.push_back(SpawnBody(c.Team, c.At, c.Kind));
	ASSERT_TRUE(VornCastSlot(Engineer, 0, FVector(0.0, 500.0, 0.0)));
	AVornBarbedWire* Wire = First<AVornBarbedWire>();
	ASSERT_NE(Wire, nullptr);
	// For this rectangle the radius is half its length, not half its width.
	EXPECT_FLOAT_EQ(Wire->GetRadius(), 300.f);
	EXPECT_EQ(Wire->GetTeam(), EVornTeam::West);
	// One frame of 1/16 s. The first pulse comes at once and the next is 0.25 s later, so exactly
	// one has landed when health is read.
	Advance(0.0625, 0.0625);
	for (size_t i = 0; i < Bodies.size(); ++i)
	{
		// One pulse at level 4: 90 x 0.25, pure.
		EXPECT_NEAR(1000.f - Bodies[i]->GetHealth(), Cases[i].bHurt ? 22.5f : 0.f, 0.01f) << Cases[i].Why;
		EXPECT_EQ(Bodies[i]->HasStateTag(TAG_State_Slowed), Cases[i].bHurt) << Cases[i].Why;
	}
	Advance(6.5);
	EXPECT_EQ(First<AVornBarbedWire>(), nullptr) << "gone after its 6 s";
}

TEST_F(VornZoneAbilities, HospitalHealsAndRevivesOncePerTent)
{
	// The null entries leave slots 0 to 2 empty and put the hospital in slot 3, the index used for
	// its level and its cast.
	AVornUnitBase* Medic = SpawnUnit(EVornTeam::West, EVornUnitKind::Commander, FVector::ZeroVector,
		{nullptr, nullptr, nullptr, UGA_FieldHospital::StaticClass()});
	SetSlotLevel(Medic, 3, 1);
	SetEnergy(Medic, 300.f);
	// Half health leaves room for the heal to show: a pulse gives 10, so four bring 500 to 540.
	AVornUnitBase* Soldier = SpawnBody(EVornTeam::West, {300.0, 0.0, 0.0}, EVornUnitKind::SquadSoldier, 500.f);
	AVornUnitBase* Creep = SpawnBody(EVornTeam::West, {0.0, 300.0, 0.0}, EVornUnitKind::LaneCreep, 500.f);
	AVornUnitBase* Enemy = SpawnBody(EVornTeam::East, {-300.0, 0.0, 0.0}, EVornUnitKind::SquadSoldier, 500.f);
	ASSERT_TRUE(VornCastSlot(Medic, 3, FVector(0.0, 0.0, 0.0)));
	Advance(1.0);
	// Four or five pulses of 40 x 0.25 in the first second.
	EXPECT_GE(Soldier->GetHealth(), 540.f);
	EXPECT_LE(Enemy->GetHealth(), 500.f) << "enemies in the tent are not healed";

	// Far more than the 1000 maximum, so one blow kills whatever pulses came before. Both die
	// where they stand, inside the tent.
	for (AVornUnitBase* Unit : {Soldier, Creep}) Unit->ReceiveDamage(FVornDamageInfo{.Amount = 1e6f, .Type = EVornDamageType::Pure});
	ASSERT_FALSE(Soldier->IsAlive());
	Advance(1.625);
	EXPECT_TRUE(Soldier->IsAlive()) << "back 1.5 s later";
	// The tolerance is 20 health at a maximum of 1000, which leaves room for a heal pulse or two
	// of 10 after the revival.
	EXPECT_NEAR(Soldier->GetHealthFraction(), 0.25f, 0.02f);
	EXPECT_FALSE(Creep->IsAlive()) << "lane creeps are not brought back";

	Soldier->ReceiveDamage(FVornDamageInfo{.Amount = 1e6f, .Type = EVornDamageType::Pure});
	// Longer than the 1.625 s in which the first revival showed, so a second one would have been
	// seen by now.
	Advance(2.0);
	EXPECT_FALSE(Soldier->IsAlive()) << "one revive per tent";
}

TEST_F(VornZoneAbilities, JammerZoneLandsWhereTheOperatorAims)
{
	AVornUnitBase* Operator = SpawnUnit(EVornTeam::West, EVornUnitKind::Commander, FVector::ZeroVector, {nullptr, nullptr, UGA_Jammer::StaticClass()});
	SetSlotLevel(Operator, 2, 1);
	SetEnergy(Operator, 300.f);
	// Fails only if the cast is accepted and a zone also exists right after it; a cast that places
	// nothing passes as well. First runs only after an accepted cast.
	EXPECT_FALSE(VornCastSlot(Operator, 2, FVector(2000.0, 0.0, 0.0)) && First<AVornJammerZone>()) << "beyond reach";
	ASSERT_TRUE(VornCastSlot(Operator, 2, FVector(700.0, 0.0, 0.0)));
	const AVornJammerZone* Zone = First<AVornJammerZone>();
	ASSERT_NE(Zone, nullptr);
	EXPECT_NEAR(Zone->GetActorLocation().X, 700.0, 1.0);
	EXPECT_FLOAT_EQ(Zone->GetRadius(), 450.f);
	EXPECT_EQ(Zone->GetTeam(), EVornTeam::West);
}
