#pragma once
// The crowd of a world: every AI pawn whose controller follows paths with a UCrowdFollowingComponent is
// an agent. Each tick, after the pawns have moved, every moving agent walks its polygon corridor (Detour
// path corridors), looks at the agents around it that its groups-to-ignore mask does not exclude,
// samples a velocity that avoids them and the walls (FCrowdAvoidance, which chooses as Detour's obstacle
// avoidance does), resolves overlaps, and hands the velocity to its path follower, which passes it to the
// pawn's movement.
//
// The steering loop is our own over DetourCrowd's parts (corridor, local boundary) with our own sampler
// and neighbour grid (FCrowdNeighbourGrid, built once per step), because the library's crowd has no
// avoidance groups: here agent A ignores agent B when (A.GroupsToIgnore & B.AvoidanceGroup) != 0, which
// may hold one way only. A corridor whose feet stay on its first polygon is moved there without the
// library's surface walk (CrowdCorridor), which would end at the same point.
//
// A crowd of many steering agents shares its steering and sampling out to worker threads of its own
// (FParallelForPool) and waits for them: the result is the same to the bit with any number of them.
// "WorkerThreads" under [/Script/Engine.CrowdManager] of the engine configuration sets how many, up to
// one fewer than the machine's threads; none unless set (everything then runs on the game thread).
// "MinSteeringForWorkers" there sets the smallest crowd that uses them.
#include "Engine/Navigation/NavigationTypes.h"
#include "Engine/World/TickableWorldSubsystem.h"

#include <memory>

class FCrowdAvoidance;
class FParallelForPool;
class dtNavMeshQuery;
class FNavigationPath;
class UCrowdFollowingComponent;
class ARecastNavMesh;

class UCrowdManager : public UTickableWorldSubsystem
{
	VORN_CLASS(UCrowdManager, UTickableWorldSubsystem)

public:
	UCrowdManager();
	~UCrowdManager() override;

	static UCrowdManager* GetCurrent(const UWorld* World);

	// Agents around one agent that it looks at, at most.
	static constexpr int32 MaxNeighbours = 6;
	// Agents beyond this are refused (with one warning).
	int32 MaxAgents = 1024;
	// Crowds steering fewer agents are stepped on the game thread alone: in the unit fights on a shared
	// host, 300 units (some 280 steering) stepped no faster with workers, as each share's data has to come
	// over from the game thread's cache (a worker took about twice as long over a share).
	int32 MinSteeringForWorkers = 600;
	// Off, every agent samples its velocity alone as soon as it has steered, none waiting to be sampled
	// with the next (tests compare both).
	static bool bSampleAgentsInPairs;
	// Off, every agent the neighbour search weighs is tested against the searching agent's masks and
	// height, even where the step's bounds show that every agent on the grid passes (tests compare both).
	static bool bBoundNeighbourTests;
	// Off, every agent looks its corridor's first polygon up on every step, even where it is the one
	// last found valid with the mesh and the filter's flags as they are (tests compare both).
	static bool bKeepValidFirstPolygons;

	bool ShouldCreateSubsystem(UObject* Outer) const override;
	void Deinitialize() override;
	void Tick(float DeltaTime) override;

	void RegisterAgent(UCrowdFollowingComponent* Agent);
	void UnregisterAgent(UCrowdFollowingComponent* Agent);
	bool IsAgentRegistered(const UCrowdFollowingComponent* Agent) const;
	int32 GetNumAgents() const;
	// Reads the agent's settings again now (they are also compared every tick).
	void UpdateAgentParams(const UCrowdFollowingComponent* Agent);
	// The agent walks the path's corridor to its end.
	void SetAgentMovePath(const UCrowdFollowingComponent* Agent, const FNavigationPath& Path);
	void ClearAgentMoveTarget(const UCrowdFollowingComponent* Agent);
	// Moves the end of the agent's corridor along the ground to a goal that moved a little.
	void UpdateAgentMoveTarget(const UCrowdFollowingComponent* Agent, const FVector& NewTarget);
	// The agents another agent took into account in the last step (tests and debugging).
	TArray<const UCrowdFollowingComponent*> GetAgentNeighbours(const UCrowdFollowingComponent* Agent) const;
	// Sets the worker threads the crowd's step shares its work with, instead of the configuration's.
	void SetWorkerThreads(int32 Count);

	// An agent's record. Its component keeps a pointer to it from registration until the crowd drops
	// it, so that the calls every agent makes each frame find their agent without a look-up.
	struct FAgent;

private:
	struct FNavState;
	struct FThreadScratch;

	// The component's agent, through the pointer it keeps; null for a component being destroyed.
	FAgent* FindAgent(const UCrowdFollowingComponent* Agent) const;
	bool PrepareNavigation();
	void SyncAgent(FAgent& Agent);
	void ApplySettings(FAgent& Agent);
	bool PlaceOnMesh(FAgent& Agent);
	bool Replan(FAgent& Agent, dtNavMeshQuery& Query);
	void FindNeighbours(int32 Index, float DeltaTime);
	// Steers the agent up to its avoidance, with the query of the thread it runs on: true when its
	// velocity is to be sampled, false when it takes the desired velocity as it is.
	bool SteerAgent(FAgent& Agent, float DeltaTime, dtNavMeshQuery& Query);
	// Puts the agent's neighbours and walls in Avoidance, for its velocity to be sampled.
	void GatherObstacles(int32 Index, dtNavMeshQuery& Query, FCrowdAvoidance& Avoidance);
	// The pool the step shares its work with, made when first needed; null for none.
	FParallelForPool* PrepareWorkers();

	TArray<std::unique_ptr<FAgent>> Agents;
	std::unique_ptr<FNavState> Nav;
	bool bWarnedFull = false;
	// Below 0 until read from the configuration.
	int32 WorkerThreads = -1;
	std::unique_ptr<FParallelForPool> Pool;
};
