#pragma once
// The match test world on flat ground, with the helpers the ability framework and effect library tests
// share, and the small abilities they cast: one that commits and ends, and one that channels.
#include "Korvandrel/Abilities/VornGameplayAbility.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/VornTestWorld.h"

class UVornAbilitySystemComponent;

// Commits on activation and ends at once (cancelled when the commit fails); remembers what it saw.
class UGA_VornTestCommit : public UVornGameplayAbility
{
	VORN_CLASS(UGA_VornTestCommit, UVornGameplayAbility)

public:
	UGA_VornTestCommit();
	void ActivateAbility(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
		const FGameplayAbilityActivationInfo ActivationInfo, const FGameplayEventData* TriggerEventData) override;

	int32 Commits = 0;
	int32 FailedCommits = 0;
	FVornOrder SeenOrder;
	FVector SeenLocation = FVector::ZeroVector;
	int32 SeenSlot = -2;
};

// A channelled ability: commits, channels ChannelSeconds and ends from its timer unless cancelled first.
class UGA_VornTestChannel : public UVornGameplayAbility
{
	VORN_CLASS(UGA_VornTestChannel, UVornGameplayAbility)

public:
	UGA_VornTestChannel();
	void ActivateAbility(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
		const FGameplayAbilityActivationInfo ActivationInfo, const FGameplayEventData* TriggerEventData) override;

	float ChannelSeconds = 3.f;
	int32 Ends = 0;
	int32 Cancels = 0;
};

class FVornAbilityUnitWorld : public FVornTestWorld
{
protected:
	void SetUp() override;

	// A living unit standing at Location (ground height 0) that has begun play with Abilities in slots 0...
	AVornUnitBase* SpawnUnit(EVornTeam Team, EVornUnitKind Kind, const FVector& Location = FVector::ZeroVector,
		TArray<TSubclassOf<UVornGameplayAbility>> Abilities = {});

	static UVornAbilitySystemComponent* ASC(const AVornUnitBase* Unit);
	static void AddTag(const AVornUnitBase* Unit, FGameplayTag Tag);
	static void SetEnergy(const AVornUnitBase* Unit, float Energy);
	// The running instance of the ability granted in Slot; null when none.
	template <class T> static T* AbilityIn(const AVornUnitBase* Unit, int32 Slot);
	// Learns the ability of an own slot up to Level.
	static void SetSlotLevel(const AVornUnitBase* Unit, int32 Slot, int32 Level);
	// Seconds left of the longest active effect granting Tag (0 when none).
	static float Remaining(const AVornUnitBase* Unit, FGameplayTag Tag);
};

UGameplayAbility* VornTestAbilityInSlot(const AVornUnitBase* Unit, int32 Slot);

// Level ground at height 0: Cells x Cells cells of CellSize from Origin.
class ALandscape* VornTestSpawnFlatGround(UWorld* World, const FVector& Origin, double CellSize, int32 Cells);

template <class T> T* FVornAbilityUnitWorld::AbilityIn(const AVornUnitBase* Unit, int32 Slot)
{
	return Cast<T>(VornTestAbilityInSlot(Unit, Slot));
}
