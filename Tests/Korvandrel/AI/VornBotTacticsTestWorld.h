#pragma once
// A standalone match world with one or more bots whose commanders stand alone far from their bases, for
// the tests of the bots' tactics: dodging, rallies, casts, items and lane changes.
#include "Korvandrel/VornTestWorld.h"

#include "Korvandrel/AI/VornBotController.h"
#include "Korvandrel/Abilities/VornAttributeSet.h"
#include "Korvandrel/Core/VornGameMode.h"
#include "Korvandrel/Orders/VornOrderComponent.h"
#include "Korvandrel/Units/VornUnitBase.h"

class FVornBotTacticsTestWorld : public FVornTestWorld
{
protected:
	AVornBotController* MakeBot(EVornBotDifficulty Difficulty, const FVector& Where = FVector(6000.0, -6000.0, 0.0),
		EVornTeam Team = EVornTeam::West, FName Lane = NAME_None)
	{
		AVornBotController* Bot = GameMode->SpawnBot(Team, FName("Assault"), Difficulty, Lane);
		if (!Bot) return nullptr;
		Commander = Bot->GetCommander();
		if (Commander) Commander->SetActorLocation(Where);
		// The tests think for the bot themselves.
		World->GetTimerManager().ClearTimer(Bot->ThinkTimer);
		return Bot;
	}

	static void SetHealthFraction(AVornUnitBase* Unit, float Fraction)
	{
		Unit->Attributes->SetHealth(Unit->Attributes->GetMaxHealth() * Fraction);
	}

	// A unit at an offset from the last bot's commander.
	AVornUnitBase* Near(EVornTeam Team, EVornUnitKind Kind, double DX, double DY = 0.0, UClass* Class = nullptr)
	{
		return SpawnUnit(Team, Kind, Commander->GetActorLocation() + FVector(DX, DY, 0.0), nullptr, FUnitSetup(), Class);
	}

	FVornOrder CurrentOrder() const { return Commander->GetOrderComponent()->GetCurrentOrder(); }

	AVornUnitBase* Commander = nullptr;
};
