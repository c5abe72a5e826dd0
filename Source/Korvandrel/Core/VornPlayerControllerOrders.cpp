// Orders: the client builds one order for the selection and sends it with ServerIssueOrder; the server
// checks the call, then each unit, and hands each unit its own copy. Dig lines are cut into segments.
#include "Korvandrel/Core/VornPlayerController.h"

#include "Engine/Core/StringFormat.h"
#include "Engine/World/ActorIterator.h"
#include "Engine/World/World.h"
#include "Korvandrel/Core/VornGameMode.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/Core/VornTutorialGameMode.h"
#include "Korvandrel/FX/VornAudioLibrary.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/Map/VornTrenchRules.h"
#include "Korvandrel/Map/VornTrenchSegment.h"
#include "Korvandrel/Orders/VornOrderComponent.h"
#include "Korvandrel/Squad/VornSquadComponent.h"
#include "Korvandrel/Units/VornCourierDrone.h"
#include "Korvandrel/Units/VornReconDrone.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/VornGameSettings.h"

#include <algorithm>
#include <cmath>

namespace
{
	// Ability slots 0 to 9 and the active inventory slots 10 to 15.
	constexpr int32 MaxOrderAbilityIndex = 15;
	// Handed to GetCastBlock for casts that start at once; casts waiting in a queue skip that
	// check.
	constexpr float CastCooldownTolerance = 0.1f;
	// Wait before ReselectCommanderTime falls due after an order to a selection other than the
	// commander alone. The pick-up order in HandleCommandClick sets that time without this wait.
	constexpr float ReselectDelaySeconds = 0.6f;
	const FLinearColor JammedColour(0.75f, 0.55f, 1.f, 1.f);
	const FLinearColor SquadColour(1.f, 0.78f, 0.3f, 1.f);


	bool IsLiveCommander(const AVornUnitBase* Commander)
	{
		return IsValid(Commander) && Commander->AcceptsOrders();
	}

	// Height is ignored, and the result is squared, so callers compare it with a squared distance:
	// a reach of 50 is tested as 2500.
	double HorizontalDistSquared(const FVector& A, const FVector& B)
	{
		const double DX = A.X - B.X, DY = A.Y - B.Y;
		return DX * DX + DY * DY;
	}

	// The order as one unit carries it out: an unseen enemy loses its target, an attack the unit
	// cannot make becomes a walk to the target.
	FVornOrder AdjustOrderForUnit(const FVornOrder& Order, const AVornUnitBase* Unit, AVornUnitBase* TargetUnit)
	{
		FVornOrder Copy = Order;
		if (TargetUnit && Unit->IsEnemyOf(TargetUnit) && !Unit->CanSee(TargetUnit))
		{
			// Dropping the target keeps the unit from following an enemy it can't see.
			// TargetLocation stays as the order gave it, so an attack becomes an attack-move to
			// that point.
			Copy.TargetActor = nullptr;
			if (Copy.Type == EVornOrderType::Attack) Copy.Type = EVornOrderType::AttackMove;
			return Copy;
		}
		if (Copy.Type != EVornOrderType::Attack) return Copy;
		// TargetUnit can be used unchecked from here on: ServerIssueOrder has already dropped
		// attacks without a living target unit. The location is taken afresh from the target,
		// replacing the one the client sent.
		if (Unit->Stats.AttackDamage <= 0.f)
		{
			Copy.Type = EVornOrderType::MoveNoAttack;
			Copy.TargetLocation = TargetUnit->GetActorLocation();
			Copy.TargetActor = nullptr;
		}
		else if (!Unit->CanAttackUnit(TargetUnit))
		{
			Copy.Type = EVornOrderType::AttackMove;
			Copy.TargetLocation = TargetUnit->GetActorLocation();
			Copy.TargetActor = nullptr;
		}
		return Copy;
	}
}

// ---------------------------------------------------------------------------------------------------
// Client half
// ---------------------------------------------------------------------------------------------------

bool AVornPlayerController::IsSelectionJammed() const
{
	const AVornPlayerState* Player = GetVornPlayerState();
	const TArray<AVornUnitBase*> Selected = GetSelectedUnits();
	// One jammed unit of the player's own is enough; other players' units in the selection don't
	// count.
	return Player && std::any_of(Selected.begin(), Selected.end(),
		[Player](const AVornUnitBase* Unit) { return IsValid(Unit) && Unit->IsControlledBy(Player) && Unit->IsOrderJammed(); });
}

bool AVornPlayerController::IsSelectionOnlyCommander() const
{
	const TArray<AVornUnitBase*> Selected = GetSelectedUnits();
	return Selected.size() == 1 && Selected[0] == GetCommander();
}

// A dead commander counts as absent even when he is in the list, so soldiers ordered along with
// him are treated as ordered alone.
bool AVornPlayerController::UnitsIncludeCommander(const TArray<AVornUnitBase*>& Units) const
{
	AVornUnitBase* Commander = GetCommander();
	return IsLiveCommander(Commander) && std::find(Units.begin(), Units.end(), Commander) != Units.end();
}

TArray<AVornUnitBase*> AVornPlayerController::GetOrderUnits() const
{
	TArray<AVornUnitBase*> Units = GetControllableSelection();
	// A jammed selection stays empty instead of falling back to the commander. Otherwise a click
	// meant for a jammed drone would send the commander walking, and IssueOrderToSelection could
	// not show its jammer message.
	if (!Units.empty() || IsSelectionJammed()) return Units;
	if (AVornUnitBase* Commander = GetCommander(); IsLiveCommander(Commander)) Units.push_back(Commander);
	return Units;
}

UVornSquadComponent* AVornPlayerController::GetCommanderSquad() const
{
	const AVornUnitBase* Commander = GetCommander();
	return IsValid(Commander) ? Commander->FindComponentByClass<UVornSquadComponent>() : nullptr;
}

// Foretells on the client what ServerIssueOrder will do: soldiers ordered without their commander
// leave the escort. It shows a message and changes no mode.
void AVornPlayerController::ShowFreeModeHint(const TArray<AVornUnitBase*>& Units)
{
	const UVornSquadComponent* Squad = GetCommanderSquad();
	if (!Squad || UnitsIncludeCommander(Units)) return;
	const bool bLeavesEscort = std::any_of(Units.begin(), Units.end(), [Squad](const AVornUnitBase* Unit) {
		return IsValid(Unit) && Unit->GetUnitKind() == EVornUnitKind::SquadSoldier && Squad->GetMode(Unit) != EVornSquadMode::Free;
	});
	if (bLeavesEscort) ShowCenterMessage("Esquadrao em modo Livre: Ctrl+F2 volta a escolta", SquadColour, 2.5f, -1);
}

// Unit is read without a check, so callers pass valid units; IssueDigOrders tests IsValid before
// it asks.
bool AVornPlayerController::IsDigger(const AVornUnitBase* Unit)
{
	const EVornUnitKind Kind = Unit->GetUnitKind();
	return Kind != EVornUnitKind::Drone && Kind != EVornUnitKind::Structure && Kind != EVornUnitKind::Ancient;
}

// True means the order was sent, not that the server accepted it. Callers use it to decide whether
// to draw the click marker.
bool AVornPlayerController::IssueOrderToSelection(const FVornOrder& Order, bool bQueue)
{
	TArray<AVornUnitBase*> Units = GetOrderUnits();
	if (Units.empty())
	{
		if (IsSelectionJammed())
		{
			ShowCenterMessage("Drone sob jammer: sem controle por enquanto", JammedColour, 1.5f, -1);
			UVornAudioLibrary::PlayUI(this, EVornUISound::Error);
		}
		return false;
	}
	if (Order.Type == EVornOrderType::None) return false;
	if (Order.Type == EVornOrderType::Dig)
	{
		std::erase_if(Units, [](const AVornUnitBase* Unit) { return !IsDigger(Unit); });
		AVornUnitBase* Commander = GetCommander();
		// With only drones or structures selected nobody is left to dig, so a live commander takes
		// the job.
		if (Units.empty() && IsLiveCommander(Commander)) Units.push_back(Commander);
		if (Units.empty()) return false;
		// A commander digging alone brings the soldiers escorting him.
		if (const UVornSquadComponent* Squad = GetCommanderSquad(); Squad && Units.size() == 1 && Units[0] == Commander)
			for (AVornUnitBase* Soldier : Squad->GetSoldiers())
				if (IsValid(Soldier) && Soldier->AcceptsOrders() && Squad->GetMode(Soldier) == EVornSquadMode::Escort &&
					HorizontalDistSquared(Soldier->GetActorLocation(), Commander->GetActorLocation()) <= Squad->LeashDistance * Squad->LeashDistance)
					Units.push_back(Soldier);
	}
	// Asked before sending, while the soldiers still have the mode they held before this order.
	ShowFreeModeHint(Units);
	ServerIssueOrder(Units, Order, bQueue);
	if (!IsSelectionOnlyCommander()) ReselectCommanderTime = GetWorldSeconds() + ReselectDelaySeconds;
	return true;
}

// Reaches the squad without touching the selection: living soldiers come from the player state,
// recon drones from a search of the world. No commander reselect is scheduled.
bool AVornPlayerController::IssueOrderToSquad(const FVornOrder& Order, bool bQueue)
{
	const AVornPlayerState* Player = GetVornPlayerState();
	if (!Player || Order.Type == EVornOrderType::None) return false;
	TArray<AVornUnitBase*> Units;
	for (AVornUnitBase* Soldier : Player->GetSquad())
		if (IsValid(Soldier) && Soldier->AcceptsOrders()) Units.push_back(Soldier);
	for (TActorIterator<AVornReconDrone> It(GetWorld()); It; ++It)
		if (It->IsControlledBy(Player) && It->AcceptsOrders()) Units.push_back(*It);
	if (Units.empty())
	{
		ShowCenterMessage("Esquadrao sem soldados vivos", SquadColour, 1.2f, -1);
		return false;
	}
	VORN_LOG(LogVorn, Verbose, "Alt + clique direito: ordem EVornOrderType::%s ao esquadrao (%d unidades)", EnumToString(Order.Type).c_str(),
		static_cast<int32>(Units.size()));
	ShowFreeModeHint(Units);
	ServerIssueOrder(Units, Order, bQueue);
	return true;
}

void AVornPlayerController::HandleCommandClick(AVornUnitBase* UnitUnderCursor, const FVector& GroundPoint, AActor* IntelCase, bool bQueue, bool bAlt)
{
	// An intel case outranks whatever unit is under the cursor, and the order goes to the
	// commander alone, whatever is selected and even with Alt held.
	if (IntelCase)
	{
		AVornUnitBase* Commander = GetCommander();
		if (!IsLiveCommander(Commander)) return;
		FVornOrder Order;
		Order.Type = EVornOrderType::PickUp;
		Order.TargetActor = IntelCase;
		Order.TargetLocation = IntelCase->GetActorLocation();
		ServerIssueOrder(TArray<AVornUnitBase*>{Commander}, Order, bQueue);
		SetClickMarker(Order.TargetLocation, false);
		if (!IsSelectionOnlyCommander()) ReselectCommanderTime = GetWorldSeconds();
		return;
	}
	const EVornTeam MyTeam = GetTeam();
	// Both sides need a real team. A unit of team None is never an enemy here, so clicking it
	// gives a move.
	const bool bEnemy = UnitUnderCursor && MyTeam != EVornTeam::None && UnitUnderCursor->GetTeam() != EVornTeam::None &&
		UnitUnderCursor->GetTeam() != MyTeam;
	FVornOrder Order;
	if (bEnemy)
	{
		Order.Type = EVornOrderType::Attack;
		Order.TargetActor = UnitUnderCursor;
		Order.TargetLocation = UnitUnderCursor->GetActorLocation();
	}
	else
	{
		Order.Type = EVornOrderType::Move;
		// Clicking a unit that isn't an enemy walks to where it stood at the click. No TargetActor
		// is set, so the order doesn't follow it.
		Order.TargetLocation = UnitUnderCursor ? UnitUnderCursor->GetActorLocation() : GroundPoint;
	}
	const bool bSent = bAlt ? IssueOrderToSquad(Order, bQueue) : IssueOrderToSelection(Order, bQueue);
	if (bSent) SetClickMarker(Order.TargetLocation, bEnemy);
}

bool AVornPlayerController::IssueDigLine(const FVector& Start, const FVector& End, bool bQueue)
{
	FVornOrder Order;
	Order.Type = EVornOrderType::Dig;
	Order.TargetLocation = Start;
	// 2500 is 50 squared. A drag of 30 gives 900 and counts as a click: the line becomes one
	// segment long, along +X. A drag of 50 or more keeps its own end.
	Order.TargetLocationEnd =
		HorizontalDistSquared(Start, End) >= 2500.0 ? End : FVector(Start.X + DigSegmentLength, Start.Y, Start.Z);
	if (!IssueOrderToSelection(Order, bQueue)) return false;
	SetClickMarker(Start, false);
	return true;
}

void AVornPlayerController::SetClickMarker(const FVector& Location, bool bAttack)
{
	ClickMarkerLocation = Location;
	bClickMarkerAttack = bAttack;
	ClickMarkerTime = GetWorldSeconds();
}

// Strength fades in a straight line from 1 to 0: a quarter of the way through ClickMarkerSeconds
// it is 0.75. At 0 the out parameters are left untouched, so callers must test the result first. A
// negative age, with the marker's time ahead of the clock, also gives 0.
float AVornPlayerController::GetClickMarker(FVector& OutLocation, bool& bOutAttack) const
{
	const float Age = GetWorldSeconds() - ClickMarkerTime;
	if (Age < 0.f || Age >= ClickMarkerSeconds) return 0.f;
	OutLocation = ClickMarkerLocation;
	bOutAttack = bClickMarkerAttack;
	return 1.f - Age / ClickMarkerSeconds;
}

// Case doesn't matter, and "Hold" stands for HoldPosition. Unknown text gives None, which the
// issuing methods refuse; so do Attack, Dig, PickUp and CastAbility, which are not in the table.
EVornOrderType AVornPlayerController::ParseOrderType(const FString& Text)
{
	struct FName_ { const char* Text; EVornOrderType Type; };
	static constexpr FName_ Names[] = {{"Move", EVornOrderType::Move}, {"MoveNoAttack", EVornOrderType::MoveNoAttack},
		{"AttackMove", EVornOrderType::AttackMove}, {"Stop", EVornOrderType::Stop}, {"Hold", EVornOrderType::HoldPosition}};
	for (const FName_& Name : Names)
		if (StringUtil::EqualsIgnoreCase(Text, Name.Text)) return Name.Type;
	return EVornOrderType::None;
}

// ---------------------------------------------------------------------------------------------------
// Server half
// ---------------------------------------------------------------------------------------------------

void AVornPlayerController::ServerIssueOrder_Implementation(const TArray<AVornUnitBase*>& Units, const FVornOrder& Order, bool bQueue)
{
	if (!HasAuthority()) return;
	const UVornGameSettings* Settings = UVornGameSettings::Get();

	// Every call counts against the window, also the ones dropped below.
	const float Now = GetWorldSeconds();
	// The second test opens a new window if the clock has gone back; otherwise the old start time
	// would hold the count until the clock caught up.
	if (Now - OrderWindowStart >= 1.f || Now < OrderWindowStart)
	{
		OrderWindowStart = Now;
		OrderWindowCount = 0;
	}
	// The count stops one above the limit, so a flood can't overflow it. With a limit of 10, calls
	// 1 to 10 pass, the 11th raises the count to 11 and is dropped, and later ones in that window
	// find it still at 11.
	if (OrderWindowCount <= Settings->MaxOrdersPerSecond) ++OrderWindowCount;
	if (OrderWindowCount > Settings->MaxOrdersPerSecond) return;
	// An oversized list drops the whole call; it isn't cut down to the limit.
	if (static_cast<int32>(Units.size()) > Settings->MaxUnitsPerOrder) return;

	AVornPlayerState* Player = GetVornPlayerState();
	if (!Player) return;
	// The type comes from the client, so a number that names no enum value is refused before
	// anything branches on it.
	if (Order.Type == EVornOrderType::None || !IsEnumValue(Order.Type)) return;
	// NaN must not reach GetDigSegmentCentres, where the line's length is converted to an integer;
	// that conversion is undefined for NaN.
	if (Order.TargetLocation.ContainsNaN() || Order.TargetLocationEnd.ContainsNaN()) return;
	if (Order.Type == EVornOrderType::CastAbility && (Order.AbilityIndex < 0 || Order.AbilityIndex > MaxOrderAbilityIndex)) return;

	AVornUnitBase* TargetUnit = Cast<AVornUnitBase>(Order.TargetActor.Get());
	// AdjustOrderForUnit relies on this when it reads the target's location for an attack.
	if (Order.Type == EVornOrderType::Attack && (!TargetUnit || TargetUnit->bIsDead)) return;

	if (Order.Type == EVornOrderType::Dig)
	{
		if (IsTutorialFeatureLocked(this, EVornTutorialFeature::Dig))
		{
			VORN_LOG(LogVorn, Verbose, "Tutorial: trincheira recusada (travada nesta parte)");
			return;
		}
		IssueDigOrders(Units, Order, bQueue);
		return;
	}

	UVornSquadComponent* Squad = GetCommanderSquad();
	const bool bWithCommander = UnitsIncludeCommander(Units);
	for (AVornUnitBase* Unit : Units)
	{
		// Ownership first: nothing below may touch another player's unit.
		if (!IsValid(Unit) || Unit->IsActorBeingDestroyed() || !Unit->IsControlledBy(Player) || !Unit->AcceptsOrders()) continue;
		UVornOrderComponent* Orders = Unit->GetOrderComponent();
		if (!Orders) continue;

		if (Order.Type == EVornOrderType::CastAbility)
		{
			// A queued cast on an idle unit with an empty queue starts at once, so it is checked
			// like an unqueued one. A cast that really waits isn't checked here, as cooldowns may
			// have changed by its turn.
			const bool bStartsNow = !bQueue || (Orders->GetCurrentOrderType() == EVornOrderType::None && Orders->GetOrderQueue().empty());
			float Value = 0.f;
			const EVornCastBlock Block = bStartsNow ? Unit->GetCastBlock(Order.AbilityIndex, Value, CastCooldownTolerance) : EVornCastBlock::None;
			if (Block != EVornCastBlock::None)
			{
				VORN_LOG(LogVorn, Verbose, "%s: habilidade %d recusada (%s)", Unit->GetName().c_str(), Order.AbilityIndex,
					VornEnumText::GetCastBlockText(Block, Value).c_str());
				// Only this unit's cast is refused; the loop goes on with the others.
				ClientCastBlocked(Order.AbilityIndex, Block, Value);
				continue;
			}
		}
		// The player now steers his courier himself.
		if (AVornCourierDrone* Courier = Cast<AVornCourierDrone>(Unit)) Courier->SetManualControl();
		// Soldiers ordered with their commander rejoin his escort; ordered alone they go free.
		if (Squad && Unit->GetUnitKind() == EVornUnitKind::SquadSoldier)
		{
			if (bWithCommander)
			{
				// True means the escort has taken the soldier back, and he gets no order of his
				// own. On false he falls through and receives the order like any other unit.
				if (Squad->ReturnToEscort(Unit, "ordem com o Comandante")) continue;
			}
			else
				Squad->SetSoldierMode(Unit, EVornSquadMode::Free, "ordem direta");
		}
		Orders->IssueOrder(AdjustOrderForUnit(Order, Unit, TargetUnit), bQueue);
	}
}

TArray<FVector> AVornPlayerController::GetDigSegmentCentres(const FVector& Start, const FVector& End, FVector& OutDirection)
{
	const FVector Delta = End - Start;
	const double Length = std::sqrt(Delta.X * Delta.X + Delta.Y * Delta.Y);
	const double Covered = std::min(Length, DigSegmentLength * MaxDigSegments);
	// The small subtraction keeps rounding from adding a segment when the line is an exact
	// multiple: 2.0000000001 lengths still gives 2. The lower bound of 1 lets a line of no length
	// dig one segment.
	const int32 Count = std::clamp(static_cast<int32>(std::ceil(Covered / DigSegmentLength - 1e-9)), 1, MaxDigSegments);
	OutDirection = FVector(1.0, 0.0, 0.0);
	// Guards the division below. A line with almost no length keeps the +X direction set above.
	if (Length * Length >= 1e-8)
	{
		const FVector Direction(Delta.X / Length, Delta.Y / Length, 0.0);
		if (std::abs(Direction.X) > 0.0001 || std::abs(Direction.Y) > 0.0001) OutDirection = Direction;
	}
	TArray<FVector> Centres;
	for (int32 Index = 0; Index < Count; ++Index)
	{
		const double Along = DigSegmentLength * Index + DigSegmentLength * 0.5;
		Centres.push_back(FVector(Start.X + OutDirection.X * Along, Start.Y + OutDirection.Y * Along, Start.Z));
	}
	return Centres;
}

void AVornPlayerController::IssueDigOrders(const TArray<AVornUnitBase*>& Units, const FVornOrder& Order, bool bQueue)
{
	AVornGameMode* GameMode = AVornGameMode::Get(this);
	AVornPlayerState* Player = GetVornPlayerState();
	if (!GameMode || !Player) return;
	const UVornGameSettings* Settings = UVornGameSettings::Get();

	TArray<AVornUnitBase*> Diggers;
	float HealthBonus = 0.f;
	for (AVornUnitBase* Unit : Units)
	{
		if (!IsValid(Unit) || Unit->IsActorBeingDestroyed() || !Unit->IsControlledBy(Player) || !Unit->AcceptsOrders()) continue;
		// A unit named twice digs each segment once.
		if (!Unit->GetOrderComponent() || !IsDigger(Unit) || std::find(Diggers.begin(), Diggers.end(), Unit) != Diggers.end()) continue;
		Diggers.push_back(Unit);
		// The best bonus among the diggers goes to each segment of the line; bonuses don't add up.
		HealthBonus = std::max(HealthBonus, Unit->GetTrenchHealthBonus());
	}
	if (Diggers.empty()) return;

	// A line starts where one of its diggers can reach, and dig calls have their own rate: otherwise a
	// client could lay and remove segments anywhere, and so wipe its own side's trenches.
	const double Reach = Settings->DigOrderReach;
	// One digger near the start is enough. The end isn't measured, but MaxDigSegments limits how
	// far the line can run from there.
	const bool bInReach = std::any_of(Diggers.begin(), Diggers.end(),
		[&](const AVornUnitBase* Digger) { return HorizontalDistSquared(Digger->GetActorLocation(), Order.TargetLocation) <= Reach * Reach; });
	if (!bInReach)
	{
		VORN_LOG(LogVorn, Verbose, "Trincheira: linha de %s recusada (longe de quem cava)", Player->GetPlayerName().c_str());
		return;
	}
	// Tested after the reach check, so a line refused for distance uses up none of this window,
	// though it has already counted as an order in ServerIssueOrder.
	if (!DigWindow.Admit(GetWorldSeconds(), Settings->MaxDigOrdersPerWindow, Settings->DigOrderWindowSeconds)) return;

	// Soldiers digging without their commander go free; escorting soldiers ordered with him stay in escort
	// and start on the first segment at once.
	TArray<AVornUnitBase*> Escorts;
	if (UVornSquadComponent* Squad = GetCommanderSquad())
	{
		const bool bWithCommander = UnitsIncludeCommander(Units);
		for (AVornUnitBase* Digger : Diggers)
		{
			if (Digger->GetUnitKind() != EVornUnitKind::SquadSoldier) continue;
			if (!bWithCommander) Squad->SetSoldierMode(Digger, EVornSquadMode::Free, "ordem direta");
			else if (Squad->GetMode(Digger) == EVornSquadMode::Escort) Escorts.push_back(Digger);
		}
	}

	FVector Direction;
	const TArray<FVector> Centres = GetDigSegmentCentres(Order.TargetLocation, Order.TargetLocationEnd, Direction);
	const EVornTeam Team = Player->GetTeam();
	int32 Made = 0;
	for (const FVector& Centre : Centres)
	{
		float SpeedFactor = 1.f;
		// Refused ground skips that segment alone, so a line across a road can come out with a
		// gap.
		if (!UVornTrenchRules::CanDigLine(this, Centre, Direction, Team, SpeedFactor)) continue;
		float UnusedSpeed = 1.f;
		FVector Ground = Centre;
		// Called for Ground alone, which starts as the centre in case it isn't changed. The answer
		// and the speed are ignored, since CanDigLine has already decided both.
		UVornTrenchRules::CanDigAt(this, Centre, Team, UnusedSpeed, Ground);
		AVornTrenchSegment* Segment = AVornGameMode::SpawnTrenchSegment(GameMode, Team, Ground, Direction.Rotation(), SpeedFactor, HealthBonus);
		if (!Segment) continue;
		for (AVornUnitBase* Digger : Diggers)
		{
			const bool bEscort = std::find(Escorts.begin(), Escorts.end(), Digger) != Escorts.end();
			FVornOrder DigOrder;
			DigOrder.Type = EVornOrderType::Dig;
			DigOrder.TargetActor = Segment;
			DigOrder.TargetLocation = Ground;
			// The first segment made replaces current orders unless the player queued; the later
			// ones always queue behind it. With three segments and no queue key, a digger gets
			// replace, queue, queue. Escorting soldiers ignore the queue key on the first.
			Digger->GetOrderComponent()->IssueOrder(DigOrder, Made > 0 || (bQueue && !bEscort));
		}
		// Raised after the inner loop, so all diggers see the same value for one segment. Skipped
		// segments don't count, so the first one actually made still starts the work.
		++Made;
	}
	if (Made == 0) ClientShopMessage("Nao da para cavar aqui (asfalto, base, morro ou perto de estrutura inimiga)");
	VORN_LOG(LogVorn, Log, "Trincheira: %d segmento(s) criado(s) para %s", Made, Player->GetPlayerName().c_str());
}
