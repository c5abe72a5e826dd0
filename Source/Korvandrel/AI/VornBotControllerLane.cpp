// AVornBotController: the lane route, a polyline from the own lane spawner along its waypoints to the
// enemy command post, and the route coordinates every spatial decision of a bot is taken in.
#include "Korvandrel/AI/VornBotController.h"

#include "Engine/World/ActorIterator.h"
#include "Engine/World/World.h"
#include "Korvandrel/Core/VornGameMode.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/Map/VornLaneSpawner.h"
#include "Korvandrel/Units/VornAncient.h"

#include <algorithm>

namespace
{
	// The spawner's own position comes first, so the route has at least one point even without
	// waypoints.
	TArray<FVector> GetSpawnerRoute(const AVornLaneSpawner* Spawner)
	{
		TArray<FVector> Points{Spawner->GetActorLocation()};
		const TArray<FVector> Waypoints = Spawner->GetWorldWaypoints();
		Points.insert(Points.end(), Waypoints.begin(), Waypoints.end());
		return Points;
	}
}

// Without a player state or world the previous route stays untouched. Otherwise the lanes and the
// route are rebuilt from nothing, so it can be called again after LaneName changes.
void AVornBotController::BuildLaneRoute()
{
	const AVornPlayerState* State = GetVornPlayerState();
	UWorld* World = GetWorld();
	if (!State || !World) return;
	const EVornTeam Team = State->GetTeam();
	const EVornTeam Enemy = Team == EVornTeam::West ? EVornTeam::East : EVornTeam::West;

	// Chosen matches LaneName; FirstOfSide is the fallback when no spawner of the team carries
	// that name.
	const AVornLaneSpawner* Chosen = nullptr;
	const AVornLaneSpawner* FirstOfSide = nullptr;
	TeamLanes.clear();
	for (TActorIterator<AVornLaneSpawner> It(World); It; ++It)
	{
		const AVornLaneSpawner* Spawner = *It;
		if (Spawner->Team != Team) continue;
		if (!FirstOfSide) FirstOfSide = Spawner;
		if (!Chosen && Spawner->LaneName == LaneName) Chosen = Spawner;
		// Several spawners may share a lane name. The first one found supplies the points and the
		// rest are skipped, which keeps one entry per lane.
		const bool bKnown = std::any_of(TeamLanes.begin(), TeamLanes.end(), [&](const FVornBotLane& Lane) { return Lane.Lane == Spawner->LaneName; });
		if (!bKnown) TeamLanes.push_back(FVornBotLane{Spawner->LaneName, GetSpawnerRoute(Spawner)});
	}
	if (!Chosen) Chosen = FirstOfSide;

	LaneRoute.clear();
	if (Chosen)
	{
		// Written back because the fallback spawner may belong to a different lane than the one
		// asked for.
		LaneName = Chosen->LaneName;
		LaneRoute = GetSpawnerRoute(Chosen);
	}
	else if (const AVornGameMode* GameMode = AVornGameMode::Get(this))
	{
		// Without any spawner on the team, a straight line between the two bases stands in as the
		// route.
		LaneRoute.push_back(GameMode->GetTeamBaseLocation(Team));
		LaneRoute.push_back(GameMode->GetTeamBaseLocation(Enemy));
	}

	if (!LaneRoute.empty())
	{
		// Extends the route to the enemy command post nearest to its last point, since the
		// waypoints may stop short of it.
		const FVector Last = LaneRoute.back();
		const AVornAncient* Nearest = nullptr;
		double NearestDistance = 0.0;
		for (TActorIterator<AVornAncient> It(World); It; ++It)
		{
			if (It->GetTeam() != Enemy) continue;
			const double Distance = FVector::Dist2D(It->GetActorLocation(), Last);
			if (!Nearest || Distance < NearestDistance)
			{
				Nearest = *It;
				NearestDistance = Distance;
			}
		}
		// A post 100 away leaves the route as it is, one 400 away becomes its new last point.
		if (Nearest && NearestDistance > 150.0) LaneRoute.push_back(Nearest->GetActorLocation());
	}

	// Has to follow the extension above: GetRoutePoint clamps to this length, and a shorter value
	// would cut off the last stretch.
	LaneRouteLength = 0.f;
	for (size_t I = 1; I < LaneRoute.size(); ++I) LaneRouteLength += static_cast<float>(FVector::Dist2D(LaneRoute[I - 1], LaneRoute[I]));
	// Set once; later rebuilds on another lane leave it alone.
	if (HomeLaneName.IsNone()) HomeLaneName = LaneName;
	VORN_LOG(LogVorn, Log, "Bot %d: lane %s com %d pontos (%.0f de comprimento)", BotIndex, LaneName.ToString().c_str(),
		static_cast<int32>(LaneRoute.size()), LaneRouteLength);
}

float AVornBotController::GetRouteDistance(const FVector& Location, float* OutDistance) const
{
	return GetPolylineDistance(LaneRoute, Location, OutDistance);
}

// Projects the location onto each segment and keeps the closest hit. For (0,0), (1000,0),
// (1000,1000) and the location (900,300), the first segment is 300 away and the second 100, so the
// result is 1000 + 300 = 1300 with 100 in OutDistance.
float AVornBotController::GetPolylineDistance(const TArray<FVector>& Points, const FVector& Location, float* OutDistance)
{
	// FLT_MAX as the sideways distance makes callers that test a lateral limit reject the
	// location.
	if (Points.size() < 2)
	{
		if (OutDistance) *OutDistance = FLT_MAX;
		return 0.f;
	}
	double Best = FLT_MAX;
	double Result = 0.0;
	double Before = 0.0;
	for (size_t I = 1; I < Points.size(); ++I)
	{
		const FVector& Start = Points[I - 1];
		const FVector& End = Points[I];
		const double DX = End.X - Start.X;
		const double DY = End.Y - Start.Y;
		const double LengthSquared = DX * DX + DY * DY;
		const double Length = std::sqrt(LengthSquared);
		double T = 0.0;
		// Two equal points in a row give a segment of length zero; T then stays 0 and the division
		// is avoided.
		if (Length > 0.0001) T = std::clamp(((Location.X - Start.X) * DX + (Location.Y - Start.Y) * DY) / LengthSquared, 0.0, 1.0);
		const double CX = Start.X + T * DX - Location.X;
		const double CY = Start.Y + T * DY - Location.Y;
		const double Distance = std::sqrt(CX * CX + CY * CY);
		// On a tie the earlier segment wins, which means the smaller route distance.
		if (Distance < Best)
		{
			Best = Distance;
			Result = Before + T * Length;
		}
		Before += Length;
	}
	if (OutDistance) *OutDistance = static_cast<float>(Best);
	return static_cast<float>(Result);
}

// Turns a route distance back into a point. On the route 0 to 1000 to 2000, the distance 1300
// leaves 300 for the second segment, three tenths of the way along it.
FVector AVornBotController::GetRoutePoint(float RouteDistance) const
{
	if (LaneRoute.empty()) return FVector::ZeroVector;
	if (LaneRoute.size() == 1) return LaneRoute[0];
	double X = std::clamp(static_cast<double>(RouteDistance), 0.0, static_cast<double>(LaneRouteLength));
	for (size_t I = 1; I < LaneRoute.size(); ++I)
	{
		const FVector& Start = LaneRoute[I - 1];
		const FVector& End = LaneRoute[I];
		const double Length = FVector::Dist2D(Start, End);
		// The last segment is not skipped, so a rounding remainder in the float length still lands
		// on the end point.
		if (X > Length && I + 1 < LaneRoute.size())
		{
			X -= Length;
			continue;
		}
		const double Alpha = Length > 0.0001 ? std::clamp(X / Length, 0.0, 1.0) : 0.0;
		return Start + (End - Start) * Alpha;
	}
	return LaneRoute.back();
}
