// Every commander's grenade launcher and outpost teleport.
#include "Engine/World/ActorIterator.h"
#include "Korvandrel/Abilities/Innate/GA_Grenade.h"
#include "Korvandrel/Abilities/Innate/GA_OutpostTeleport.h"
#include "Korvandrel/Abilities/VornAbilityUnitWorld.h"
#include "Korvandrel/Abilities/VornEffectLibrary.h"
#include "Korvandrel/Abilities/VornGrenade.h"
#include "Korvandrel/Core/VornGameMode.h"
#include "Korvandrel/Core/VornGameState.h"
#include "Korvandrel/FX/VornTracerSubsystem.h"
#include "Engine/Collision/SphereComponent.h"
#include "Korvandrel/Map/VornCapturePoint.h"
#include "Korvandrel/Vision/VornVisionComponent.h"
#include "Korvandrel/Units/VornCommander.h"
#include "Korvandrel/VornGameplayTags.h"

#include <cmath>

namespace
{
	// Fixture for commanders that carry a single ability in slot 0. Orders go straight to
	// TryActivateAbilitySlot, and its return value tells whether the cast was accepted.
	class VornInnateAbilities : public FVornAbilityUnitWorld
	{
	protected:
		AVornCommander* SpawnCommander(const FVector& At, UClass* Ability, int32 Level = 1)
		{
			// Level is the commander's own level; the ability's level is set separately below and
			// is 1 throughout. The class is passed explicitly because the tests need the grenade
			// charges of AVornCommander.
			AVornUnitBase* Unit = FVornTestWorld::SpawnUnit(EVornTeam::West, EVornUnitKind::Commander, At + FVector(0, 0, 90), nullptr,
				[Ability](AVornUnitBase& U) { U.Abilities = {TSubclassOf<UVornGameplayAbility>(Ability)}; }, AVornCommander::StaticClass(), Level);
			SetSlotLevel(Unit, 0, 1);
			return Cast<AVornCommander>(Unit);
		}
		bool CastAt(AVornUnitBase* Unit, const FVector& Point)
		{
			FVornOrder Order;
			Order.Type = EVornOrderType::CastAbility;
			Order.AbilityIndex = 0;
			Order.TargetLocation = Point;
			return Unit->TryActivateAbilitySlot(0, Order);
		}
		// Returns the last grenade the iterator visits, or null when there is none, which is how a
		// refused throw is recognised.
		AVornGrenade* LastGrenade() const
		{
			AVornGrenade* Found = nullptr;
			for (TActorIterator<AVornGrenade> It(World); It; ++It) Found = *It;
			return Found;
		}
		// Ownership is earned through capture steps instead of being assigned: four steps of 30 s
		// with one unit of the owner's side and none of the other. The check catches a point that
		// did not change hands.
		AVornCapturePoint* SpawnPoint(const FVector& At, EVornTeam Owner, const char* Name)
		{
			AVornCapturePoint* Point = World->SpawnActor<AVornCapturePoint>(At);
			// Held by Owner after a long capture by one of its units.
			for (int32 Step = 0; Step < 4; ++Step)
				Point->StepServer(30.f, Owner == EVornTeam::West ? 1 : 0, Owner == EVornTeam::East ? 1 : 0);
			EXPECT_EQ(Point->GetOwnerTeam(), Owner);
			Point->PointName = Name;
			return Point;
		}
	};
}

TEST_F(VornInnateAbilities, GrenadeDamageArcAndReachFollowTheRules)
{
	EXPECT_FLOAT_EQ(UGA_Grenade::GetGrenadeDamage(5), 190.f);
	EXPECT_FLOAT_EQ(UGA_Grenade::GetGrenadeDamage(1), 150.f);
	const UGA_Grenade* Grenade = GetDefault<UGA_Grenade>();
	// Both values agree with 0.35 of the distance and a minimum of 120: a throw of 300 would give
	// 105 and is raised to 120, while 820 gives 287.
	EXPECT_FLOAT_EQ(Grenade->GetArcHeight(300.0), 120.f);
	EXPECT_FLOAT_EQ(Grenade->GetArcHeight(820.0), 287.f);

	AVornCommander* Thrower = SpawnCommander(FVector::ZeroVector, UGA_Grenade::StaticClass());
	Thrower->RefillGrenadeCharges();
	// A target out of range does not refuse the throw. The grenade lands 850 away instead of 2000,
	// and a charge is spent.
	ASSERT_TRUE(CastAt(Thrower, FVector(2000.0, 0.0, 0.0)));
	AVornGrenade* Flying = LastGrenade();
	ASSERT_NE(Flying, nullptr);
	EXPECT_NEAR(FVector::Dist2D(Flying->LandingPoint, Thrower->GetActorLocation()), 850.0, 1.0) << "range + 50";
	EXPECT_EQ(Thrower->GetGrenadeCharges(), 2);
	EXPECT_TRUE(Log.Contains("disparou granada em"));
}

TEST_F(VornInnateAbilities, AGrenadeExplodesOnceOnEnemiesAfterItsFlight)
{
	AVornCommander* Thrower = SpawnCommander(FVector::ZeroVector, UGA_Grenade::StaticClass());
	Thrower->RefillGrenadeCharges();
	// Measured from the landing point at Y = 0, one enemy is 100 away and the other 400, so the
	// blast has to reach the first and miss the second.
	AVornUnitBase* Enemy = SpawnUnit(EVornTeam::East, EVornUnitKind::SquadSoldier, FVector(600.0, 100.0, 0.0));
	AVornUnitBase* Outside = SpawnUnit(EVornTeam::East, EVornUnitKind::SquadSoldier, FVector(600.0, 400.0, 0.0));
	ASSERT_TRUE(CastAt(Thrower, FVector(600.0, 0.0, 0.0)));
	AVornGrenade* Flying = LastGrenade();
	ASSERT_NE(Flying, nullptr);
	// The flight must end between 0.5 s and 0.75 s. Full health at the first check shows that
	// damage waits for the landing instead of coming with the throw.
	Advance(0.5);
	EXPECT_FLOAT_EQ(Enemy->GetHealth(), Enemy->GetMaxHealth()) << "still in the air";
	EXPECT_GT(Flying->GetActorLocation().Z, Flying->LandingPoint.Z) << "on its arc";
	Advance(0.25);
	EXPECT_LT(Enemy->GetHealth(), Enemy->GetMaxHealth());
	EXPECT_FLOAT_EQ(Outside->GetHealth(), Outside->GetMaxHealth());
	EXPECT_TRUE(Flying->bExploded);
	EXPECT_TRUE(Log.Contains("explodiu em"));
}

TEST_F(VornInnateAbilities, TrailPuffsScaleWithTheThrow)
{
	struct FCase
	{
		double Length;
		float Arc;
		int32 Puffs;
	};
	// The count does not simply follow the length: a throw of 40 is fifteen times shorter than one
	// of 600 but still leaves 8 puffs against 29.
	for (const FCase& Case : {FCase{600.0, 210.f, 29}, FCase{40.0, 120.f, 8}})
	{
		AVornGrenade* Grenade = World->SpawnActor<AVornGrenade>(FVector::ZeroVector);
		// The flight is described by hand, without a thrower, so the trail depends on these three
		// values alone.
		Grenade->StartLocation = FVector::ZeroVector;
		Grenade->LandingPoint = FVector(Case.Length, 0.0, 0.0);
		Grenade->ArcHeight = Case.Arc;
		UVornTracerSubsystem* Tracers = UVornTracerSubsystem::Get(World);
		ASSERT_NE(Tracers, nullptr);
		// Records add up across cases. Without clearing them, the second case would also count the
		// 29 puffs of the first.
		Tracers->ClearRecords();
		Grenade->EmitTrailUpTo(1.f);
		EXPECT_EQ(Tracers->CountRecords("SmokePlume"), Case.Puffs) << Case.Length;
		Grenade->Destroy();
	}
}

TEST_F(VornInnateAbilities, WithoutChargesTheLauncherRefuses)
{
	AVornCommander* Thrower = SpawnCommander(FVector::ZeroVector, UGA_Grenade::StaticClass());
	Thrower->GrenadeCharges = 0;
	EXPECT_FALSE(CastAt(Thrower, FVector(300.0, 0.0, 0.0)));
	EXPECT_EQ(LastGrenade(), nullptr);
	// A soldier is no commander and has no grenade charges to read, so the answer has to be 0.
	AVornUnitBase* Soldier = SpawnUnit(EVornTeam::West, EVornUnitKind::SquadSoldier);
	EXPECT_EQ(GetDefault<UGA_Grenade>()->GetCharges(Soldier), 0);
}

TEST_F(VornInnateAbilities, TeleportPicksTheNearestOwnPointWithinReach)
{
	AVornCapturePoint* First = SpawnPoint(FVector(1000.0, 0.0, 0.0), EVornTeam::West, "Norte");
	SpawnPoint(FVector(-1100.0, 0.0, 0.0), EVornTeam::West, "Sul");
	// The enemy point is by far the nearest, at 200, so choosing the one at 1000 shows that
	// ownership is weighed before distance.
	SpawnPoint(FVector(0.0, 200.0, 0.0), EVornTeam::East, "Inimigo");
	EXPECT_EQ(UGA_OutpostTeleport::FindOwnOutpost(World, FVector::ZeroVector, EVornTeam::West, 1200.f), First);
	// From X = -2400 the nearest own point is the one at -1100. That is 1300 away, just over the
	// reach of 1200, so the result is null.
	EXPECT_EQ(UGA_OutpostTeleport::FindOwnOutpost(World, FVector(-2400.0, 0.0, 0.0), EVornTeam::West, 1200.f), nullptr) << "1300 away";
}

TEST_F(VornInnateAbilities, TeleportChannelsThenArrivesBesideThePoint)
{
	// Removes the waiting time before outposts can be used. The match clock is started as well,
	// and the assertion before the cast separates a locked teleport from a failed channel.
	GameMode->OutpostTeleportUnlockSeconds = 0.f;
	AVornCapturePoint* Point = SpawnPoint(FVector(4000.0, 0.0, 0.0), EVornTeam::West, "Norte");
	AVornCommander* Caster = SpawnCommander(FVector::ZeroVector, UGA_OutpostTeleport::StaticClass());
	GameState->StartMatchClock(0.f);
	Advance(0.125);
	ASSERT_TRUE(GameMode->CanTeleportToOutposts());
	ASSERT_TRUE(CastAt(Caster, Point->GetActorLocation()));
	EXPECT_TRUE(Caster->HasStateTag(TAG_State_Channeling));
	// Just past the 3 s channel that the tooltip names, so the arrival has happened and the
	// channeling tag should be gone.
	Advance(3.125);
	EXPECT_NEAR(FVector::Dist2D(Caster->GetActorLocation(), Point->GetActorLocation()), 350.0, 60.0);
	EXPECT_LT(Caster->GetActorLocation().X, 4000.0) << "on the side it came from";
	EXPECT_FALSE(Caster->HasStateTag(TAG_State_Channeling));
	EXPECT_TRUE(Log.Contains("teleportou para o posto Norte"));
}

TEST_F(VornInnateAbilities, AStunDuringTheChannelCancelsTheTeleport)
{
	GameMode->OutpostTeleportUnlockSeconds = 0.f;
	AVornCapturePoint* Point = SpawnPoint(FVector(4000.0, 0.0, 0.0), EVornTeam::West, "Norte");
	AVornCommander* Caster = SpawnCommander(FVector::ZeroVector, UGA_OutpostTeleport::StaticClass());
	GameState->StartMatchClock(0.f);
	Advance(0.125);
	ASSERT_TRUE(GameMode->CanTeleportToOutposts());
	const FVector Start = Caster->GetActorLocation();
	ASSERT_TRUE(CastAt(Caster, Point->GetActorLocation()));
	// Stops 0.125 s short of the full channel. The half second after the stun then runs past the
	// moment of arrival, so a teleport that was still pending would show.
	Advance(2.875);
	Caster->ReceiveDamage(FVornDamageInfo{.Amount = 10.f, .Type = EVornDamageType::Pure});
	EXPECT_TRUE(Caster->HasStateTag(TAG_State_Channeling)) << "damage alone does not break the channel";
	// Comes after the damage check, so the end of the channel can be put down to the stun alone.
	// No time passes before the next check, so the tag must go at once.
	UVornEffectLibrary::ApplyStun(Caster, 1.f, nullptr);
	EXPECT_FALSE(Caster->HasStateTag(TAG_State_Channeling));
	Advance(0.5);
	EXPECT_EQ(Caster->GetActorLocation().X, Start.X) << "no teleport";
	EXPECT_TRUE(Caster->HasStateTag(UVornGameplayAbility::GetCooldownTagForSlot(0))) << "the cooldown is spent";
}

TEST_F(VornInnateAbilities, TheTeleportTooltipSaysWhatBreaksTheChannel)
{
	const FText Text = GetDefault<UGA_OutpostTeleport>()->GetDescription(nullptr, 1);
	EXPECT_NE(Text.find("canaliza 3 s"), FText::npos);
	EXPECT_NE(Text.find("levar dano nao"), FText::npos) << Text;
	// Guards against a text that says damage or a stun interrupts the channel, which would
	// contradict the stun test above.
	EXPECT_EQ(Text.find("Levar dano ou ser atordoado interrompe"), FText::npos);
}
