/*
 * Gives ability tests a world with level ground, short calls to spawn units and change their tags,
 * energy and slot levels, and two small abilities to cast. SetUp prepares the base world first and
 * then lays the ground around the origin; units are spawned through the base fixture, with their
 * abilities added by a callback. The test abilities commit before anything else that can end them,
 * and keep their results in counters on the instance that VornTestAbilityInSlot looks up.
 */
#include "VornAbilityUnitWorld.h"

#include "Engine/Abilities/GameplayAbilityGrant.h"
#include "Engine/Assets/Landscape.h"
#include "Korvandrel/Abilities/VornAbilitySystemComponent.h"
#include "Korvandrel/Abilities/VornAttributeSet.h"
#include "Korvandrel/VornGameplayTags.h"

VORN_IMPLEMENT_CLASS(UGA_VornTestCommit)
VORN_IMPLEMENT_CLASS(UGA_VornTestChannel)

UGA_VornTestCommit::UGA_VornTestCommit()
{
	DisplayName = "Teste";
	EnergyCost = {100.f};
	Cooldown = {12.f};
}

void UGA_VornTestCommit::ActivateAbility(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
	const FGameplayAbilityActivationInfo ActivationInfo, const FGameplayEventData* /*TriggerEventData*/)
{
	// Read before the commit, so that the order, location and slot are recorded even when the
	// commit fails.
	SeenOrder = GetCastOrder();
	SeenLocation = GetCastLocation();
	SeenSlot = GetSlotIndex();
	if (!CommitAbility(Handle, ActorInfo, ActivationInfo))
	{
		++FailedCommits;
		EndAbility(Handle, ActorInfo, ActivationInfo, true, true);
		return;
	}
	++Commits;
	EndAbility(Handle, ActorInfo, ActivationInfo, true, false);
}

UGA_VornTestChannel::UGA_VornTestChannel()
{
	DisplayName = "Canal";
	Targeting = EVornTargeting::NoTarget;
	CastPoint = 0.f;
	EnergyCost = {0.f};
	Cooldown = {0.f};
	AbilityTags.AddTag(TAG_Ability_Channeled);
}

void UGA_VornTestChannel::ActivateAbility(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
	const FGameplayAbilityActivationInfo ActivationInfo, const FGameplayEventData* /*TriggerEventData*/)
{
	if (!CommitAbility(Handle, ActorInfo, ActivationInfo))
	{
		EndAbility(Handle, ActorInfo, ActivationInfo, true, true);
		return;
	}
	// Added only after a successful commit, so an activation that fails to commit raises neither
	// counter here.
	OnGameplayAbilityEndedWithData.AddLambda([this](const FAbilityEndedData& Data) {
		++Ends;
		if (Data.bWasCancelled) ++Cancels;
	});
	BeginChanneling(ChannelSeconds);
	FTimerHandle Timer;
	// Owned by the ability, so that an early end clears it.
	GetWorld()->GetTimerManager().SetTimer(Timer, this, [this]() { K2_EndAbility(); }, ChannelSeconds, false);
}

void FVornAbilityUnitWorld::SetUp()
{
	FVornTestWorld::SetUp();
	// 40 cells of 200 starting at -4000 end at -4000 + 8000 = 4000, so the origin lies in the
	// middle of the ground.
	VornTestSpawnFlatGround(World, FVector(-4000.0, -4000.0, 0.0), 200.0, 40);
}

ALandscape* VornTestSpawnFlatGround(UWorld* World, const FVector& Origin, double CellSize, int32 Cells)
{
	FHeightField Field;
	Field.Origin = Origin;
	Field.CellSize = CellSize;
	// Heights sit on cell corners, one more than the cells per side: 40 cells need 41 x 41 = 1681
	// heights.
	Field.Columns = Cells + 1;
	Field.Rows = Cells + 1;
	Field.Heights.assign(static_cast<size_t>(Field.Columns) * Field.Rows, 0.f);
	FActorSpawnParameters Deferred;
	// Construction waits for FinishSpawning, so the height field is already in place when it runs.
	Deferred.bDeferConstruction = true;
	ALandscape* Landscape = World->SpawnActor<ALandscape>(FTransform::Identity, Deferred);
	Landscape->SetHeightField(std::move(Field));
	Landscape->FinishSpawning(FTransform::Identity);
	return Landscape;
}

AVornUnitBase* FVornAbilityUnitWorld::SpawnUnit(EVornTeam Team, EVornUnitKind Kind, const FVector& Location,
	TArray<TSubclassOf<UVornGameplayAbility>> Abilities)
{
	// Callers pass the point on the ground; the unit itself is placed 90 above it. The callback
	// moves out of a parameter it holds by reference, so it must run during this call and only
	// once.
	return FVornTestWorld::SpawnUnit(Team, Kind, FVector(Location.X, Location.Y, Location.Z + 90.0), nullptr,
		[&Abilities](AVornUnitBase& Unit) { Unit.Abilities = std::move(Abilities); });
}

UVornAbilitySystemComponent* FVornAbilityUnitWorld::ASC(const AVornUnitBase* Unit)
{
	return Unit->AbilitySystem.Get();
}

void FVornAbilityUnitWorld::AddTag(const AVornUnitBase* Unit, FGameplayTag Tag)
{
	ASC(Unit)->AddLooseGameplayTag(Tag);
}

void FVornAbilityUnitWorld::SetEnergy(const AVornUnitBase* Unit, float Energy)
{
	ASC(Unit)->SetNumericAttributeBase(UVornAttributeSet::GetEnergyAttribute(), Energy);
}

void FVornAbilityUnitWorld::SetSlotLevel(const AVornUnitBase* Unit, int32 Slot, int32 Level)
{
	// A slot without a spec is skipped silently.
	if (FGameplayAbilitySpec* Spec = Unit->FindOwnAbilitySpec(Slot)) Spec->Level = Level;
}

float FVornAbilityUnitWorld::Remaining(const AVornUnitBase* Unit, FGameplayTag Tag)
{
	return ASC(Unit)->GetCooldownRemaining(Tag);
}

UGameplayAbility* VornTestAbilityInSlot(const AVornUnitBase* Unit, int32 Slot)
{
	const FGameplayAbilitySpec* Spec = Unit->AbilitySystem ? Unit->AbilitySystem->FindAbilitySpecFromInputID(Slot) : nullptr;
	return Spec ? Spec->GetPrimaryInstance() : nullptr;
}
