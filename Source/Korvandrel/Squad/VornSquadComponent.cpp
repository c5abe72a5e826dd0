/*
 * Turns the commander's state into orders for its soldiers. A server timer runs ThinkTick: with a
 * dead commander it goes to SendSquadToBase, otherwise it refreshes armament, heading and shared
 * target, then passes each living Escort soldier to LeadSoldier. The heading comes first because
 * GetFollowPoint builds the fan on it. Mode changes of existing entries go through
 * ChangeEntryMode, which keeps note, speed and mode together. The bSentToBase flag in the notes
 * links the two branches: the retreat sets it, and leading, respawning or leaving Escort clears
 * it.
 */
#include "Korvandrel/Squad/VornSquadComponent.h"

#include "Engine/Abilities/AbilitySystemComponent.h"
#include "Engine/Abilities/GameplayEffectApplication.h"
#include "Engine/Core/Log.h"
#include "Engine/Framework/GameplayStatics.h"
#include "Engine/Net/LifetimeProperty.h"
#include "Engine/World/World.h"
#include "Korvandrel/Abilities/VornAbilityTypes.h"
#include "Korvandrel/Abilities/VornAttributeSet.h"
#include "Korvandrel/Abilities/VornGameplayEffects.h"
#include "Korvandrel/Core/VornGameMode.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/Orders/VornOrderComponent.h"
#include "Korvandrel/Units/VornCourierDrone.h"
#include "Korvandrel/Units/VornStructure.h"
#include "Korvandrel/Units/VornStructureQueries.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/VornGameSettings.h"
#include "Korvandrel/VornGameplayTags.h"

#include <cmath>

VORN_IMPLEMENT_CLASS(UVornSquadComponent)

namespace
{
	FVector Flat(const FVector& V)
	{
		return FVector(V.X, V.Y, 0.0);
	}

	double FlatDistance(const AActor* A, const AActor* B)
	{
		return FVector::Dist2D(A->GetActorLocation(), B->GetActorLocation());
	}

	bool IsNearlyZeroVector(const FVector& V)
	{
		return std::abs(V.X) <= 0.0001 && std::abs(V.Y) <= 0.0001 && std::abs(V.Z) <= 0.0001;
	}

	bool IsLiveSoldier(const AVornUnitBase* Soldier)
	{
		return Soldier && !Soldier->IsActorBeingDestroyed() && Soldier->IsAlive();
	}

	FVornOrder MakeOrder(EVornOrderType Type, const FVector& Location, AActor* Target = nullptr)
	{
		return FVornOrder::Make(Type, Location, Target);
	}
}

void FVornSquadEntry::Serialize(FArchive& Ar)
{
	// Reading and writing share this sequence, so both ends must agree on the order of the fields.
	Ar << Soldier << Mode;
}

UVornSquadComponent::UVornSquadComponent()
{
	PrimaryComponentTick.bCanEverTick = false;
	SetIsReplicatedByDefault(true);
}

void UVornSquadComponent::GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const
{
	Super::GetLifetimeReplicatedProps(OutLifetimeProps);
	DOREPLIFETIME(UVornSquadComponent, Entries);
}

bool UVornSquadComponent::HasAuthority() const
{
	return GetOwner() && GetOwnerHasAuthority();
}

float UVornSquadComponent::Now() const
{
	const UWorld* World = GetWorld();
	return World ? static_cast<float>(World->GetTimeSeconds()) : 0.f;
}

void UVornSquadComponent::BeginPlay()
{
	Super::BeginPlay();
	if (!HasAuthority()) return;
	// The first think comes after 1 s, then one every 0.5 s. Clients return above and never start
	// the timer.
	GetWorld()->GetTimerManager().SetTimer(ThinkTimer, FTimerDelegate::CreateUObject(this, &UVornSquadComponent::ThinkTick), 0.5f, true, 1.f);
}

EVornSquadMode UVornSquadComponent::GetMode(const AVornUnitBase* Soldier) const
{
	// The extra test on Soldier keeps a null argument from matching an entry whose soldier is
	// gone.
	for (const FVornSquadEntry& Entry : Entries)
		if (Entry.Soldier.Get() == Soldier && Soldier) return Entry.Mode;
	return EVornSquadMode::Free;
}

TArray<AVornUnitBase*> UVornSquadComponent::GetSoldiers() const
{
	TArray<AVornUnitBase*> Soldiers;
	// Entries without a soldier are skipped, so positions in the result can differ from the
	// indices in Entries that the fan uses.
	for (const FVornSquadEntry& Entry : Entries)
		if (AVornUnitBase* Soldier = Entry.Soldier.Get()) Soldiers.push_back(Soldier);
	return Soldiers;
}

UVornSquadComponent::FSoldierNote& UVornSquadComponent::NoteOf(AVornUnitBase* Soldier)
{
	// Creates an empty note on first use; a mere lookup should use find, as GetSoldierNotice does.
	return SoldierNotes[TWeakObjectPtr<AVornUnitBase>(Soldier)];
}

void UVornSquadComponent::SetNote(AVornUnitBase* Soldier, const FString& Reason)
{
	FSoldierNote& Note = NoteOf(Soldier);
	Note.Time = Now();
	Note.Reason = Reason;
}

void UVornSquadComponent::AddSoldier(AVornUnitBase* Soldier)
{
	if (!Soldier || !HasAuthority()) return;
	// Adding a soldier twice changes nothing, not even its mode.
	for (const FVornSquadEntry& Entry : Entries)
		if (Entry.Soldier.Get() == Soldier) return;
	FVornSquadEntry Entry;
	Entry.Soldier = Soldier;
	Entry.Mode = EVornSquadMode::Escort;
	Entries.push_back(Entry);
	SetNote(Soldier, "entrou no esquadrao");
}

// Does not compare the modes, so callers check first to avoid logging a change that is none. An
// entry whose soldier is gone still takes the new mode.
void UVornSquadComponent::ChangeEntryMode(FVornSquadEntry& Entry, EVornSquadMode Mode, const FString& Reason)
{
	AVornUnitBase* Soldier = Entry.Soldier.Get();
	VORN_LOG(LogVorn, Log, "Esquadrao: %s modo %s -> %s (%s)", Soldier ? Soldier->GetName().c_str() : "None",
		VornEnumText::GetSquadModeText(Entry.Mode).c_str(), VornEnumText::GetSquadModeText(Mode).c_str(), Reason.c_str());
	if (Soldier)
	{
		SetNote(Soldier, Reason);
		// A soldier that leaves Escort and comes back while the commander is still dead is thereby
		// sent to base again.
		if (Mode != EVornSquadMode::Escort) NoteOf(Soldier).bSentToBase = false;
		// Only Escort soldiers have their speed managed by the think. Without this reset, one that
		// leaves while catching up would keep the faster pace.
		Soldier->SetMoveSpeedScale(1.f);
	}
	Entry.Mode = Mode;
}

void UVornSquadComponent::SetSoldierMode(AVornUnitBase* Soldier, EVornSquadMode Mode, const FString& Reason)
{
	if (!HasAuthority()) return;
	for (FVornSquadEntry& Entry : Entries)
	{
		if (Entry.Soldier.Get() != Soldier) continue;
		if (Entry.Mode != Mode) ChangeEntryMode(Entry, Mode, Reason);
		UVornOrderComponent* Orders = Soldier ? Soldier->GetOrderComponent() : nullptr;
		// Checked even when the mode was already Defensive, so repeating the mode brings a soldier
		// that has since taken another order back to holding.
		if (Mode == EVornSquadMode::Defensive && Orders && Soldier->IsAlive() && Orders->GetCurrentOrderType() != EVornOrderType::HoldPosition)
			Orders->IssueOrder(MakeOrder(EVornOrderType::HoldPosition, Soldier->GetActorLocation()), false);
	}
}

void UVornSquadComponent::SetSquadMode(EVornSquadMode Mode, const FString& Reason)
{
	if (!HasAuthority()) return;
	// A copy: a mode change never adds or removes entries, but the soldiers are visited as they stood.
	for (AVornUnitBase* Soldier : GetSoldiers()) SetSoldierMode(Soldier, Mode, Reason);
}

bool UVornSquadComponent::ReturnToEscort(AVornUnitBase* Soldier, const FString& Reason)
{
	if (!Soldier || !HasAuthority()) return false;
	FVornSquadEntry* First = nullptr;
	for (FVornSquadEntry& Entry : Entries)
		if (Entry.Soldier.Get() == Soldier && !First) First = &Entry;
	if (!First) return false;
	// A soldier already in Escort keeps its present order; the caller still learns that it need
	// not pass its own on.
	if (First->Mode == EVornSquadMode::Escort) return true;
	for (FVornSquadEntry& Entry : Entries)
		if (Entry.Soldier.Get() == Soldier && Entry.Mode != EVornSquadMode::Escort) ChangeEntryMode(Entry, EVornSquadMode::Escort, Reason);
	Soldier->SetMoveSpeedScale(1.f);
	// Clears leftovers such as the hold of Defensive mode, so that the next think starts from a
	// soldier without orders.
	if (UVornOrderComponent* Orders = Soldier->GetOrderComponent()) Orders->ClearOrders();
	return true;
}

void UVornSquadComponent::OnSoldierRespawned(AVornUnitBase* Soldier)
{
	if (!Soldier || !HasAuthority()) return;
	for (FVornSquadEntry& Entry : Entries)
		if (Entry.Soldier.Get() == Soldier && Entry.Mode != EVornSquadMode::Escort) ChangeEntryMode(Entry, EVornSquadMode::Escort, "renasceu");
	// Done for Escort soldiers too: one that died on its retreat and respawns before its commander
	// is sent back once more.
	NoteOf(Soldier).bSentToBase = false;
}

float UVornSquadComponent::GetSoldierNotice(const AVornUnitBase* Soldier, FString& OutReason) const
{
	// The cast only satisfies the key type. Using find keeps a query from creating a note.
	const auto Found = SoldierNotes.find(TWeakObjectPtr<AVornUnitBase>(const_cast<AVornUnitBase*>(Soldier)));
	if (!Soldier || Found == SoldierNotes.end())
	{
		OutReason = "-";
		return -1.f;
	}
	OutReason = Found->second.Reason;
	return Now() - Found->second.Time;
}

void UVornSquadComponent::ThinkTick()
{
	AVornUnitBase* Commander = Cast<AVornUnitBase>(GetOwner());
	if (!Commander || !HasAuthority()) return;
	if (!Commander->IsAlive())
	{
		// Returning here leaves the armament bonus as it is for as long as the commander is dead.
		SendSquadToBase(Commander);
		return;
	}
	UpdateArmament(Commander);
	UpdateFormationHeading(Commander);
	AVornUnitBase* CommanderTarget = GetCommanderTarget(Commander);
	const int32 Count = GetSoldierCount();
	// Index counts entries, not living Escort soldiers, so the others keep their places in the fan
	// when one dies or changes mode. The second bound stops the loop if the squad shrinks while
	// orders are given.
	for (int32 Index = 0; Index < Count && Index < GetSoldierCount(); ++Index)
	{
		AVornUnitBase* Soldier = Entries[Index].Soldier.Get();
		if (!IsLiveSoldier(Soldier) || Entries[Index].Mode != EVornSquadMode::Escort || !Soldier->GetOrderComponent()) continue;
		LeadSoldier(Commander, Soldier, Index, Count, CommanderTarget);
	}
}

void UVornSquadComponent::UpdateFormationHeading(const AVornUnitBase* Commander)
{
	const FVector Velocity = Flat(Commander->GetVelocity());
	const FVector Direction = Velocity.SizeSquared() < 1e-8 ? FVector::ZeroVector : Velocity.GetSafeNormal();
	// Starts from the way the commander faces, since there is no movement to average yet.
	if (IsNearlyZeroVector(FormationHeading))
	{
		const FVector Forward = Commander->GetRootComponent() ? Flat(Commander->GetActorForwardVector()) : FVector(1.0, 0.0, 0.0);
		FormationHeading = Forward.GetSafeNormal();
	}
	// Only movement faster than 80 (6400 is its square) turns the heading; a slow or standing
	// commander leaves the fan where it is.
	if (Velocity.SizeSquared() > 6400.0 && !Direction.IsNearlyZero())
	{
		// Averaging with the old heading swings the fan gradually: after a 90 degree turn it
		// stands at 45, then 67.5 on the next think.
		const FVector Sum = Flat(Direction + FormationHeading);
		// On an exact reversal the two cancel out, so the new direction is taken outright.
		FormationHeading = Sum.IsNearlyZero() ? Direction : Sum.GetSafeNormal();
	}
}

AVornUnitBase* UVornSquadComponent::GetCommanderTarget(const AVornUnitBase* Commander) const
{
	const UVornOrderComponent* Orders = Commander->GetOrderComponent();
	AVornUnitBase* Target = Orders ? Orders->GetCurrentTarget() : nullptr;
	// A dead target counts as none, so soldiers are not sent after it.
	if (!Target || !Target->IsAlive()) return nullptr;
	// Soldiers take on enemy commanders and couriers only when their commander was ordered to.
	if (UVornGameSettings::Get()->bSquadSoldiersPreferUnits && VornUnitUtil::IsCommanderOrCourier(Target) &&
		Orders->GetCurrentOrderType() != EVornOrderType::Attack)
	{
		return nullptr;
	}
	return Target;
}

FVector UVornSquadComponent::GetFollowPoint(const AVornUnitBase* Commander, int32 Index, int32 Count) const
{
	FRotator Rotation = FRotator::ZeroRotator;
	// The movement heading takes precedence over the actor's rotation, so a commander that turns
	// on the spot does not sweep its soldiers around.
	if (!IsNearlyZeroVector(FormationHeading))
		Rotation = FRotator(0.0, std::atan2(FormationHeading.Y, FormationHeading.X) * 180.0 / 3.14159265358979323846, 0.0);
	else if (Commander->GetRootComponent())
		Rotation = Commander->GetActorRotation();
	// Pi points straight behind, with 0.6 rad between neighbours and the fan centred on it. For
	// three soldiers and a FollowDistance of 250, index 1 stands at (-200, 0) and index 0 at about
	// (-165, 113) before rotation.
	const float Angle = 3.14159265f + 0.6f * (static_cast<float>(Index) - static_cast<float>(Count - 1) * 0.5f);
	const FVector Offset(std::cos(Angle) * 0.8 * FollowDistance, std::sin(Angle) * 0.8 * FollowDistance, 0.0);
	// Leads the commander by half a second of its movement, the length of one think interval.
	return Commander->GetActorLocation() + Commander->GetVelocity() * 0.5 + Rotation.RotateVector(Offset);
}

// The checks run in order of precedence: digging, own aggro, the commander's target, then
// following. Each may return, so moving one changes which wins.
void UVornSquadComponent::LeadSoldier(AVornUnitBase* Commander, AVornUnitBase* Soldier, int32 Index, int32 Count, AVornUnitBase* CommanderTarget)
{
	UVornOrderComponent* Orders = Soldier->GetOrderComponent();
	// The commander lives, so its next death must send this soldier back again.
	NoteOf(Soldier).bSentToBase = false;
	const double Distance = FlatDistance(Commander, Soldier);
	// With the default distances the faster pace applies beyond 375.
	Soldier->SetMoveSpeedScale(Distance > 1.5 * FollowDistance ? CatchUpSpeedMultiplier : 1.f);
	const FVornOrder Current = Orders->GetCurrentOrder();
	// Digging is left undisturbed within the leash; beyond it the follow order below replaces it.
	if (Current.Type == EVornOrderType::Dig && Distance <= LeashDistance) return;

	if (UVornGameSettings::Get()->bSquadSoldiersPreferUnits && Distance < LeashDistance)
	{
		AVornUnitBase* Chased = Current.Type == EVornOrderType::Attack ? Cast<AVornUnitBase>(Current.TargetActor.Get()) : nullptr;
		// The commander's own target is exempt, because chasing that one is what the squad was
		// asked to do.
		const bool bChasing = VornUnitUtil::IsCommanderOrCourier(Chased) && Chased != CommanderTarget;
		AVornUnitBase* Aggro = Soldier->GetAggroTarget();
		// A soldier called to help, or one chasing a commander on its own, goes back to picking its own
		// enemies near its place in the fan.
		if (((Aggro && Chased != Aggro) || bChasing) &&
			(Current.Type == EVornOrderType::MoveNoAttack || Current.Type == EVornOrderType::Attack))
		{
			Orders->IssueOrder(MakeOrder(EVornOrderType::AttackMove, GetFollowPoint(Commander, Index, Count)), false);
		}
		// A soldier with aggro is left to it and does not join the commander's target in this
		// think.
		if (Aggro) return;
	}

	if (CommanderTarget && Distance < LeashDistance)
	{
		// Already on that target: repeating the order every 0.5 s would gain nothing.
		if (Orders->GetCurrentTarget() == CommanderTarget) return;
		Orders->IssueOrder(MakeOrder(EVornOrderType::Attack, CommanderTarget->GetActorLocation(), CommanderTarget), false);
		return;
	}

	// Within FollowDistance of a commander no faster than 50 (2500 is its square), the soldier is
	// left where it is.
	if (!(Distance > FollowDistance || Flat(Commander->GetVelocity()).SizeSquared() > 2500.0)) return;
	const FVector Point = GetFollowPoint(Commander, Index, Count);
	// Beyond the leash it runs without fighting; nearer, it may engage on the way.
	const EVornOrderType Kind = Distance > LeashDistance ? EVornOrderType::MoveNoAttack : EVornOrderType::AttackMove;
	bool bGive;
	if (Kind == EVornOrderType::AttackMove && (Current.Type == EVornOrderType::None || Current.Type == EVornOrderType::AttackMove) &&
		Orders->GetCurrentTarget())
	{
		// It is fighting on its way: leave it to its fight.
		bGive = false;
	}
	else if (Kind == EVornOrderType::AttackMove && Current.Type != EVornOrderType::None && Current.Type != EVornOrderType::AttackMove)
	{
		// An order of another kind, such as an attack on a target the commander has dropped, gives
		// way to following.
		bGive = true;
	}
	else
	{
		// The same kind of order is renewed only when the point has moved more than 120 (14400 is
		// its square): a shift of 90 keeps the old one, 150 replaces it.
		bGive = Current.Type != Kind || Flat(Point - Current.TargetLocation).SizeSquared() > 14400.0;
	}
	if (bGive) Orders->IssueOrder(MakeOrder(Kind, Point), false);
}

void UVornSquadComponent::SendSquadToBase(AVornUnitBase* Commander)
{
	UWorld* World = GetWorld();
	const AVornGameMode* GameMode = Cast<AVornGameMode>(UGameplayStatics::GetGameMode(this));
	if (!GameMode) return;
	const FVector Base = GameMode->GetTeamBaseLocation(Commander->GetTeam());
	const int32 Count = GetSoldierCount();
	for (int32 Index = 0; Index < Count && Index < GetSoldierCount(); ++Index)
	{
		AVornUnitBase* Soldier = Entries[Index].Soldier.Get();
		if (!IsLiveSoldier(Soldier) || Entries[Index].Mode != EVornSquadMode::Escort) continue;
		FSoldierNote& Note = NoteOf(Soldier);
		// The think calls this every 0.5 s while the commander is dead; the flag limits each
		// soldier to one retreat.
		if (Note.bSentToBase) continue;
		Note.bSentToBase = true;
		const AVornUnitBase* Shelter = VornUnitUtil::FindNearestFriendlyStructure(World, Soldier->GetTeam(), Soldier->GetActorLocation(), Base);
		// Without a friendly structure the soldiers head for the base itself, with no sideways
		// spacing.
		FVector Destination = Base;
		if (Shelter)
		{
			// 400 past the structure towards the base, the soldiers side by side 150 apart.
			const FVector Toward = Flat(Base - Shelter->GetActorLocation()).GetSafeNormal();
			// Centres the row on the line to the base: three soldiers get -150, 0 and 150, four
			// get -225, -75, 75 and 225.
			const double Lateral = (Index - (Count - 1) * 0.5) * 150.0;
			Destination = Shelter->GetActorLocation() + Toward * 400.0 + FVector(-Toward.Y, Toward.X, 0.0) * Lateral;
		}
		if (UVornOrderComponent* Orders = Soldier->GetOrderComponent())
		{
			// A soldier may have been catching up when the commander died, and no LeadSoldier call
			// resets its speed until the commander lives again.
			Soldier->SetMoveSpeedScale(1.f);
			Orders->IssueOrder(MakeOrder(EVornOrderType::MoveNoAttack, Destination), false);
			// The hold comes second and at the same point, so the soldier stays there after the
			// move.
			Orders->IssueOrder(MakeOrder(EVornOrderType::HoldPosition, Destination), true);
		}
		VORN_LOG(LogVorn, Log, "Esquadrao: Comandante %s morto, %s recua para %s", Commander->GetName().c_str(), Soldier->GetName().c_str(),
			Shelter ? Shelter->GetName().c_str() : "a base");
	}
}

// Compares the commander's item tag with each soldier's effect, in any mode, and acts only on a
// difference. A soldier that joins later therefore gets the bonus at the next think.
void UVornSquadComponent::UpdateArmament(AVornUnitBase* Commander)
{
	const UAbilitySystemComponent* CommanderAbilities = Commander->GetAbilitySystemComponent();
	const bool bArmed = CommanderAbilities && CommanderAbilities->HasMatchingGameplayTag(TAG_Item_SquadArmament);
	for (const FVornSquadEntry& Entry : Entries)
	{
		AVornUnitBase* Soldier = Entry.Soldier.Get();
		UAbilitySystemComponent* Abilities = Soldier && !Soldier->IsActorBeingDestroyed() ? Soldier->GetAbilitySystemComponent() : nullptr;
		if (!Abilities) continue;
		const TWeakObjectPtr<AVornUnitBase> Key(Soldier);
		const auto Found = ArmamentEffects.find(Key);
		// A stored handle alone proves nothing: if the effect has gone from the soldier, this is
		// false and the bonus is applied anew.
		const bool bActive = Found != ArmamentEffects.end() && Found->second.IsValid() && Abilities->GetActiveGameplayEffect(Found->second);
		if (bArmed && !bActive)
		{
			const FGameplayEffectSpecHandle Spec =
				Abilities->MakeOutgoingSpec(UGE_VornSquadArmament::StaticClass(), 1.f, Abilities->MakeEffectContext());
			if (!Spec.IsValid()) continue;
			// The magnitude is a factor, not an addition: a bonus of 0.25 is passed as 1.25. It
			// has to be set before the spec is applied.
			Spec.Data->SetSetByCallerMagnitude(NAME_Data_Magnitude, 1.f + UVornGameSettings::Get()->SquadArmamentBonus);
			// Read before the effect, so that the rise can be healed: a maximum going from 1000 to
			// 1250 heals 250, and the soldier does not end up with a larger gap to full health.
			const float MaxHealthBefore = Soldier->GetMaxHealth();
			ArmamentEffects[Key] = Abilities->ApplyGameplayEffectSpecToSelf(*Spec.Data);
			const float Rise = Soldier->GetMaxHealth() - MaxHealthBefore;
			if (Rise > 0.f) Soldier->Heal(Rise, nullptr);
			VORN_LOG(LogVorn, Log, "Armamento Pesado: %s vida %.0f dano %.0f", Soldier->GetName().c_str(), Soldier->GetMaxHealth(),
				Soldier->GetAttackDamage());
		}
		else if (!bArmed && bActive)
		{
			Abilities->RemoveActiveGameplayEffect(Found->second, -1);
			// Erased only after the removal, which still needs the handle that Found points to.
			ArmamentEffects.erase(Found);
			// Losing the bonus can leave health above the lower maximum: 1200 against a new
			// maximum of 1000 is cut to 1000, while 800 stays.
			if (Soldier->GetHealth() > Soldier->GetMaxHealth())
				Abilities->SetNumericAttributeBase(UVornAttributeSet::GetHealthAttribute(), Soldier->GetMaxHealth());
		}
	}
}
