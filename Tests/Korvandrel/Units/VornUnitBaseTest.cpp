// The unit base: construction defaults, what replicates, team relations, fog-aware relevancy and the
// begin-play sequence.
#include "Korvandrel/VornTestWorld.h"

#include "Engine/Collision/CapsuleComponent.h"
#include "Engine/Core/RandomStream.h"
#include "Engine/Framework/CharacterMovementComponent.h"
#include "Engine/Net/LifetimeProperty.h"
#include "Engine/World/Components/StaticMeshComponent.h"
#include "Korvandrel/Abilities/VornAbilitySystemComponent.h"
#include "Korvandrel/Abilities/VornAttributeSet.h"
#include "Korvandrel/Core/VornGameMode.h"
#include "Korvandrel/Core/VornPlayerController.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/Economy/VornInventoryComponent.h"
#include "Korvandrel/FX/VornStatusFXComponent.h"
#include "Korvandrel/Orders/VornOrderComponent.h"
#include "Korvandrel/Units/VornAIController.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/Vision/VornVisionComponent.h"
#include "Korvandrel/Vision/VornVisionSubsystem.h"
#include "Korvandrel/VornGameSettings.h"
#include "Korvandrel/VornGameplayTags.h"

class VornUnitBase : public FVornTestWorld
{
};

TEST_F(VornUnitBase, ConstructionDefaults)
{
	AVornUnitBase* Unit = SpawnUnit(EVornTeam::West, EVornUnitKind::LaneCreep);
	ASSERT_NE(Unit, nullptr);
	EXPECT_TRUE(Unit->GetIsReplicated());
	EXPECT_TRUE(Unit->PrimaryActorTick.bCanEverTick);
	// Together with bOrientRotationToMovement below, this takes a walking unit's yaw from its
	// movement and not from its controller.
	EXPECT_FALSE(Unit->bUseControllerRotationYaw);
	EXPECT_NE(Cast<AVornAIController>(Unit->GetController()), nullptr) << "an AI controller possesses every spawned unit";

	const UCapsuleComponent* Capsule = Unit->GetCapsuleComponent();
	EXPECT_FLOAT_EQ(Capsule->GetUnscaledCapsuleRadius(), 40.f);
	EXPECT_FLOAT_EQ(Capsule->GetUnscaledCapsuleHalfHeight(), 90.f);
	EXPECT_EQ(Capsule->GetCollisionResponseToChannel(ECC_Visibility), ECR_Block);
	EXPECT_EQ(Capsule->GetCollisionResponseToChannel(ECC_Camera), ECR_Ignore);

	const UCharacterMovementComponent* Movement = Unit->GetCharacterMovement();
	EXPECT_TRUE(Movement->bOrientRotationToMovement);
	EXPECT_FALSE(Movement->bUseControllerDesiredRotation);
	// The walking turn rate comes from the same stat that TurnToward uses, so a unit turns equally
	// fast on the move and when aiming.
	EXPECT_DOUBLE_EQ(Movement->RotationRate.Yaw, Unit->Stats.TurnRate);
	EXPECT_FLOAT_EQ(Movement->MaxAcceleration, 4096.f);
	EXPECT_FLOAT_EQ(Movement->BrakingDecelerationWalking, 4096.f);
	EXPECT_FLOAT_EQ(Movement->GetWalkableFloorAngle(), 50.f);
	EXPECT_FLOAT_EQ(Movement->MaxStepHeight, 55.f);

	EXPECT_EQ(Unit->AbilitySystem->GetFName(), FName("AbilitySystem"));
	EXPECT_EQ(Unit->Attributes->GetFName(), FName("Attributes"));
	EXPECT_EQ(Unit->OrderComponent->GetFName(), FName("OrderComponent"));
	EXPECT_EQ(Unit->VisionComponent->GetFName(), FName("Vision"));
	EXPECT_EQ(Unit->InventoryComponent.Get(), nullptr);
	ASSERT_NE(Unit->PlaceholderMesh.Get(), nullptr);
	// 0.8 to 1.8 is the ratio of the capsule's width to its height, 80 to 180.
	EXPECT_EQ(Unit->PlaceholderMesh->GetRelativeScale3D(), FVector(0.8, 0.8, 1.8));
	EXPECT_FALSE(Unit->PlaceholderMesh->IsCollisionEnabled());
	// The ring's location is relative to the capsule's centre, so with a half height of 90 it lies
	// at 4 - 90 = -86.
	ASSERT_NE(Unit->SelectionRing.Get(), nullptr);
	// Styled at begin play: just above the capsule's foot.
	EXPECT_EQ(Unit->SelectionRing->GetRelativeLocation(), FVector(0, 0, 4.0 - Capsule->GetUnscaledCapsuleHalfHeight()));
	EXPECT_FALSE(Unit->SelectionRing->GetVisibleFlag());
	EXPECT_FALSE(Unit->SelectionRing->GetCastShadow());

	// A rendering machine makes the status effects component at begin play.
	EXPECT_NE(Unit->StatusFX.Get(), nullptr);
	EXPECT_EQ(Unit->Level, 1);
	EXPECT_EQ(Unit->LastCastSlot, -1);
}

TEST_F(VornUnitBase, ReplicatesItsStateAsATable)
{
	AVornUnitBase* Unit = SpawnUnit(EVornTeam::West, EVornUnitKind::Commander);
	TArray<FLifetimeProperty> Props;
	Unit->GetLifetimeReplicatedProps(Props);
	// Returns a pointer into Props, which must not change while the pointer is in use, or null for
	// a name that is not registered.
	auto Find = [&Props](const char* Name) -> const FLifetimeProperty* {
		for (const FLifetimeProperty& P : Props)
			if (P.Name == FName(Name)) return &P;
		return nullptr;
	};
	for (const char* Name : {"Team", "UnitKind", "OwningPlayerState", "bIsDead", "Level", "DeathServerTime", "DeathBlow", "LifeStartServerTime"})
	{
		const FLifetimeProperty* P = Find(Name);
		ASSERT_NE(P, nullptr) << Name;
		EXPECT_EQ(P->Condition, COND_None) << Name;
		EXPECT_FALSE(P->bDisabled) << Name;
	}
	ASSERT_NE(Find("VisualSeed"), nullptr);
	// The seed goes out with the unit's first update and not again, so a value changed later on
	// the server would not reach machines that already have the unit.
	EXPECT_EQ(Find("VisualSeed")->Condition, COND_InitialOnly);
	// The loop above found these names and ends the test on a missing one, so the results of Find
	// can be used unchecked.
	for (const char* Notified : {"Team", "bIsDead", "Level", "OwningPlayerState"}) EXPECT_NE(Find(Notified)->Notify, nullptr) << Notified;
	ASSERT_NE(Find("bHidden"), nullptr);
	EXPECT_TRUE(Find("bHidden")->bDisabled) << "every machine decides itself whether a unit is drawn";
}

TEST_F(VornUnitBase, TeamRelations)
{
	AVornUnitBase* West = SpawnUnit(EVornTeam::West, EVornUnitKind::LaneCreep);
	AVornUnitBase* West2 = SpawnUnit(EVornTeam::West, EVornUnitKind::LaneCreep);
	AVornUnitBase* East = SpawnUnit(EVornTeam::East, EVornUnitKind::LaneCreep);
	AVornUnitBase* NoTeam = SpawnUnit(EVornTeam::None, EVornUnitKind::Neutral);
	AVornUnitBase* NoTeam2 = SpawnUnit(EVornTeam::None, EVornUnitKind::Neutral);
	AVornUnitBase* Neutral = SpawnUnit(EVornTeam::Neutral, EVornUnitKind::Neutral);

	EXPECT_TRUE(West->IsAllyOf(West2));
	EXPECT_FALSE(West->IsAllyOf(West)) << "never its own ally";
	EXPECT_TRUE(West->IsEnemyOf(East));
	// The Neutral team is an enemy like any other, while None takes no side.
	EXPECT_TRUE(West->IsEnemyOf(Neutral));
	EXPECT_FALSE(West->IsEnemyOf(nullptr));
	// Both directions are checked, and NoTeam2 shows that two units of team None are not allies
	// although their teams are equal.
	for (AVornUnitBase* Other : {West, East, NoTeam2, Neutral})
	{
		EXPECT_FALSE(NoTeam->IsAllyOf(Other)) << Other->GetName();
		EXPECT_FALSE(NoTeam->IsEnemyOf(Other)) << Other->GetName();
		EXPECT_FALSE(Other->IsAllyOf(NoTeam));
		EXPECT_FALSE(Other->IsEnemyOf(NoTeam));
	}
	// The result is a code: 1 for a unit of the viewing team, 2 for its enemy, 3 for neither. A
	// unit owned by the viewing player gives 0, which a later test checks. Without a player state
	// the team alone decides.
	EXPECT_EQ(West->GetRelationForMinimap(nullptr, EVornTeam::West), 1);
	EXPECT_EQ(West->GetRelationForMinimap(nullptr, EVornTeam::East), 2);
	EXPECT_EQ(NoTeam->GetRelationForMinimap(nullptr, EVornTeam::East), 3);
}

TEST_F(VornUnitBase, RelevancyFollowsTheFog)
{
	AVornPlayerController* Viewer = AddPlayer("Ana", EVornTeam::West);
	// The one West unit spawned here stands 100000 away, so it cannot reveal the enemy soldier
	// placed 100 from the view point.
	AVornUnitBase* Ally = SpawnUnit(EVornTeam::West, EVornUnitKind::LaneCreep, FVector(100000, 0, 0));
	AVornUnitBase* EnemySoldier = SpawnUnit(EVornTeam::East, EVornUnitKind::SquadSoldier, FVector(100, 0, 0));
	AVornUnitBase* EnemyStructure = SpawnUnit(EVornTeam::East, EVornUnitKind::Structure, FVector(100000, 0, 0));
	AVornUnitBase* Carrier = SpawnUnit(EVornTeam::East, EVornUnitKind::Commander, FVector(200, 0, 0));
	Carrier->AbilitySystem->AddLooseGameplayTag(TAG_State_Carrying_Intel);
	const FVector ViewPoint = FVector::ZeroVector;

	struct Case
	{
		AVornUnitBase* Unit;
		bool bFogOn;
		bool bRelevant;
	};
	// With fog on, team, kind, tag and sight decide. With it off distance decides, so in the last
	// row even a unit of the viewer's own team is dropped at 100000.
	const Case Cases[] = {
		{Ally, true, true},            // own team, however far away
		{EnemyStructure, true, true},  // buildings stay relevant while unseen
		{EnemySoldier, true, false},   // unseen enemy, even next to the viewer
		{Carrier, true, true},         // intel carriers are seen by everyone
		{EnemySoldier, false, true},   // without fog the engine's distance rule: near
		{Ally, false, false},          // and far
	};
	for (const Case& C : Cases)
	{
		Settings()->bFogOfWarEnabled = C.bFogOn;
		EXPECT_EQ(C.Unit->IsNetRelevantFor(Viewer, Viewer, ViewPoint), C.bRelevant) << C.Unit->GetName() << " fog " << C.bFogOn;
	}
}

TEST_F(VornUnitBase, NetRatesByKind)
{
	struct Case
	{
		EVornUnitKind Kind;
		float Frequency;
		float Priority;
		ENetDormancy Dormancy;
	};
	// Buildings keep the engine's priority of pawns.
	const float PawnPriority = GetDefault<AVornUnitBase>()->NetPriority;
	// A dormant unit sends nothing until it is woken, so code that changes a building's replicated
	// state has to wake it. The other kinds stay awake and differ in rate and priority.
	const Case Cases[] = {
		{EVornUnitKind::Commander, 30.f, 3.f, DORM_Never},
		{EVornUnitKind::SquadSoldier, 20.f, 2.f, DORM_Never},
		{EVornUnitKind::Drone, 20.f, 2.f, DORM_Never},
		{EVornUnitKind::Structure, 2.f, PawnPriority, DORM_DormantAll},
		{EVornUnitKind::Ancient, 2.f, PawnPriority, DORM_DormantAll},
		{EVornUnitKind::LaneCreep, 10.f, 1.f, DORM_Never},
		{EVornUnitKind::Neutral, 10.f, 1.f, DORM_Never},
		{EVornUnitKind::BunkerGunner, 10.f, 1.f, DORM_Never},
	};
	for (const Case& C : Cases)
	{
		AVornUnitBase* Unit = SpawnUnit(EVornTeam::West, C.Kind);
		EXPECT_FLOAT_EQ(Unit->NetUpdateFrequency, C.Frequency) << EnumToString(C.Kind);
		EXPECT_FLOAT_EQ(Unit->NetPriority, C.Priority) << EnumToString(C.Kind);
		EXPECT_EQ(Unit->NetDormancy, C.Dormancy) << EnumToString(C.Kind);
	}
}

TEST_F(VornUnitBase, VisualSeedKeptOrDrawn)
{
	// The setup callback runs before begin play, so a seed given there is already in place when
	// one would otherwise be drawn.
	AVornUnitBase* Given = SpawnUnit(EVornTeam::West, EVornUnitKind::SquadSoldier, FVector::ZeroVector, nullptr,
		[](AVornUnitBase& U) { U.VisualSeed = 1234; });
	EXPECT_EQ(Given->VisualSeed, 1234);
	for (int32 Index = 0; Index < 20; ++Index)
	{
		const AVornUnitBase* Drawn = SpawnUnit(EVornTeam::West, EVornUnitKind::SquadSoldier);
		EXPECT_GE(Drawn->VisualSeed, 1);
		EXPECT_LE(Drawn->VisualSeed, 2147483646);
	}
}

TEST_F(VornUnitBase, UniformIndexFromTheSeed)
{
	AVornUnitBase* Unit = SpawnUnit(EVornTeam::East, EVornUnitKind::SquadSoldier);
	EXPECT_EQ(Unit->GetUniformIndex(), -1) << "without team uniforms in its visuals";
	Unit->Visuals.bTeamUniform = true;
	// x = (seed ^ 0x2545f491) * 196314165 + 907633515 mod 2^32; the top bit of x picks the variant.
	// This seed gives x = 907633515 (top bit clear): the first East variant.
	Unit->VisualSeed = 0x2545f491;
	EXPECT_EQ(Unit->GetUniformIndex(), 2);
	// Xoring 11 into the constant leaves exactly 11 after the hash's own xor, so a seed can be
	// built from the value wanted. The sum stays below 2^32 and does not wrap.
	Unit->VisualSeed = 0x2545f491 ^ 11;
	// 11 * 196314165 + 907633515 = 3067089330 > 2^31: the second East variant.
	EXPECT_EQ(Unit->GetUniformIndex(), 3);
	// The global setting wins over the unit's own flag and takes effect on the next call.
	Settings()->bTeamUniforms = false;
	EXPECT_EQ(Unit->GetUniformIndex(), -1);
}

TEST_F(VornUnitBase, OwnerDecidesEffectReplication)
{
	AVornPlayerController* Player = AddPlayer("Ana", EVornTeam::West);
	AVornUnitBase* Owned = SpawnUnit(EVornTeam::West, EVornUnitKind::Commander, FVector::ZeroVector, Player->GetVornPlayerState());
	// Mixed sends the full effects to the owning player and reduced data to the others. A unit
	// without an owning player has nobody to send the details to, so it gets Minimal.
	EXPECT_EQ(Owned->AbilitySystem->GetReplicationMode(), EGameplayEffectReplicationMode::Mixed);
	EXPECT_TRUE(Owned->IsControlledBy(Player->GetVornPlayerState()));
	EXPECT_EQ(Owned->GetRelationForMinimap(Player->GetVornPlayerState(), EVornTeam::West), 0);
	AVornUnitBase* Creep = SpawnUnit(EVornTeam::West, EVornUnitKind::LaneCreep);
	EXPECT_EQ(Creep->AbilitySystem->GetReplicationMode(), EGameplayEffectReplicationMode::Minimal);
}

TEST_F(VornUnitBase, GameModeSpawnsUnitsReady)
{
	AVornPlayerController* Player = AddPlayer("Ana", EVornTeam::East);
	AVornUnitBase* Unit = AVornGameMode::SpawnUnit(World, AVornUnitBase::StaticClass(), FTransform(FRotator::ZeroRotator, FVector(10, 20, 0)),
		EVornTeam::East, Player->GetVornPlayerState(), 4);
	ASSERT_NE(Unit, nullptr);
	EXPECT_TRUE(Unit->HasActorBegunPlay());
	EXPECT_EQ(Unit->GetTeam(), EVornTeam::East);
	EXPECT_EQ(Unit->GetOwningPlayerState(), Player->GetVornPlayerState());
	EXPECT_EQ(Unit->GetUnitLevel(), 4);
	// Level 1 is the base, so level 4 adds three steps of HealthPerLevel.
	EXPECT_FLOAT_EQ(Unit->GetMaxHealth(), Unit->Stats.MaxHealth + 3 * Unit->Stats.HealthPerLevel) << "level stats applied at spawn";
	EXPECT_GE(Unit->LifeStartServerTime, 0.f);
	// A missing class and a class that is not a unit both give null, so callers have to check the
	// result.
	EXPECT_EQ(AVornGameMode::SpawnUnit(World, nullptr, FTransform::Identity, EVornTeam::East, nullptr, 1), nullptr);
	EXPECT_EQ(AVornGameMode::SpawnUnit(World, AActor::StaticClass(), FTransform::Identity, EVornTeam::East, nullptr, 1), nullptr);
}

TEST_F(VornUnitBase, DeployGlowOnlyAtTheStartOfALife)
{
	AVornPlayerController* Player = AddPlayer("Ana", EVornTeam::West);
	// Moves the clock off zero, so that the late case below can put its life start a second into
	// the past.
	Advance(1.0);
	auto Setup = [](AVornUnitBase& U) { U.bDeployFXOnSpawn = true; };
	AVornUnitBase* Mine = SpawnUnit(EVornTeam::West, EVornUnitKind::Commander, FVector::ZeroVector, Player->GetVornPlayerState(), Setup);
	ASSERT_NE(Mine->StatusFX.Get(), nullptr);
	EXPECT_EQ(Mine->StatusFX->DeployFXCount, 1);
	// The player's own unit glows blue for 1.4 s and a teammate's green for 1.0 s, so the relation
	// to the viewing player picks both colour and duration.
	EXPECT_FLOAT_EQ(Mine->StatusFX->LastDeploySeconds, 1.4f);
	EXPECT_EQ(Mine->StatusFX->LastDeployColour, FLinearColor(0.25f, 0.6f, 1.0f, 1.0f));

	AVornUnitBase* Ally = SpawnUnit(EVornTeam::West, EVornUnitKind::SquadSoldier, FVector::ZeroVector, nullptr, Setup);
	EXPECT_EQ(Ally->StatusFX->LastDeployColour, FLinearColor(0.3f, 0.9f, 0.4f, 1.0f));
	EXPECT_FLOAT_EQ(Ally->StatusFX->LastDeploySeconds, 1.0f);

	// Too late after the start of its life: no glow.
	AVornUnitBase* Late = SpawnUnit(EVornTeam::West, EVornUnitKind::SquadSoldier, FVector::ZeroVector, nullptr,
		[](AVornUnitBase& U) { U.bDeployFXOnSpawn = true; U.LifeStartServerTime -= 1.f; });
	EXPECT_EQ(Late->StatusFX->DeployFXCount, 0);
	AVornUnitBase* Creep = SpawnUnit(EVornTeam::West, EVornUnitKind::LaneCreep);
	EXPECT_EQ(Creep->StatusFX->DeployFXCount, 0) << "only kinds that ask for it";
}

TEST_F(VornUnitBase, SightAndFacingQueries)
{
	AVornUnitBase* West = SpawnUnit(EVornTeam::West, EVornUnitKind::LaneCreep);
	AVornUnitBase* East = SpawnUnit(EVornTeam::East, EVornUnitKind::LaneCreep, FVector(300, 0, 0));
	AVornUnitBase* Neutral = SpawnUnit(EVornTeam::Neutral, EVornUnitKind::Neutral);
	// The fog grid is redrawn every 0.2 s (here at once); 100 is one cell of it, the creep two cells away.
	UVornVisionSubsystem* Vision = UVornVisionSubsystem::Get(World);
	// The grid keeps its old contents until it is redrawn, so a changed radius does not show in
	// CanSee before RecomputeVision. An override of 0 gives the unit its normal radius back.
	West->GetVision()->DayRadiusOverride = 100.f;
	Vision->RecomputeVision();
	EXPECT_FALSE(West->CanSee(East)) << "fog of war hides enemies beyond sight";
	West->GetVision()->DayRadiusOverride = 0.f;
	Vision->RecomputeVision();
	EXPECT_TRUE(West->CanSee(East)) << "and shows those within it";
	EXPECT_TRUE(Neutral->CanSee(East)) << "neutral units see everything";
	// Switching the fog off acts at once, with no redraw, because CanSee then does not depend on
	// the grid.
	Settings()->bFogOfWarEnabled = false;
	EXPECT_TRUE(West->CanSee(East));
	// The distance runs from centre to centre and the limit itself is included. The units are 300
	// apart; taking off the capsule radii of 40 would let 299 pass as well.
	EXPECT_TRUE(West->IsEnemyTargetWithin(East, 300.f));
	EXPECT_FALSE(West->IsEnemyTargetWithin(East, 299.f));

	West->SetFacingYaw(90.f);
	EXPECT_TRUE(West->IsFacingPoint(FVector(0, 500, 0), 1.f));
	// Yaw 90 looks along +Y, so a point on +X is 90 degrees off and outside a tolerance of 45.
	EXPECT_FALSE(West->IsFacingPoint(FVector(500, 0, 0), 45.f));
	EXPECT_TRUE(West->IsFacingPoint(West->GetActorLocation(), 0.f)) << "a point on the unit is always faced";
}

TEST_F(VornUnitBase, StateTagsAnswerAsTheAbilitySystem)
{
	// The unit answers "none" from its own mark while its ability system holds no tag; seeded adds and
	// removals (some removing more than is held) of tags and of tags under one parent check after every
	// step that the answer is the ability system's, for the tags held, their parents and tags never held.
	AVornUnitBase* Unit = SpawnUnit(EVornTeam::West, EVornUnitKind::LaneCreep);
	ASSERT_NE(Unit, nullptr);
	UVornAbilitySystemComponent* System = Unit->AbilitySystem.Get();
	ASSERT_NE(System, nullptr);
	const FGameplayTag Changed[] = {TAG_State_Stunned, TAG_State_InTrench, TAG_State_Carrying_Intel, TAG_State_Rooted};
	// Besides the four changed tags this asks for the parent State.Carrying, held just through the
	// intel tag under it, for a tag that is not added here and for an empty one. The false
	// argument lets the lookup return an empty tag instead of reporting an error.
	const FGameplayTag Asked[] = {TAG_State_Stunned, TAG_State_InTrench, TAG_State_Carrying_Intel, TAG_State_Rooted,
		FGameplayTag::RequestGameplayTag(FName("State.Carrying"), false), TAG_State_Silenced, FGameplayTag()};
	const auto ExpectSameAnswers = [&](int32 Step)
	{
		// A failed ASSERT leaves just this lambda, so later steps still run and report. The unit
		// must answer false for an empty tag, hence the IsValid test.
		for (const FGameplayTag& Tag : Asked)
			ASSERT_EQ(Unit->HasStateTag(Tag), Tag.IsValid() && System->HasMatchingGameplayTag(Tag)) << "step " << Step << ", tag " << Tag.ToString();
	};
	ExpectSameAnswers(-1);
	// The fixed seed repeats the same sequence, so a failing step can be found again by its
	// number.
	FRandomStream Random(17);
	for (int32 Step = 0; Step < 400; ++Step)
	{
		// Both ends of RandRange are included, so 0 to 3 reaches each of the four tags.
		const FGameplayTag& Tag = Changed[Random.RandRange(0, 3)];
		const int32 Count = Random.RandRange(1, 2);
		if (Random.FRand() < 0.5f)
			System->AddLooseGameplayTag(Tag, Count);
		else
			System->RemoveLooseGameplayTag(Tag, Count);
		ExpectSameAnswers(Step);
	}
	// 100 is far more than a tag is likely to hold after adds and removals that roughly balance.
	// The next check confirms that the set is empty before the unit is asked again.
	for (const FGameplayTag& Tag : Changed) System->RemoveLooseGameplayTag(Tag, 100);
	EXPECT_TRUE(System->GetOwnedGameplayTags().IsEmpty());
	ExpectSameAnswers(400);
	System->AddLooseGameplayTag(TAG_State_Carrying_Intel);
	EXPECT_TRUE(Unit->HasStateTag(TAG_State_Carrying_Intel)) << "a tag held again after the set emptied";
}
