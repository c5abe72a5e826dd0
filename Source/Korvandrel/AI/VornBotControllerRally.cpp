// AVornBotController: the rally. vorn.BotRally sends every bot of the server, of both sides, to one
// point for a while: they attack-move there and fight the enemy commanders around it without retreating,
// dodging or taking objectives, then go back to their lanes. It stages fights for visual checks and can be
// scheduled among the server's start-up commands; like every console command it reaches a running server
// only through the guarded server console.
#include "Korvandrel/AI/VornBotController.h"

#include "Engine/Assets/Landscape.h"
#include "Engine/World/ActorIterator.h"
#include "Engine/World/World.h"
#include "Korvandrel/FX/VornGroundIndicators.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/VornConsoleObjects.h"

#include <cmath>
#include <cstdlib>

namespace
{
	// A fight is joined with an enemy commander this close to the bot and to the rally point.
	constexpr float RallyEngageDistance = 1300.f;
	constexpr float RallyAreaRadius = 1450.f;
	constexpr float RallyArrivedDistance = 450.f;
	// The height hint used where the map has no terrain to ask.
	constexpr float FlatMapGroundHint = 100.f;

	// The number an argument begins with; 0 when it does not begin with one (or names no finite number).
	double ReadLeadingNumber(const FString& Text)
	{
		const double Value = std::strtod(Text.c_str(), nullptr);
		return std::isfinite(Value) ? Value : 0.0;
	}

	const bool GRallyCommandBound = [] {
		VornConsoleCommands::SetCommandBody("vorn.BotRally", &AVornBotController::RunRallyCommand);
		return true;
	}();
}

float AVornBotController::GetRallyGroundZ(const UWorld* World, double X, double Y)
{
	const FVector Point(X, Y, 0.0);
	const ALandscape* Terrain = World ? ALandscape::FindLandscape(World) : nullptr;
	if (!Terrain) return AVornGroundIndicators::TraceGroundZ(World, Point, FlatMapGroundHint);
	// The trace starts above the hint: from the highest ground it meets whatever stands under the point,
	// a hill or a valley. Where it meets nothing the terrain's own height is the answer.
	const float Top = static_cast<float>(Terrain->GetTerrainBounds().Max.Z);
	const float Ground = AVornGroundIndicators::TraceGroundZ(World, Point, Top);
	return Ground != Top ? Ground : static_cast<float>(Terrain->GetHeightAt(X, Y));
}

void AVornBotController::RunRallyCommand(const TArray<FString>& Args, UWorld* World)
{
	if (!World || World->IsClient())
	{
		VORN_LOG(LogVorn, Warning, "Bots: vorn.BotRally so vale no servidor (dedicado, de escuta ou jogo local)");
		return;
	}
	const bool bCancel = Args.size() == 1 && !(ReadLeadingNumber(Args[0]) > 0.0);
	if (!bCancel && Args.size() < 3)
	{
		VORN_LOG(LogVorn, Warning, "Bots: uso vorn.BotRally X Y Segundos (0 cancela)");
		return;
	}
	float Seconds = 0.f;
	FVector Point = FVector::ZeroVector;
	if (!bCancel)
	{
		Seconds = static_cast<float>(ReadLeadingNumber(Args[2]));
		Point.X = ReadLeadingNumber(Args[0]);
		Point.Y = ReadLeadingNumber(Args[1]);
		Point.Z = GetRallyGroundZ(World, Point.X, Point.Y);
	}
	int32 Count = 0;
	for (TActorIterator<AVornBotController> It(World); It; ++It)
	{
		++Count;
		if (bCancel) It->EndRally();
		else It->StartRally(Point, Seconds);
	}
	if (Seconds > 0.f) VORN_LOG(LogVorn, Log, "Bots: rali em %s por %.0f s (%d bots)", Point.ToString().c_str(), Seconds, Count);
	else VORN_LOG(LogVorn, Log, "Bots: rali cancelado (%d bots)", Count);
}

void AVornBotController::StartRally(const FVector& Point, float Seconds)
{
	if (Seconds <= 0.f)
	{
		EndRally();
		return;
	}
	RallyPoint = Point;
	LastOrderType = EVornOrderType::None;
	RallyEndTime = Now() + Seconds;
	VORN_LOG(LogVorn, Verbose, "Bot %d (%s): rali em %s ate %.0f s", BotIndex, LaneName.ToString().c_str(), RallyPoint.ToString().c_str(),
		RallyEndTime);
}

bool AVornBotController::IsRallying() const
{
	return GetWorld() && RallyEndTime >= 0.f && Now() < RallyEndTime;
}

void AVornBotController::EndRally()
{
	if (RallyEndTime < 0.f) return;
	RallyEndTime = -1.f;
	VORN_LOG(LogVorn, Verbose, "Bot %d (%s): fim do rali, volta para a lane", BotIndex, LaneName.ToString().c_str());
	if (BotState == EVornBotState::Dead) return;
	SetBotState(EVornBotState::Laning);
	EngageAllowedTime = Now() + 3.f;
}

void AVornBotController::TickRally(AVornUnitBase* Commander, const FVornBotPerception& Perception)
{
	if (!Commander || IsCommanderBusy(Commander)) return;
	const FVector Location = Commander->GetActorLocation();
	AVornUnitBase* Weakest = nullptr;
	for (AVornUnitBase* Enemy : Perception.EnemyCommanders)
	{
		if (FVector::Dist2D(Enemy->GetActorLocation(), Location) > RallyEngageDistance) continue;
		if (FVector::Dist2D(Enemy->GetActorLocation(), RallyPoint) > RallyAreaRadius) continue;
		if (!Weakest || Enemy->GetHealthFraction() < Weakest->GetHealthFraction()) Weakest = Enemy;
	}
	if (Weakest)
	{
		OrderAttack(Commander, Weakest);
		return;
	}
	if (FVector::Dist2D(Location, RallyPoint) > RallyArrivedDistance) OrderMoveTo(Commander, RallyPoint, EVornOrderType::AttackMove);
}
