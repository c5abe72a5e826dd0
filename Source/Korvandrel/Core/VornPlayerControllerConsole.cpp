// The match controller's console commands: the mouse and key actions of a match with explicit arguments,
// so that the console, a start-up script or a test can play. Every command checks its arguments before it
// acts: a missing, extra or malformed argument logs the command's usage line and changes nothing. What
// must reach the server goes through the same server calls as keys and clicks, with their checks.
#include "Korvandrel/Core/VornPlayerController.h"

#include "Engine/Core/Log.h"
#include "Engine/Core/StringFormat.h"
#include "Engine/World/ActorIterator.h"
#include "Engine/World/World.h"
#include "Korvandrel/Abilities/VornGameplayAbility.h"
#include "Korvandrel/Core/VornCameraPawn.h"
#include "Korvandrel/Core/VornCinematics.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/Core/VornWorldLookSubsystem.h"
#include "Korvandrel/FX/VornGroundIndicators.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/Map/VornIntelCase.h"
#include "Korvandrel/Orders/VornOrderComponent.h"
#include "Korvandrel/Units/VornHandIKInstance.h"
#include "Korvandrel/Units/VornUnitBase.h"

#include <functional>
#include <limits>

namespace
{
	// The kind of an argument decides how IsValidArg checks it. Text also changes how the line is
	// split in ProcessConsoleExec.
	enum class EArg : uint8
	{
		Float,
		Int,
		Word,
		// The rest of the line, spaces kept (chat text).
		Text,
	};

	// One row of the command table. Args lists the longest accepted form in order, and Optional
	// says how many of its last entries may be missing.
	struct FVornConsoleCommand
	{
		// Compared with the first token as a whole word, ignoring case.
		const char* Name;
		TArray<EArg> Args;
		// Trailing arguments that may be left out (their meaning depends on an earlier one).
		int32 Optional = 0;
		const char* Usage;
		// Called only after the count and form of the arguments have passed. With optional
		// arguments the list may still be shorter than Args, so a row must not index those
		// directly.
		std::function<void(AVornPlayerController&, const TArray<FString>&)> Run;
	};

	// A missing optional argument reads as 0. Malformed text would too, but ProcessConsoleExec has
	// already turned it away.
	float ArgFloat(const TArray<FString>& Args, size_t Index)
	{
		double Value = 0.0;
		return Index < Args.size() && StringUtil::ParseDouble(Args[Index], Value) ? static_cast<float>(Value) : 0.f;
	}

	// The cast to 32 bits loses nothing for checked arguments, since IsValidArg refuses values
	// outside that range.
	int32 ArgInt(const TArray<FString>& Args, size_t Index)
	{
		int64 Value = 0;
		return Index < Args.size() && StringUtil::ParseInt(Args[Index], Value) ? static_cast<int32>(Value) : 0;
	}

	bool IsValidArg(EArg Kind, const FString& Text)
	{
		switch (Kind)
		{
		case EArg::Float:
		{
			double Value = 0.0;
			// Checked against the range of float, not double, because ArgFloat narrows the value
			// later. 1e39 is a valid double but above the largest float, about 3.4e38, and is
			// refused here instead of becoming infinity.
			return StringUtil::ParseDouble(Text, Value) && FMath::IsFinite(Value) && FMath::Abs(Value) <= std::numeric_limits<float>::max();
		}
		case EArg::Int:
		{
			int64 Value = 0;
			// Parsed as 64 bits so that an oversized number can be recognised: 3000000000 parses
			// but exceeds 2147483647 and is refused.
			return StringUtil::ParseInt(Text, Value) && Value >= std::numeric_limits<int32>::min() && Value <= std::numeric_limits<int32>::max();
		}
		// Words and text only have to be non-empty here; whether a word means anything is left to
		// the command itself.
		default: return !Text.empty();
		}
	}

	// The table is built on the first call and shared afterwards, so the returned reference stays
	// valid. A row's argument kinds, Optional, usage text and the indices in its lambda describe
	// the same line and must be changed together.
	const TArray<FVornConsoleCommand>& GetCommands()
	{
		using F = EArg;
		using PC = AVornPlayerController;
		using A = const TArray<FString>&;
		// Left-out arguments arrive as 0: "VornRightClick 100 200" runs with Shift 0 and Alt 0.
		// VornSelect also gets the argument count, since a missing coordinate and a typed 0 would
		// otherwise look alike. The order commands have no optional part, so even Stop and Hold
		// need an X and a Y.
		static const TArray<FVornConsoleCommand> Commands = {
			{"VornRightClick", {F::Float, F::Float, F::Int, F::Int}, 2, "VornRightClick <X> <Y> [Shift 0|1] [Alt 0|1]",
				[](PC& P, A Args) { P.VornRightClick(ArgFloat(Args, 0), ArgFloat(Args, 1), ArgInt(Args, 2), ArgInt(Args, 3)); }},
			{"VornAttackClick", {F::Float, F::Float, F::Word}, 1, "VornAttackClick <X> <Y> [shift]",
				[](PC& P, A Args) { P.VornAttackClick(ArgFloat(Args, 0), ArgFloat(Args, 1), Args.size() > 2 ? Args[2] : FString()); }},
			{"VornOrder", {F::Word, F::Float, F::Float}, 0, "VornOrder <Move|MoveNoAttack|AttackMove|Stop|Hold> <X> <Y>",
				[](PC& P, A Args) { P.VornOrder(Args[0], ArgFloat(Args, 1), ArgFloat(Args, 2)); }},
			{"VornOrderCommander", {F::Word, F::Float, F::Float}, 0, "VornOrderCommander <Move|MoveNoAttack|AttackMove|Stop|Hold> <X> <Y>",
				[](PC& P, A Args) { P.VornOrderCommander(Args[0], ArgFloat(Args, 1), ArgFloat(Args, 2)); }},
			{"VornOrderSquad", {F::Word, F::Float, F::Float}, 0, "VornOrderSquad <Move|MoveNoAttack|AttackMove|Stop|Hold> <X> <Y>",
				[](PC& P, A Args) { P.VornOrderSquad(Args[0], ArgFloat(Args, 1), ArgFloat(Args, 2)); }},
			{"VornDig", {F::Float, F::Float, F::Float, F::Float}, 0, "VornDig <X1> <Y1> <X2> <Y2>",
				[](PC& P, A Args) { P.VornDig(ArgFloat(Args, 0), ArgFloat(Args, 1), ArgFloat(Args, 2), ArgFloat(Args, 3)); }},
			{"VornPickUp", {}, 0, "VornPickUp", [](PC& P, A) { P.VornPickUp(); }},
			{"VornTurretFocus", {F::Float, F::Float}, 0, "VornTurretFocus <X> <Y>",
				[](PC& P, A Args) { P.VornTurretFocus(ArgFloat(Args, 0), ArgFloat(Args, 1)); }},
			{"VornCast", {F::Int, F::Float, F::Float}, 0, "VornCast <slot> <X> <Y>",
				[](PC& P, A Args) { P.VornCast(ArgInt(Args, 0), ArgFloat(Args, 1), ArgFloat(Args, 2)); }},
			{"VornCastAlly", {F::Int}, 0, "VornCastAlly <slot>", [](PC& P, A Args) { P.VornCastAlly(ArgInt(Args, 0)); }},
			{"VornUseItem", {F::Int, F::Float, F::Float}, 0, "VornUseItem <slot do inventario> <X> <Y>",
				[](PC& P, A Args) { P.VornUseItem(ArgInt(Args, 0), ArgFloat(Args, 1), ArgFloat(Args, 2)); }},
			{"VornPress", {F::Int}, 0, "VornPress <slot>", [](PC& P, A Args) { P.VornPress(ArgInt(Args, 0)); }},
			{"VornRelease", {F::Int}, 0, "VornRelease <slot>", [](PC& P, A Args) { P.VornRelease(ArgInt(Args, 0)); }},
			{"VornSelect", {F::Word, F::Float, F::Float, F::Float, F::Float}, 4, "VornSelect comandante | esquadrao | drone | soldado | ponto X Y | caixa X1 Y1 X2 Y2",
				[](PC& P, A Args) { P.VornSelect(Args[0], Args.size(), ArgFloat(Args, 1), ArgFloat(Args, 2), ArgFloat(Args, 3), ArgFloat(Args, 4)); }},
			{"VornCamera", {F::Float, F::Float}, 0, "VornCamera <X> <Y>", [](PC& P, A Args) { P.VornCamera(ArgFloat(Args, 0), ArgFloat(Args, 1)); }},
			{"VornCameraLock", {F::Int}, 0, "VornCameraLock <0|1>", [](PC& P, A Args) { P.VornCameraLock(ArgInt(Args, 0)); }},
			{"VornCinematic", {F::Word}, 0, "VornCinematic <morte|fim|vitrine|tutorial|parar>", [](PC& P, A Args) { P.VornCinematic(Args[0]); }},
			{"VornShowRange", {F::Int}, 0, "VornShowRange <0|1>", [](PC& P, A Args) { P.VornShowRange(ArgInt(Args, 0)); }},
			{"VornLook", {F::Int}, 0, "VornLook <0|1>", [](PC& P, A Args) { P.VornLook(ArgInt(Args, 0)); }},
			{"VornBuy", {F::Word}, 0, "VornBuy <item>", [](PC& P, A Args) { P.VornBuy(Args[0]); }},
			{"VornSell", {F::Int}, 0, "VornSell <slot do inventario>", [](PC& P, A Args) { P.VornSell(ArgInt(Args, 0)); }},
			{"VornLevelUp", {F::Int}, 0, "VornLevelUp <slot>", [](PC& P, A Args) { P.VornLevelUp(ArgInt(Args, 0)); }},
			{"VornTalent", {F::Int, F::Int}, 0, "VornTalent <nivel> <opcao>", [](PC& P, A Args) { P.VornTalent(ArgInt(Args, 0), ArgInt(Args, 1)); }},
			{"VornPick", {F::Word}, 0, "VornPick <Assault|Drones|Sniper|Engineer|Medic>", [](PC& P, A Args) { P.VornPick(Args[0]); }},
			{"VornSquadMode", {F::Word}, 0, "VornSquadMode <escolta|defensivo>", [](PC& P, A Args) { P.VornSquadMode(Args[0]); }},
			{"VornAddBot", {F::Word, F::Word, F::Word}, 0, "VornAddBot <time> <comandante> <dificuldade>",
				[](PC& P, A Args) { P.VornAddBot(Args[0], Args[1], Args[2]); }},
			{"VornQuickCast", {F::Int}, 0, "VornQuickCast <0|1|2>", [](PC& P, A Args) { P.VornQuickCast(ArgInt(Args, 0)); }},
			{"VornWhere", {}, 0, "VornWhere", [](PC& P, A) { P.VornWhere(); }},
			{"VornEsc", {}, 0, "VornEsc", [](PC& P, A) { P.VornEsc(); }},
			{"VornGameMenu", {}, 0, "VornGameMenu", [](PC& P, A) { P.VornGameMenu(); }},
			{"VornShop", {}, 0, "VornShop", [](PC& P, A) { P.VornShop(); }},
			{"VornHudTab", {F::Word}, 0, "VornHudTab <talentos|selecao|ajuda|nenhuma>", [](PC& P, A Args) { P.VornHudTab(Args[0]); }},
			{"VornMinimapLarge", {F::Int}, 0, "VornMinimapLarge <0|1>", [](PC& P, A Args) { P.VornMinimapLarge(ArgInt(Args, 0)); }},
			{"VornChat", {F::Text}, 0, "VornChat <texto>", [](PC& P, A Args) { P.VornChat(Args[0]); }},
			{"VornChatAll", {F::Text}, 0, "VornChatAll <texto>", [](PC& P, A Args) { P.VornChatAll(Args[0]); }},
			{"VornChatOpen", {F::Word}, 0, "VornChatOpen <time|todos|enviar|fechar>", [](PC& P, A Args) { P.VornChatOpen(Args[0]); }},
			{"VornTutorialExit", {}, 0, "VornTutorialExit", [](PC& P, A) { P.VornTutorialExit(); }},
			{"VornTutorialGoto", {F::Int}, 0, "VornTutorialGoto <passo>", [](PC& P, A Args) { P.VornTutorialGoto(ArgInt(Args, 0)); }},
			{"VornTutorialNext", {}, 0, "VornTutorialNext", [](PC& P, A) { P.VornTutorialNext(); }},
			{"VornTutorialPart", {F::Int}, 0, "VornTutorialPart <1|2|3>", [](PC& P, A Args) { P.VornTutorialPart(ArgInt(Args, 0)); }},
		};
		return Commands;
	}

	// The height stays 0, because the console gives only X and Y. Callers that need a visible
	// point add a height themselves.
	FVornOrder MakePointOrder(EVornOrderType Type, float X, float Y)
	{
		FVornOrder Order;
		Order.Type = Type;
		Order.TargetLocation = FVector(X, Y, 0.0);
		return Order;
	}
}

// Returns true as soon as the name is known, even if the arguments were refused and only the usage
// line was logged. False means an empty line or an unknown name, which the caller may offer
// elsewhere.
bool AVornPlayerController::ProcessConsoleExec(const FString& Command)
{
	const TArray<FString> Tokens = StringUtil::Tokenize(Command);
	if (Tokens.empty()) return false;
	for (const FVornConsoleCommand& Entry : GetCommands())
	{
		if (!StringUtil::EqualsIgnoreCase(Tokens[0], Entry.Name)) continue;
		TArray<FString> Args(Tokens.begin() + 1, Tokens.end());
		// Only the last kind is looked at, so a Text argument has to stand at the end of a row.
		const bool bText = !Entry.Args.empty() && Entry.Args.back() == EArg::Text;
		if (bText && !Args.empty())
		{
			// The text is the line after the name, as typed.
			const size_t Start = Command.find_first_not_of(" \t", Command.find_first_of(" \t"));
			// Replaces the split words with one argument. In "VornChat bom dia" the first blank is
			// at index 8 and the text starts at 9; the two tokens "bom" and "dia" would fail the
			// count of one, while the joined "bom dia" passes.
			Args = {StringUtil::Trim(Command.substr(Start))};
		}
		const size_t Max = Entry.Args.size();
		// The accepted count runs from Min to Max. VornRightClick lists four arguments with two
		// optional, so it takes 2 to 4; VornSelect lists five with four optional and takes 1 to 5.
		const size_t Min = Max - static_cast<size_t>(Entry.Optional);
		bool bValid = Args.size() >= Min && Args.size() <= Max;
		// Runs only if the count was right, which keeps Index inside Entry.Args. It stops at the
		// first bad argument.
		for (size_t Index = 0; bValid && Index < Args.size(); ++Index) bValid = IsValidArg(Entry.Args[Index], Args[Index]);
		if (!bValid)
		{
			VORN_LOG(LogVorn, Warning, "Uso: %s", Entry.Usage);
			// The line was meant for this controller, so it counts as handled although nothing
			// ran.
			return true;
		}
		Entry.Run(*this, Args);
		return true;
	}
	return false;
}

// ---- Orders ----------------------------------------------------------------------------------------------

void AVornPlayerController::VornOrder(const FString& OrderType, float X, float Y)
{
	// Unknown words parse to None, which is refused before any unit is gathered.
	const EVornOrderType Type = ParseOrderType(OrderType);
	if (Type == EVornOrderType::None)
	{
		VORN_LOG(LogVorn, Warning, "VornOrder: tipo desconhecido '%s' (Move, MoveNoAttack, AttackMove, Stop, Hold)", OrderType.c_str());
		return;
	}
	// The Commander goes in first, so he is Units[0] when he exists; the marker below takes its
	// height from that entry. The squad is added without a check for living soldiers, unlike in
	// VornOrderSquad.
	TArray<AVornUnitBase*> Units;
	if (AVornUnitBase* Commander = GetCommander()) Units.push_back(Commander);
	if (const AVornPlayerState* Player = GetVornPlayerState())
		for (AVornUnitBase* Soldier : Player->GetSquad()) Units.push_back(Soldier);
	// Either source may be absent; only if both give nothing is there nobody to order.
	if (Units.empty())
	{
		VORN_LOG(LogVorn, Warning, "VornOrder: sem unidades");
		return;
	}
	const FVornOrder Order = MakePointOrder(Type, X, Y);
	VORN_LOG(LogVorn, Log, "VornOrder: %s para %s (%d unidades)", OrderType.c_str(), Order.TargetLocation.ToString().c_str(), static_cast<int32>(Units.size()));
	ShowFreeModeHint(Units);
	ServerIssueOrder(Units, Order, false);
	// Stop and Hold do not go to the point, so they get no marker even though the command line
	// carries one. The marker uses the first unit's height, because the order's own point has a
	// height of 0.
	if (Type == EVornOrderType::Move || Type == EVornOrderType::MoveNoAttack || Type == EVornOrderType::AttackMove)
		SetClickMarker(FVector(X, Y, Units[0] ? Units[0]->GetActorLocation().Z : 0.0), false);
}

// Orders the Commander alone. An unknown type or a missing Commander ends it without a message,
// and it sets no click marker.
void AVornPlayerController::VornOrderCommander(const FString& OrderType, float X, float Y)
{
	const EVornOrderType Type = ParseOrderType(OrderType);
	AVornUnitBase* Commander = GetCommander();
	if (Type == EVornOrderType::None || !Commander) return;
	VORN_LOG(LogVorn, Log, "VornOrderCommander: %s para (%.0f, %.0f)", OrderType.c_str(), X, Y);
	ServerIssueOrder(TArray<AVornUnitBase*>{Commander}, MakePointOrder(Type, X, Y), false);
}

void AVornPlayerController::VornOrderSquad(const FString& OrderType, float X, float Y)
{
	const EVornOrderType Type = ParseOrderType(OrderType);
	if (Type == EVornOrderType::None)
	{
		VORN_LOG(LogVorn, Warning, "VornOrderSquad: tipo desconhecido '%s' (Move, MoveNoAttack, AttackMove, Stop, Hold)", OrderType.c_str());
		return;
	}
	// Collects living soldiers only, so a squad that has been wiped out gives the warning below
	// instead of an empty order.
	TArray<AVornUnitBase*> Soldiers;
	if (const AVornPlayerState* Player = GetVornPlayerState())
		for (AVornUnitBase* Soldier : Player->GetSquad())
			if (Soldier && Soldier->IsAlive()) Soldiers.push_back(Soldier);
	if (Soldiers.empty())
	{
		VORN_LOG(LogVorn, Warning, "VornOrderSquad: sem soldados vivos");
		return;
	}
	VORN_LOG(LogVorn, Log, "VornOrderSquad: %s para (%.0f, %.0f) (%d soldados)", OrderType.c_str(), X, Y, static_cast<int32>(Soldiers.size()));
	ShowFreeModeHint(Soldiers);
	ServerIssueOrder(Soldiers, MakePointOrder(Type, X, Y), false);
}

// Sends the Commander to the case nearest to him, measured without height and however far away it
// is.
void AVornPlayerController::VornPickUp()
{
	AVornUnitBase* Commander = GetCommander();
	if (!Commander) return;
	AVornIntelCase* Nearest = nullptr;
	double Best = 0.0;
	for (TActorIterator<AVornIntelCase> It(GetWorld()); It; ++It)
	{
		const double Distance = FVector::DistSquared2D(It->GetActorLocation(), Commander->GetActorLocation());
		// The first case is taken whatever its distance, since Best means nothing until Nearest is
		// set. Later ones must be strictly closer, so the first of two equal ones stays.
		if (Nearest && Distance >= Best) continue;
		Nearest = *It;
		Best = Distance;
	}
	if (!Nearest)
	{
		VORN_LOG(LogVorn, Warning, "VornPickUp: nenhuma Carga de Inteligencia no mapa");
		return;
	}
	FVornOrder Order;
	Order.Type = EVornOrderType::PickUp;
	// The order names the case itself as well as the place where it lies now.
	Order.TargetActor = Nearest;
	Order.TargetLocation = Nearest->GetActorLocation();
	ServerIssueOrder(TArray<AVornUnitBase*>{Commander}, Order, false);
}

// Casts from the Commander with a target chosen in three steps: the given point, else the nearest
// suitable enemy, else his own position. VornUseItem comes through here as well.
void AVornPlayerController::VornCast(int32 AbilityIndex, float X, float Y)
{
	// Without a player state the Commander is not looked up either, so both cases end in the
	// warning below.
	AVornUnitBase* Commander = GetVornPlayerState() ? GetCommander() : nullptr;
	const UVornGameplayAbility* Ability = Commander ? Commander->GetAbilityInSlot(AbilityIndex) : nullptr;
	if (!Ability)
	{
		VORN_LOG(LogVorn, Warning, "VornCast: sem habilidade no slot %d", AbilityIndex);
		return;
	}
	FVornOrder Order;
	Order.Type = EVornOrderType::CastAbility;
	Order.AbilityIndex = AbilityIndex;
	// The starting value for every cast. Abilities without a target keep it, as does an aimed one
	// that finds neither a point nor an enemy; the order is still sent then.
	Order.TargetLocation = Commander->GetActorLocation();
	if (Ability->Targeting != EVornTargeting::NoTarget)
	{
		// "0 0" stands for no point given. "VornCast 1 0 500" aims at that point, because one
		// coordinate differs from 0, while "VornCast 1 0 0" looks for an enemy within 2500 units
		// of the Commander.
		if (X != 0.f || Y != 0.f)
			Order.TargetLocation = FVector(X, Y, Commander->GetActorLocation().Z);
		else if (AVornUnitBase* Target = FindNearestUnitWhere(GetWorld(), Commander->GetActorLocation(), 2500.0,
					 [&](const AVornUnitBase* Unit) {
						 // An ability marked bBotCommandersOnly passes over nearer soldiers and
						 // structures until it finds an enemy Commander.
						 return Unit->IsAlive() && Commander->IsEnemyOf(Unit) && (!Ability->bBotCommandersOnly || Unit->GetUnitKind() == EVornUnitKind::Commander);
					 }))
		{
			Order.TargetActor = Target;
			Order.TargetLocation = Target->GetActorLocation();
		}
	}
	const UVornOrderComponent* Orders = Commander->GetOrderComponent();
	// The order component is used only for the log text, so a Commander without one still casts.
	VORN_LOG(LogVorn, Log, "VornCast: slot %d (%s) -> %s", AbilityIndex, Ability->DisplayName.c_str(), Orders ? Orders->GetOrderText(Order).c_str() : "");
	ServerIssueOrder(TArray<AVornUnitBase*>{Commander}, Order, false);
}

// The counterpart of VornCast for friendly targets. It takes no point and finds the nearest ally
// itself.
void AVornPlayerController::VornCastAlly(int32 AbilityIndex)
{
	AVornUnitBase* Commander = GetVornPlayerState() ? GetCommander() : nullptr;
	if (!Commander || !Commander->GetAbilityInSlot(AbilityIndex)) return;
	AVornUnitBase* Target = FindNearestUnitWhere(GetWorld(), Commander->GetActorLocation(), 2500.0, [&](const AVornUnitBase* Unit) {
		// The Commander is his own nearest unit, so without the first test he might be picked each
		// time. Buildings are left out as targets.
		return Unit != Commander && Unit->IsAlive() && Commander->IsAllyOf(Unit) && Unit->GetUnitKind() != EVornUnitKind::Structure
			&& Unit->GetUnitKind() != EVornUnitKind::Ancient;
	});
	FVornOrder Order;
	Order.Type = EVornOrderType::CastAbility;
	Order.AbilityIndex = AbilityIndex;
	Order.TargetActor = Target;
	// With no ally in range the order carries no target actor, just the Commander's own position,
	// and is still sent.
	Order.TargetLocation = Target ? Target->GetActorLocation() : Commander->GetActorLocation();
	VORN_LOG(LogVorn, Log, "VornCastAlly: slot %d em %s", AbilityIndex, Target ? Target->GetName().c_str() : "None");
	ServerIssueOrder(TArray<AVornUnitBase*>{Commander}, Order, false);
}

void AVornPlayerController::VornUseItem(int32 SlotIndex, float X, float Y)
{
	// Inventory slots are addressed as ability slots from 10 upwards: item slot 0 becomes 10 and
	// item slot 3 becomes 13. Warnings and log lines from VornCast therefore show the shifted
	// number.
	VornCast(SlotIndex + 10, X, Y);
}

// ---- Selection and camera ---------------------------------------------------------------------------------

void AVornPlayerController::VornCamera(float X, float Y)
{
	// The lock is released first and stays off after the jump. This happens even if there is no
	// camera pawn to move.
	bCameraLocked = false;
	if (AVornCameraPawn* Pawn = GetCameraPawn())
	{
		// Reported before the jump, so the camera treats the command like a move made by the
		// player.
		Pawn->NoteManualInput();
		Pawn->JumpTo(X, Y);
	}
}

// Any value other than 0 locks, not just 1.
void AVornPlayerController::VornCameraLock(int32 bLock)
{
	bCameraLocked = bLock != 0;
}

void AVornPlayerController::VornCinematic(const FString& Name)
{
	GetOrCreateCinematics()->PlayTestCut(Name);
}

void AVornPlayerController::VornLook(int32 bEnabled)
{
	// Does nothing where the world has no look subsystem.
	if (UVornWorldLookSubsystem* Look = UVornWorldLookSubsystem::Get(this)) Look->SetLookEnabled(bEnabled != 0);
}

// ---- Match actions (each a server call the server checks) ------------------------------------------------------

void AVornPlayerController::VornBuy(const FString& ItemId)
{
	// The item name is passed on as typed. Whether such an item exists and can be bought is not
	// checked here, and the log line records the attempt, not a purchase.
	VORN_LOG(LogVorn, Log, "VornBuy: %s", ItemId.c_str());
	ServerBuyItem(FName(ItemId));
}

void AVornPlayerController::VornLevelUp(int32 AbilityIndex)
{
	ServerLevelUpAbility(AbilityIndex);
}

void AVornPlayerController::VornTalent(int32 Tier, int32 Option)
{
	ServerChooseTalent(Tier, Option);
}

void AVornPlayerController::VornPick(const FString& CommanderName)
{
	// Passed on as typed; the names in the usage line are not compared here.
	ServerChangeCommander(FName(CommanderName));
}

void AVornPlayerController::VornAddBot(const FString& Team, const FString& Commander, const FString& Difficulty)
{
	// All three words go on unparsed, so a misspelt team or difficulty is not noticed on this
	// side.
	ServerAddBot(Team, Commander, Difficulty);
}

// ---- Diagnostics ----------------------------------------------------------------------------------------------

void AVornPlayerController::VornWhere()
{
	const AVornPlayerState* Player = GetVornPlayerState();
	AVornUnitBase* Commander = GetCommander();
	if (!Commander)
	{
		VORN_LOG(LogVorn, Log, "VornWhere: sem Comandante (PlayerState %s)", Player ? Player->GetName().c_str() : "None");
		return;
	}
	TArray<FString> Levels;
	// Seven slots, 0 to 6, in the order of the letters in the next message: slot 0 is Q, slot 4 is
	// P and slot 6 is F. Changing the range means changing those letters too.
	for (int32 Slot = 0; Slot <= 6; ++Slot) Levels.push_back(Printf("%d", Commander->GetAbilityLevel(Slot)));
	VORN_LOG(LogVorn, Log, "VornWhere: habilidades Q W E R P D F = %s, pontos %d", StringUtil::Join(Levels, " ").c_str(), Player ? Player->GetAbilityPoints() : -1);
	const FVector Location = Commander->GetActorLocation();
	const UVornOrderComponent* Orders = Commander->GetOrderComponent();
	// Without an order component a default order takes its place, so the line below can still be
	// printed.
	const FVornOrder Order = Orders ? Orders->GetCurrentOrder() : FVornOrder();
	// The arguments follow the format string one by one and must stay in step with it. The
	// selection is given as controllable units out of all selected ones, so "2 de 3" means that
	// one of the three takes no orders from this player. The height after "chao" is that of the
	// ground under the Commander, for comparison with his own.
	VORN_LOG(LogVorn, Log,
		"VornWhere: %s em %s (chao %.0f), vivo=%d nivel=%d vida=%.0f/%.0f vel=%.0f ordem=%s (%s) | selecao %d de %d, comando pendente %d, camera travada %d",
		Commander->GetName().c_str(), Location.ToString().c_str(), AVornGroundIndicators::TraceGroundZ(Commander, Location, static_cast<float>(Location.Z)), Commander->IsAlive() ? 1 : 0, Commander->Level,
		Commander->GetHealth(), Commander->GetMaxHealth(), Commander->GetMoveSpeed(), EnumToString(Order.Type).c_str(),
		Orders ? Orders->GetOrderText(Order).c_str() : "", static_cast<int32>(GetControllableSelection().size()), static_cast<int32>(GetSelectedUnits().size()), static_cast<int32>(GetPendingCommand()),
		bCameraLocked ? 1 : 0);
	// Logged only for a Commander who has the support-hand instance. It sets the grip distance of
	// the bare animation beside the one after the correction, and the applied weight beside the
	// two factors it was asked for with.
	if (const UVornHandIKInstance* Hand = Commander->SupportHandIK.Get())
		VORN_LOG(LogVorn, Log, "VornWhere: mao de apoio no fuzil a %.1f da pega na animacao e %.1f depois do IK, peso aplicado %.2f (pedido %.0f x sequencia %.0f)",
			Hand->GetAnimatedGripDistance(), Commander->GetSupportHandGripDistance(), Hand->GetAppliedGripWeight(), Hand->IKAlpha, Hand->PoseWeight);
}
