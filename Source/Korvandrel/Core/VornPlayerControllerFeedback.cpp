// Hit events and player feedback: the server routes every hit to the players concerned and batches them;
// the client turns those and the other notices into what the HUD draws.
#include "Korvandrel/Core/VornPlayerController.h"

#include "Engine/Core/StringFormat.h"
#include "Engine/World/World.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/FX/VornAudioLibrary.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/Vision/VornVisionSubsystem.h"
#include "Korvandrel/VornGameSettings.h"

#include <algorithm>
#include <cmath>

namespace
{
	// Counted from the moment the number shows, not from when the event arrived, so a delayed
	// bullet number gets its full time.
	constexpr float FloatingHitSeconds = 2.f;
	constexpr float RewardPopupSeconds = 3.f;
	// Keeps a message on screen longer than the quarter of a second in which GetCenterMessage
	// fades it.
	constexpr float MinCenterMessageSeconds = 0.3f;
	// Events with one of these flags stand alone: they are neither added to an earlier number nor
	// added to by a later one, so a critical hit or a kill keeps its own amount.
	constexpr uint16 NoMergeFlags =
		FVornHitEvent::FlagMiss | FVornHitEvent::FlagImmune | FVornHitEvent::FlagCritical | FVornHitEvent::FlagKill | FVornHitEvent::FlagPrecise;
	// Two hits merge only if they agree on both flags, which keeps damage dealt apart from damage
	// taken and the commander's hits apart from those of his other units.
	constexpr uint16 CopyFlags = FVornHitEvent::FlagVictimCopy | FVornHitEvent::FlagByCommander;
	constexpr int32 GrenadeSlot = 6;
	const FLinearColor CastBlockColour(1.f, 0.45f, 0.3f, 1.f);
	const FLinearColor AirstrikeGrey(0.75f, 0.75f, 0.7f, 1.f);
	const FLinearColor AirstrikeGold(1.f, 0.8f, 0.3f, 1.f);
	const FLinearColor AirstrikeRed(1.f, 0.35f, 0.25f, 1.f);

	AVornPlayerController* GetControllerOf(const AVornPlayerState* PlayerState)
	{
		return PlayerState ? Cast<AVornPlayerController>(PlayerState->GetOwningController()) : nullptr;
	}

	// Fits the slot into the event's signed byte. Any negative slot becomes -1, the value
	// RouteHitEvent reads as a basic attack, and anything above 127 becomes 127.
	int8 ClampSlot(int32 SourceSlot)
	{
		if (SourceSlot < 0) return -1;
		return static_cast<int8>(std::min(SourceSlot, 127));
	}

}

// ---------------------------------------------------------------------------------------------------
// Server: reports and routing
// ---------------------------------------------------------------------------------------------------

FVornHitEvent AVornPlayerController::MakeHitEvent(AVornUnitBase* Target, AVornUnitBase* Source)
{
	FVornHitEvent Event;
	Event.Target = Target;
	if (Target) Event.Location = Target->GetActorLocation();
	// Without a source the kind and distance keep their defaults; the location is already set, so
	// the number can still be placed.
	if (!Source || !Target) return Event;
	Event.SourceKind = static_cast<uint8>(Source->GetUnitKind());
	const double Distance = FVector::Dist(Target->GetActorLocation(), Source->GetActorLocation());
	// Distance travels in one byte as rounded tens: 1234 becomes 123, and everything from 2545 up
	// becomes 255.
	Event.DistanceTens = static_cast<uint8>(std::min(255.0, std::floor(Distance / 10.0 + 0.5)));
	return Event;
}
void AVornPlayerController::ReportDamageHit(AVornUnitBase* Target, const FVornDamageInfo& Info, float Amount, bool bKilled)
{
	// Written as a negation so that an amount that is not a number is refused along with zero and
	// negative ones. Hits are reported only where the target has authority.
	if (!IsValid(Target) || !Target->HasAuthority() || !(Amount > 0.f)) return;
	FVornHitEvent Event = MakeHitEvent(Target, Info.Source.Get());
	// Rounded to a whole number and held between 1 and 65535, so a hit of 0.3 shows as 1 instead
	// of 0 and a huge one does not wrap round in 16 bits.
	Event.Amount = static_cast<uint16>(std::clamp(std::floor(static_cast<double>(Amount) + 0.5), 1.0, 65535.0));
	if (Info.bCritical) Event.Flags |= FVornHitEvent::FlagCritical;
	if (Info.bPrecise) Event.Flags |= FVornHitEvent::FlagPrecise;
	if (bKilled) Event.Flags |= FVornHitEvent::FlagKill;
	if (Info.AreaRadius > 1.f) Event.Flags |= FVornHitEvent::FlagArea;
	Event.Type = Info.Type;
	Event.Slot = ClampSlot(Info.SourceSlot);
	RouteHitEvent(Target, Info.Source.Get(), Event);
}

void AVornPlayerController::ReportImmuneHit(AVornUnitBase* Target, const FVornDamageInfo& Info)
{
	// An immune hit carries no amount; its flag alone tells the client what to show.
	if (!IsValid(Target) || !Target->HasAuthority()) return;
	FVornHitEvent Event = MakeHitEvent(Target, Info.Source.Get());
	Event.Flags |= FVornHitEvent::FlagImmune;
	Event.Type = Info.Type;
	Event.Slot = ClampSlot(Info.SourceSlot);
	RouteHitEvent(Target, Info.Source.Get(), Event);
}

void AVornPlayerController::ReportMissHit(AVornUnitBase* Attacker, AVornUnitBase* Target)
{
	// A miss needs a valid attacker, unlike the other two reports, because its damage type is read
	// from the attacker's stats. The slot is left at the event's default.
	if (!IsValid(Attacker) || !IsValid(Target) || !Target->HasAuthority()) return;
	FVornHitEvent Event = MakeHitEvent(Target, Attacker);
	Event.Flags |= FVornHitEvent::FlagMiss;
	Event.Type = Attacker->Stats.AttackDamageType;
	RouteHitEvent(Target, Attacker, Event);
}

bool AVornPlayerController::IsVisibleForHitEvent(const AVornUnitBase* Unit, EVornTeam Team)
{
	// Answers true whenever visibility cannot be judged: fog turned off, no unit, no world or no
	// vision subsystem. Hits are then shown rather than lost.
	if (!UVornGameSettings::Get()->bFogOfWarEnabled || !Unit) return true;
	const UWorld* World = Unit->GetWorld();
	const UVornVisionSubsystem* Vision = World ? World->GetSubsystem<UVornVisionSubsystem>() : nullptr;
	if (!Vision) return true;
	return Vision->IsUnitVisibleToTeam(Unit, Team);
}

// Makes up to two copies of one event, one for the attacker's player and one for the victim's.
// Each copy is changed on its own, so what is hidden from one side does not affect the other.
void AVornPlayerController::RouteHitEvent(AVornUnitBase* Target, AVornUnitBase* Attacker, const FVornHitEvent& Event)
{
	if (!Target) return;
	// Damage a unit does to itself has no attacker's copy; a commander still gets it as the
	// victim.
	const bool bRealAttacker = IsValid(Attacker) && Attacker != Target;

	// The attacker's copy: only for an enemy that its player's side can see hit; soldiers' basic attacks
	// are too many to show.
	AVornPlayerController* AttackerController = nullptr;
	if (bRealAttacker && Attacker->IsEnemyOf(Target))
	{
		AVornPlayerState* AttackerPlayer = Attacker->GetOwningPlayerState();
		AttackerController = GetControllerOf(AttackerPlayer);
		// Only slot -1 is dropped for squad soldiers; their ability hits are still sent.
		const bool bSoldierBasicAttack = Attacker->GetUnitKind() == EVornUnitKind::SquadSoldier && Event.Slot == -1;
		if (AttackerController && IsVisibleForHitEvent(Target, AttackerPlayer->GetTeam()) && !bSoldierBasicAttack)
		{
			FVornHitEvent Copy = Event;
			if (Attacker->GetUnitKind() == EVornUnitKind::Commander) Copy.Flags |= FVornHitEvent::FlagByCommander;
			QueueHitEvent(AttackerController, Copy);
		}
	}

	// The victim's copy, for commanders: an attacker the victim's side cannot see stays anonymous.
	if (Target->GetUnitKind() != EVornUnitKind::Commander) return;
	AVornPlayerController* VictimController = GetControllerOf(Target->GetOwningPlayerState());
	// A player who controls both sides of the hit does not get a second copy as the victim.
	if (!VictimController || VictimController == AttackerController) return;
	FVornHitEvent Copy = Event;
	if (bRealAttacker && !IsVisibleForHitEvent(Attacker, Target->GetTeam()))
	{
		// A miss from an unseen attacker is dropped whole, since even an anonymous one would tell
		// the victim that somebody is shooting.
		if (Copy.Flags & FVornHitEvent::FlagMiss) return;
		// Kind, distance, slot and the precise flag could all give away who fired and from where.
		// Amount and damage type stay, so the victim still sees what the hit cost.
		Copy.SourceKind = 0;
		Copy.DistanceTens = 0;
		Copy.Slot = -1;
		Copy.Flags &= ~FVornHitEvent::FlagPrecise;
	}
	Copy.Flags |= FVornHitEvent::FlagVictimCopy;
	QueueHitEvent(VictimController, Copy);
}

void AVornPlayerController::QueueHitEvent(AVornPlayerController* Controller, const FVornHitEvent& Event)
{
	if (!IsValid(Controller) || !Controller->HasAuthority()) return;
	TArray<FVornHitEvent>& Pending = Controller->PendingHitEvents;
	// When the queue is full the oldest event makes room, so the newest hits are the ones that
	// arrive.
	if (static_cast<int32>(Pending.size()) >= MaxPendingHitEvents) Pending.erase(Pending.begin());
	Pending.push_back(Event);
	FTimerManager& Timers = Controller->GetWorldTimerManager();
	// The first event of a batch starts the timer and later ones do not restart it, so steady fire
	// cannot put the sending off: a batch waits HitFlushSeconds at most, counted from its first
	// event. The weak binding drops the call if the controller is gone by then.
	if (!Timers.IsTimerActive(Controller->HitFlushTimer))
		Timers.SetTimer(Controller->HitFlushTimer, FTimerDelegate::CreateWeakLambda(Controller, [Controller]() { FlushHitEvents(Controller); }),
			HitFlushSeconds, false);
}

void AVornPlayerController::FlushHitEvents(AVornPlayerController* Controller)
{
	if (!IsValid(Controller) || Controller->PendingHitEvents.empty()) return;
	TArray<FVornHitEvent> Batch = std::move(Controller->PendingHitEvents);
	// A moved-from array has no guaranteed content; clearing it makes sure the next batch starts
	// empty.
	Controller->PendingHitEvents.clear();
	Controller->ClientHitEvents(Batch);
}

// ---------------------------------------------------------------------------------------------------
// Client: the bodies of the feedback calls
// ---------------------------------------------------------------------------------------------------

void AVornPlayerController::ClientHitEvents_Implementation(const TArray<FVornHitEvent>& Events)
{
	DisplayHitEvents(Events);
}

// Turns a batch into floating numbers: old ones are removed, each event is added to a recent
// matching number or gets a new one, and the commander's own hits may also sound. Times are real
// seconds, unlike the world seconds of the messages further down.
void AVornPlayerController::DisplayHitEvents(const TArray<FVornHitEvent>& Events)
{
	const float Now = GetRealSeconds();
	std::erase_if(FloatingHits, [Now](const FVornFloatingHit& Hit) { return Hit.ShowTime < Now - FloatingHitSeconds; });

	for (const FVornHitEvent& Event : Events)
	{
		// Area damage and hits on the player's own commander show at once, even when they are of
		// the bullet type.
		const bool bDelayed = Event.Type == EVornDamageType::Bullet && !(Event.Flags & (FVornHitEvent::FlagArea | FVornHitEvent::FlagVictimCopy));
		// Bullets fly: the number shows when the shot would have arrived.
		const float Delay = bDelayed ? std::clamp(Event.DistanceTens / 450.f, 0.05f, 0.45f) : 0.f;
		// Distance in tens divided by 450 gives the seconds of flight: 900 units are 90 tens, so
		// 0.2 s. The limits hold from about 225 units down (0.05 s) and from 2025 up (0.45 s).
		const float Show = Now + Delay;
		const float Window = Event.Type == EVornDamageType::Pure ? 0.5f : 0.35f;

		if (!(Event.Flags & NoMergeFlags) && Event.Target)
		{
			// Searched from the newest back, so the latest matching number takes the damage.
			// Target, type, slot and copy flags must agree, and the new hit must show within the
			// window: 0.5 s for pure damage, 0.35 s for the rest.
			auto Merge = std::find_if(FloatingHits.rbegin(), FloatingHits.rend(), [&](const FVornFloatingHit& Hit) {
				return Hit.TargetRef.Get() == Event.Target.Get() && Hit.Event.Type == Event.Type && Hit.Event.Slot == Event.Slot &&
					(Hit.Event.Flags & CopyFlags) == (Event.Flags & CopyFlags) && !(Hit.Event.Flags & NoMergeFlags) &&
					Show - Hit.ShowTime <= Window && Now - Hit.ShowTime < 0.55f;
			});
			if (Merge != FloatingHits.rend())
			{
				Merge->Total += Event.Amount;
				Merge->Hits += 1;
				Merge->Location = Event.Location;
				// Moves the show time forward so that steady damage keeps feeding one number.
				// Shown at 10.0 and hit again at 10.34, it moves to 10.04, and a hit at 10.38
				// still falls in the window. The number never goes back in time.
				Merge->ShowTime = std::max(Merge->ShowTime, Now - 0.3f);
				// Leaving here also skips the sound, so a merged burst sounds once, for its first
				// hit.
				continue;
			}
		}

		// At the limit the entry added first is dropped, even if it has not faded yet.
		if (static_cast<int32>(FloatingHits.size()) >= MaxFloatingHits) FloatingHits.erase(FloatingHits.begin());
		FVornFloatingHit& Hit = FloatingHits.emplace_back();
		Hit.Event = Event;
		Hit.TargetRef = Event.Target.Get();
		Hit.Location = Event.Location;
		Hit.ShowTime = Show;
		Hit.Total = Event.Amount;

		// Only the player's own commander's hits sound, when the player wants hit markers.
		const bool bOwnCommanderHit = !(Event.Flags & FVornHitEvent::FlagVictimCopy) && (Event.Flags & FVornHitEvent::FlagByCommander) &&
			!(Event.Flags & (FVornHitEvent::FlagMiss | FVornHitEvent::FlagImmune));
		// The number is already stored at this point; only the sound is skipped.
		if (!bOwnCommanderHit || !UVornAudioLibrary::GetHitMarkers()) continue;
		int32 Sound = UVornAudioLibrary::HitConfirm;
		// A kill outranks a critical or precise hit, and both outrank the grenade, so a grenade
		// that kills plays the kill sound.
		if (Event.Flags & FVornHitEvent::FlagKill) Sound = UVornAudioLibrary::HitKill;
		else if (Event.Flags & (FVornHitEvent::FlagCritical | FVornHitEvent::FlagPrecise)) Sound = UVornAudioLibrary::HitCrit;
		else if (Event.Slot == GrenadeSlot) Sound = UVornAudioLibrary::HitGrenade;
		FTimerHandle SoundTimer;
		// The sound waits as long as the number does, so both come when the bullet would land. The
		// weak binding cancels it if the controller goes away first.
		GetWorldTimerManager().SetTimer(SoundTimer,
			FTimerDelegate::CreateWeakLambda(this, [this, Sound]() { UVornAudioLibrary::PlayHitFeedback(this, Sound, 1.f); }),
			std::max(Delay, 0.01f), false);
	}
}

void AVornPlayerController::ClientAirstrikeNotice_Implementation(EVornAirstrikeNotice Kind, int32 A, int32 B)
{
	ShowAirstrikeNotice(Kind, A, B);
}

void AVornPlayerController::ShowAirstrikeNotice(EVornAirstrikeNotice Kind, int32 A, int32 B)
{
	switch (Kind)
	{
	case EVornAirstrikeNotice::Report:
		// In a report A is the number of units hit and B the number of commanders.
		if (A <= 0)
		{
			ShowCenterMessage("ATAQUE AEREO: ninguem atingido", AirstrikeGrey, 3.5f, -1);
			UVornAudioLibrary::PlayHitFeedback(this, UVornAudioLibrary::HitWhiff, 1.f);
			return;
		}
		// A 3 and B 1 give "ATAQUE AEREO: 3 atingidos, 1 Comandante"; A 1 and B 0 give "ATAQUE
		// AEREO: 1 atingido". The inner text is a temporary that lives until the whole call ends,
		// so its pointer is valid while the outer one is built.
		ShowCenterMessage(Printf("ATAQUE AEREO: %d atingido%s%s", A, A >= 2 ? "s" : "",
							  B >= 1 ? Printf(", %d Comandante%s", B, B >= 2 ? "s" : "").c_str() : ""),
			AirstrikeGold, 3.5f, -1);
		UVornAudioLibrary::PlayHitFeedback(this, UVornAudioLibrary::HitConfirm, 1.f);
		return;
	case EVornAirstrikeNotice::Busy:
		ShowCenterMessage("Ja ha um ataque aereo do seu time no ar", AirstrikeRed, 2.f, -1);
		UVornAudioLibrary::PlayUI(this, EVornUISound::Error);
		return;
	case EVornAirstrikeNotice::NoVision:
		ShowCenterMessage("O ponto do ataque aereo precisa estar a vista do seu time", AirstrikeRed, 2.f, -1);
		UVornAudioLibrary::PlayUI(this, EVornUISound::Error);
		return;
	case EVornAirstrikeNotice::Received:
		ShowCenterMessage(A == 1 ? "Premio do Hangar: Radio de Apoio Aereo no inventario" : "Radio de Apoio Aereo no inventario", AirstrikeGold, 4.f, -1);
		UVornAudioLibrary::PlayUI(this, EVornUISound::Gold);
		return;
	}
}

void AVornPlayerController::ClientCastBlocked_Implementation(int32 AbilityIndex, EVornCastBlock Block, float Value)
{
	ShowCastBlock(AbilityIndex, Block, Value);
}

void AVornPlayerController::ShowCastBlock(int32 Slot, EVornCastBlock Block, float Value)
{
	// The value comes over the network, so one outside the enum is dropped before it is used to
	// look up a text. A dead commander's refusals stay silent.
	if (!IsEnumValue(Block) || Block == EVornCastBlock::None || Block == EVornCastBlock::Dead) return;
	// Slots from 10 up give no "not learned" message.
	if (Block == EVornCastBlock::NotLearned && Slot >= 10) return;
	// An infinite or invalid number becomes 0 so that it does not reach the text on screen.
	const FString Text = VornEnumText::GetCastBlockText(Block, std::isfinite(Value) ? Value : 0.f);
	ShowRefusal(Text, CastBlockColour, 1.f, Slot);
	VORN_LOG(LogVorn, Verbose, "Lancamento recusado: slot %d, %s", Slot, Text.c_str());
}

void AVornPlayerController::ClientRewardPopup_Implementation(FVector_NetQuantize Location, int32 Gold, EVornRewardKind Kind)
{
	AddRewardPopup(Location, Gold, Kind);
}

void AVornPlayerController::AddRewardPopup(const FVector& Location, int32 Gold, EVornRewardKind Kind)
{
	if (!IsEnumValue(Kind)) return;
	const float Now = GetRealSeconds();
	// Popups whose time has run out are cleared before the limit is tested, so a living one is
	// dropped only when the list is really full.
	std::erase_if(RewardPopups, [Now](const FVornRewardPopup& Popup) { return Popup.Time < Now - RewardPopupSeconds; });
	if (static_cast<int32>(RewardPopups.size()) >= MaxRewardPopups) RewardPopups.erase(RewardPopups.begin());
	RewardPopups.push_back({Location, Gold, Kind, Now});
	// Commander kills and assists get their popup without the coin sound, and so does a reward of
	// zero or less.
	if (Gold > 0 && Kind != EVornRewardKind::CommanderKill && Kind != EVornRewardKind::Assist) UVornAudioLibrary::PlayUI(this, EVornUISound::Gold);
	VORN_LOG(LogVorn, VeryVerbose, "Recompensa: +%d (%s) em %s", Gold, EnumToString(Kind).c_str(), Location.ToString().c_str());
}

void AVornPlayerController::ClientShopMessage_Implementation(const FString& Message)
{
	SetShopMessage(Message);
}

void AVornPlayerController::SetShopMessage(const FString& Message)
{
	ShopMessage = Message;
	ShopMessageTime = GetWorldSeconds();
	// Success is read from the first word of the message. A deal text that begins with anything
	// else would play the error sound, so the wording must keep these beginnings.
	const bool bDeal = StringUtil::StartsWithIgnoreCase(Message, "Comprou") || StringUtil::StartsWithIgnoreCase(Message, "Vendeu");
	UVornAudioLibrary::PlayUI(this, bDeal ? EVornUISound::Buy : EVornUISound::Error);
	VORN_LOG(LogVorn, Log, "Loja: %s", Message.c_str());
}

void AVornPlayerController::ClientDeathRecap_Implementation(const FVornDeathRecap& Recap)
{
	LastDeathRecap = Recap;
	// The recap and its time are set together; GetDeathRecap works out the age from this world
	// time.
	DeathRecapTime = GetWorldSeconds();
	VORN_LOG(LogVorn, Verbose, "Resumo da morte: %d fonte(s), luta de %.1f s, por %s", static_cast<int32>(Recap.Lines.size()),
		Recap.FightSeconds, Recap.KillerName.c_str());
}

bool AVornPlayerController::GetDeathRecap(FVornDeathRecap& OutRecap, float& OutAge) const
{
	// A time below -100 stands for no recap received yet. The outputs are then left untouched.
	if (DeathRecapTime < -100.f) return false;
	OutRecap = LastDeathRecap;
	OutAge = GetWorldSeconds() - DeathRecapTime;
	return true;
}

void AVornPlayerController::ClientCommanderSpawned_Implementation(AVornUnitBase* /*Commander*/)
{
	// The first selection finds the commander through the player state.
	bNewPawn = true;
}

// There is one message at a time: a new one replaces the old at once, and its time starts again
// even when the text is the same.
void AVornPlayerController::ShowCenterMessage(const FString& Text, const FLinearColor& Colour, float Duration, int32 Icon)
{
	CenterMessageText = Text;
	CenterMessageColor = Colour;
	CenterMessageTime = GetWorldSeconds();
	CenterMessageIcon = Icon;
	CenterMessageDuration = std::max(Duration, MinCenterMessageSeconds);
}

// Returns the opacity to draw with, from 0 to 1. At 0 there is nothing to show and the outputs may
// not have been written, so callers must test the result first.
float AVornPlayerController::GetCenterMessage(const AVornPlayerController* Controller, FString& OutText, FLinearColor& OutColour, int32& OutIcon, float& OutAge)
{
	if (!Controller || Controller->CenterMessageText.empty()) return 0.f;
	const float Age = Controller->GetWorldSeconds() - Controller->CenterMessageTime;
	// A negative age means the clock now reads earlier than when the message was set; it is not
	// shown then.
	if (Age < 0.f || Age >= Controller->CenterMessageDuration) return 0.f;
	OutText = Controller->CenterMessageText;
	OutColour = Controller->CenterMessageColor;
	OutIcon = Controller->CenterMessageIcon;
	OutAge = Age;
	// Full strength until the last quarter of a second, then a straight fade. A message of 2 s at
	// age 1.5 gives 2, clamped to 1; at age 1.9 it gives 0.4.
	return std::clamp((Controller->CenterMessageDuration - Age) * 4.f, 0.f, 1.f);
}
