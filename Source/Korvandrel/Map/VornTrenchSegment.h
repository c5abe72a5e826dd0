#pragma once
// A short section of trench (200 long, 120 wide) that units dig into the ground. The units assigned to it
// dig it out over time (faster with more digging power, slower while the diggers are shot at, faster for
// a side behind in net worth, slower in deep mud). A finished segment is a trench: every unit standing in
// it is an occupant and carries State.InTrench (harder to hit, sees farther); entering or leaving slows
// it briefly. Explosive area damage can destroy it. A side keeps at most 12 unfortified segments;
// digging more removes the oldest.
//
// The same class is the fortified wall section of the Engineer's trench line (VornTrenchSegmentWall.cpp):
// a solid wall that blocks enemies, is marked on the navigation mesh with its side's trench area and
// gives the side's occupants armour every half second, until its life span ends.
//
// The server owns every rule; clients receive Progress, State, BuilderTeam, Health and bFortified and
// redraw the segment from them (OnRep_Progress).
#include "Engine/World/Actor.h"
#include "Korvandrel/VornTypes.h"
#include "Korvandrel/Map/VornTrenchTypes.h"

class UBoxComponent;
class UMaterialInstanceDynamic;
class UNavArea;
class UStaticMeshComponent;

VORN_ENUM(ETrenchState, uint8, Planned, Digging, Ready)

class AVornTrenchSegment : public AActor
{
	VORN_CLASS(AVornTrenchSegment, AActor)

public:
	AVornTrenchSegment();

	static constexpr int32 MaxUnfortifiedPerTeam = 12;
	// A digger keeps digging within this horizontal distance of the segment.
	static constexpr double DigReach = 350.0;
	static constexpr float TrenchLineHealth = 100000.f;

	// Time to dig the segment with digging power below 2 and no other factor.
	float BaseBuildSeconds = 12.f;
	// Full health; raised by the builder's trench health bonus.
	float MaxHealth = 600.f;
	TObjectPtr<UBoxComponent> Zone;
	TObjectPtr<UStaticMeshComponent> FloorMesh;
	TObjectPtr<UStaticMeshComponent> LeftWall;
	TObjectPtr<UStaticMeshComponent> RightWall;
	// The walls show sandbags (the sandbag mesh loaded) instead of boxes.
	bool bSandbagProps = false;
	// The floor's material, tinted by progress.
	TObjectPtr<UMaterialInstanceDynamic> FloorMaterial;
	// Replicated: dig progress 0..1, 1 exactly when Ready.
	float Progress = 0.f;
	// Replicated.
	ETrenchState State = ETrenchState::Planned;
	// Replicated: the team that owns the segment, None for a segment of nobody.
	EVornTeam BuilderTeam = EVornTeam::None;
	// Replicated.
	float Health = 600.f;
	// Replicated: a trench-line wall.
	bool bFortified = false;
	// The blocking wall of a trench-line section; null for dug segments.
	TObjectPtr<UBoxComponent> Wall;
	// Armour a trench-line wall gives its side's occupants.
	float ArmorBonus = 0.f;
	// Seconds since the last armour pulse.
	float ArmorPulseTimer = 0.f;
	// Dig speed factor of the ground under the segment.
	float TerrainSpeedFactor = 1.f;
	// Server time at BeginPlay; orders segments by age.
	float SpawnServerTime = 0.f;

	float GetProgress() const { return Progress; }
	float GetHealth() const { return Health; }
	EVornTeam GetBuilderTeam() const { return BuilderTeam; }
	bool IsReady() const { return State == ETrenchState::Ready; }
	bool IsFortified() const { return bFortified; }

	// Set-up right after the segment was spawned for digging.
	void InitSegment(EVornTeam Team, float SpeedFactor, float HealthBonus);
	// Server: finishes the segment (nothing when already Ready): progress 1, Ready, no diggers, the
	// units standing in it become occupants.
	void CompleteDig();
	// Server: damage of 0 or less (or NaN) is ignored; at 0 health the segment is destroyed.
	void ApplyDamage(float Damage);

	// Diggers: the order component keeps a digging unit's entry fresh (its dig rate) while the unit works
	// at this segment; the tick drops entries whose unit died, is stunned, left its Dig order on this
	// segment or strayed beyond DigReach.
	void SetDigger(AVornUnitBase* Unit, float DigRate);
	void RemoveDigger(const AVornUnitBase* Unit);
	int32 GetNumDiggers() const { return static_cast<int32>(Diggers.size()); }
	// The summed dig rate of the diggers that still count, dropping the others; whether any of them was
	// damaged within the last second.
	float GatherDigPower(bool& bOutHit);
	// The dig step of the tick: the crowd factor of the power, the side's build bonus, the ground and
	// being shot at, applied to Progress; completes at 1.
	void AdvanceDig(float DeltaSeconds);
	// The crowd factor of a digging power: 1 below 2, 12/7 from 2, 2.4 from 3, 3 from 4.
	static float GetCrowdFactor(float Power);

	// Occupants (server): units standing in the finished trench, each once; never drones or buildings.
	void AddOccupant(AVornUnitBase* Unit);
	void RemoveOccupant(AVornUnitBase* Unit);
	const TArray<TWeakObjectPtr<AVornUnitBase>>& GetOccupants() const { return Occupants; }

	// The side's cap: segments of Team that are neither fortified nor being destroyed, and the oldest of
	// them (the first found on equal times).
	static int32 CountUnfortified(const UWorld* World, EVornTeam Team);
	static AVornTrenchSegment* FindOldestUnfortified(const UWorld* World, EVornTeam Team);
	// Removes the side's oldest unfortified segments until one more fits under the cap.
	static void MakeRoomForDugSegment(const UWorld* World, EVornTeam Team);
	// Server: spawns a segment 60 above Location with Rotation (whatever is in the way) and sets it up.
	// A dug segment first makes room under its side's cap; a trench-line section never removes anything,
	// so laying a trench line cannot cost the side its dug trenches.
	static AVornTrenchSegment* SpawnSegment(UWorld* World, EVornTeam Team, const FVector& Location, const FRotator& Rotation, float SpeedFactor,
		float HealthBonus, EVornTrenchSpawn Kind = EVornTrenchSpawn::Dug);

	// The look: floor colour by progress, walls shown once finished, enlarged for a wall.
	void OnRep_Progress();

	// --- Trench-line walls (VornTrenchSegmentWall.cpp) ---------------------------------------------------
	// Server: turns a freshly spawned segment into a finished, fortified wall of Team for LifeSpan seconds
	// (0 or less: no limit) whose occupants of Team get InArmorBonus armour.
	void InitAsTrenchLine(EVornTeam Team, float LifeSpan, float InArmorBonus);
	// Lets the builder side's units and every drone within 1200 pass through the wall.
	void ShareWallWithAllies();
	// Moves enemy units standing inside the wall's footprint out to the nearest side.
	void PushUnitsOutOfWall();
	// The units whose movement ignores this wall.
	const TArray<TWeakObjectPtr<AVornUnitBase>>& GetWallSharers() const { return WallSharers; }

	void BeginPlay() override;
	void EndPlay(EEndPlayReason::Type EndPlayReason) override;
	void Tick(float DeltaSeconds) override;
	void NotifyActorBeginOverlap(AActor* OtherActor) override;
	void NotifyActorEndOverlap(AActor* OtherActor) override;
	void GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const override;

private:
	struct FDigger
	{
		TWeakObjectPtr<AVornUnitBase> Unit;
		float Rate = 0.f;
	};
	// The armour pulse of a wall's tick.
	void PulseArmor(float DeltaSeconds);
	// Takes the wall out of every sharer's ignore list (the wall is going).
	void UnshareWall();

	TArray<FDigger> Diggers;
	TArray<TWeakObjectPtr<AVornUnitBase>> Occupants;
	TArray<TWeakObjectPtr<AVornUnitBase>> WallSharers;
};
