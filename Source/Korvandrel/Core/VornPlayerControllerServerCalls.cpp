// The player's other calls to the server: items, talents, ability levels, the squad mode, turret focus
// and the debug calls. Every slot, index and number is checked before it is used; the reliable calls
// a client could flood are limited at a rate no honest player reaches.
#include "Korvandrel/Core/VornPlayerController.h"

#include "Engine/Core/StringFormat.h"
#include "Engine/Framework/CharacterMovementComponent.h"
#include "Engine/World/ActorIterator.h"
#include "Engine/World/World.h"
#include "Korvandrel/AI/VornBotController.h"
#include "Korvandrel/Core/VornGameMode.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/Core/VornTutorialGameMode.h"
#include "Korvandrel/Economy/VornEconomySubsystem.h"
#include "Korvandrel/Economy/VornInventoryComponent.h"
#include "Korvandrel/Economy/VornItemDefinition.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/Orders/VornOrderComponent.h"
#include "Korvandrel/Squad/VornSquadComponent.h"
#include "Korvandrel/Abilities/VornAirstrike.h"
#include "Korvandrel/Abilities/VornGameplayAbility.h"
#include "Korvandrel/Units/VornCommander.h"
#include "Korvandrel/Units/VornTurret.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/VornGameSettings.h"

#include <algorithm>
#include <cmath>

namespace
{
	// Talent rows and the choices of a row a commander can have at most.
	constexpr int32 MaxTalentTiers = 8;
	// Both limits are exclusive: rows 0 to 7 and options 0 to 3 pass.
	constexpr int32 MaxTalentOptions = 4;
	// Ability slots that have levels.
	constexpr int32 MaxLevelledAbilitySlot = 9;
	// Seconds between two accepted focus orders. It is much shorter than the focus itself, so a
	// player can change the target while an earlier focus still runs.
	constexpr float TurretFocusCooldown = 0.3f;
	constexpr float TurretFocusSeconds = 8.f;
	// How far from the point the debug calls look for their unit, and how hard they hit.
	constexpr double DebugDamageRadius = 900.0;
	// Narrower than the search of the damage call, which takes structures only; this one can hit
	// any kind of living unit.
	constexpr double DebugKillRadius = 600.0;
	constexpr float DebugKillDamage = 999999.f;
	constexpr float DebugCourierKillDamage = 99999.f;
	// Eight full rows of five, as the crowd call places them.
	constexpr int32 MaxDebugCrowd = 40;
	// No map reaches this far from its centre.
	constexpr double MaxDebugCoordinate = 1.0e6;
	// Longer names and texts name nothing the game knows.
	constexpr size_t MaxNameLength = 64;

	// Accepts 0 up to SlotCount - 1. The swap call gives -1 a meaning of its own and has to let it
	// through separately.
	bool IsValidSlot(int32 Slot)
	{
		return Slot >= 0 && Slot < UVornInventoryComponent::SlotCount;
	}

	// Keeps NaN and infinity out of the distance sums and the teleport. The limit itself still
	// passes, in both directions.
	bool IsDebugPoint(float X, float Y)
	{
		return std::isfinite(X) && std::isfinite(Y) && std::abs(X) <= MaxDebugCoordinate && std::abs(Y) <= MaxDebugCoordinate;
	}

	// The living unit (or structure) nearest (X, Y) horizontally, closer than Radius.
	AVornUnitBase* FindLiveUnitNear(const UWorld* World, float X, float Y, double Radius, bool bStructuresOnly)
	{
		AVornUnitBase* Best = nullptr;
		// Squared distances spare a root per unit. A radius of 600 starts at 360000; a unit 300
		// and 400 away gives 250000 and becomes the new limit. The comparison is strict, so a unit
		// exactly at the radius is not found, and of two equally near units the first one met
		// stays.
		double BestDistSq = Radius * Radius;
		for (TActorIterator<AVornUnitBase> It(World); It; ++It)
		{
			AVornUnitBase* Unit = *It;
			if (!Unit->IsAlive() || (bStructuresOnly && !Unit->IsStructure())) continue;
			const FVector Location = Unit->GetActorLocation();
			const double DistSq = (Location.X - X) * (Location.X - X) + (Location.Y - Y) * (Location.Y - Y);
			if (DistSq < BestDistSq)
			{
				Best = Unit;
				BestDistSq = DistSq;
			}
		}
		return Best;
	}

	// Source may be null, which the callers use for a hit that names no unit behind it. Unit must
	// not be null, so callers test it first.
	void DealDebugDamage(AVornUnitBase* Unit, float Amount, AVornUnitBase* Source)
	{
		FVornDamageInfo Info;
		Info.Amount = Amount;
		Info.Type = EVornDamageType::Pure;
		Info.Source = Source;
		Unit->ReceiveDamage(Info);
	}
}

// Null stands both for a missing or invalid commander and for a commander without an inventory, so
// callers need only one test.
UVornInventoryComponent* AVornPlayerController::GetCommanderInventory() const
{
	const AVornUnitBase* Commander = GetCommander();
	return IsValid(Commander) ? Commander->GetInventory() : nullptr;
}

// ---------------------------------------------------------------------------------------------------
// Talents, ability levels, items
// ---------------------------------------------------------------------------------------------------

void AVornPlayerController::ServerChooseTalent_Implementation(int32 Tier, int32 Option)
{
	// The limiter is asked before anything else, so calls with bad numbers are put to it as well.
	// The other limited calls keep the same order.
	if (!TalentWindow.Admit(GetWorldSeconds(), UVornGameSettings::Get()->MaxLimitedCallsPerSecond, 1.f)) return;
	if (Tier < 0 || Tier >= MaxTalentTiers || Option < 0 || Option >= MaxTalentOptions) return;
	if (IsTutorialFeatureLocked(this, EVornTutorialFeature::Talents))
	{
		VORN_LOG(LogVorn, Verbose, "Tutorial: talento %d/%d recusado (travado nesta parte)", Tier, Option);
		return;
	}
	AVornPlayerState* Player = GetVornPlayerState();
	if (!Player) return;
	// The client gets one text for each kind of refusal; a talent that was taken is not answered
	// here.
	if (!Player->TryChooseTalent(Tier, Option)) ClientShopMessage("Talento indisponivel (nivel, ponto ou ja escolhido)");
}

void AVornPlayerController::ServerLevelUpAbility_Implementation(int32 AbilityIndex)
{
	if (!LevelUpWindow.Admit(GetWorldSeconds(), UVornGameSettings::Get()->MaxLimitedCallsPerSecond, 1.f)) return;
	// This limit is inclusive, unlike those of the talents: slots 0 to 9 pass.
	if (AbilityIndex < 0 || AbilityIndex > MaxLevelledAbilitySlot) return;
	if (IsTutorialFeatureLocked(this, EVornTutorialFeature::LevelUp))
	{
		VORN_LOG(LogVorn, Verbose, "Tutorial: subir nivel da habilidade %d recusado (travado nesta parte)", AbilityIndex);
		return;
	}
	// No answer either way: the client tests the same rule before it sends.
	if (AVornPlayerState* Player = GetVornPlayerState()) Player->LevelUpAbility(AbilityIndex);
}

void AVornPlayerController::ServerBuyItem_Implementation(FName ItemId)
{
	// Buying, selling and swapping share this one window, so a mix of the three is limited
	// together.
	if (!ItemWindow.Admit(GetWorldSeconds(), UVornGameSettings::Get()->MaxLimitedCallsPerSecond, 1.f)) return;
	if (IsTutorialFeatureLocked(this, EVornTutorialFeature::Shop))
	{
		VORN_LOG(LogVorn, Verbose, "Tutorial: compra de %s recusada (loja travada nesta parte)",
			UVornEconomySubsystem::MakeClientItemIdText(ItemId.ToString()).c_str());
		return;
	}
	const UVornEconomySubsystem* Economy = UVornEconomySubsystem::Get(this);
	// Null for an unknown id and also when there is no economy subsystem. The test below answers
	// both, and a missing player or commander, with the same message.
	UVornItemDefinition* Item = Economy ? Economy->FindItem(ItemId) : nullptr;
	AVornPlayerState* Player = GetVornPlayerState();
	AVornUnitBase* Commander = GetCommander();
	if (!Player || !Commander || !Item)
	{
		// The id is the client's own text: cut and cleaned before it is echoed or logged.
		ClientShopMessage(Printf("Item desconhecido: %s", UVornEconomySubsystem::MakeClientItemIdText(ItemId.ToString()).c_str()));
		return;
	}
	UVornInventoryComponent* Inventory = Commander->GetInventory();
	FString Reason;
	// Without an inventory the purchase is not tried and Reason stays empty, so the general text
	// below is sent in its place.
	if (Inventory && Inventory->BuyItem(Item, Player, Reason))
		ClientShopMessage(Printf("Comprou %s", Item->DisplayName.c_str()));
	else
		ClientShopMessage(Reason.empty() ? FString("Nao foi possivel comprar") : Reason);
}

void AVornPlayerController::ServerSellItem_Implementation(int32 SlotIndex)
{
	if (!ItemWindow.Admit(GetWorldSeconds(), UVornGameSettings::Get()->MaxLimitedCallsPerSecond, 1.f)) return;
	if (!IsValidSlot(SlotIndex)) return;
	// A sale touches the inventory and the shop, so either lock is enough to refuse it.
	if (IsTutorialFeatureLocked(this, EVornTutorialFeature::Items) || IsTutorialFeatureLocked(this, EVornTutorialFeature::Shop))
	{
		VORN_LOG(LogVorn, Verbose, "Tutorial: venda do slot %d recusada (inventario ou loja travados nesta parte)", SlotIndex);
		return;
	}
	AVornPlayerState* Player = GetVornPlayerState();
	UVornInventoryComponent* Inventory = GetCommanderInventory();
	if (!Player || !Inventory) return;
	FString Reason;
	// Only a failure that gives a reason is answered; a successful sale sends no message from
	// here.
	if (!Inventory->SellItem(SlotIndex, Player, Reason) && !Reason.empty()) ClientShopMessage(Reason);
}

void AVornPlayerController::ServerSwapItems_Implementation(int32 From, int32 To)
{
	if (!ItemWindow.Admit(GetWorldSeconds(), UVornGameSettings::Get()->MaxLimitedCallsPerSecond, 1.f)) return;
	// To -1 asks for a place in the active row.
	if (!IsValidSlot(From) || (To != -1 && !IsValidSlot(To))) return;
	// The player state is only required to exist; the swap itself works on the commander's
	// inventory alone.
	UVornInventoryComponent* Inventory = GetVornPlayerState() ? GetCommanderInventory() : nullptr;
	if (!Inventory) return;
	FString Reason;
	if (!Inventory->SwapSlots(From, To, Reason) && !Reason.empty()) ClientShopMessage(Reason);
}

// ---------------------------------------------------------------------------------------------------
// Commander choice and bots
// ---------------------------------------------------------------------------------------------------

void AVornPlayerController::ServerChangeCommander_Implementation(FName CommanderName)
{
	const float Now = GetWorldSeconds();
	// The second test covers a world clock that has gone back. With a last call at 300 and the
	// time now 5, the difference of -295 alone would block changes until 301; since 5 is below
	// 300, the call goes through.
	if (Now - LastChangeCommanderTime < 1.f && Now >= LastChangeCommanderTime) return;
	// Stamped before the name and the game mode are looked at, so a refused change also uses up
	// the second.
	LastChangeCommanderTime = Now;
	if (CommanderName.ToString().size() > MaxNameLength) return;
	AVornGameMode* GameMode = AVornGameMode::Get(this);
	// The game mode decides whether a change is possible. A missing game mode and a refusal both
	// end in the message below.
	if (GameMode && GameMode->ChangeCommander(GetVornPlayerState(), CommanderName)) return;
	ClientShopMessage("So da para trocar de Comandante na preparacao");
}

void AVornPlayerController::ServerAddBot_Implementation(const FString& Team, const FString& Commander, const FString& Difficulty)
{
	if (!IsDebugCommandAllowed(this, "VornAddBot")) return;
	// These texts come from the client, so their length is tested before they are parsed or turned
	// into names.
	if (Team.size() > MaxNameLength || Commander.size() > MaxNameLength || Difficulty.size() > MaxNameLength) return;
	AVornGameMode* GameMode = AVornGameMode::Get(this);
	if (!GameMode) return;
	// Starts from the game mode's own difficulty, so there is a usable value even if parsing the
	// text sets none.
	EVornBotDifficulty BotDifficulty = GameMode->BotDifficulty;
	AVornBotController::ParseDifficulty(Difficulty, BotDifficulty);
	GameMode->SpawnBot(VornTeamUtil::ParseTeam(Team), FName(Commander), BotDifficulty, FName());
}

void AVornPlayerController::ServerDebugWeather_Implementation(bool bOn)
{
	if (!IsDebugCommandAllowed(this, "VornDebugWeather")) return;
	if (AVornGameMode* GameMode = AVornGameMode::Get(this)) GameMode->DebugSetWeather(bOn);
}

// Mode 1 gives the player the radio, mode 2 lets an enemy commander strike the caller's own
// position, and any other value strikes at Point. The caller needs a valid commander in each case.
void AVornPlayerController::ServerDebugAirstrike_Implementation(FVector Point, uint8 Mode)
{
	if (!IsDebugCommandAllowed(this, "VornDebugAirstrike")) return;
	AVornUnitBase* Own = GetCommander();
	if (!IsValid(Own)) return;
	if (Mode == 1)
	{
		if (AVornGameMode* GameMode = AVornGameMode::Get(this)) GameMode->GiveAirstrikeRadio(GetVornPlayerState(), 2);
		return;
	}
	if (Mode == 2)
	{
		const EVornTeam OwnTeam = Own->GetTeam();
		for (TActorIterator<AVornCommander> It(GetWorld()); It; ++It)
		{
			AVornCommander* Enemy = *It;
			// A commander without a team is nobody's enemy here, and a caller without a team finds
			// no enemy at all.
			if (!Enemy->IsAlive() || Enemy->GetTeam() == EVornTeam::None || OwnTeam == EVornTeam::None || Enemy->GetTeam() == OwnTeam)
				continue;
			// The first match in iterator order calls the strike, not the nearest one. The
			// function then returns, so at most one strike is asked for.
			AVornAirstrike::CallAirstrike(Enemy, Own->GetActorLocation());
			return;
		}
		VORN_LOG(LogVorn, Warning, "VornDebugAirstrike inimigo: nenhum Comandante inimigo vivo");
		return;
	}
	// Tested only now because the two modes above do not read Point. The height has to be finite
	// but has no limit.
	if (!IsDebugPoint(static_cast<float>(Point.X), static_cast<float>(Point.Y)) || !std::isfinite(Point.Z)) return;
	if (!AVornAirstrike::CallAirstrike(Own, Point)) ClientAirstrikeNotice(EVornAirstrikeNotice::Busy, 0, 0);
}

// ---------------------------------------------------------------------------------------------------
// Squad and turrets
// ---------------------------------------------------------------------------------------------------

void AVornPlayerController::ServerSetSquadMode_Implementation(uint8 Mode)
{
	// The mode arrives as a plain byte. It has to be tested before the cast and before it is used
	// as an index into the reasons below.
	if (Mode > static_cast<uint8>(EVornSquadMode::Defensive)) return;
	if (!GetVornPlayerState()) return;
	UVornSquadComponent* Squad = GetCommanderSquad();
	if (!Squad) return;
	// Indexed by the mode, so the order must match EVornSquadMode. If a mode is added and the
	// limit above raised, a text must be added here too, or the index runs past the end.
	static const char* const Reasons[] = {"Ctrl+F2", "pedido do jogador", "Ctrl+D"};
	Squad->SetSquadMode(static_cast<EVornSquadMode>(Mode), Reasons[Mode]);
}

void AVornPlayerController::ServerTurretFocus_Implementation(AVornUnitBase* Target)
{
	const float Now = GetWorldSeconds();
	AVornPlayerState* Player = GetVornPlayerState();
	AVornUnitBase* Commander = GetCommander();
	if (!Player || !IsValid(Commander) || !Commander->IsAlive()) return;
	// Only a live enemy that the player's side sees can be named.
	if (!IsValid(Target) || !Target->IsAlive() || !Commander->IsEnemyOf(Target) || !IsVisibleForHitEvent(Target, Player->GetTeam())) return;
	// Tested after the target but stamped only further down, so a call refused for its target or
	// for lack of the ability does not start the cooldown.
	if (Now - LastTurretFocusTime < TurretFocusCooldown || Commander->GetAbilityCount() == 0) return;
	// The auto-turret ability by its registered class, so that every ability deriving from it counts.
	const UClass* TurretAbility = UClass::FindClass("UGA_AutoTurret");
	// Stays false if the class is not registered, and then the order is refused. The loop stops at
	// the first slot that fits; an ability still at level 0 does not count.
	bool bHasTurretAbility = false;
	for (int32 Slot = 0; Slot < Commander->GetAbilityCount() && !bHasTurretAbility; ++Slot)
	{
		const UVornGameplayAbility* Ability = Commander->GetAbilityInSlot(Slot);
		bHasTurretAbility = TurretAbility && Ability && Ability->IsA(TurretAbility) && Commander->GetAbilityLevel(Slot) > 0;
	}
	if (!bHasTurretAbility) return;
	// From here the order counts as accepted, even if no turret turns out to be near enough.
	LastTurretFocusTime = Now;

	const float Tolerance = UVornGameSettings::Get()->AttackRangeTolerance;
	int32 Focused = 0;
	for (TActorIterator<AVornTurret> It(GetWorld()); It; ++It)
	{
		AVornTurret* Turret = *It;
		if (!Turret->IsControlledBy(Player) || !Turret->IsAlive()) continue;
		// Each turret is measured with its own range plus the tolerance. One that is too far away
		// is skipped and gets no new focus.
		if (!Turret->IsEnemyTargetWithin(Target, Turret->GetAttackRange() + Tolerance)) continue;
		Turret->SetFocusedTarget(Target, TurretFocusSeconds);
		++Focused;
	}
	VORN_LOG(LogVorn, Log, "Torreta: %s manda %d torreta(s) focar %s por %.0f s", Commander->GetName().c_str(), Focused, Target->GetName().c_str(),
		TurretFocusSeconds);
}

// ---------------------------------------------------------------------------------------------------
// Debug calls: each asks the debug gate first; their damage is Pure and goes through the damage road
// ---------------------------------------------------------------------------------------------------

AVornUnitBase* AVornPlayerController::FindDebugCommander(const FString& Word) const
{
	// Turns a word into a living commander: "eu" is the caller's own, "aliado" another one of the
	// same team, "inimigo" one of the opposing team. Other words, and a caller without a side,
	// give null.
	const AVornPlayerState* Player = GetVornPlayerState();
	const AVornGameMode* GameMode = AVornGameMode::Get(this);
	if (!Player || !GameMode) return nullptr;
	const EVornTeam Mine = Player->GetTeam();
	// Gives null for a dead or invalid commander, so the search below moves on to the next player.
	// The cast is needed because the parameter is const while callers go on to damage the result.
	auto LiveCommander = [](const AVornUnitBase* Unit) { return IsValid(Unit) && Unit->IsAlive() ? const_cast<AVornUnitBase*>(Unit) : nullptr; };
	if (StringUtil::EqualsIgnoreCase(Word, "eu")) return LiveCommander(Player->GetCommander());
	EVornTeam Team = EVornTeam::None;
	if (StringUtil::EqualsIgnoreCase(Word, "aliado")) Team = Mine;
	else if (StringUtil::EqualsIgnoreCase(Word, "inimigo"))
		Team = Mine == EVornTeam::West ? EVornTeam::East : (Mine == EVornTeam::East ? EVornTeam::West : EVornTeam::None);
	if (Team == EVornTeam::None) return nullptr;
	// The caller is left out, so "aliado" does not find the caller's own commander. The first
	// living commander in the order of the player list is returned.
	for (const AVornPlayerState* Other : GameMode->GetPlayersOfTeam(Team))
		if (Other != Player)
			if (AVornUnitBase* Commander = LiveCommander(Other->GetCommander())) return Commander;
	return nullptr;
}

void AVornPlayerController::ServerDebugAddGold_Implementation(int32 Amount)
{
	if (!IsDebugCommandAllowed(this, "VornDebugAddGold")) return;
	AVornPlayerState* Player = GetVornPlayerState();
	if (!Player) return;
	// An amount of 0 changes nothing and only logs the present total.
	if (Amount != 0) Player->AddGold(Amount, true);
	VORN_LOG(LogVorn, Log, "Debug: +%d ouro para %s (total %d)", Amount, Player->GetPlayerName().c_str(), Player->GetGold());
}

void AVornPlayerController::ServerDebugAddXP_Implementation(float Amount)
{
	if (!IsDebugCommandAllowed(this, "VornDebugAddXP")) return;
	AVornPlayerState* Player = GetVornPlayerState();
	// A NaN or infinite amount stops here, before it can get into the experience sum.
	if (!Player || !std::isfinite(Amount)) return;
	Player->AddXP(Amount);
	VORN_LOG(LogVorn, Log, "Debug: +%.0f XP para %s (nivel %d)", Amount, Player->GetPlayerName().c_str(), Player->GetPlayerLevel());
}

void AVornPlayerController::ServerDebugCommanderHealth_Implementation(float Fraction)
{
	if (!IsDebugCommandAllowed(this, "VornDebugCommanderHealth")) return;
	AVornUnitBase* Commander = GetCommander();
	if (!std::isfinite(Fraction) || !IsValid(Commander) || !Commander->IsAlive()) return;
	// Clamped to at least one percent, so a fraction of 0 asks for a sliver of health and not for
	// a death. With a maximum of 2000, a fraction of 0.25 gives 500, and 0 gives 20.
	const float Target = Commander->GetMaxHealth() * std::clamp(Fraction, 0.01f, 1.f);
	VORN_LOG(LogVorn, Log, "VornDebugCommanderHealth: %s de %.0f para %.0f%% da vida", Commander->GetName().c_str(),
		Commander->GetHealthFraction() * 100.f, Fraction * 100.f);
	const float Health = Commander->GetHealth();
	// The difference is healed or dealt as damage. For a target of 500, a commander at 300 is
	// healed by 200 and one at 800 takes 300; at exactly 500 nothing happens.
	if (Target > Health) Commander->Heal(Target - Health, nullptr);
	else if (Target < Health) DealDebugDamage(Commander, Health - Target, nullptr);
}

void AVornPlayerController::ServerDebugCommanderCrowd_Implementation(int32 Count)
{
	if (!IsDebugCommandAllowed(this, "VornDebugCommanderCrowd")) return;
	AVornUnitBase* Own = GetCommander();
	AVornGameMode* GameMode = AVornGameMode::Get(this);
	UWorld* World = GetWorld();
	if (!IsValid(Own) || !GameMode || !World) return;
	static const char* const ClassNames[] = {"Assault", "Drones", "Sniper", "Engineer", "Medic"};
	FVector Forward = Own->GetActorForwardVector();
	// Flattened so that the rows lie level, even if the commander's facing is tilted.
	Forward.Z = 0.0;
	Forward = Forward.GetSafeNormal();
	// Forward turned a quarter in the plane: (1, 0) becomes (0, 1). It needs no normalizing of its
	// own.
	const FVector Right(-Forward.Y, Forward.X, 0.0);
	const FRotator Facing = (-Forward).ToOrientationRotator();
	// A negative count becomes 0 and spawns nothing; a large one is cut to the limit.
	const int32 Wanted = std::clamp(Count, 0, MaxDebugCrowd);
	int32 Spawned = 0;
	for (int32 Index = 0; Index < Wanted; ++Index)
	{
		UClass* Class = GameMode->FindCommanderClass(FName(ClassNames[Index % 5])).Get();
		if (!Class) continue;
		// Rows of five, centred on the line ahead. Index 7 is row 1, column 2: 470 ahead and 0
		// aside. Index 5 starts the same row at 470 ahead and -340 aside.
		const FVector Spot = Own->GetActorLocation() + Forward * (300.0 + 170.0 * (Index / 5)) + Right * (170.0 * ((Index % 5) - 2));
		const FTransform Transform(Facing, Spot);
		// Spawned deferred so that AI possession can be switched off before the spawn is finished;
		// afterwards a controller could already have taken the unit.
		AVornUnitBase* Standing = World->SpawnActorDeferred<AVornUnitBase>(Class, Transform, nullptr, nullptr,
			ESpawnActorCollisionHandlingMethod::AlwaysSpawn);
		if (!Standing) continue;
		// They stand still as targets: no AI, no movement.
		Standing->AutoPossessAI = EAutoPossessAI::Disabled;
		Standing->FinishSpawning(Transform);
		if (UCharacterMovementComponent* Movement = Standing->GetCharacterMovement()) Movement->DisableMovement();
		// Counts units that really appeared, so the log can show fewer than were asked for.
		++Spawned;
	}
	VORN_LOG(LogVorn, Log, "VornDebugCommanderCrowd: %d Comandantes parados na frente de %s", Spawned, Own->GetName().c_str());
}

void AVornPlayerController::ServerDebugCommanderKill_Implementation(const FString& KillerWho, const FString& VictimWho)
{
	if (!IsDebugCommandAllowed(this, "VornDebugCommanderKill")) return;
	if (!AVornGameMode::Get(this) || !GetVornPlayerState()) return;
	// The victim is found first because the killer has to be checked against it.
	AVornUnitBase* Victim = FindDebugCommander(VictimWho);
	if (!Victim)
	{
		VORN_LOG(LogVorn, Warning, "VornDebugCommanderKill: nenhuma vitima viva para '%s'", VictimWho.c_str());
		return;
	}
	AVornUnitBase* Killer = nullptr;
	if (StringUtil::EqualsIgnoreCase(KillerWho, "bunker"))
	{
		// The victim first takes one point from the caller's own commander; the killing hit below
		// then arrives without a source. For "nada" there is no such first hit.
		if (AVornUnitBase* Own = GetCommander()) DealDebugDamage(Victim, 1.f, Own);
	}
	else if (!StringUtil::EqualsIgnoreCase(KillerWho, "nada"))
	{
		// Any other word must name a living commander who is an enemy of the victim, otherwise
		// nobody is hurt.
		Killer = FindDebugCommander(KillerWho);
		if (!Killer || !Killer->IsEnemyOf(Victim))
		{
			VORN_LOG(LogVorn, Warning, "VornDebugCommanderKill: nenhum assassino inimigo da vitima para '%s'", KillerWho.c_str());
			return;
		}
	}
	// Without a killer the log shows the word that was given, such as "bunker" or "nada".
	VORN_LOG(LogVorn, Log, "VornDebugCommanderKill: %s -> %s", Killer ? Killer->GetName().c_str() : KillerWho.c_str(), Victim->GetName().c_str());
	DealDebugDamage(Victim, DebugKillDamage, Killer);
}

void AVornPlayerController::ServerDebugDamageAt_Implementation(float X, float Y, float Fraction)
{
	if (!IsDebugCommandAllowed(this, "VornDebugDamageAt")) return;
	if (!IsDebugPoint(X, Y) || !std::isfinite(Fraction)) return;
	AVornUnitBase* Unit = FindLiveUnitNear(GetWorld(), X, Y, DebugDamageRadius, true);
	if (!Unit) return;
	// This call only lowers health. A structure at 900 of 1000 with a fraction of 0.5 takes 400;
	// one already at 300 gives -200 and is left alone.
	const float Damage = Unit->GetHealth() - Unit->GetMaxHealth() * std::clamp(Fraction, 0.01f, 1.f);
	VORN_LOG(LogVorn, Log, "VornDebugDamageAt: %s para %.0f%% da vida", Unit->GetName().c_str(), Fraction * 100.f);
	if (Damage > 0.f) DealDebugDamage(Unit, Damage, nullptr);
}

void AVornPlayerController::ServerDebugKillAt_Implementation(float X, float Y)
{
	if (!IsDebugCommandAllowed(this, "VornDebugKillAt")) return;
	if (!IsDebugPoint(X, Y)) return;
	// Searches among units as well as structures, on either side, so the nearest one may be the
	// player's own.
	AVornUnitBase* Unit = FindLiveUnitNear(GetWorld(), X, Y, DebugKillRadius, false);
	if (!Unit) return;
	VORN_LOG(LogVorn, Log, "VornDebugKillAt: %s", Unit->GetName().c_str());
	DealDebugDamage(Unit, DebugKillDamage, nullptr);
}

void AVornPlayerController::ServerDebugKillCourier_Implementation()
{
	if (!IsDebugCommandAllowed(this, "VornDebugKillCourier")) return;
	AVornPlayerState* Player = GetVornPlayerState();
	// A missing player state and a player without a courier both end as null, which the test below
	// catches.
	AVornUnitBase* Courier = Player ? Player->GetCourier() : nullptr;
	if (IsValid(Courier)) DealDebugDamage(Courier, DebugCourierKillDamage, nullptr);
}

void AVornPlayerController::ServerDebugTeleport_Implementation(float X, float Y)
{
	if (!IsDebugCommandAllowed(this, "VornDebugTeleport")) return;
	AVornUnitBase* Commander = GetCommander();
	// The point is tested before the orders are cleared, so a refused teleport leaves them
	// untouched.
	if (!IsDebugPoint(X, Y) || !IsValid(Commander)) return;
	// Orders given at the old place would still be there after the jump, and the commander could
	// walk off to finish them.
	if (UVornOrderComponent* Orders = Commander->GetOrderComponent()) Orders->ClearOrders();
	// Only X and Y come from the call. The commander keeps the present height and facing, and the
	// ground at the new point is not looked up here.
	Commander->TeleportTo(FVector(X, Y, Commander->GetActorLocation().Z), Commander->GetActorRotation(), false, true);
	VORN_LOG(LogVorn, Log, "Debug: Comandante teleportado para (%.0f, %.0f)", X, Y);
}
