#pragma once
// Small enumerations shared by the world, actors and components. Kept apart so that headers which only
// name them stay light.
#include "Engine/Core/CoreTypes.h"

// What this world is to the network.
enum ENetMode : uint8
{
	NM_Standalone,
	NM_DedicatedServer,
	NM_ListenServer,
	NM_Client,
	NM_MAX
};

// Who decides about an actor on this machine. Spawned actors have authority where they were spawned;
// replication gives the copies it creates on clients a proxy role.
enum ENetRole : uint8
{
	ROLE_None,
	ROLE_SimulatedProxy,
	ROLE_AutonomousProxy,
	ROLE_Authority,
	ROLE_MAX
};

// Whether an actor stops sending updates until something wakes it.
enum ENetDormancy : uint8
{
	DORM_Never,
	DORM_Awake,
	DORM_DormantAll,
	DORM_DormantPartial,
	DORM_Initial,
	DORM_MAX
};

// Why EndPlay runs.
namespace EEndPlayReason
{
	enum Type : uint8
	{
		// Destroy() during play.
		Destroyed,
		// The world is replaced by map travel.
		LevelTransition,
		// The actor's world goes away while the program keeps running (tests, tools, a failed load).
		RemovedFromWorld,
		// The program is shutting down.
		Quit,
	};
}

namespace EWorldType
{
	enum Type : uint8
	{
		None,
		// A world of the running game (client, listen server, dedicated server, tests).
		Game,
		// Kept so that code that accepts play-in-editor worlds reads naturally; this program never makes one.
		PIE,
		// A world for tools that must not run gameplay subsystems.
		Editor,
		Inactive,
	};
}

// What spawning does about collision at the spawn point. Recorded on the actor; the adjustment itself
// belongs to the collision scene, so until it exists every spawn goes ahead.
enum class ESpawnActorCollisionHandlingMethod : uint8
{
	Undefined,
	AlwaysSpawn,
	AdjustIfPossibleButAlwaysSpawn,
	AdjustIfPossibleButDontSpawnIfColliding,
	DontSpawnIfColliding,
};

// Tick groups run in this order within a frame.
enum ETickingGroup : uint8
{
	TG_PrePhysics,
	TG_StartPhysics,
	TG_DuringPhysics,
	TG_EndPhysics,
	TG_PostPhysics,
	TG_PostUpdateWork,
	TG_LastDemotable,
	TG_MAX
};

// Kind of frame a tick belongs to: an ordinary one, or one that runs while the game is paused.
enum ELevelTick : uint8
{
	LEVELTICK_TimeOnly,
	LEVELTICK_ViewportsOnly,
	LEVELTICK_All,
	LEVELTICK_PauseTick,
};

// Whether a move is a teleport (physics state is not carried along).
enum class ETeleportType : uint8
{
	None,
	TeleportPhysics,
	ResetPhysics,
};

// Space a socket transform is given in.
enum ERelativeTransformSpace : uint8
{
	RTS_World,
	RTS_Actor,
	RTS_Component,
	RTS_ParentBoneSpace,
};

// A statistics id for tickable objects; only the name is kept.
struct TStatId
{
	const char* Name = nullptr;
	TStatId() = default;
	explicit TStatId(const char* InName) : Name(InName) {}
	bool IsValidStat() const { return Name != nullptr; }
};

#define RETURN_QUICK_DECLARE_CYCLE_STAT(StatName, GroupName) return TStatId(#StatName)
