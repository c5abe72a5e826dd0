/*
 * Changes a player's match record through calls that mostly do nothing without authority, and
 * registers the fields that replication carries to clients. Experience drives the main chain:
 * AddXP raises the level and hands out ability points, then HandleLevelChanged announces the level
 * and passes it to the units. Ability ranks and talents are paid from that same stock of points. A
 * state with a resume token outlives its player's departure: OnDeactivated starts the wait,
 * OnReactivated ends it, and Destroyed removes the units if the wait was still running.
 */
#include "Korvandrel/Core/VornPlayerState.h"

#include "Engine/Core/Log.h"
#include "Engine/Core/PlatformTime.h"
#include "Engine/Framework/GameplayStatics.h"
#include "Engine/Net/LifetimeProperty.h"
#include "Engine/World/World.h"
#include "Korvandrel/Core/VornChat.h"
#include "Korvandrel/Core/VornGameMode.h"
#include "Korvandrel/Core/VornPlayerController.h"
#include "Korvandrel/Economy/VornInventoryComponent.h"
#include "Korvandrel/FX/VornAudioLibrary.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/Units/VornCommander.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/VornGameSettings.h"

#include <algorithm>

VORN_IMPLEMENT_CLASS(AVornPlayerState)

namespace
{
	// Ability slots that take points: Q, W, E and the ultimate R.
	constexpr int32 UltimateSlot = 3;

	// The player state of the world's first player controller when that is a local match controller.
	AVornPlayerState* GetLocalPlayerState(const UObject* WorldContext)
	{
		const AVornPlayerController* Controller = Cast<AVornPlayerController>(UGameplayStatics::GetPlayerController(WorldContext, 0));
		// The local check keeps a remote player's controller from standing in for the local
		// player.
		return Controller && Controller->IsLocalController() ? Controller->GetVornPlayerState() : nullptr;
	}
}

AVornPlayerState::AVornPlayerState()
{
	SetNetUpdateFrequency(10.f);
}

// A new replicated field needs an entry here; one left out, such as MultiKill, is not sent to
// clients.
void AVornPlayerState::GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const
{
	Super::GetLifetimeReplicatedProps(OutLifetimeProps);
	DOREPLIFETIME(AVornPlayerState, Team);
	DOREPLIFETIME(AVornPlayerState, Commander);
	DOREPLIFETIME(AVornPlayerState, Squad);
	DOREPLIFETIME(AVornPlayerState, Courier);
	DOREPLIFETIME(AVornPlayerState, PurchasedUpgradeTags);
	DOREPLIFETIME(AVornPlayerState, bHasReviveChip);
	DOREPLIFETIME(AVornPlayerState, CommanderClass);
	DOREPLIFETIME(AVornPlayerState, ReliableGold);
	DOREPLIFETIME(AVornPlayerState, UnreliableGold);
	DOREPLIFETIME(AVornPlayerState, Level);
	DOREPLIFETIME(AVornPlayerState, XP);
	DOREPLIFETIME(AVornPlayerState, AbilityPoints);
	DOREPLIFETIME(AVornPlayerState, Kills);
	DOREPLIFETIME(AVornPlayerState, Deaths);
	DOREPLIFETIME(AVornPlayerState, Assists);
	DOREPLIFETIME(AVornPlayerState, LastHits);
	DOREPLIFETIME(AVornPlayerState, Denies);
	DOREPLIFETIME(AVornPlayerState, KillStreak);
	DOREPLIFETIME(AVornPlayerState, BestKillStreak);
	DOREPLIFETIME(AVornPlayerState, BestMultiKill);
	DOREPLIFETIME(AVornPlayerState, RespawnServerTime);
	DOREPLIFETIME(AVornPlayerState, CourierRespawnServerTime);
}

// ---- Reading ------------------------------------------------------------------------------------------

AVornUnitBase* AVornPlayerState::GetCommander() const
{
	return Commander.Get();
}

AVornUnitBase* AVornPlayerState::GetCourier() const
{
	return Courier.Get();
}

// Returns a separate array, so a loop over it is not disturbed when destroying a soldier or
// topping up the squad changes Squad.
TArray<AVornUnitBase*> AVornPlayerState::GetSquad() const
{
	TArray<AVornUnitBase*> Result;
	for (const TObjectPtr<AVornUnitBase>& Soldier : Squad)
		if (AVornUnitBase* Unit = Soldier.Get()) Result.push_back(Unit);
	return Result;
}

int32 AVornPlayerState::GetInventoryValue() const
{
	const AVornUnitBase* Unit = Commander.Get();
	const UVornInventoryComponent* Inventory = Unit ? Unit->GetInventory() : nullptr;
	return Inventory ? Inventory->GetTotalValue() : 0;
}

float AVornPlayerState::GetXPStepForLevel(int32 ForLevel)
{
	const UVornGameSettings* Settings = UVornGameSettings::Get();
	// The cost grows linearly: level 1 costs XPForLevel2, level 3 costs that plus two steps.
	// Levels below 1 are priced as level 1.
	return Settings->XPForLevel2 + static_cast<float>(std::max(ForLevel - 1, 0)) * Settings->XPStepPerLevel;
}

float AVornPlayerState::GetXPToNextLevel() const
{
	if (Level >= UVornGameSettings::Get()->MaxLevel) return 0.f;
	return GetXPStepForLevel(Level);
}

bool AVornPlayerState::HasPurchasedUpgrade(FGameplayTag Tag) const
{
	return Tag.IsValid() && PurchasedUpgradeTags.HasTag(Tag);
}

// ---- Gold and experience ------------------------------------------------------------------------------

void AVornPlayerState::AddGold(int32 Amount, bool bReliable)
{
	if (!HasAuthority() || Amount == 0) return;
	int32& Pool = bReliable ? ReliableGold : UnreliableGold;
	// Summed in 64 bits because a large gain on a nearly full pool would overflow 32. Removing 80
	// from a pool of 50 leaves 0, and the other 30 is not taken from the second pool.
	const int64 Sum = static_cast<int64>(Pool) + Amount;
	Pool = static_cast<int32>(std::clamp<int64>(Sum, 0, INT32_MAX));
}

bool AVornPlayerState::SpendGold(int32 Amount)
{
	if (!HasAuthority() || Amount < 0) return false;
	// Both pools are checked together before either changes, so a refused purchase costs nothing.
	if (static_cast<int64>(ReliableGold) + UnreliableGold < Amount) return false;
	// With 100 unreliable and 300 reliable gold, a price of 250 takes 100 and then 150, leaving 0
	// and 150.
	const int32 FromUnreliable = std::min(UnreliableGold, Amount);
	UnreliableGold -= FromUnreliable;
	ReliableGold -= Amount - FromUnreliable;
	return true;
}

void AVornPlayerState::AddXP(float Amount)
{
	// The negated comparison also turns away NaN, which would otherwise spoil XP for good.
	if (!HasAuthority() || !(Amount > 0.f)) return;
	const int32 MaxLevel = UVornGameSettings::Get()->MaxLevel;
	if (Level >= MaxLevel) return;
	XP += Amount;
	const int32 OldLevel = Level;
	// One grant can cross several levels. With steps of 100 and 150, 270 experience at level 1
	// leaves 170 at level 2, then 20 at level 3, with two points gained.
	while (Level < MaxLevel)
	{
		const float Need = GetXPStepForLevel(Level);
		// A step of zero or less stops the loop; without this test it would run straight to the
		// level cap.
		if (!(Need > 0.f) || XP < Need) break;
		AbilityPoints += 1;
		Level += 1;
		XP -= Need;
	}
	if (Level >= MaxLevel) XP = 0.f;
	// Called once after the loop, so listeners get only the final level, even when several were
	// gained.
	if (Level != OldLevel) HandleLevelChanged();
}

void AVornPlayerState::AddAbilityPoints(int32 Count)
{
	if (!HasAuthority() || Count <= 0) return;
	AbilityPoints += Count;
}

void AVornPlayerState::ApplyDeathGoldLoss()
{
	if (!HasAuthority()) return;
	const int64 Loss = static_cast<int64>(UVornGameSettings::Get()->GoldLostPerLevelOnDeath) * Level;
	// Only the unreliable pool pays. At 30 gold per level, level 5 owes 150; a pool of 100 drops
	// to 0 and reliable gold stays whole.
	UnreliableGold = static_cast<int32>(std::clamp<int64>(UnreliableGold - Loss, 0, INT32_MAX));
}

void AVornPlayerState::OnRep_Level()
{
	// Shares the handler with AddXP; its authority check keeps the unit changes off clients.
	HandleLevelChanged();
}

void AVornPlayerState::HandleLevelChanged()
{
	// Listeners run before the units are updated, so on the server they can still find the
	// commander at its old level.
	OnLevelChanged.Broadcast(this, Level);
	if (Level > 1 && GetLocalPlayerState(this) == this) UVornAudioLibrary::PlayUI(this, EVornUISound::LevelUp);
	if (!HasAuthority()) return;
	AVornUnitBase* Unit = Commander.Get();
	// Without a commander, the soldiers' levels and the top-up are skipped too.
	if (!Unit) return;
	Unit->SetLevel(Level);
	for (AVornUnitBase* Soldier : GetSquad()) Soldier->SetLevel(Level);
	if (AVornGameMode* GameMode = AVornGameMode::Get(this)) GameMode->TopUpSquad(this);
}

// ---- Abilities and talents ----------------------------------------------------------------------------

bool AVornPlayerState::CanLevelUpAbility(int32 Slot) const
{
	const AVornUnitBase* Unit = Commander.Get();
	if (AbilityPoints <= 0 || !Unit || Slot < 0 || Slot > UltimateSlot) return false;
	const int32 Rank = Unit->GetAbilityLevel(Slot);
	if (Slot == UltimateSlot) return Rank < 3 && Level >= 6 * (Rank + 1);
	// Integer division opens a rank every second level: level 4 gives 2, so rank 1 may become 2,
	// but rank 3 waits until level 5 gives 3.
	return Rank < 4 && (Level + 1) / 2 >= Rank + 1;
}

bool AVornPlayerState::LevelUpAbility(int32 Slot)
{
	if (!HasAuthority() || !CanLevelUpAbility(Slot)) return false;
	AVornUnitBase* Unit = Commander.Get();
	const int32 OldRank = Unit->GetAbilityLevel(Slot);
	Unit->UpgradeAbility(Slot);
	const int32 NewRank = Unit->GetAbilityLevel(Slot);
	// The rank is compared before and after because the upgrade may have no effect; the point is
	// taken only if the rank moved.
	if (NewRank == OldRank) return false;
	AbilityPoints -= 1;
	VORN_LOG(LogVorn, Verbose, "Ponto de habilidade: %s slot %d nivel %d -> %d (%d ponto(s) sobrando)", VornChat::EscapeForLog(GetPlayerName()).c_str(), Slot,
		OldRank, NewRank, AbilityPoints);
	return true;
}

int32 AVornPlayerState::GetSuggestedAbilitySlot() const
{
	const AVornUnitBase* Unit = Commander.Get();
	if (AbilityPoints < 1 || !Unit) return -1;
	// Works on a copy and appends missing basic slots, so an order of {2, 0} becomes {2, 0, 1} and
	// no ability is left out.
	TArray<int32> BuildOrder = GetCommanderAbilityPriority();
	for (int32 Slot = 0; Slot < UltimateSlot; ++Slot)
		if (std::find(BuildOrder.begin(), BuildOrder.end(), Slot) == BuildOrder.end()) BuildOrder.push_back(Slot);

	TArray<int32> Candidates{UltimateSlot};
	// At level 2 with order {0, 1, 2} and only slot 0 learned, the candidates are 3, 1, 2, 0, 1,
	// 2. The ultimate is refused, so slot 1 wins. Repeats do no harm, as the first allowed slot is
	// returned.
	if (Level <= 3)
		for (int32 Slot : BuildOrder)
			if (Unit->GetAbilityLevel(Slot) == 0) Candidates.push_back(Slot);
	Candidates.insert(Candidates.end(), BuildOrder.begin(), BuildOrder.end());
	for (int32 Slot : Candidates)
		if (CanLevelUpAbility(Slot)) return Slot;
	return -1;
}

void AVornPlayerState::GrantXPUntilAbilityReady(const UObject* WorldContext)
{
	AVornPlayerState* Player = GetLocalPlayerState(WorldContext);
	if (!Player) return;
	// Each pass grants the missing experience plus one, so 40 short gives 41. The pass limit ends
	// the loop where experience cannot help, such as at the level cap or without a commander.
	for (int32 Pass = 0; Pass < 6 && Player->GetSuggestedAbilitySlot() == -1; ++Pass)
		Player->AddXP(std::max(Player->GetXPToNextLevel() - Player->XP, 1.f) + 1.f);
}

void AVornPlayerState::SpendAllAbilityPoints(const UObject* WorldContext)
{
	AVornPlayerState* Player = GetLocalPlayerState(WorldContext);
	if (!Player) return;
	for (int32 Pass = 0; Pass < 32; ++Pass)
	{
		const int32 Slot = Player->GetSuggestedAbilitySlot();
		// Stops at the first refusal, since the same slot would just be suggested again.
		if (Slot < 0 || !Player->LevelUpAbility(Slot)) return;
	}
}

TArray<int32> AVornPlayerState::GetCommanderAbilityPriority() const
{
	const AVornCommander* Unit = Cast<AVornCommander>(Commander.Get());
	return Unit ? Unit->AbilityPriority : TArray<int32>();
}

bool AVornPlayerState::TryChooseTalent(int32 Tier, int32 Option)
{
	if (!HasAuthority() || AbilityPoints < 1) return false;
	AVornCommander* Unit = Cast<AVornCommander>(Commander.Get());
	// The commander must accept the talent before the point is taken, so a refused choice is free.
	if (!Unit || !Unit->ChooseTalent(Tier, Option, Level)) return false;
	AbilityPoints -= 1;
	return true;
}

// ---- Units and upgrades -------------------------------------------------------------------------------

void AVornPlayerState::AddPurchasedUpgradeTags(const FGameplayTagContainer& PassiveTags)
{
	if (!HasAuthority()) return;
	PurchasedUpgradeTags.AppendTags(PassiveTags);
}

void AVornPlayerState::AddSquadMember(AVornUnitBase* Unit)
{
	if (!HasAuthority() || !Unit) return;
	// A unit already listed is not added twice, so adding it again is harmless.
	for (const TObjectPtr<AVornUnitBase>& Soldier : Squad)
		if (Soldier.Get() == Unit) return;
	Squad.push_back(Unit);
}

void AVornPlayerState::RemoveSquadMember(AVornUnitBase* Unit)
{
	if (!HasAuthority() || !Unit) return;
	std::erase_if(Squad, [Unit](const TObjectPtr<AVornUnitBase>& Soldier) { return Soldier.Get() == Unit; });
}

void AVornPlayerState::SetTeam(EVornTeam NewTeam)
{
	if (!HasAuthority()) return;
	Team = NewTeam;
}

void AVornPlayerState::SetCommander(AVornUnitBase* NewCommander)
{
	if (!HasAuthority()) return;
	// Only stores the unit; the player's level is not applied to it here.
	Commander = NewCommander;
}

void AVornPlayerState::SetCourier(AVornUnitBase* NewCourier)
{
	Courier = NewCourier;
}

// ---- Commander kills ----------------------------------------------------------------------------------

int32 AVornPlayerState::RegisterCommanderKill(float Now)
{
	if (!HasAuthority()) return 1;
	const UVornGameSettings* Settings = UVornGameSettings::Get();
	Kills += 1;
	KillStreak += 1;
	BestKillStreak = std::max(BestKillStreak, KillStreak);
	DeathStreak = 0;
	// The window depends on the count before this kill: with four already counted, the fifth and
	// later ones use FifthKillWindowSeconds.
	const float Window = MultiKill < 4 ? Settings->MultiKillWindowSeconds : Settings->FifthKillWindowSeconds;
	// The limit is inclusive. With a window of 10, kills at 100 and 110 chain to 2, and one at 121
	// starts again at 1. The last kill time must be updated after this test, or the gap would
	// always be 0.
	MultiKill = Now - LastCommanderKillTime <= Window ? MultiKill + 1 : 1;
	LastCommanderKillTime = Now;
	BestMultiKill = std::max(BestMultiKill, MultiKill);
	return MultiKill;
}

int32 AVornPlayerState::EndKillStreak()
{
	if (!HasAuthority()) return 0;
	const int32 Ended = KillStreak;
	DeathStreak += 1;
	KillStreak = 0;
	// Cleared so that the next kill counts as 1 even inside the window. The best values are left
	// standing.
	MultiKill = 0;
	return Ended;
}

// ---- Leaving and coming back --------------------------------------------------------------------------

void AVornPlayerState::OnDeactivated()
{
	// Without a token nobody can reclaim the state, so the parent class handles the departure.
	if (ResumeToken.empty())
	{
		Super::OnDeactivated();
		return;
	}
	// Kept with its team, gold, level and units, still counting for its side, until the player returns.
	SetOwner(nullptr);
	// A time above zero, together with the token, is what makes IsAwaitingReconnect true.
	DisconnectTime = FPlatformTime::Seconds();
	SetLifeSpan(ReconnectSeconds);
}

void AVornPlayerState::OnReactivated()
{
	// Clearing the time matters as much as stopping the life span: a later Destroyed would
	// otherwise still take the units along.
	DisconnectTime = 0.0;
	SetLifeSpan(0.f);
}

void AVornPlayerState::Destroyed()
{
	// Only a state still waiting for its player removes its units; in other cases they are left
	// alone. This runs before the parent's own cleanup.
	if (IsAwaitingReconnect())
	{
		for (AVornUnitBase* Soldier : GetSquad())
			if (IsValid(Soldier)) Soldier->Destroy();
		if (AVornUnitBase* Unit = Commander.Get(); IsValid(Unit)) Unit->Destroy();
		if (AVornUnitBase* Drone = Courier.Get(); IsValid(Drone)) Drone->Destroy();
	}
	Super::Destroyed();
}
