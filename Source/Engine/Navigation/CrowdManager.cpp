#include "Engine/Navigation/CrowdManager.h"

#include "Engine/Core/Config.h"
#include "Engine/Core/ParallelFor.h"
#include "Engine/Framework/Pawn.h"
#include "Engine/Navigation/CrowdAvoidance.h"
#include "Engine/Navigation/CrowdCorridor.h"
#include "Engine/Navigation/CrowdFollowingComponent.h"
#include "Engine/Navigation/CrowdNeighbourGrid.h"
#include "Engine/Navigation/CrowdSeparation.h"
#include "Engine/Navigation/NavigationPath.h"
#include "Engine/Navigation/NavigationQueryFilter.h"
#include "Engine/Navigation/NavigationSystemV1.h"
#include "Engine/Navigation/RecastNavMesh.h"
#include "Engine/Object/ObjectMemory.h"
#include "Engine/World/World.h"

#include <recastnavigation/DetourCommon.h>
#include <recastnavigation/DetourLocalBoundary.h>
#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshQuery.h>
#include <recastnavigation/DetourPathCorridor.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <thread>

VORN_IMPLEMENT_CLASS(UCrowdManager)

bool UCrowdManager::bSampleAgentsInPairs = true;
bool UCrowdManager::bBoundNeighbourTests = true;
bool UCrowdManager::bKeepValidFirstPolygons = true;

namespace
{
	constexpr int32 MaxCorners = 4;
	constexpr int32 MaxCorridorPolys = 4096;
	constexpr int32 CrowdSearchNodes = 4096;
	constexpr int32 CorridorLookAhead = 10;
	constexpr int32 CollisionIterations = 4;
	constexpr float CollisionResolveFactor = 0.7f;
	constexpr float TopologyOptimizationInterval = 0.5f;
	constexpr float GridCellSize = 100.f;
	// Agents one share of the steering and sampling takes: enough that handing shares out costs little
	// beside their work, few enough that the threads' loads even out.
	constexpr int32 AgentsPerShare = 24;
	// Where the engine configuration names the crowd's worker threads.
	constexpr const char* CrowdSettingsSection = "/Script/Engine.CrowdManager";

	struct FQueryDeleter { void operator()(dtNavMeshQuery* P) const { dtFreeNavMeshQuery(P); } };
	// The walls near an agent that its avoidance weighs, at most.
	constexpr int32 MaxAvoidanceSegments = 8;

	// Sampling patterns by avoidance quality, from coarse to fine.
	dtObstacleAvoidanceParams MakeAvoidanceParams(unsigned char Divs, unsigned char Rings, unsigned char Depth)
	{
		dtObstacleAvoidanceParams Params;
		Params.velBias = 0.4f;
		Params.weightDesVel = 2.0f;
		Params.weightCurVel = 0.75f;
		Params.weightSide = 0.75f;
		Params.weightToi = 2.5f;
		Params.horizTime = 2.5f;
		Params.gridSize = 33;
		Params.adaptiveDivs = Divs;
		Params.adaptiveRings = Rings;
		Params.adaptiveDepth = Depth;
		return Params;
	}

}

// What one thread's share of an agent's steering writes as it goes: a query's search nodes, the samplers.
struct UCrowdManager::FThreadScratch
{
	std::unique_ptr<dtNavMeshQuery, FQueryDeleter> Query{dtAllocNavMeshQuery()};
	// Two samplers, so that two agents' velocities are sampled together.
	FCrowdAvoidance Avoidance[2] = {{MaxNeighbours, MaxAvoidanceSegments}, {MaxNeighbours, MaxAvoidanceSegments}};
};

struct UCrowdManager::FNavState
{
	// The game thread's scratch first, then each worker thread's; every query is made on the mesh the
	// navigation is prepared on, with the same search nodes, so that each answers as the game thread's.
	TArray<std::unique_ptr<FThreadScratch>> Threads;
	// The game thread's query.
	dtNavMeshQuery* Query = nullptr;
	FCrowdNeighbourGrid Grid{GridCellSize};
	// What the neighbour search, the avoidance and the overlap pushes read of every agent, side by side
	// for the step, so that an agent's neighbours are read without touching their whole records.
	struct FNeighbourInfo
	{
		float Pos[3];
		float Height;
		float Radius;
		// The velocity at the start of the step, and the desired velocity as last steered, before this
		// step's steering; and as this step's steering left it (the same where the agent does not steer).
		float Vel[3], DVel[3], SteeredDVel[3];
		// Where the step moves the agent, and the push the overlap pass gives it.
		float NPos[3], Disp[3];
		int32 AvoidanceGroup;
		bool bOnMesh;
		bool bSteering;
		// Whether the overlap pass under way pushes the agent.
		bool bPushed;
	};
	TArray<FNeighbourInfo> Neighbourhood;
	// Whether the last overlap pass pushed each agent (1 or 0), and a place past the last agent that no
	// pass pushes: the places of a neighbour list past its end name it. Words, not bytes: the compiler
	// takes a byte store to change any value, and would read again all that the passes hold after each.
	TArray<int32> PushedLast;
	// The agents the overlap pass under way visits, in list order (after the first, which visits all).
	TArray<int32> PassVisited;
	// What the neighbour tests read of the agents on the grid, bounded for the step: where they stand in
	// height between LowY and HighY, the shortest of them LowHeight tall, and every group any of them is
	// in. A height that is no number is left out: every test of it passes (no comparison with it holds).
	struct FNeighbourBounds
	{
		float LowY, HighY, LowHeight;
		int32 Groups;
	} Bounds;
	dtObstacleAvoidanceParams AvoidanceParams[4] = {
		MakeAvoidanceParams(5, 2, 1), MakeAvoidanceParams(5, 2, 2), MakeAvoidanceParams(7, 2, 3), MakeAvoidanceParams(7, 3, 3)};
	const dtNavMesh* Mesh = nullptr;
	// The mesh's polygons for the corridor work, made for each mesh the navigation is prepared on (they
	// are read from its tiles as they stand at each look-up).
	std::optional<CrowdCorridor::FMeshPolys> Polys;
	// The navigation data's count of mesh changes when the navigation was last prepared.
	uint64 MeshChange = 0;
	uint32 Generation = 0;
	TWeakObjectPtr<ARecastNavMesh> NavData;
	FSharedConstNavQueryFilter DefaultFilter;
};

struct UCrowdManager::FAgent
{
	TWeakObjectPtr<UCrowdFollowingComponent> Owner;
	const UCrowdFollowingComponent* Key = nullptr;
	FCrowdAgentSettings Settings;
	// The component's count of steering changes when Settings were last compared with its own.
	uint32 SteeringChanges = 0;
	bool bSettingsApplied = false;
	dtPathCorridor Corridor;
	CrowdCorridor::FLocalBoundary Boundary;
	CrowdCorridor::FEndCheck EndCheck;
	CrowdCorridor::FLevelCheck FirstLevel;
	CrowdCorridor::FCornerKeep CornerKeep;
	FSharedConstNavQueryFilter Filter;
	float CollisionQueryRange = 400.f;
	float PathOptimizationRange = 1000.f;
	float Pos[3] = {0, 0, 0};
	float Vel[3] = {0, 0, 0};
	float DVel[3] = {0, 0, 0};
	float NVel[3] = {0, 0, 0};
	bool bOnMesh = false;
	bool bHasTarget = false;
	// The last surface walk of the corridor's position: its feet, where it ended and on which polygon.
	bool bPositionSynced = false;
	float SyncedFeet[3] = {0, 0, 0};
	float SyncedPos[3] = {0, 0, 0};
	dtPolyRef SyncedPoly = 0;
	// This step's walk stayed on the first polygon, which then holds the synced position.
	bool bMovedWithinFirstPolygon = false;
	// The corridor's first polygon as last found valid under a filter's flags with the mesh at a change
	// count, and where it is: the same answer while all stay (a polygon changes only with its tile, which
	// counts a change, and the filter's test reads only its two flags). Forgotten whenever the agent
	// leaves the mesh or is given a path, before it can stand on another mesh.
	struct FValidFirst
	{
		dtPolyRef Poly = 0;
		uint64 MeshChange = 0;
		unsigned short IncludeFlags = 0, ExcludeFlags = 0;
		CrowdCorridor::FPolyOnMesh Found{};
	} ValidFirst;
	bool bSteering = false;
	float TargetPos[3] = {0, 0, 0};
	dtPolyRef TargetRef = 0;
	float TopologyOptTime = 0.f;
	float Corners[MaxCorners * 3] = {};
	unsigned char CornerFlags[MaxCorners] = {};
	dtPolyRef CornerPolys[MaxCorners] = {};
	int32 NumCorners = 0;
	// Whether this step's steering gathered obstacles for the agent's velocity to be sampled.
	bool bSamples = false;
	// Once steered this step, the places past NumNeighbours name the place past the last agent.
	int32 Neighbours[MaxNeighbours] = {};
	int32 NumNeighbours = 0;
	// How far (squared) the farthest of a full list of neighbours stood in the last search, or below zero.
	float FarthestNeighbourSqr = -1.f;

	FAgent() { Corridor.init(MaxCorridorPolys); }
	// Every step reads each agent's record several times over: laid out with the objects, in the order
	// agents join, next to their pawns' components.
	static void* operator new(std::size_t Bytes) { return FObjectMemory::Allocate(Bytes); }
	static void operator delete(void* Memory, std::size_t Bytes) { FObjectMemory::Free(Memory, Bytes); }
	const dtQueryFilter* GetFilter(const FNavState& Nav) const
	{
		const FSharedConstNavQueryFilter& Used = Filter ? Filter : Nav.DefaultFilter;
		return Used ? Used->GetDetourFilter() : nullptr;
	}
};

UCrowdManager::UCrowdManager() : Nav(std::make_unique<FNavState>())
{
	Nav->Threads.push_back(std::make_unique<FThreadScratch>());
	Nav->Query = Nav->Threads[0]->Query.get();
}

UCrowdManager::~UCrowdManager()
{
	// The workers are joined before the scratch they use goes.
	Pool.reset();
}

void UCrowdManager::SetWorkerThreads(int32 Count)
{
	WorkerThreads = std::max(Count, 0);
	if (Pool && Pool->GetNumWorkers() != WorkerThreads) Pool.reset();
}

FParallelForPool* UCrowdManager::PrepareWorkers()
{
	if (WorkerThreads < 0)
	{
		// Read once, on the game thread, from the crowd's section of the engine configuration (a server's
		// command line may set them with -ini:Engine:...): no workers unless set.
		int32 Configured = 0;
		FConfigSectionReader Reader(FConfigCache::Get("Engine"), CrowdSettingsSection);
		Reader.Read("WorkerThreads", Configured);
		Reader.Read("MinSteeringForWorkers", MinSteeringForWorkers);
		WorkerThreads = std::clamp(Configured, 0, static_cast<int32>(std::max(std::thread::hardware_concurrency(), 1u)) - 1);
	}
	if (WorkerThreads == 0) return nullptr;
	if (!Pool)
	{
		// Each worker's query is made on the mesh the game thread's is on, as PrepareNavigation makes
		// them all again on a new mesh.
		while (static_cast<int32>(Nav->Threads.size()) < WorkerThreads + 1)
		{
			auto Scratch = std::make_unique<FThreadScratch>();
			if (!Scratch->Query || dtStatusFailed(Scratch->Query->init(Nav->Mesh, CrowdSearchNodes))) return nullptr;
			Nav->Threads.push_back(std::move(Scratch));
		}
		Pool = std::make_unique<FParallelForPool>(WorkerThreads);
	}
	return Pool.get();
}

UCrowdManager* UCrowdManager::GetCurrent(const UWorld* World)
{
	return World ? World->GetSubsystem<UCrowdManager>() : nullptr;
}

bool UCrowdManager::ShouldCreateSubsystem(UObject* Outer) const
{
	const UWorld* World = Cast<UWorld>(Outer);
	return Super::ShouldCreateSubsystem(Outer) && World && !World->IsClient();
}

void UCrowdManager::Deinitialize()
{
	Pool.reset();
	for (const std::unique_ptr<FAgent>& Agent : Agents)
		if (UCrowdFollowingComponent* Owner = Agent->Owner.Get()) Owner->CrowdAgent = nullptr;
	Agents.clear();
	Super::Deinitialize();
}

UCrowdManager::FAgent* UCrowdManager::FindAgent(const UCrowdFollowingComponent* Agent) const
{
	// The agent's handle to its component reads null from the destruction request on, and the crowd's
	// tick drops such an agent without reaching its component: so its pointer is not read from then on.
	FAgent* Found = Agent && !Agent->IsBeingDestroyed() ? Agent->CrowdAgent : nullptr;
	// Every other way the crowd drops an agent clears its component's pointer.
	assert(!Found || (Found->Key == Agent && std::any_of(Agents.begin(), Agents.end(), [Found](const std::unique_ptr<FAgent>& A) { return A.get() == Found; })));
	return Found;
}

void UCrowdManager::RegisterAgent(UCrowdFollowingComponent* Agent)
{
	if (!IsValid(Agent) || FindAgent(Agent)) return;
	if (static_cast<int32>(Agents.size()) >= MaxAgents)
	{
		if (!bWarnedFull) VORN_LOG(LogNavigation, Warning, "Crowd: %d agents is the most the crowd takes; %s moves without avoidance", MaxAgents,
			Agent->GetName().c_str());
		bWarnedFull = true;
		return;
	}
	auto New = std::make_unique<FAgent>();
	New->Owner = Agent;
	New->Key = Agent;
	Agent->CrowdAgent = New.get();
	Agent->AgentCrowd = this;
	Agents.push_back(std::move(New));
	UpdateAgentParams(Agent);
}

void UCrowdManager::UnregisterAgent(UCrowdFollowingComponent* Agent)
{
	// By the component's own pointer, which is only compared here: the pointer of a component being
	// destroyed may name a record the tick dropped, whose place another agent's record may have taken
	// (that one has another component). A component gone whose address came back has its own record.
	const FAgent* Found = Agent ? Agent->CrowdAgent : nullptr;
	if (!Found) return;
	std::erase_if(Agents, [Found, Agent](const std::unique_ptr<FAgent>& A) { return A.get() == Found && A->Key == Agent; });
	Agent->CrowdAgent = nullptr;
}

bool UCrowdManager::IsAgentRegistered(const UCrowdFollowingComponent* Agent) const
{
	return FindAgent(Agent) != nullptr;
}

int32 UCrowdManager::GetNumAgents() const
{
	return static_cast<int32>(Agents.size());
}

void UCrowdManager::UpdateAgentParams(const UCrowdFollowingComponent* Agent)
{
	FAgent* Found = FindAgent(Agent);
	if (!Found) return;
	const FCrowdAgentState State = Agent->ReadCrowdAgentState();
	Found->Settings = Agent->MakeCrowdAgentSettings(State);
	Found->SteeringChanges = State.SteeringChanges;
	ApplySettings(*Found);
}

void UCrowdManager::ApplySettings(FAgent& Agent)
{
	const FCrowdAgentSettings& S = Agent.Settings;
	Agent.CollisionQueryRange = std::max(S.Radius * 12.f * S.AvoidanceRangeMultiplier, S.Radius * 2.f);
	Agent.PathOptimizationRange = S.Radius * 30.f;
	Agent.bSettingsApplied = true;
	Agent.Boundary.reset();
}

void UCrowdManager::SetAgentMovePath(const UCrowdFollowingComponent* Agent, const FNavigationPath& Path)
{
	FAgent* Found = FindAgent(Agent);
	if (!Found || !Path.IsValid() || Path.GetPathCorridor().empty() || !PrepareNavigation()) return;
	const TArray<NavNodeRef>& Corridor = Path.GetPathCorridor();
	const dtQueryFilter* OldFilter = Found->GetFilter(*Nav);
	Found->Filter = Path.GetFilter();
	const dtQueryFilter* Filter = Found->GetFilter(*Nav);
	// The corridor starts on the polygon the path starts on, at the pawn's feet.
	float Start[3];
	FNavigationMath::ToRecast(Path.GetStartLocation(), Start);
	const dtPolyRef First = static_cast<dtPolyRef>(Corridor.front());
	if (!Nav->Query->isValidPolyRef(First, Filter)) return;
	Found->Corridor.reset(First, Start);
	Found->ValidFirst.Poly = 0;
	TArray<dtPolyRef> Polys(Corridor.size());
	for (size_t i = 0; i < Corridor.size(); ++i) Polys[i] = static_cast<dtPolyRef>(Corridor[i]);
	FNavigationMath::ToRecast(Path.GetEndLocation(), Found->TargetPos);
	Found->TargetRef = Polys.back();
	Found->Corridor.setCorridor(Found->TargetPos, Polys.data(), static_cast<int>(Polys.size()));
	Found->bHasTarget = true;
	Found->bOnMesh = true;
	Found->TopologyOptTime = 0.f;
	// The walls around the agent do not depend on its path, only on where it stands and on what its
	// filter lets it cross: under the same filter they stay, and are gathered again once it walks a
	// quarter of its query range from where they were gathered, as between paths (units given a new
	// path every second or so gathered them about as often as they were given one).
	if (Filter != OldFilter) Found->Boundary.reset();
}

void UCrowdManager::ClearAgentMoveTarget(const UCrowdFollowingComponent* Agent)
{
	FAgent* Found = FindAgent(Agent);
	if (!Found) return;
	Found->bHasTarget = false;
	Found->TargetRef = 0;
	Found->NumCorners = 0;
	dtVset(Found->DVel, 0, 0, 0);
}

void UCrowdManager::UpdateAgentMoveTarget(const UCrowdFollowingComponent* Agent, const FVector& NewTarget)
{
	FAgent* Found = FindAgent(Agent);
	if (!Found || !Found->bHasTarget || !Found->bOnMesh) return;
	float Target[3];
	FNavigationMath::ToRecast(NewTarget, Target);
	if (dtVdist2DSqr(Target, Found->Corridor.getTarget()) < 1.f) return;
	// Only a target that moves needs the navigation prepared: a goal that stays is asked about every
	// frame. Preparing it for a new mesh takes every agent off the mesh, this one too, as an earlier
	// call for a target that stayed would have.
	if (!PrepareNavigation() || !Found->bOnMesh) return;
	if (Found->Corridor.moveTargetPosition(Target, Nav->Query, Found->GetFilter(*Nav)))
	{
		dtVcopy(Found->TargetPos, Found->Corridor.getTarget());
		Found->TargetRef = Found->Corridor.getLastPoly();
	}
}

TArray<const UCrowdFollowingComponent*> UCrowdManager::GetAgentNeighbours(const UCrowdFollowingComponent* Agent) const
{
	TArray<const UCrowdFollowingComponent*> Result;
	const FAgent* Found = FindAgent(Agent);
	if (!Found) return Result;
	for (int32 i = 0; i < Found->NumNeighbours; ++i) Result.push_back(Agents[Found->Neighbours[i]]->Owner.Get());
	return Result;
}

bool UCrowdManager::PrepareNavigation()
{
	const UNavigationSystemV1* NavSys = UNavigationSystemV1::GetCurrent(GetWorld());
	ARecastNavMesh* NavMesh = NavSys ? NavSys->GetRecastNavMesh() : nullptr;
	const dtNavMesh* Mesh = NavMesh ? NavMesh->GetDetourNavMesh() : nullptr;
	if (!Mesh || !Nav->Query) return false;
	if (Nav->Mesh != Mesh || Nav->Generation != NavMesh->GetBuildGeneration() || Nav->NavData.Get() != NavMesh)
	{
		for (const std::unique_ptr<FThreadScratch>& Thread : Nav->Threads)
			if (dtStatusFailed(Thread->Query->init(Mesh, CrowdSearchNodes))) return false;
		Nav->Mesh = Mesh;
		Nav->Generation = NavMesh->GetBuildGeneration();
		Nav->NavData = NavMesh;
		// Polygons of the old mesh mean nothing on the new one.
		for (const std::unique_ptr<FAgent>& Agent : Agents)
		{
			Agent->bOnMesh = false;
			Agent->Boundary.reset();
			Agent->EndCheck.bKnown = false;
			Agent->FirstLevel.bKnown = false;
			Agent->CornerKeep.NumPolys = 0;
		}
		// What the polygons are looked up in is made once for a mesh: its array of tiles is made with it.
		Nav->Polys.emplace(*Mesh);
	}
	// Path following asks the crowd to move targets many times a frame: a filter that stays is not copied again.
	const FSharedConstNavQueryFilter& DefaultFilter = NavMesh->GetDefaultQueryFilterRef();
	if (Nav->DefaultFilter != DefaultFilter) Nav->DefaultFilter = DefaultFilter;
	Nav->MeshChange = NavMesh->GetChangeCount();
	return true;
}

bool UCrowdManager::PlaceOnMesh(FAgent& Agent)
{
	const UCrowdFollowingComponent* Owner = Agent.Owner.Get();
	if (!Owner) return false;
	float Center[3], Extent[3], Nearest[3];
	FNavigationMath::ToRecast(Owner->GetAgentFeetLocation(), Center);
	const float Horizontal = std::max(Agent.Settings.Radius * 2.f, 100.f);
	dtVset(Extent, Horizontal, 250.f, Horizontal);
	dtPolyRef Ref = 0;
	if (dtStatusFailed(Nav->Query->findNearestPoly(Center, Extent, Agent.GetFilter(*Nav), &Ref, Nearest)) || Ref == 0)
	{
		Agent.bOnMesh = false;
		return false;
	}
	Agent.Corridor.reset(Ref, Nearest);
	Agent.Boundary.reset();
	Agent.bOnMesh = true;
	return true;
}

bool UCrowdManager::Replan(FAgent& Agent, dtNavMeshQuery& Query)
{
	if (!Agent.bHasTarget || !Agent.bOnMesh) return false;
	const dtQueryFilter* Filter = Agent.GetFilter(*Nav);
	if (!Query.isValidPolyRef(Agent.TargetRef, Filter))
	{
		float Extent[3] = {100.f, 250.f, 100.f};
		float Nearest[3];
		dtPolyRef Ref = 0;
		Query.findNearestPoly(Agent.TargetPos, Extent, Filter, &Ref, Nearest);
		if (Ref == 0)
		{
			Agent.bHasTarget = false;
			return false;
		}
		Agent.TargetRef = Ref;
		dtVcopy(Agent.TargetPos, Nearest);
	}
	static thread_local TArray<dtPolyRef> Polys(MaxCorridorPolys);
	int32 NumPolys = 0;
	Query.findPath(Agent.Corridor.getFirstPoly(), Agent.TargetRef, Agent.Corridor.getPos(), Agent.TargetPos, Filter, Polys.data(),
		&NumPolys, MaxCorridorPolys);
	if (NumPolys <= 0) return false;
	float End[3];
	dtVcopy(End, Agent.TargetPos);
	if (Polys[NumPolys - 1] != Agent.TargetRef) Query.closestPointOnPoly(Polys[NumPolys - 1], Agent.TargetPos, End, nullptr);
	Agent.Corridor.setCorridor(End, Polys.data(), NumPolys);
	Agent.Boundary.reset();
	return true;
}

void UCrowdManager::SyncAgent(FAgent& Agent)
{
	// The tick has just dropped every agent whose component is gone or being destroyed.
	const UCrowdFollowingComponent* Owner = Agent.Key;
	const FCrowdAgentState State = Owner->ReadCrowdAgentState();
	// With no change of the steering choices since they were last compared, the settings are those
	// applied when the pawn's values are: only those are compared. Otherwise all are, as a choice set
	// again to what it was, or changed and changed back, changes nothing.
	if (!Agent.bSettingsApplied || State.SteeringChanges != Agent.SteeringChanges || !State.HoldsPawnValues(Agent.Settings))
	{
		const FCrowdAgentSettings Settings = Owner->MakeCrowdAgentSettings(State);
		Agent.SteeringChanges = State.SteeringChanges;
		if (!Agent.bSettingsApplied || !(Settings == Agent.Settings))
		{
			Agent.Settings = Settings;
			ApplySettings(Agent);
		}
	}
	FNavigationMath::ToRecast(FVector(State.Velocity.X, State.Velocity.Y, 0), Agent.Vel);
	const dtQueryFilter* Filter = Agent.GetFilter(*Nav);

	float Feet[3];
	FNavigationMath::ToRecast(State.FeetLocation, Feet);
	Agent.bMovedWithinFirstPolygon = false;
	CrowdCorridor::FPolyOnMesh First;
	bool bPlaced = false;
	if (Agent.bOnMesh)
	{
		const dtPolyRef FirstRef = Agent.Corridor.getFirstPoly();
		FAgent::FValidFirst& Valid = Agent.ValidFirst;
		if (!Filter)
			bPlaced = Nav->Query->isValidPolyRef(FirstRef, Filter);
		else if (bKeepValidFirstPolygons && FirstRef && Valid.Poly == FirstRef && Valid.MeshChange == Nav->MeshChange &&
				 Valid.IncludeFlags == Filter->getIncludeFlags() && Valid.ExcludeFlags == Filter->getExcludeFlags())
		{
			First = Valid.Found;
			bPlaced = true;
		}
		else if (CrowdCorridor::LookUpValid(*Nav->Polys, FirstRef, *Filter, First))
		{
			Valid = {FirstRef, Nav->MeshChange, Filter->getIncludeFlags(), Filter->getExcludeFlags(), First};
			bPlaced = true;
		}
	}
	if (bPlaced)
	{
		// A pawn standing where the corridor already put it, on the same polygon, would be moved to the
		// very same point: standing agents skip the surface walk.
		const float* Pos = Agent.Corridor.getPos();
		const bool bStill = Agent.bPositionSynced && Agent.SyncedPoly == Agent.Corridor.getFirstPoly() && std::memcmp(Feet, Agent.SyncedFeet, sizeof(Feet)) == 0 &&
			std::memcmp(Pos, Agent.SyncedPos, sizeof(Agent.SyncedPos)) == 0;
		if (!bStill)
		{
			Agent.bMovedWithinFirstPolygon =
				CrowdCorridor::MoveWithinFirstPolygon(Agent.Corridor, Feet, *Nav->Query, Filter, Filter ? &First : nullptr, &Agent.FirstLevel, Nav->MeshChange);
			if (!Agent.bMovedWithinFirstPolygon) Agent.Corridor.movePosition(Feet, Nav->Query, Filter);
			Pos = Agent.Corridor.getPos();
			// Only a move that ended exactly at the feet (inside a polygon) repeats itself exactly.
			Agent.bPositionSynced = Pos[0] == Feet[0] && Pos[2] == Feet[2];
			dtVcopy(Agent.SyncedFeet, Feet);
			dtVcopy(Agent.SyncedPos, Pos);
			Agent.SyncedPoly = Agent.Corridor.getFirstPoly();
		}
		// A pawn that jumped (a teleport) is found again rather than dragged along the surface.
		if (dtVdist2DSqr(Agent.Corridor.getPos(), Feet) > dtSqr(std::max(Agent.Settings.Radius, 20.f))) bPlaced = false;
	}
	if (!bPlaced)
	{
		Agent.bPositionSynced = false;
		Agent.ValidFirst.Poly = 0;
		if (PlaceOnMesh(Agent) && Agent.bHasTarget) Replan(Agent, *Nav->Query);
	}
	dtVcopy(Agent.Pos, Agent.bOnMesh ? Agent.Corridor.getPos() : Feet);
}

void UCrowdManager::FindNeighbours(int32 Index, float DeltaTime)
{
	FAgent& Agent = *Agents[Index];
	const float Pos[3] = {Agent.Pos[0], Agent.Pos[1], Agent.Pos[2]};
	const float Height = Agent.Settings.Height;
	const int32 GroupsToIgnore = Agent.Settings.GroupsToIgnore;
	const FNavState::FNeighbourInfo* Infos = Nav->Neighbourhood.data();
	// The grid holds only agents on the mesh, each by its index in this step.
	auto Accept = [&](int32 OtherIndex) __attribute__((always_inline)) {
		if (OtherIndex == Index) return false;
		const FNavState::FNeighbourInfo& Other = Infos[OtherIndex];
		// The masks decide who this agent swerves for; the other agent decides for itself.
		if ((GroupsToIgnore & Other.AvoidanceGroup) != 0) return false;
		return !(std::fabs(Pos[1] - Other.Pos[1]) >= (Height + Other.Height) * 0.5f);
	};
	// Where this agent ignores no group of the grid's, and it and every other stand closer in height
	// than the shortest of them is tall, every other agent passes: a difference of two heights between
	// the bounds rounds to no more than the bounds' difference, and a sum of two heights to no less than
	// twice the shortest (rounding keeps the order).
	const FNavState::FNeighbourBounds& Bounds = Nav->Bounds;
	const bool bAllOthersPass = bBoundNeighbourTests && (GroupsToIgnore & Bounds.Groups) == 0 && Bounds.LowY <= Pos[1] &&
		Pos[1] <= Bounds.HighY && Bounds.LowHeight <= Height && Bounds.HighY - Bounds.LowY < Bounds.LowHeight;
	auto AcceptOther = [Index](int32 OtherIndex) __attribute__((always_inline)) { return OtherIndex != Index; };
	// The nearest of the agents of the first footprints the grid's walk meets; of two as near, the one
	// met first.
	constexpr int32 MaxQueryHits = 64;
	FCrowdNeighbourGrid::FNear Nearest[MaxNeighbours];
	// The nearest most likely stand about as far as last step's, give or take a step of this agent; the
	// guess only saves weighing the farther ones (the answer is the same whatever it is, and a guess too
	// near costs a second search: a tighter or looser margin cost more in the unit fights).
	float LikelyWithinSqr = std::numeric_limits<float>::infinity();
	if (Agent.FarthestNeighbourSqr >= 0.f) LikelyWithinSqr = dtSqr(dtMathSqrtf(Agent.FarthestNeighbourSqr) + Agent.Settings.MaxSpeed * DeltaTime + 1.f);
	const int32 NumNearest = bAllOthersPass
		? Nav->Grid.FindNearest(Pos[0], Pos[2], Agent.CollisionQueryRange, MaxQueryHits, Nearest, MaxNeighbours, AcceptOther, LikelyWithinSqr)
		: Nav->Grid.FindNearest(Pos[0], Pos[2], Agent.CollisionQueryRange, MaxQueryHits, Nearest, MaxNeighbours, Accept, LikelyWithinSqr);
	const int32 PastLast = static_cast<int32>(Agents.size());
#pragma GCC unroll MaxNeighbours
	for (int32 i = 0; i < MaxNeighbours; ++i) Agent.Neighbours[i] = i < NumNearest ? Nearest[i].Id : PastLast;
	Agent.NumNeighbours = NumNearest;
	Agent.FarthestNeighbourSqr = NumNearest == MaxNeighbours ? Nearest[NumNearest - 1].DistSqr : -1.f;
}

bool UCrowdManager::SteerAgent(FAgent& Agent, float DeltaTime, dtNavMeshQuery& ThreadQuery)
{
	dtNavMeshQuery* Query = &ThreadQuery;
	const dtQueryFilter* Filter = Agent.GetFilter(*Nav);
	const FCrowdAgentSettings& S = Agent.Settings;

	// A corridor whose polygons and target are those of the last corner search (most steps of an agent
	// walking to its goal) was valid then, under the same filter and mesh, and is still.
	const bool bKept = Filter && CrowdCorridor::HoldsCorridor(Agent.CornerKeep, Agent.Corridor, *Filter, Nav->MeshChange);
	CrowdCorridor::FCorridorPolys Polys;
	const bool bValid = bKept ||
		(Filter ? CrowdCorridor::IsValid(Agent.Corridor, CorridorLookAhead, *Nav->Polys, *Filter, Polys) : Agent.Corridor.isValid(CorridorLookAhead, Query, Filter));
	if (!bValid)
	{
		Agent.Corridor.trimInvalidPath(Agent.Corridor.getFirstPoly(), Agent.Pos, Query, Filter);
		Replan(Agent, ThreadQuery);
	}
	// The position the surface walk of this step left on the first polygon lies on it still.
	auto StartsInside = [&] {
		return Agent.bMovedWithinFirstPolygon && Agent.Corridor.getFirstPoly() == Agent.SyncedPoly &&
			std::memcmp(Agent.Corridor.getPos(), Agent.SyncedPos, sizeof(Agent.SyncedPos)) == 0;
	};
	auto FindCorners = [&](const CrowdCorridor::FCorridorPolys* Known) {
		const int32 Found = CrowdCorridor::FindCorners(Agent.Corridor, *Nav->Polys, Query, Known, StartsInside(), &Agent.EndCheck, Nav->MeshChange,
			Agent.Corners, Agent.CornerFlags, Agent.CornerPolys, MaxCorners, &Agent.CornerKeep, Filter);
		return Found >= 0 ? Found : Agent.Corridor.findCorners(Agent.Corners, Agent.CornerFlags, Agent.CornerPolys, MaxCorners, Query, Filter);
	};
	// The polygons the validity check found, while the corridor stays as it checked it.
	const CrowdCorridor::FCorridorPolys* Known = bValid && Filter && !bKept ? &Polys : nullptr;
	const int32 KeptCorners = bKept ? CrowdCorridor::FindKeptCorners(Agent.CornerKeep, Agent.Corridor, *Nav->Polys, Query, StartsInside(), Agent.Corners,
										  Agent.CornerFlags, Agent.CornerPolys, MaxCorners)
									: -1;
	Agent.NumCorners = KeptCorners >= 0 ? KeptCorners : FindCorners(Known);
	// A corridor cut short (longer than it can hold) is planned on from its end.
	if (Agent.NumCorners > 0 && (Agent.CornerFlags[Agent.NumCorners - 1] & DT_STRAIGHTPATH_END) &&
		Agent.Corridor.getLastPoly() != Agent.TargetRef &&
		dtVdist2DSqr(Agent.Pos, &Agent.Corners[(Agent.NumCorners - 1) * 3]) < dtSqr(S.Radius * 4.f) && Replan(Agent, ThreadQuery))
	{
		Known = nullptr;
		Agent.NumCorners = FindCorners(nullptr);
	}
	// A corridor of one polygon is never shortened: the ray starts on that polygon and cannot come back to it.
	// Nor is one whose target the funnel sees in straight sight (its only corner): the shortening casts its
	// ray along that sight line, which crosses the corridor's portals in order, and splices the polygons the
	// ray passes into the corridor's start up to the last polygon the two share: the corridor's own first
	// polygons, given back as they were. Only a ray grazing a portal's end could pass into another polygon
	// at that corner of the mesh, and the corridor would then still lead along the same line to the same
	// target. The full check agreed in every such step of the unit fights (1.2 million at 300 to 2,400 units).
	const bool bTargetInSight = Agent.NumCorners == 1 && (Agent.CornerFlags[0] & DT_STRAIGHTPATH_END);
	if (S.bOptimizeVisibility && Agent.NumCorners > 0 && Agent.Corridor.getPathCount() > 1 && !bTargetInSight)
	{
		const float* Next = &Agent.Corners[std::min(1, Agent.NumCorners - 1) * 3];
		if (!CrowdCorridor::IsVisibilityShortcutIdle(Agent.Corridor, Next, Agent.PathOptimizationRange, *Nav->Polys, Filter, Known))
			Agent.Corridor.optimizePathVisibility(Next, Agent.PathOptimizationRange, Query, Filter);
	}
	if (S.bOptimizeTopology)
	{
		Agent.TopologyOptTime += DeltaTime;
		if (Agent.TopologyOptTime >= TopologyOptimizationInterval)
		{
			Agent.TopologyOptTime = 0.f;
			Agent.Corridor.optimizePathTopology(Query, Filter);
		}
	}

	// Desired velocity: toward the first corner (bent toward the second when anticipating turns), slowing
	// down over the last two radii.
	dtVset(Agent.DVel, 0, 0, 0);
	if (Agent.NumCorners > 0)
	{
		float Direction[3];
		dtVsub(Direction, &Agent.Corners[0], Agent.Pos);
		Direction[1] = 0;
		if (S.bAnticipateTurns && Agent.NumCorners > 1)
		{
			float Second[3];
			dtVsub(Second, &Agent.Corners[3], Agent.Pos);
			Second[1] = 0;
			const float Len0 = dtVlen(Direction);
			const float Len1 = dtVlen(Second);
			if (Len1 > 0.001f) dtVscale(Second, Second, 1.f / Len1);
			Direction[0] -= Second[0] * Len0 * 0.5f;
			Direction[2] -= Second[2] * Len0 * 0.5f;
		}
		if (dtVlenSqr(Direction) > 1.e-6f)
		{
			dtVnormalize(Direction);
			const float SlowDownRadius = S.Radius * 2.f;
			float SpeedScale = 1.f;
			if (Agent.CornerFlags[Agent.NumCorners - 1] & DT_STRAIGHTPATH_END)
				SpeedScale = std::min(dtVdist2D(Agent.Pos, &Agent.Corners[(Agent.NumCorners - 1) * 3]), SlowDownRadius) / SlowDownRadius;
			dtVscale(Agent.DVel, Direction, S.MaxSpeed * SpeedScale);
		}
	}

	if (S.bSeparation && S.SeparationWeight > 0.f && Agent.NumNeighbours > 0)
	{
		const CrowdSeparation::FPush Push = CrowdSeparation::Of(Agent.Pos, Nav->Neighbourhood.data()->Pos, sizeof(FNavState::FNeighbourInfo),
			Agent.Neighbours, Agent.NumNeighbours, Agent.CollisionQueryRange, S.SeparationWeight);
		if (Push.Weight > 0.0001f)
		{
			dtVmad(Agent.DVel, Agent.DVel, Push.Disp, 1.f / Push.Weight);
			const float SpeedSqr = dtVlenSqr(Agent.DVel);
			if (SpeedSqr > dtSqr(S.MaxSpeed)) dtVscale(Agent.DVel, Agent.DVel, S.MaxSpeed / dtMathSqrtf(SpeedSqr));
		}
	}

	if (!S.bObstacleAvoidance)
	{
		dtVcopy(Agent.NVel, Agent.DVel);
		return false;
	}
	return true;
}

// In line where the agent is steered (its only caller): the agent's record is at hand there.
__attribute__((always_inline)) inline void UCrowdManager::GatherObstacles(int32 Index, dtNavMeshQuery& ThreadQuery, FCrowdAvoidance& Avoidance)
{
	FAgent& Agent = *Agents[Index];
	dtNavMeshQuery* Query = &ThreadQuery;
	const dtQueryFilter* Filter = Agent.GetFilter(*Nav);
	Avoidance.Reset();
	// An agent sees the desired velocities of the agents before it in the list as this step steered
	// them, and of those after it as the last step left them, as when the agents were steered one after
	// another (and so whatever thread steered which).
	const FNavState::FNeighbourInfo* const Infos = Nav->Neighbourhood.data();
	const int32* const Neighbours = Agent.Neighbours;
	Avoidance.AddCircles(Agent.NumNeighbours, [Infos, Neighbours, Index](int32 i) {
		const int32 OtherIndex = Neighbours[i];
		const FNavState::FNeighbourInfo& Other = Infos[OtherIndex];
		return FCrowdAvoidance::FCircle{Other.Pos, Other.Radius, Other.Vel, OtherIndex < Index ? Other.SteeredDVel : Other.DVel};
	});
	if (dtVdist2DSqr(Agent.Pos, Agent.Boundary.getCenter()) > dtSqr(Agent.CollisionQueryRange * 0.25f) ||
		!Agent.Boundary.isValid(Query, Filter, Nav->MeshChange))
		Agent.Boundary.update(Agent.Corridor.getFirstPoly(), Agent.Pos, Agent.CollisionQueryRange, Query, Filter);
	for (int32 i = 0; i < Agent.Boundary.getSegmentCount(); ++i)
	{
		const float* Segment = Agent.Boundary.getSegment(i);
		// Walls the agent stands behind do not constrain it.
		if (dtTriArea2D(Agent.Pos, Segment, Segment + 3) < 0.f) continue;
		Avoidance.AddSegment(Segment, Segment + 3);
	}
}

void UCrowdManager::Tick(float DeltaTime)
{
	Super::Tick(DeltaTime);
	std::erase_if(Agents, [](const std::unique_ptr<FAgent>& A) {
		UCrowdFollowingComponent* Owner = A->Owner.Get();
		if (Owner && !Owner->IsBeingDestroyed()) return false;
		if (Owner) Owner->CrowdAgent = nullptr;
		return true;
	});
	if (DeltaTime <= 0.f || Agents.empty() || !PrepareNavigation()) return;

	const int32 Count = static_cast<int32>(Agents.size());
	// Each agent is read from its pawn and put on the grid in one pass: syncing an agent touches no other
	// agent, nor the grid.
	Nav->Grid.Clear();
	Nav->Neighbourhood.resize(static_cast<size_t>(Count));
	TArray<FNavState::FNeighbourInfo>& Infos = Nav->Neighbourhood;
	FNavState::FNeighbourBounds& Bounds = Nav->Bounds;
	Bounds = {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(), 0};
	int32 NumSteering = 0;
	for (int32 i = 0; i < Count; ++i)
	{
		FAgent& Agent = *Agents[i];
		SyncAgent(Agent);
		FNavState::FNeighbourInfo& Info = Infos[static_cast<size_t>(i)];
		Agent.NumNeighbours = 0;
		Agent.bSteering = Agent.bOnMesh && Agent.bHasTarget && Agent.Settings.State == ECrowdSimulationState::Enabled && Agent.Owner.IsValid() &&
			Agent.Owner->WantsCrowdSteering();
		if (!Agent.bSteering) dtVset(Agent.DVel, 0, 0, 0);
		dtVcopy(Info.Pos, Agent.Pos);
		Info.Height = Agent.Settings.Height;
		Info.Radius = Agent.Settings.Radius;
		dtVcopy(Info.Vel, Agent.Vel);
		dtVcopy(Info.DVel, Agent.DVel);
		dtVcopy(Info.SteeredDVel, Agent.DVel);
		dtVcopy(Info.NPos, Agent.Pos);
		NumSteering += Agent.bSteering;
		Info.AvoidanceGroup = Agent.Settings.AvoidanceGroup;
		Info.bOnMesh = Agent.bOnMesh;
		Info.bSteering = Agent.bSteering;
		if (!Agent.bOnMesh || Agent.Settings.State == ECrowdSimulationState::Disabled) continue;
		const float R = Agent.Settings.Radius;
		Nav->Grid.AddItem(i, Agent.Pos[0] - R, Agent.Pos[2] - R, Agent.Pos[0] + R, Agent.Pos[2] + R, Agent.Pos[0], Agent.Pos[2]);
		// (The bound comes first: std::min and std::max keep it against a value that is no number.)
		Bounds.LowY = std::min(Bounds.LowY, Info.Pos[1]);
		Bounds.HighY = std::max(Bounds.HighY, Info.Pos[1]);
		Bounds.LowHeight = std::min(Bounds.LowHeight, Info.Height);
		Bounds.Groups |= Info.AvoidanceGroup;
	}

	// Velocities change no faster than the agent can accelerate; an agent's new velocity and place are
	// worked out once sampled, and the others see its velocity as the step began.
	auto Move = [&](int32 Index) __attribute__((always_inline)) {
		FAgent& Agent = *Agents[Index];
		FNavState::FNeighbourInfo& Info = Infos[static_cast<size_t>(Index)];
		float Change[3];
		dtVsub(Change, Agent.NVel, Agent.Vel);
		const float ChangeLen = dtVlen(Change);
		const float MaxChange = Agent.Settings.MaxAcceleration * DeltaTime;
		if (ChangeLen > MaxChange) dtVscale(Change, Change, MaxChange / ChangeLen);
		dtVadd(Agent.Vel, Agent.Vel, Change);
		if (dtVlen(Agent.Vel) > 0.0001f)
			dtVmad(Info.NPos, Agent.Pos, Agent.Vel, DeltaTime);
		else
			dtVset(Agent.Vel, 0, 0, 0);
	};
	auto QueryOf = [&](FAgent& Agent) {
		const FCrowdAgentSettings& S = Agent.Settings;
		return FCrowdAvoidance::FQuery{Agent.Pos, S.Radius, S.MaxSpeed, Agent.Vel, Agent.DVel, Agent.NVel, &Nav->AvoidanceParams[std::clamp<int32>(S.AvoidanceQuality, 0, 3)]};
	};

	// The neighbours, on the game thread: the grid's search keeps scratch of its own.
	for (int32 i = 0; i < Count; ++i)
		if (Agents[i]->bSteering) FindNeighbours(i, DeltaTime);

	// The steering and the sampling are the crowd's own arithmetic over what the step began with, each
	// agent writing only its own record: with enough agents the game thread shares them out to the
	// crowd's worker threads and waits for them, so that every object and event is still the game
	// thread's alone. Shares are runs of agents in list order; the outcome is the same to the bit however
	// they are shared out.
	FParallelForPool* Workers = NumSteering >= MinSteeringForWorkers ? PrepareWorkers() : nullptr;
	// Steers and (or) samples the agents from Begin up to End. Steering reads of the others only their
	// places; sampling also their desired velocities, of those before the agent in the list as this step
	// steered them, so that an agent is sampled only once every agent before it is steered. What an
	// agent samples depends on no other agent's new velocity: an agent whose obstacles are gathered waits
	// for the next such of its run, and the two are sampled together (which gives each what it would be
	// given alone).
	auto Step = [&](int32 Begin, int32 End, int32 Thread, bool bSteer, bool bSample) {
		FThreadScratch& Scratch = *Nav->Threads[static_cast<size_t>(Thread)];
		int32 Waiting = -1;
		for (int32 i = Begin; i < End; ++i)
		{
			FAgent& Agent = *Agents[i];
			if (!Agent.bSteering) continue;
			if (bSteer)
			{
				Agent.bSamples = SteerAgent(Agent, DeltaTime, *Scratch.Query);
				dtVcopy(Infos[static_cast<size_t>(i)].SteeredDVel, Agent.DVel);
				if (!Agent.bSamples) Move(i);
			}
			if (!bSample || !Agent.bSamples) continue;
			GatherObstacles(i, *Scratch.Query, Scratch.Avoidance[Waiting < 0 ? 0 : 1]);
			if (!bSampleAgentsInPairs)
			{
				Scratch.Avoidance[0].SampleVelocityAdaptive(QueryOf(Agent));
				Move(i);
			}
			else if (Waiting < 0)
				Waiting = i;
			else
			{
				FCrowdAvoidance::SampleVelocityAdaptivePair(Scratch.Avoidance[0], QueryOf(*Agents[Waiting]), Scratch.Avoidance[1], QueryOf(Agent));
				Move(Waiting);
				Move(i);
				Waiting = -1;
			}
		}
		if (Waiting >= 0)
		{
			Scratch.Avoidance[0].SampleVelocityAdaptive(QueryOf(*Agents[Waiting]));
			Move(Waiting);
		}
	};
	if (!Workers)
		Step(0, Count, 0, true, true);
	else
	{
		// Runs of agents in list order, every one steered before any is sampled.
		const int32 NumShares = (Count + AgentsPerShare - 1) / AgentsPerShare;
		for (const bool bSteer : {true, false})
			Workers->ParallelFor(NumShares, [&](int32 Share, int32 Thread) {
				Step(Share * AgentsPerShare, std::min(Count, (Share + 1) * AgentsPerShare), Thread, bSteer, !bSteer);
			});
	}

	// Overlapping agents push each other apart, each only from the agents it does not ignore. A pass
	// leaves the place of every agent it does not push as it was: so every pass after one that pushes no
	// one would push no one either, and an agent that the last pass did not push, among neighbours it did
	// not push either, stands as far from each of them as it did then, out of reach of all. Such an agent
	// a pass leaves alone, place and all: a push is never a negative zero, so the first pass, adding each
	// agent's push to its place, leaves no negative zero there, and adding a zero push after it changes
	// nothing.
	TArray<int32>& PushedLast = Nav->PushedLast;
	PushedLast.assign(static_cast<size_t>(Count) + 1, 0);
	TArray<int32>& Visited = Nav->PassVisited;
	for (int32 Iteration = 0; Iteration < CollisionIterations; ++Iteration)
	{
		bool bPushed = false;
		Visited.clear();
		for (int32 i = 0; i < Count; ++i)
		{
			FNavState::FNeighbourInfo& Info = Infos[static_cast<size_t>(i)];
			if (!Info.bSteering) continue;
			const FAgent& Agent = *Agents[i];
			if (Iteration > 0)
			{
				// Every place of the list at once: those past its end name the place no pass pushes.
				int32 Pushed = PushedLast[static_cast<size_t>(i)];
#pragma GCC unroll MaxNeighbours
				for (int32 n = 0; n < MaxNeighbours; ++n) Pushed |= PushedLast[static_cast<size_t>(Agent.Neighbours[n])];
				if (!Pushed) continue;
				Visited.push_back(i);
			}
			dtVset(Info.Disp, 0, 0, 0);
			float Weight = 0.f;
			for (int32 n = 0; n < Agent.NumNeighbours; ++n)
			{
				const FNavState::FNeighbourInfo& Other = Infos[static_cast<size_t>(Agent.Neighbours[n])];
				float Diff[3];
				dtVsub(Diff, Info.NPos, Other.NPos);
				Diff[1] = 0;
				const float DistSqr = dtVlenSqr(Diff);
				const float Reach = Info.Radius + Other.Radius;
				if (DistSqr > dtSqr(Reach)) continue;
				const float Dist = dtMathSqrtf(DistSqr);
				float Pen = Reach - Dist;
				if (Dist < 0.0001f)
				{
					// Exactly on top of each other: step aside across the desired direction.
					if (i > Agent.Neighbours[n])
						dtVset(Diff, -Agent.DVel[2], 0, Agent.DVel[0]);
					else
						dtVset(Diff, Agent.DVel[2], 0, -Agent.DVel[0]);
					Pen = 0.01f;
				}
				else
					Pen = (1.f / Dist) * (Pen * 0.5f) * CollisionResolveFactor;
				dtVmad(Info.Disp, Info.Disp, Diff, Pen);
				Weight += 1.f;
			}
			if (Weight > 0.0001f) dtVscale(Info.Disp, Info.Disp, 1.f / Weight);
			Info.bPushed = Weight > 0.f;
			bPushed = bPushed || Info.bPushed;
		}
		auto ApplyPush = [&](int32 i) __attribute__((always_inline)) {
			FNavState::FNeighbourInfo& Info = Infos[static_cast<size_t>(i)];
			dtVadd(Info.NPos, Info.NPos, Info.Disp);
			PushedLast[static_cast<size_t>(i)] = Info.bPushed;
		};
		if (Iteration == 0)
		{
			for (int32 i = 0; i < Count; ++i)
				if (Infos[static_cast<size_t>(i)].bSteering) ApplyPush(i);
		}
		else
			for (const int32 i : Visited) ApplyPush(i);
		if (!bPushed) break;
	}
	for (int32 i = 0; i < Count; ++i)
	{
		FAgent& Agent = *Agents[i];
		if (!Agent.bSteering) continue;
		UCrowdFollowingComponent* Owner = Agent.Owner.Get();
		if (!Owner) continue;
		float Step[3];
		dtVsub(Step, Infos[static_cast<size_t>(i)].NPos, Agent.Pos);
		FVector Velocity = FNavigationMath::FromRecast(Step) / DeltaTime;
		Velocity.Z = 0;
		const double Limit = Agent.Settings.MaxSpeed * 1.05;
		if (Velocity.Size() > Limit) Velocity = Velocity.GetSafeNormal() * Limit;
		const FVector Corner = Agent.NumCorners > 0 ? FNavigationMath::FromRecast(&Agent.Corners[0]) : Owner->GetAgentFeetLocation();
		const bool bNearEnd = Agent.NumCorners > 0 && (Agent.CornerFlags[Agent.NumCorners - 1] & DT_STRAIGHTPATH_END) &&
			dtVdist2D(Agent.Pos, &Agent.Corners[(Agent.NumCorners - 1) * 3]) < Agent.Settings.Radius * 2.f;
		Owner->ApplyCrowdAgentVelocity(Velocity, Corner, bNearEnd);
	}
}
