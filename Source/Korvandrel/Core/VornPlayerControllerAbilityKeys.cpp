// Ability and item keys: Ctrl levels the ability; otherwise the key explains why the cast cannot happen,
// opens the targeting (casting at the cursor at once in the quick-cast modes) or sends the cast of an
// ability without target. Casts go to the commander alone and the server tests them again.
#include "Korvandrel/Core/VornPlayerController.h"

#include "Engine/Core/StringFormat.h"
#include "Korvandrel/Abilities/Engineer/VornEngineerAbilities.h"
#include "Korvandrel/Abilities/VornGameplayAbility.h"
#include "Korvandrel/Core/VornInterfaceOptions.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/Core/VornTutorialGameMode.h"
#include "Korvandrel/Economy/VornInventoryComponent.h"
#include "Korvandrel/Economy/VornItemDefinition.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/Units/VornUnitBase.h"

namespace
{
	const FLinearColor RefusalColour(1.f, 0.45f, 0.3f, 1.f);
	const FLinearColor PassiveItemColour(0.75f, 0.88f, 1.f, 1.f);
	// Item keys 0 to 5 share the slot numbering of the abilities: item 0 is slot 10 and item 5 is
	// slot 15. The same ability lookup, block test and cast order then serve both kinds of key.
	constexpr int32 FirstItemSlot = 10;
	constexpr int32 UltimateSlot = 3;
	constexpr int32 TeleportSlot = 5;

	const char* GetKeyLetter(int32 Slot)
	{
		static const char* const Letters[] = {"Q", "W", "E", "R"};
		// UltimateSlot doubles as the last index of Letters, so raising it without adding letters
		// would read past the end of the array.
		return Slot >= 0 && Slot <= UltimateSlot ? Letters[Slot] : "?";
	}
}

const UVornGameplayAbility* AVornPlayerController::GetCommanderAbility(int32 Slot) const
{
	const AVornUnitBase* Commander = GetCommander();
	return Commander ? Commander->GetAbilityInSlot(Slot) : nullptr;
}

// Builds a cast order for the commander alone, with the slot in AbilityIndex. Casts without a
// target pass a null Target and the commander's own position. Without a commander nothing is sent.
void AVornPlayerController::SendCommanderCast(int32 Slot, AVornUnitBase* Target, const FVector& Location, bool bQueue)
{
	AVornUnitBase* Commander = GetCommander();
	if (!Commander) return;
	FVornOrder Order;
	Order.Type = EVornOrderType::CastAbility;
	Order.TargetActor = Target;
	Order.TargetLocation = Location;
	Order.AbilityIndex = Slot;
	ServerIssueOrder(TArray<AVornUnitBase*>{Commander}, Order, bQueue);
}

// An empty result means the level-up may be requested; any other text is the reason to show. The
// player state decides, and the numbers only serve to word its refusal.
FString AVornPlayerController::GetLevelUpRefusalText(const AVornPlayerState* Player, int32 Slot) const
{
	const AVornUnitBase* Commander = Player ? Player->GetCommander() : nullptr;
	if (!Player) return GetLevelUpRefusalTextFor(false, Slot, 0, 0, 0);
	if (Player->CanLevelUpAbility(Slot)) return FString();
	// Only slots 0 to 3 have a rank to read. For other slots the 0 is harmless, since
	// GetLevelUpRefusalTextFor turns them away before it looks at the rank.
	const int32 Rank = Commander && Slot >= 0 && Slot <= UltimateSlot ? Commander->GetAbilityLevel(Slot) : 0;
	const FString Text = GetLevelUpRefusalTextFor(Commander != nullptr, Slot, Player->GetPlayerLevel(), Rank, Player->GetAbilityPoints());
	// The player state's rule says no where the numbers say yes.
	return Text.empty() ? FString("Nao da para subir esta habilidade agora") : Text;
}

// Works from plain numbers, and the order of the tests picks the reason shown: no levels, then no
// points, then maximum rank, then commander level. An empty text means that none of these numbers
// forbids the step.
FString AVornPlayerController::GetLevelUpRefusalTextFor(bool bHasCommander, int32 Slot, int32 Level, int32 Rank, int32 Points)
{
	if (!bHasCommander || Slot < 0 || Slot > UltimateSlot) return "Esta habilidade nao tem niveis";
	if (Points <= 0) return "Sem ponto de habilidade (ganha 1 a cada nivel)";
	if (Slot < UltimateSlot)
	{
		if (Rank >= 4) return Printf("%s ja esta no nivel maximo", GetKeyLetter(Slot));
		// Rank is the current one, so the next rank needs commander level 2 * Rank + 1: ranks 1 to
		// 4 open at levels 1, 3, 5 and 7.
		if (Level < 2 * Rank + 1) return Printf("%s nivel %d so no nivel %d do Comandante", GetKeyLetter(Slot), Rank + 1, 2 * Rank + 1);
		return FString();
	}
	if (Rank >= 3) return "R ja esta no nivel maximo";
	// The ultimate's ranks 1 to 3 open at commander levels 6, 12 and 18.
	if (Level < 6 * Rank + 6) return Printf("R nivel %d so no nivel %d do Comandante", Rank + 1, 6 * Rank + 6);
	return FString();
}

void AVornPlayerController::OnAbilityKeyPressed(int32 Slot)
{
	const AVornPlayerState* Player = GetVornPlayerState();
	AVornUnitBase* Commander = GetCommander();
	if (!Player || !Commander) return;

	// Each path in this branch returns, so a press with Ctrl held never casts. It comes before the
	// alive and passive tests below, so those do not stop a level-up.
	if (IsCtrlDown())
	{
		// The D teleport has no levels to learn.
		if (Slot == TeleportSlot || !CheckTutorialFeature(EVornTutorialFeature::LevelUp)) return;
		const FString Text = GetLevelUpRefusalText(Player, Slot);
		if (Text.empty())
		{
			ServerLevelUpAbility(Slot);
			return;
		}
		ShowRefusal(Text, RefusalColour, 1.6f, Slot);
		VORN_LOG(LogVorn, Verbose, "Ctrl + habilidade %d: %s", Slot, Text.c_str());
		return;
	}

	const UVornGameplayAbility* Ability = Commander->GetAbilityInSlot(Slot);
	// These cases end silently; only a block reported by GetCastBlock gets a message.
	if (!Commander->IsAlive() || !Ability || Ability->bPassive) return;
	float Value = 0.f;
	const EVornCastBlock Block = Commander->GetCastBlock(Slot, Value, 0.f);
	if (Block != EVornCastBlock::None)
	{
		const int32 Turrets = static_cast<int32>(GetOwnTurrets().size());
		// Only a cooldown or energy block opens the turret aiming, and only with at least one
		// turret standing. Any other block shows its reason.
		if (Ability->IsA<UGA_AutoTurret>() && (Block == EVornCastBlock::Cooldown || Block == EVornCastBlock::Energy) && Turrets > 0)
		{
			// A turret ability that cannot build now still aims the turrets that stand.
			SetPendingCommand(EVornPendingCommand::TurretTarget, Slot);
			VORN_LOG(LogVorn, Verbose, "Torreta: mira do alvo aberta (%d torreta(s))", Turrets);
		}
		else
			ShowCastBlock(Slot, Block, Value);
		return;
	}
	if (Ability->Targeting != EVornTargeting::NoTarget)
	{
		// This must come before the quick cast, because QuickCastPendingAbility refuses unless
		// this slot's ability is pending.
		SetPendingCommand(EVornPendingCommand::Ability, Slot);
		switch (VornInterfaceOptions::GetQuickCast())
		{
		// The result is ignored on purpose of the flow: when the quick cast returns false, the
		// targeting stays open for a normal click.
		case 1: QuickCastPendingAbility(Slot); break;
		// Mode 2 casts on release. Pressing a second targeted ability while the first key is down
		// overwrites the slot, so releasing the first key then does nothing.
		case 2: HeldQuickCastSlot = Slot; break;
		default: break;
		}
		return;
	}
	SendCommanderCast(Slot, nullptr, Commander->GetActorLocation(), IsQueueModifierDown());
}

void AVornPlayerController::OnAbilityKeyReleased(int32 Slot)
{
	if (Slot != HeldQuickCastSlot) return;
	HeldQuickCastSlot = -1;
	// The mode is read again: if it changed while the key was down, the release casts nothing and
	// the targeting stays open.
	if (VornInterfaceOptions::GetQuickCast() == 2) QuickCastPendingAbility(Slot);
}

// Returns true once the cast has been handed to HandleAbilityTargetClick. Each false return comes
// before the pending command is cleared, so the targeting survives a failed attempt.
bool AVornPlayerController::QuickCastPendingAbility(int32 Slot)
{
	const UVornGameplayAbility* Ability = GetCommanderAbility(Slot);
	if (PendingCommand != EVornPendingCommand::Ability || PendingAbilityIndex != Slot || !Ability) return false;
	FVector Point;
	if (!GetCursorGroundPoint(Point)) return false;
	FVector Ground;
	// With a simulated cursor no unit is picked here, and the ground point alone describes the
	// aim.
	AVornUnitBase* Unit = IsSimulatedCursorActive() ? nullptr : GetUnitUnderCursor(Ground);
	// For abilities that target allies, the search around the point has the last word on the unit,
	// even over one found under the cursor.
	if (Ability->TargetsAllies()) Unit = FindAbilityTargetNear(Ability, Unit, Point);
	if (Ability->Targeting == EVornTargeting::Unit && !Unit) return false;
	SetPendingCommand(EVornPendingCommand::None, -1);
	HandleAbilityTargetClick(Slot, Unit, Point, IsQueueModifierDown());
	const FString UnitText = Unit ? Printf(" (%s)", Unit->GetName().c_str()) : FString();
	VORN_LOG(LogVorn, Verbose, "Lancamento rapido: habilidade %d em %s%s", Slot, Point.ToString().c_str(), UnitText.c_str());
	return true;
}

void AVornPlayerController::OnItemKey(int32 Slot)
{
	AVornUnitBase* Commander = GetCommander();
	if (!GetVornPlayerState() || !Commander || !Commander->IsAlive() || Slot < 0 || Slot > 5) return;
	if (!CheckTutorialFeature(EVornTutorialFeature::Items)) return;
	const int32 Index = Slot + FirstItemSlot;
	// An ability at level 0 counts as absent here and falls through to the passive-item message.
	if (const UVornGameplayAbility* Ability = Commander->GetAbilityInSlot(Index); Ability && Commander->GetAbilityLevel(Index) > 0)
	{
		float Value = 0.f;
		const EVornCastBlock Block = Commander->GetCastBlock(Index, Value, 0.f);
		if (Block != EVornCastBlock::None)
			ShowCastBlock(Index, Block, Value);
		// Items have no quick cast.
		else if (Ability->Targeting != EVornTargeting::NoTarget)
			SetPendingCommand(EVornPendingCommand::Ability, Index);
		else
			SendCommanderCast(Index, nullptr, Commander->GetActorLocation(), IsQueueModifierDown());
		return;
	}
	const UVornInventoryComponent* Inventory = GetCommanderInventory();
	const UVornItemDefinition* Item = Inventory ? Inventory->GetItem(Slot) : nullptr;
	// An empty slot stays silent, and so does an item that has an active ability, since calling
	// that one passive would be untrue.
	if (!Item || Item->ActiveAbility) return;
	ShowCenterMessage(Printf("%s e passivo: o bonus ja esta valendo, nao precisa apertar", Item->DisplayName.c_str()), PassiveItemColour, 2.2f, -1);
}
