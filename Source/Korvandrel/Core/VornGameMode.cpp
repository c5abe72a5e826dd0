/*
 * Sets a match up and keeps what the rest of the game asks it for. The constructor resolves
 * classes by name and takes defaults from the settings, InitGame lays the travel options over
 * them, and BeginPlay starts the clock, the timers and the bots, so the bot counts must be final
 * before it runs. Besides that there are lookups of teams, bases and the air-strike corridor,
 * neutral hooks for derived modes, and statistics that unit code adds up over the match.
 */
#include "Korvandrel/Core/VornGameMode.h"

#include "Engine/Core/CommandLine.h"
#include "Engine/Core/StringFormat.h"
#include "Engine/Framework/GameplayStatics.h"
#include "Engine/Framework/HUD.h"
#include "Engine/Framework/Pawn.h"
#include "Engine/Framework/PlayerStart.h"
#include "Engine/Navigation/NavigationData.h"
#include "Engine/Navigation/NavigationSystemV1.h"
#include "Engine/World/ActorIterator.h"
#include "Engine/World/World.h"
#include "Korvandrel/AI/VornBotController.h"
#include "Korvandrel/FX/VornGroundIndicators.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/Core/VornGameState.h"
#include "Korvandrel/Core/VornPlayerController.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/VornGameSettings.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

VORN_IMPLEMENT_CLASS(AVornGameMode)

namespace
{
	// A class of the game found by name in the class registry, so the mode names classes of every
	// subsystem without including them; none when the class does not exist or is of another kind.
	template <class T> TSubclassOf<T> FindGameClass(const char* ClassName)
	{
		// A misspelt name compiles and shows up only as an empty class at run time.
		return TSubclassOf<T>(UClass::FindClass(ClassName));
	}
}

AVornGameMode::AVornGameMode()
{
	GameStateClass = AVornGameState::StaticClass();
	PlayerStateClass = AVornPlayerState::StaticClass();
	PlayerControllerClass = AVornPlayerController::StaticClass();
	// Every human's possessed pawn is the camera; the commander is a separate unit.
	DefaultPawnClass = FindGameClass<APawn>("AVornCameraPawn");
	HUDClass = FindGameClass<AHUD>("AVornHUD");
	bUseSeamlessTravel = false;

	DefaultCommanderClass = FindGameClass<AVornUnitBase>("AVornCommanderAssault");
	// A class that is not found leaves its entry in place with an empty class, so
	// FindCommanderClass answers that name like an unknown one.
	CommanderClasses = {
		{FName("Assault"), FindGameClass<AVornUnitBase>("AVornCommanderAssault")},
		{FName("Drones"), FindGameClass<AVornUnitBase>("AVornCommanderDroneOperator")},
		{FName("Sniper"), FindGameClass<AVornUnitBase>("AVornCommanderSniper")},
		{FName("Engineer"), FindGameClass<AVornUnitBase>("AVornCommanderEngineer")},
		{FName("Medic"), FindGameClass<AVornUnitBase>("AVornCommanderMedic")},
	};
	CourierClass = FindGameClass<AVornUnitBase>("AVornCourierDrone");

	// Defaults only: InitGame may overwrite them, and the bot counts are not limited to 0..5 until
	// it clamps them.
	const UVornGameSettings* GameSettings = UVornGameSettings::Get();
	BotsWest = GameSettings->BotsWest;
	BotsEast = GameSettings->BotsEast;
	BotDifficulty = GameSettings->BotDifficulty;
	AirstrikeMode = GameSettings->AirstrikeMode;
}

AVornGameMode* AVornGameMode::Get(const UObject* WorldContext)
{
	return Cast<AVornGameMode>(AGameModeBase::FindForWorld(WorldContext ? WorldContext->GetWorld() : nullptr));
}

// ---------------------------------------------------------------------------------------------------
// Travel options and start-up
// ---------------------------------------------------------------------------------------------------

void AVornGameMode::InitGame(const FString& MapName, const FString& Options, FString& ErrorMessage)
{
	Super::InitGame(MapName, Options, ErrorMessage);

	// A present option with a missing or non-numeric value reads as 0, by its leading digits; anything that is
	// not a plain whole number is still read so, but the operator hears which option it was.
	auto ReadCount = [&Options](const char* Key, std::initializer_list<int32*> Fields) {
		// An absent option leaves the fields alone, so the settings value survives.
		if (!UGameplayStatics::HasOption(Options, Key)) return;
		const FString Text = UGameplayStatics::ParseOption(Options, Key);
		// For example "Bots=3x" gives 3 with a warning, and "Bots=" gives 0 with a warning.
		const int32 Value = UGameplayStatics::GetIntOption(Options, Key, 0);
		for (int32* Field : Fields) *Field = Value;
		int64 Whole = 0;
		if (!StringUtil::ParseInt(Text, Whole))
			VORN_LOG(LogVorn, Warning, "Opcao %s=\"%s\" nao e um numero inteiro; lida como %d", Key, Text.c_str(), Value);
	};
	// The shared option must be read before the two sided ones, which then override it: "Bots=3"
	// with "BotsEast=1" ends as 3 West and 1 East.
	ReadCount("Bots", {&BotsWest, &BotsEast});
	ReadCount("BotsWest", {&BotsWest});
	ReadCount("BotsEast", {&BotsEast});
	if (UGameplayStatics::HasOption(Options, "BotDifficulty"))
	{
		const FString Text = UGameplayStatics::ParseOption(Options, "BotDifficulty");
		// BotDifficulty is the output argument; after a failed parse the warning prints the value
		// it holds, which is the one the match goes on with.
		if (!AVornBotController::ParseDifficulty(Text, BotDifficulty))
			VORN_LOG(LogVorn, Warning, "Opcao BotDifficulty=\"%s\" desconhecida; os bots ficam em %s", Text.c_str(),
				AVornBotController::GetDifficultyDisplayName(BotDifficulty).c_str());
	}
	auto ClampCount = [](const char* Name, int32& Field) {
		// Runs after all options are read, so counts from the settings are limited too: 9 becomes
		// 5 and -2 becomes 0, each with a warning.
		const int32 Clamped = std::clamp(Field, 0, 5);
		if (Clamped != Field) VORN_LOG(LogVorn, Warning, "%s=%d fora de 0..5; usando %d", Name, Field, Clamped);
		Field = Clamped;
	};
	ClampCount("BotsWest", BotsWest);
	ClampCount("BotsEast", BotsEast);

	// The settings value is the starting point; an option text that matches none of the three
	// names leaves it in force.
	AirstrikeMode = UVornGameSettings::Get()->AirstrikeMode;
	if (UGameplayStatics::HasOption(Options, "Airstrike"))
	{
		const FString Mode = UGameplayStatics::ParseOption(Options, "Airstrike");
		if (StringUtil::EqualsIgnoreCase(Mode, "Off")) AirstrikeMode = EVornAirstrikeMode::Off;
		else if (StringUtil::EqualsIgnoreCase(Mode, "Frequent")) AirstrikeMode = EVornAirstrikeMode::Frequent;
		else if (StringUtil::EqualsIgnoreCase(Mode, "Hangar")) AirstrikeMode = EVornAirstrikeMode::Hangar;
	}

	// Presence counts, not the value: even "Bots=0" is an explicit choice and turns the editor
	// fill off.
	const bool bBotOptions = UGameplayStatics::HasOption(Options, "Bots") || UGameplayStatics::HasOption(Options, "BotsWest")
		|| UGameplayStatics::HasOption(Options, "BotsEast");
	const UWorld* World = GetWorld();
	// Editor play is either a PIE world or a process started with the PIEVIACONSOLE switch; the
	// null test matters only for the first.
	const bool bEditorPlay = (World && World->WorldType == EWorldType::PIE) || FParse::Param(FCommandLine::Get(), "PIEVIACONSOLE");
	EditorFillTeamSize = !bBotOptions && bEditorPlay ? UVornGameSettings::Get()->EditorPlayTeamSize : 0;
}

void AVornGameMode::BeginPlay()
{
	Super::BeginPlay();
	AVornPlayerController::LogCheatsAtStartup(GetWorld());
	// A match whose players are already present starts at once.
	TryStartMatchClock();
	FTimerManager& Timers = GetWorldTimerManager();
	// MatchTick repeats every second and the statistics every minute, while the navigation check
	// between them fires once, after 5 s.
	Timers.SetTimer(MatchTickTimer, this, &AVornGameMode::MatchTick, 1.f, true);
	Timers.SetTimer(NavigationCheckTimer, this, &AVornGameMode::CheckNavigation, 5.f, false);
	Timers.SetTimer(StatsLogTimer, this, &AVornGameMode::LogMatchStatistics, 60.f, true);
	SpawnOptionBots();
	ScheduleStartupCommands();
}

bool AVornGameMode::AllowPausing(APlayerController* /*PC*/)
{
	const UWorld* World = GetWorld();
	return World && World->IsStandalone();
}

void AVornGameMode::CheckNavigation()
{
	UWorld* World = GetWorld();
	UNavigationSystemV1* Navigation = UNavigationSystemV1::GetCurrent(World);
	if (!Navigation)
	{
		VORN_LOG(LogVorn, Error, "Navegacao: o mundo nao tem NavigationSystem; nada vai se mover");
		return;
	}
	const ANavigationData* NavData = Navigation->GetMainNavData();
	FNavLocation Projected;
	// The extent allows a base point up to 800 units off the mesh sideways and 1000 in height.
	// Without navigation data the projection is skipped and logged as failed.
	const bool bProjected = NavData && Navigation->ProjectPointToNavigation(GetTeamBaseLocation(EVornTeam::West), Projected,
		FVector(800, 800, 1000), NavData);
	VORN_LOG(LogVorn, Log, "Navegacao: NavData=%s, projecao na base Oeste %s", NavData ? NavData->GetName().c_str() : "None",
		bProjected ? "ok" : "FALHOU");
	// Both are required: a mesh that exists but does not reach the West base is rebuilt as well.
	if (NavData && bProjected) return;
	VORN_LOG(LogVorn, Warning, "Navmesh ausente: nenhuma unidade vai andar. Reconstruindo agora; no editor use Build > Build Paths se persistir.");
	Navigation->Build();
}

// ---------------------------------------------------------------------------------------------------
// Lookups
// ---------------------------------------------------------------------------------------------------

TSubclassOf<AVornUnitBase> AVornGameMode::FindCommanderClass(FName CommanderName) const
{
	// Without this test an unset name would match an entry whose own name is unset.
	if (CommanderName.IsNone()) return {};
	for (const FVornCommanderClassEntry& Entry : CommanderClasses)
		if (Entry.Name == CommanderName) return Entry.Class;
	return {};
}

bool AVornGameMode::CanTeleportToOutposts() const
{
	const AVornGameState* State = GetGameState<AVornGameState>();
	// The limit itself counts: with the default of 600, a match time of exactly 600 s already
	// unlocks the teleport.
	return State && State->IsMatchClockRunning() && State->GetMatchTime() >= OutpostTeleportUnlockSeconds;
}

TArray<AVornPlayerState*> AVornGameMode::GetPlayersOfTeam(EVornTeam Team) const
{
	TArray<AVornPlayerState*> Result;
	const AGameStateBase* State = GetGameState();
	if (!State) return Result;
	for (const TObjectPtr<APlayerState>& Entry : State->PlayerArray)
	{
		// Empty entries and player states of another class cast to null and are left out; the
		// order of PlayerArray is kept.
		AVornPlayerState* Player = Cast<AVornPlayerState>(Entry.Get());
		if (Player && Player->GetTeam() == Team) Result.push_back(Player);
	}
	return Result;
}

FVector AVornGameMode::GetTeamBaseLocation(EVornTeam Team) const
{
	const FName Tag = VornTeamUtil::GetTeamTag(Team);
	const APlayerStart* First = nullptr;
	for (TActorIterator<APlayerStart> It(GetWorld()); It; ++It)
	{
		if (!First) First = *It;
		// Only a tag match ends the loop early, so a tagged start wins even when untagged ones
		// come before it. A team without a tag always ends up with the first start.
		if (!Tag.IsNone() && It->PlayerStartTag == Tag) return It->GetActorLocation();
	}
	return First ? First->GetActorLocation() : FVector::ZeroVector;
}

FRotator AVornGameMode::GetBaseFacing(const FVector& BasePoint)
{
	// The centre is the origin, so the direction is the negated point: a base at (-8000, -8000)
	// looks along (8000, 8000), a yaw of 45 degrees.
	const FVector Direction(-BasePoint.X, -BasePoint.Y, 0);
	// A base on the origin has no direction to the centre and gets the zero rotation.
	if (std::abs(Direction.X) <= 1e-4 && std::abs(Direction.Y) <= 1e-4) return FRotator::ZeroRotator;
	return FRotator(0, Direction.Rotation().Yaw, 0);
}

void AVornGameMode::GetAirstrikeCorridor(const UObject* WorldContext, EVornTeam Team, const FVector& Target, FVector& OutStart, FVector& OutEnd)
{
	const UWorld* World = WorldContext ? WorldContext->GetWorld() : nullptr;
	// Opposite corners stand in for the base when there is no world, no such class or no unit of
	// it on the team.
	FVector Base = Team == EVornTeam::East ? FVector(8000, 8000, 0) : FVector(-8000, -8000, 0);
	if (World)
	{
		if (UClass* AncientClass = UClass::FindClass("AVornAncient"))
		{
			for (TActorIterator<AVornUnitBase> It(World, AncientClass); It; ++It)
			{
				if (It->GetTeam() != Team) continue;
				Base = It->GetActorLocation();
				break;
			}
		}
	}
	// Height is left out, so the corridor is level whatever the difference between base and
	// target.
	FVector Direction = FVector(Target.X - Base.X, Target.Y - Base.Y, 0).GetSafeNormal2D(1e-8);
	// A target on top of the base yields a zero vector, which would collapse the corridor to a
	// point. The diagonal from the side's default corner towards the other one is used instead;
	// 0.7071 per axis keeps it at unit length.
	if (Direction.IsNearlyZero(1e-4))
		Direction = Team == EVornTeam::East ? FVector(-0.7071, -0.7071, 0) : FVector(0.7071, 0.7071, 0);
	const double Ground = World ? AVornGroundIndicators::TraceGroundZ(World, Target, static_cast<float>(Target.Z)) : Target.Z;
	// The target is the middle, not the end. With a length of 4000 and a target 1000 away from the
	// base, the start lies 1000 behind the base and the end 3000 in front of it.
	const double Half = UVornGameSettings::Get()->AirstrikeLength * 0.5;
	const FVector Centre(Target.X, Target.Y, Ground);
	OutStart = Centre - Direction * Half;
	OutEnd = Centre + Direction * Half;
}

// ---------------------------------------------------------------------------------------------------
// Hooks and the damage factor
// ---------------------------------------------------------------------------------------------------

void AVornGameMode::OnIntelCaptured(EVornTeam /*CapturingTeam*/, EVornTeam /*CaseTeam*/) {}

float AVornGameMode::ModifyRespawnSeconds(AVornPlayerState* /*Player*/, float Seconds)
{
	// The wait passes through unchanged unless a derived mode overrides this.
	return Seconds;
}

void AVornGameMode::OnUnitKilled(AVornUnitBase* /*Victim*/, AVornUnitBase* /*Killer*/, bool /*bDenied*/) {}

float AVornGameMode::GetDamageMultiplier(const AVornUnitBase* /*Victim*/, const FVornDamageInfo& /*Info*/) const
{
	return 1.f;
}

void AVornGameMode::AddCommanderDeathRecord(const FVornCommanderDeathRecord& Record)
{
	CommanderDeathRecords.push_back(Record);
}

FVornAbilityTelegraphRecord& AVornGameMode::FindOrAddTelegraphRecord(const FString& AbilityName)
{
	// The index operator creates a zeroed record on first use, so the counting functions need no
	// separate set-up.
	FVornAbilityTelegraphRecord& Record = TelegraphRecords[StringUtil::ToLower(AbilityName)];
	// The first spelling is kept for display: "Smoke" and later "SMOKE" share one record named
	// "Smoke".
	if (Record.AbilityName.empty()) Record.AbilityName = AbilityName;
	return Record;
}

const FVornAbilityTelegraphRecord* AVornGameMode::FindTelegraphRecord(const FString& AbilityName) const
{
	// Uses find instead of the index operator, so asking for an unknown ability does not create an
	// empty record.
	const auto Found = TelegraphRecords.find(StringUtil::ToLower(AbilityName));
	return Found == TelegraphRecords.end() ? nullptr : &Found->second;
}

void AVornGameMode::CountTelegraphCancel(const FVornTelegraphReaction& Reaction)
{
	// A cancel does not raise Count, so a record can exist with Count 0; test for that before
	// dividing totals by it.
	FindOrAddTelegraphRecord(Reaction.AbilityName).CancelCount += 1;
}

void AVornGameMode::AddTelegraphResult(const FVornTelegraphReaction& Reaction, const FVornTelegraphStats& Stats)
{
	FVornAbilityTelegraphRecord& Record = FindOrAddTelegraphRecord(Reaction.AbilityName);
	// One more finished telegraph; Totals divided by Count gives the average per telegraph.
	Record.Count += 1;
	FVornTelegraphStats& T = Record.Totals;
	// The counters are added one by one, so a counter new to FVornTelegraphStats needs its own
	// line here or its total stays 0.
	T.InAreaAtStart += Stats.InAreaAtStart;
	T.CommandersAtStart += Stats.CommandersAtStart;
	T.Hits += Stats.Hits;
	T.HitCommanders += Stats.HitCommanders;
	T.Escaped += Stats.Escaped;
	T.EscapedCommanders += Stats.EscapedCommanders;
	T.Entered += Stats.Entered;
	T.CouldEscape += Stats.CouldEscape;
	T.CommandersCouldEscape += Stats.CommandersCouldEscape;
	// Escape times are appended rather than summed, because a percentile needs the single values;
	// the list grows for the whole match.
	T.CommanderEscapeSeconds.insert(T.CommanderEscapeSeconds.end(), Stats.CommanderEscapeSeconds.begin(), Stats.CommanderEscapeSeconds.end());
}
