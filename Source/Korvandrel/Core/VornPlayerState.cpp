#include "Korvandrel/Core/VornPlayerState.h"

#include "Engine/Net/LifetimeProperty.h"
#include "Korvandrel/Units/VornUnitBase.h"

#include <algorithm>

VORN_IMPLEMENT_CLASS(AVornPlayerState)

AVornPlayerState::AVornPlayerState()
{
	SetNetUpdateFrequency(10.f);
}

void AVornPlayerState::GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const
{
	Super::GetLifetimeReplicatedProps(OutLifetimeProps);
	DOREPLIFETIME(AVornPlayerState, Team);
	DOREPLIFETIME(AVornPlayerState, Commander);
	DOREPLIFETIME(AVornPlayerState, Squad);
	// PurchasedUpgradeTags joins the list once tag containers have an archive form.
	DOREPLIFETIME(AVornPlayerState, ReliableGold);
	DOREPLIFETIME(AVornPlayerState, UnreliableGold);
	DOREPLIFETIME(AVornPlayerState, Level);
	DOREPLIFETIME(AVornPlayerState, RespawnServerTime);
}

TArray<AVornUnitBase*> AVornPlayerState::GetSquad() const
{
	TArray<AVornUnitBase*> Result;
	for (const TObjectPtr<AVornUnitBase>& Soldier : Squad)
		if (AVornUnitBase* Unit = Soldier.Get()) Result.push_back(Unit);
	return Result;
}

bool AVornPlayerState::HasPurchasedUpgrade(FGameplayTag Tag) const
{
	return Tag.IsValid() && PurchasedUpgradeTags.HasTag(Tag);
}

void AVornPlayerState::AddGold(int32 Amount, bool bReliable)
{
	if (!HasAuthority() || Amount == 0) return;
	int32& Pool = bReliable ? ReliableGold : UnreliableGold;
	const int64 Sum = static_cast<int64>(Pool) + Amount;
	Pool = static_cast<int32>(std::clamp<int64>(Sum, 0, INT32_MAX));
}

bool AVornPlayerState::SpendGold(int32 Amount)
{
	if (!HasAuthority() || Amount < 0) return false;
	if (static_cast<int64>(ReliableGold) + UnreliableGold < Amount) return false;
	const int32 FromUnreliable = std::min(UnreliableGold, Amount);
	UnreliableGold -= FromUnreliable;
	ReliableGold -= Amount - FromUnreliable;
	return true;
}
