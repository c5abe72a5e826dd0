// The tutorial's game mode: its part, feature locks, softened bot damage and travel between parts.
#include "Korvandrel/Core/VornTutorialGameMode.h"

#include "Engine/Core/Log.h"
#include "Engine/Core/StringFormat.h"
#include "Engine/Framework/GameplayStatics.h"
#include "Engine/World/World.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/Units/VornUnitUtil.h"

#include <algorithm>

VORN_IMPLEMENT_CLASS(AVornTutorialGameMode)

AVornTutorialGameMode::AVornTutorialGameMode()
{
	// The clock starts when a lesson asks for it.
	bAutoStartMatch = false;
}

bool AVornTutorialGameMode::IsFeatureLocked(EVornTutorialFeature Feature) const
{
	return (FeatureLockMask & (1u << static_cast<uint32>(Feature))) != 0;
}

void AVornTutorialGameMode::SetFeatureLocked(EVornTutorialFeature Feature, bool bLocked)
{
	// The feature's value is the bit position, so value 2 uses mask 4; the other features' bits
	// are left as they are.
	const uint32 Bit = 1u << static_cast<uint32>(Feature);
	FeatureLockMask = bLocked ? (FeatureLockMask | Bit) : (FeatureLockMask & ~Bit);
}

float AVornTutorialGameMode::GetDamageMultiplier(const AVornUnitBase* Victim, const FVornDamageInfo& Info) const
{
	if (Part != 1 || !Victim || Victim->GetTeam() != EVornTeam::West) return 1.f;
	const AVornUnitBase* Source = Info.Source.Get();
	const AVornPlayerState* SourcePlayer = Source ? Source->GetOwningPlayerState() : nullptr;
	// Damage whose source is gone or has no owning player state keeps its full value, as does
	// damage from human players.
	if (!SourcePlayer || !SourcePlayer->IsABot() || SourcePlayer->GetTeam() != EVornTeam::East) return 1.f;
	return 0.5f;
}

AVornTutorialGameMode* AVornTutorialGameMode::GetTutorialGameMode(const UObject* WorldContext)
{
	return Cast<AVornTutorialGameMode>(AVornGameMode::Get(WorldContext));
}

void AVornTutorialGameMode::InitGame(const FString& MapName, const FString& Options, FString& ErrorMessage)
{
	Super::InitGame(MapName, Options, ErrorMessage);
	// Set after the base call so that zero stands whatever that call did with the bot counts.
	BotsWest = BotsEast = 0;
	int64 Requested = 1;
	// Set back to 1 on failure, so nothing depends on what a failed parse leaves in Requested.
	if (!StringUtil::ParseInt(UGameplayStatics::ParseOption(Options, "TutorialPart"), Requested)) Requested = 1;
	// Clamped while still 64 bits wide, so a huge number cannot wrap in the cast: 7 gives part 3
	// and -2 gives part 1.
	Part = static_cast<int32>(std::clamp<int64>(Requested, 1, 3));
}

void AVornTutorialGameMode::BeginPlay()
{
	Super::BeginPlay();
	// Gives each step present now a status of 0 before the timer below can run its first tick.
	StepStatus.assign(Steps.size(), 0);
	// Repeats every 0.1 s, with the first call after 0.5 s.
	GetWorld()->GetTimerManager().SetTimer(StepTimer, this, &AVornTutorialGameMode::TickSteps, 0.1f, true, 0.5f);
	VORN_LOG(LogVorn, Log, "Tutorial: parte %d (%s), %d passos", Part, GetPartTitle(Part).c_str(), GetStepCount());
}

FString AVornTutorialGameMode::GetPartTitle(int32 PartNumber)
{
	switch (PartNumber)
	{
	case 1: return "Primeiro combate";
	case 2: return "Ganhe poder";
	case 3: return "Equipe-se";
	default: return FString();
	}
}

FName AVornTutorialGameMode::GetPlayerCommanderName() const
{
	const AVornPlayerState* Player = VornUnitUtil::GetLocalPlayerState(this);
	// A missing player, an unset class and a class not in the list all fall through to the default
	// below.
	if (Player && Player->CommanderClass)
		for (const FVornCommanderClassEntry& Entry : CommanderClasses)
			if (Entry.Class == Player->CommanderClass) return Entry.Name;
	return FName("Assault");
}

void AVornTutorialGameMode::ExitToMenu()
{
	// The index is 0-based and -1 before the first step, so the log shows 0 until a step has
	// begun.
	VORN_LOG(LogVorn, Log, "Tutorial: saindo para o menu (parte %d, passo %d/%d)", Part, CurrentStepIndex + 1, GetStepCount());
	UGameplayStatics::OpenLevel(this, FName("L_Menu"));
}

void AVornTutorialGameMode::OpenTutorialPart(int32 NewPart)
{
	const int32 Target = std::clamp(NewPart, 1, 3);
	// InitGame reads TutorialPart back from these options in the new level. The commander's name
	// travels with them so the player keeps the same one. After the clamp, asking for part 4 opens
	// part 3 again.
	const FString Options = Printf("Team=West?Commander=%s?Bots=0?TutorialPart=%d?game=/Script/Korvandrel.VornTutorialGameMode",
		GetPlayerCommanderName().ToString().c_str(), Target);
	VORN_LOG(LogVorn, Log, "Tutorial: abrindo a parte %d (L_Sandbox?%s)", Target, Options.c_str());
	UGameplayStatics::OpenLevel(this, FName("L_Sandbox"), true, Options);
}
