#pragma once
// The collision scene of one world: the terrain (each ALandscape's height field, two triangles per cell,
// solid below its surface), water bodies (flat surfaces), blocking volumes (boxes) and the shapes of
// components (capsules, spheres, boxes). It answers traces, sweeps and overlaps by channel or by object
// type; UWorld's query functions (LineTraceSingleByChannel, ...) come here.
//
// Shapes sit in a uniform grid over X and Y. A component that moves is only marked; the next query
// re-bins the marked ones, so a unit that moves many times between two queries is re-binned once.
//
// What each kind of map geometry answers:
//   terrain          object type WorldStatic, blocks every channel; line traces meet it from above only
//   water body       object type WorldStatic, blocks every channel but Pawn, Vehicle, PhysicsBody and
//                    Destructible (overlap) and Camera (ignore): units wade in, traces see the surface
//   blocking volume  object type WorldStatic, blocks every channel but Visibility (the cursor sees
//                    through it)
//
// The scene also keeps the overlaps between primitives that generate overlap events (see
// UPrimitiveComponent) and broadcasts their begin and end on every machine that runs the world. Only such
// primitives take part, and each update looks only at the grid cells the primitive covers.
#include "Engine/Collision/CollisionQueryParams.h"
#include "Engine/Object/WeakObjectPtr.h"
#include "Engine/World/WorldSubsystem.h"

#include <bit>
#include <type_traits>

class AActor;
class ALandscape;
class UPrimitiveComponent;
class UPhysicalMaterial;
struct FHitResult;
struct FOverlapResult;
struct FConvexPrimitive;
struct FSweepContact;
struct FHeightField;
struct FQueryOwner;
struct FRoundPathReach;

// One query as the scene runs it: the shape and what it meets.
struct FCollisionQuery
{
	FCollisionShape Shape;
	FQuat Rotation = FQuat::Identity;
	// By object type (ObjectParams) or by channel (Channel met with each object's response, and the
	// query's own response to the object's type).
	bool bByObjectType = false;
	ECollisionChannel Channel = ECC_Visibility;
	FCollisionResponseContainer Responses;
	FCollisionObjectQueryParams ObjectParams;
	const FCollisionQueryParams* Params = &FCollisionQueryParams::DefaultQueryParam;
	// Moves skip what they start inside of when the move leads out of it.
	bool bIgnoreInitialOverlapsMovingOut = false;

	// Made in place, in line: every swept move makes one, and a default response table written over at
	// once was most of the cost.
	static FCollisionQuery ByChannel(ECollisionChannel Channel, const FCollisionShape& Shape, const FQuat& Rotation,
		const FCollisionQueryParams& Params, const FCollisionResponseParams& ResponseParams)
	{
		return {.Shape = Shape, .Rotation = Rotation, .Channel = Channel, .Responses = ResponseParams.CollisionResponse, .Params = &Params};
	}
	static FCollisionQuery ByObjectType(const FCollisionObjectQueryParams& ObjectParams, const FCollisionShape& Shape,
		const FQuat& Rotation, const FCollisionQueryParams& Params);
};

class UCollisionScene : public UWorldSubsystem
{
	VORN_CLASS(UCollisionScene, UWorldSubsystem)

public:
	UCollisionScene();
	~UCollisionScene() override;

	// Side of a grid cell in world units. A unit's step gathers its neighbours by walking every body of the
	// cells it reaches: in a packed crowd, cells a few bodies wide keep that walk short, while a unit's
	// body (some 80 across) still lies in one to four of them.
	static constexpr double DefaultCellSize = 250.0;
	// Content path of the physical material the map's surfaces call <Name>.
	static constexpr const char* PhysicalMaterialPathPrefix = "/Game/PhysicalMaterials/PM_";

	static UCollisionScene* Get(const UWorld* World);

	void Initialize(FSubsystemCollectionBase& Collection) override;
	void Deinitialize() override;

	enum class EQueryMode : uint8
	{
		// The first blocking hit.
		Single,
		// Touches up to the first blocking hit, then that hit (by channel); every hit (by object type).
		Multi,
		// Whether anything blocks.
		Test,
	};
	// A sweep from Start to End (a line when the shape is a line). Results sorted by distance. False
	// without a blocking hit. Bad input (non-finite numbers, a shape without size, an object query
	// without types) meets nothing.
	bool Trace(EQueryMode Mode, TArray<FHitResult>& OutHits, const FVector& Start, const FVector& End, const FCollisionQuery& Query);
	// The Single trace, its hit written straight into OutHit (a miss from Start to End without one).
	bool TraceSingle(FHitResult& OutHit, const FVector& Start, const FVector& End, const FCollisionQuery& Query);
	// True only when a Single trace of the same sweep certainly finds no blocking hit: nothing the query
	// blocks on has bounds meeting the swept box, and the ground under the box stays below it. False
	// means "maybe": the trace answers. A move through open ground is placed without the full sweep.
	// KeepProof: a move asking keeps what a true answer showed, with a look a little below its box, for
	// the check straight down from its end that follows (IsDropClearAfterMove).
	bool IsSweepClear(const FVector& Start, const FVector& End, const FCollisionQuery& Query, bool bKeepProof = false);
	// True only when IsSweepClear would be for the sweep straight down from Start to End of an upright
	// capsule (Radius, HalfHeight) by Channel with Responses, ignoring Owner alone: told without looking
	// at the bodies, from the proof the last clear move kept, where that move was the same query's (but
	// for its shape) ending at Start and nothing has changed since but Owner's bodies moving. A walking
	// character's floor check right after its step. False means "maybe": IsSweepClear answers.
	bool IsDropClearAfterMove(const FVector& Start, const FVector& End, double Radius, double HalfHeight, ECollisionChannel Channel,
		const FCollisionResponseContainer& Responses, const AActor& Owner);
	// Off, no check is answered from a clear move's proof (tests compare both answers); how many were.
	static bool bAnswerFromClearMove;
	uint64 GetNumClearMoveAnswers() const { return NumClearMoveAnswers; }
	// Off, a Single trace straight down onto a flat field takes the general way (tests compare both
	// answers); how many such traces were answered from the field's one height.
	static bool bAnswerDownOntoFlatField;
	uint64 GetNumFlatFieldAnswers() const { return NumFlatFieldAnswers; }
	enum class EOverlapMode : uint8
	{
		// Every overlapping object (with whether it blocks).
		Multi,
		AnyTest,
		BlockingTest,
	};
	// True when something was found (Multi, AnyTest) or something blocks (BlockingTest).
	bool Overlap(EOverlapMode Mode, TArray<FOverlapResult>* OutOverlaps, const FVector& Position, const FCollisionQuery& Query);
	// The actor of each body of the query's kinds whose bounds meet Region, in the order an overlap meets
	// them, without testing any shape (an actor with several bodies comes once for each): for callers
	// that measure what they need themselves. Shape and rotation of the query are not read.
	void GatherActorsByBounds(const FBox& Region, const FCollisionQuery& Query, TArray<AActor*>& OutActors);
	// The way out of every blocking overlap at Position, summed (zero when nothing blocks).
	bool ComputeBlockingPenetration(const FVector& Position, const FCollisionQuery& Query, FVector& OutAdjustment);
	// What a query kept inside Region could depend on, as of now: each body the region meets with its
	// shape and how it answers the query, the grid cells' contents there and the terrain under the
	// region (the cells' contents only where two or more bodies there could answer: their order alone
	// could change the answer). The same query (the same shape from the same place) asked while the footprint is
	// unchanged gives the same answer, so a caller may keep that answer instead of asking again; any
	// body added, removed, moved, resized or answering differently there, or changed terrain, makes the
	// footprints differ.
	// UprightAxis: the queries kept move only straight up and down through its X and Y, with shapes no
	// wider than the query's: a sphere or standing capsule whose axis stays clear of their reach there
	// is listed without its shape, so it may move about unnoticed while it stays clear (a crowd beside
	// a unit standing still); coming within reach changes the footprint.
	void ComputeQueryFootprint(const FBox& Region, const FCollisionQuery& Query, TArray<uint64>& OutFootprint, const FVector* UprightAxis = nullptr);
	// Whether no body but the ground can answer a query kept inside Region that moves only straight up and
	// down through UprightAxis's X and Y with a shape no wider than Radius, ignoring the actor OwnerId
	// (its own bodies): every body Region meets is that actor's, or a sphere or standing capsule whose axis
	// stays clear of that reach (as in ComputeQueryFootprint), whatever the query's responses. Told from
	// the bodies alone: the terrain is GetTerrainRevision's to tell.
	bool IsUprightAxisClearOfBodies(const FBox& Region, const FVector& UprightAxis, double Radius, uint32 OwnerId);
	// Whether the bodies alone would let IsSweepClear be true for the sweep of an upright capsule (Radius,
	// HalfHeight) straight down from Start to End ignoring the actor OwnerId, whatever the query's
	// responses: every body its swept box meets is that actor's or a round body clear of the path by
	// IsSweepClear's reach. The terrain is GetTerrainRevision's to tell. False for any other path.
	bool IsDropClearOfBodies(const FVector& Start, const FVector& End, double Radius, double HalfHeight, uint32 OwnerId);
	// True only when IsSweepClear would be for that sweep by any query that ignores the actor OwnerId
	// alone and does not ignore blocks: the bodies let it pass as above, and no ground at all reaches into
	// its swept box. False means "maybe": IsSweepClear answers, looking at what each body is to the query.
	bool IsDropClear(const FVector& Start, const FVector& End, double Radius, double HalfHeight, uint32 OwnerId);

	// Primitives: shape components join when registered, leave when unregistered, and mark themselves
	// when they move or change size.
	void AddPrimitive(UPrimitiveComponent* Primitive);
	void RemovePrimitive(UPrimitiveComponent* Primitive);
	void MarkPrimitiveDirty(UPrimitiveComponent* Primitive);
	// A primitive that has only moved (its transform changed, nothing of its collision settings): its
	// update reads its place and shape again, and keeps the settings it last copied; and its overlaps are
	// asked for as after a move (RequestOverlapUpdate with bMoveOnly), in the one call every step makes.
	void MarkPrimitiveMoved(UPrimitiveComponent* Primitive);
	bool ContainsPrimitive(const UPrimitiveComponent* Primitive) const;

	// Overlap events. A change to a primitive (move, size, collision settings) asks for an update: at once,
	// or, inside a deferral, once when the outermost deferral ends (a move made of many steps updates once).
	// bMoveOnly: only the primitive's placement changed, so a body that comes out the same keeps its
	// overlaps; any other change (settings, size, registration) works them out again.
	void RequestOverlapUpdate(UPrimitiveComponent* Primitive, bool bMoveOnly = false);
	// Off, a move's update always looks for overlaps, even where its clear move's proof shows there can
	// be none (tests compare both); how many updates the proof answered.
	static bool bOverlapsFromClearMove;
	uint64 GetNumApartMoveAnswers() const { return NumApartMoveAnswers; }
	// The same after a move whose last sweep was blocked, from what that sweep saw near its path.
	uint64 GetNumSweptApartAnswers() const { return NumSweptApartAnswers; }
	// Brings the primitive's overlaps up to date now, broadcasting what began and ended.
	void UpdateOverlaps(UPrimitiveComponent* Primitive);
	void BeginDeferOverlapUpdates() { ++OverlapDeferDepth; }
	// In line: a character's every move ends a deferral, and many of them (a unit standing or only
	// turning in place) asked for nothing.
	void EndDeferOverlapUpdates()
	{
		if (OverlapDeferDepth <= 0 || --OverlapDeferDepth > 0 || NumPendingOverlapUpdates == 0) return;
		RunPendingOverlapUpdates();
	}
	// Defers the overlap updates of a world's scene for as long as it lives.
	class FScopedOverlapUpdateDeferral
	{
	public:
		explicit FScopedOverlapUpdateDeferral(const UWorld* World);
		~FScopedOverlapUpdateDeferral()
		{
			if (UCollisionScene* Target = Scene.Get()) Target->EndDeferOverlapUpdates();
		}
		FScopedOverlapUpdateDeferral(const FScopedOverlapUpdateDeferral&) = delete;
		FScopedOverlapUpdateDeferral& operator=(const FScopedOverlapUpdateDeferral&) = delete;

	private:
		TWeakObjectPtr<UCollisionScene> Scene;
	};
	// Terrain, water bodies and blocking volumes join at spawn and leave at destruction; an actor moved
	// after spawning is refreshed with this.
	void RefreshActorGeometry(AActor* Actor);
	int32 GetNumBodies() const { return NumUsedBodies; }
	int32 GetNumOccupiedCells() const { return static_cast<int32>(Cells.size()); }
	// A count that moves whenever a query by object type for WorldStatic alone could answer differently:
	// a body that is of that type before or after a change (added, removed, moved, reshaped, re-filtered,
	// its surface changed), a terrain added, removed, refreshed or given a new field, an actor's geometry
	// refreshed or its collision switched, a physical material set, the grid resized. Bodies marked since
	// the last query are brought up to date first, as a query would. While it reads the same (and is
	// never the same in another scene), such a query from the same place gives the same answer, so a
	// caller may keep that answer instead of asking again.
	uint64 GetStaticRevision();
	// The same for the terrain alone: a count that moves whenever a query could meet the ground
	// differently (a terrain added, removed, refreshed or its collision switched, given a new field, a
	// physical material set), and does not with bodies. Drawn from the same count as the static revision.
	uint64 GetTerrainRevision();
	void SetCellSize(double InCellSize);
	double GetCellSize() const { return CellSize; }

	// The physical material of a surface name from the map ("Mud"): the one set with
	// SetPhysicalMaterial, else the data asset PhysicalMaterialPathPrefix + name, else a plain
	// UPhysicalMaterial named after the surface. Null for no name.
	UPhysicalMaterial* ResolvePhysicalMaterial(FName SurfaceName);
	void SetPhysicalMaterial(FName SurfaceName, UPhysicalMaterial* PhysicalMaterial);

protected:
	bool DoesSupportWorldType(EWorldType::Type WorldType) const override;

private:
	struct FBody;
	struct FCell;
	// The updates asked for while deferred, run once the outermost deferral ends.
	void RunPendingOverlapUpdates();
	// Runs a requested update, skipping a move that left the body as its overlaps last saw it. In line
	// where the deferred updates run, and out of line (the Now form) for one asked outside a deferral.
	[[gnu::always_inline]] inline void RunRequestedOverlapUpdate(UPrimitiveComponent* Primitive);
	void RunRequestedOverlapUpdateNow(UPrimitiveComponent* Primitive);
	// RequestOverlapUpdate, in line at the move of a primitive too.
	[[gnu::always_inline]] inline void AskForOverlapUpdate(UPrimitiveComponent* Primitive, bool bMoveOnly);
	// FlushedBodyIndex: the primitive's body, the scene flushed since it was looked up; INDEX_NONE to
	// flush and look it up here.
	void UpdateOverlaps(UPrimitiveComponent* Primitive, int32 FlushedBodyIndex);
	struct FTerrain;
	struct FCandidate;

	void OnActorSpawned(AActor* Actor);
	// The overlaps the primitive should have now; false when it takes no part (all of them end).
	bool ComputeOverlaps(const UPrimitiveComponent* Primitive, TArray<UPrimitiveComponent*>& OutOverlaps, int32 FlushedBodyIndex);
	void ApplyOverlaps(UPrimitiveComponent* Primitive, const TArray<UPrimitiveComponent*>& NewOverlaps);
	void OnActorDestroyed(AActor* Actor);
	void AddActorGeometry(AActor* Actor);
	void RemoveActorGeometry(AActor* Actor);
	int32 AllocateBody();
	void FreeBody(int32 Index);
	void UpdateBody(int32 Index);
	// Brings the marked bodies up to date (every query starts with it; most find none marked).
	void FlushDirtyBodies()
	{
		if (!DirtyBodies.empty()) UpdateDirtyBodies();
	}
	void UpdateDirtyBodies();
	// How many times marked bodies were brought up to date: the moment their new settings and places land.
	uint64 NumBodyUpdateRounds = 0;
	void InsertIntoGrid(int32 Index);
	void RemoveFromGrid(int32 Index);
	// Where the body sits in the list of the cell (X, Y) it covers.
	int32 FindCellSlot(const FCell& Cell, int32 Index, int32 X, int32 Y) const;
	// Copies the body's bounds to its entries in the cells it covers. In line at both of its callers (a
	// unit's body moved within its cells, on every step).
	[[gnu::always_inline]] inline void RefreshCellEntries(int32 Index);
	void VisitBody(int32 Index, const FBox& Region, TArray<int32>& OutBodies);
	void GatherBodies(const FBox& Region, TArray<int32>& OutBodies);
	// The same gather for a caller that has worked out the region's columns X0 to X1 and rows Y0 to Y1
	// already (GridCoord of its sides), which a gather would work out again.
	void GatherBodies(const FBox& Region, int64 X0, int64 Y0, int64 X1, int64 Y1, TArray<int32>& OutBodies);
	void GatherBodiesAlongLine(const FVector& Start, const FVector& End, TArray<int32>& OutBodies);
	// Defined with the body record (CollisionSceneTypes.h), inline at every query's body loop. ScreenBody
	// answers from the record alone; ResolveBody also resolves a primitive's component (a body whose
	// component is gone is turned away).
	[[gnu::always_inline]] inline bool ScreenBody(const FBody& Body, const FCollisionQuery& Query, ECollisionResponse& OutResponse, AActor*& OutActor) const;
	// A body's component (null for one that is not a primitive's); false for a primitive gone.
	[[gnu::always_inline]] static inline bool ResolveComponent(const FBody& Body, UPrimitiveComponent*& OutComponent);
	[[gnu::always_inline]] inline bool ResolveBody(const FBody& Body, const FCollisionQuery& Query, ECollisionResponse& OutResponse, AActor*& OutActor,
		UPrimitiveComponent*& OutComponent) const;
	// In line (defined with the terrain's record): every floor check and standing unit's footprint asks.
	[[gnu::always_inline]] inline bool ResolveTerrain(const FTerrain& Terrain, const FCollisionQuery& Query, ECollisionResponse& OutResponse,
		ALandscape*& OutLandscape) const;
	// What a trace meets, kept or turned away as the query asks, in ScratchCandidates; the index there of
	// the first blocking one (INDEX_NONE for none). False for a query that meets nothing at all.
	bool GatherTraceCandidates(const FVector& Start, const FVector& End, const FCollisionQuery& Query, int32& OutBlockIndex);
	void MakeTraceHit(const FCandidate& Candidate, const FVector& Start, const FVector& End, const FCollisionQuery& Query, FHitResult& OutHit);
	// The Single trace of a sphere or standing capsule straight down onto the one terrain, a flat field,
	// with nothing else the query meets that the trace would keep a contact with (the floor check under
	// a walking unit, in a crowd too): the hit the trace would give, made from the field's one height
	// without its candidates. False when it cannot tell, and the trace answers.
	bool TraceDownOntoFlatField(FHitResult& OutHit, bool& bOutBlocked, const FVector& Start, const FVector& End, const FCollisionQuery& Query);
	// The terrain's field as traces meet it, its record brought up to date; null when the terrain answers
	// nothing to the query or holds no field to collide against. In line at both of its callers (the
	// floor check and every trace).
	[[gnu::always_inline]] inline const FHeightField* FindTraceableField(FTerrain& Terrain, const FCollisionQuery& Query, ECollisionResponse& OutResponse,
		ALandscape*& OutLandscape);
	// Whether a sweep through SweptBounds may meet the terrain (solid far below its surface).
	static bool MayMeetTerrain(const FTerrain& Terrain, const FBox& SweptBounds);
	static FConvexPrimitive MakeBodyPrimitive(const FBody& Body);
	// SweptBounds: what the whole move covers (unused for a line). Terrain: the field's record, current.
	bool SweepTerrain(const FHeightField& Field, const FTerrain& Terrain, const FConvexPrimitive& Shape, const FVector& Delta, bool bLine,
		const FBox& SweptBounds, FSweepContact& OutContact, FVector& OutImpactNormal, int32& OutCell, int32& OutFace) const;
	bool OverlapTerrain(const FHeightField& Field, const FConvexPrimitive& Shape, int32& OutCell) const;
	void PenetrationTerrain(const FHeightField& Field, const FConvexPrimitive& Shape, FVector& InOutAdjustment) const;
	void RefreshTerrainBounds(FTerrain& Terrain);

	TArray<FBody> Bodies;
	// What a gather reads of each body, by the same index, kept apart from the large body records so
	// that walking a crowded cell touches one small entry per body.
	struct FBodyCull
	{
		FBox Bounds;
		// What a query's walk first asks of each body it meets, copied whenever the body's solid or owner
		// changes: its owner's id (bOwned: a primitive of an actor), and for a sphere or upright capsule
		// its axis seen from above and its radius (0 for any other solid). The query's own body and the
		// neighbours clear of its path, most of the bodies met in a crowd, are passed over from here
		// without reading the large record.
		double AxisX = 0.0, AxisY = 0.0, RoundRadius = 0.0;
		uint32 OwnerId = 0;
		bool bOwned = false;
		uint64 Visit = 0;
		// The stamp of the kept bodies that last took this one in.
		uint64 Kept = 0;
		// Defined with the body record (CollisionSceneTypes.h).
		[[gnu::always_inline]] inline bool IsOwnBodyOf(const FQueryOwner& QueryOwner) const;
		bool IsOwnedBy(uint32 ActorId) const { return bOwned && OwnerId == ActorId; }
		[[gnu::always_inline]] inline bool IsRoundOffPath(const FRoundPathReach& Path) const;
		[[gnu::always_inline]] inline bool IsRoundOffAxis(const FVector& Axis, double Reach) const;
		inline void CopyRound(const FConvexPrimitive& Convex);
	};
	TArray<FBodyCull> BodyCulls;
	TArray<int32> FreeBodies;
	TArray<int32> DirtyBodies;
	TArray<int32> OversizeBodies;
	// Component or actor unique id -> body (INDEX_NONE for none). The ids are slots of the object table,
	// so a list by id stays as long as the table, and every move looks its body up.
	TArray<int32> BodyOfObject;
	int32 FindBodyOf(uint32 ObjectId) const { return ObjectId < BodyOfObject.size() ? BodyOfObject[ObjectId] : INDEX_NONE; }
	void SetBodyOf(uint32 ObjectId, int32 Index);
	// A grid cell's bodies, in the order gathers hand them back: a body joins at the end, and one that
	// leaves is replaced by the last. Beside each body, what a gather tests it on, copied at each update:
	// its extent seen from above in one compact run that the walk reads straight through, then its
	// height span and the first cell it covers (a body spanning several cells is handed back from the
	// first of them that a gather walks).
	struct FCellArea
	{
		double MinX, MaxX, MinY, MaxY;
	};
	struct FCellMember
	{
		double MinZ, MaxZ;
		int32 Body;
		int32 CellX0, CellY0;
	};
	struct FCell
	{
		TArray<FCellArea> Areas;
		TArray<FCellMember> Members;
	};
	TMap<int64, FCell> Cells;
	// Bodies keep pointers to their cells: the map must keep a cell in place while it grows.
	static_assert(std::is_same_v<decltype(Cells), std::unordered_map<int64, FCell>>, "the cells must stay where they are as the map grows");
	// The occupied cells of a window of columns and rows round the bodies (grown as bodies arrive, up to
	// MaxCellTableSize cells) by index, column after column; null where a cell is empty. Cells outside it
	// are found in the map.
	TArray<FCell*> CellTable;
	int32 CellTableX0 = 0, CellTableY0 = 0, CellTableColumns = 0, CellTableRows = 0;
	static constexpr int64 MaxCellTableSize = 1 << 16;
	FCell* FindCell(int32 X, int32 Y) const;
	// The window's entry for column X, row Y; null outside the window.
	FCell** FindCellTableEntry(int32 X, int32 Y);
	FCell& FindOrAddCell(int32 X, int32 Y);
	void EraseCell(int32 X, int32 Y);
	// Makes the window take in column X, row Y, if it can stay within its size.
	void GrowCellTable(int32 X, int32 Y);
	TArray<FTerrain> Terrains;
	TMap<FName, TWeakObjectPtr<UPhysicalMaterial>> PhysicalMaterials;
	double CellSize = DefaultCellSize;
	int32 NumUsedBodies = 0;
	// Stamps are 64 bits wide so that none comes round again: a wrapped one would match bodies marked long ago
	// (or never, at zero) and leave them out of a gather.
	uint64 VisitStamp = 0;
	int32 SpawnHandlerId = INDEX_NONE;
	int32 DestroyHandlerId = INDEX_NONE;
	TArray<int32> ScratchBodies;
	TArray<FCandidate> ScratchCandidates;
	TArray<int32> ScratchOverlapBodies;
	int32 OverlapDeferDepth = 0;
	// The first NumPendingOverlapUpdates entries are the updates asked for while deferred; the room
	// stays between deferrals, so asking writes a slot and grows nothing.
	TArray<TWeakObjectPtr<UPrimitiveComponent>> PendingOverlapUpdates;
	int32 NumPendingOverlapUpdates = 0;
	void GrowPendingOverlapUpdates();
	// Revisions for query footprints, all drawn from one counter: each body's shape, each grid cell's
	// list of bodies (kept after the cell empties), the list of oversize bodies, terrains and cell
	// size together, and any change to the grid at all.
	uint64 NextRevision = 0;
	TMap<int64, uint64> CellRevisions;
	uint64 LayoutRevision = 0;
	uint64 GridRevision = 0;
	uint64 NumFlatFieldAnswers = 0;
	// Drawn from one count for every scene, so that a scene made anew never repeats an earlier one's.
	uint64 StaticRevision = 0;
	void ReviseStatic();
	uint64 TerrainRevision = 0;
	// Revises the terrain and so the static revision too.
	void ReviseTerrain();
	// Revises the terrain for each field replaced (or landscape gone) since it last looked.
	void NoteFieldChanges();

	// What the last clear check asked to keep its proof showed (IsSweepClear): every body whose bounds meet
	// Shown was its query's own, a round body clear of the path to End (by the query's radius and the
	// bodies' clearance, seen from above), or one the query does not block on, as the scene stood then.
	struct FClearMove
	{
		FBox Shown;
		// Every body meeting Shown but the query's own was a round body clear of the path.
		bool bShownApart = false;
		FVector End = FVector::ZeroVector;
		double Radius = 0.0;
		// The query (by channel, ignoring its own actor alone).
		ECollisionChannel Channel = ECC_Visibility;
		FCollisionResponseContainer Responses;
		uint32 OwnerId = 0;
		// The scene then: its revisions, and how often marked bodies had been brought up to date.
		uint64 Revision = 0;
		uint64 StaticRevision = 0;
		uint64 BodyUpdateRounds = 0;
		bool bValid = false;
	};
	FClearMove ClearMove;
	uint64 NumClearMoveAnswers = 0;
	// Whether the last clear move's proof still holds, for a query of OwnerId's actor: nothing changed
	// since but that actor's bodies moving (marked, not yet brought up to date).
	[[gnu::always_inline]] inline bool IsClearMoveCurrentFor(uint32 OwnerId) const;
	// Whether a body, brought up to date after such a move, lies where the move's proof keeps every
	// other body off it (CollisionSceneOverlaps.cpp).
	[[gnu::always_inline]] inline bool IsLeftApartByClearMove(const FBody& Body) const;
	uint64 NumApartMoveAnswers = 0;
	// What the last sweep of an upright round shape for a known actor saw near its path (a blocked move
	// has no clear move's proof): every body meeting Shown but that actor's own and the NumNear listed in
	// Near kept its axis, seen from above, further than Radius and the sweep's give beyond its own radius
	// from the path Start to End, as the bodies stood at Revision. Valid only while the list held them all.
	struct FSweptNear
	{
		// A power of two: a sweep writes its list by masking, without a test.
		static constexpr int32 MaxNear = 8;
		FBox Shown;
		FVector Start = FVector::ZeroVector;
		FVector End = FVector::ZeroVector;
		double Radius = 0.0;
		uint32 OwnerId = 0;
		uint64 Revision = 0;
		int32 Near[MaxNear] = {};
		int32 NumNear = 0;
		bool bValid = false;
	};
	static_assert(std::has_single_bit(static_cast<uint32>(FSweptNear::MaxNear)));
	FSweptNear SweptNear;
	// Makes the record whole once a sweep has listed what it saw near its path (NumNear bodies, the first
	// MaxNear of them in Near), which it begins by making invalid.
	void KeepSweptNear(const FBox& Shown, const FVector& Start, const FVector& End, double Radius, uint32 OwnerId, int32 NumNear);
	// Whether a body, brought up to date, stands where the last sweep's look shows it meets nothing:
	// no body has changed since but this one, it lies inside the box the sweep saw, on its path, and
	// none of the bodies near that path overlaps it (CollisionSceneOverlaps.cpp).
	bool IsLeftApartBySweep(const UPrimitiveComponent* Primitive, int32 SelfIndex);
	uint64 NumSweptApartAnswers = 0;
	// Whether the full check of the primitive's overlaps (its body Self at SelfIndex) finds the body at
	// Index among them. In line at the full check and the sweep's proof.
	[[gnu::always_inline]] inline bool OverlapsBody(const UPrimitiveComponent* Primitive, const AActor* Owner, const FBody& Self, int32 SelfIndex,
		bool bSelfRound, double Reach, int32 Index, UPrimitiveComponent*& OutOther) const;
	// Both in line where they are used (CollisionScene.cpp): every step of a walking character runs them.
	[[gnu::always_inline]] inline void KeepClearMove(const FVector& End, const FBox& Shown, bool bShownApart, const FCollisionQuery& Query, const FQueryOwner& QueryOwner);
	// The terrain half of IsSweepClear: no ground the query blocks on (any ground without a query)
	// reaches into Region.
	[[gnu::always_inline]] inline bool IsClearOfTerrain(const FBox& Region, const FCollisionQuery* Query);

	// A walking character's neighbourhood, kept for the queries of its next move (CollisionSceneKeptBodies.cpp).
public:
	// Keeps the bodies whose bounds meet Region. While no body but one has changed since they were
	// gathered, and that one only within its cells, a gather inside Region whose first cell is Region's
	// is answered from them: the same bodies in the same order. A character about to walk keeps what
	// its move, its floor checks and its overlap update can reach (a slide after a blocked move
	// gathers for itself). Unless bManyGathersLikely, the bodies are gathered only once a second gather
	// inside Region asks: most steps make one (the clear move's check), which then walks the grid over
	// its own smaller box.
	void KeepBodiesAround(const FBox& Region, bool bManyGathersLikely = true);
	// The same for the character whose body is Asker: many gathers are taken as likely when the
	// neighbourhood last kept for it answered two or more. A character's steps ask much the same from one
	// frame to the next, and a step asking once (one held in place by its kept contacts asks only its
	// floor's drop check) gains nothing from gathering its whole neighbourhood first.
	void KeepBodiesAround(const FBox& Region, const UPrimitiveComponent& Asker);
	// Off, every gather walks the grid (tests compare both answers).
	static bool bAnswerFromKeptBodies;
	// How many gathers the kept bodies have answered.
	uint64 GetNumKeptAnswers() const { return NumKeptAnswers; }

private:
	// Calls Visit(Index) for each body GatherBodies of Region lists, in its order, until Visit answers
	// true (and then answers true itself): straight from the kept bodies where they give that list, so a
	// query's loop runs over them without a list of its own; else from the grid, gathered into Scratch.
	// Defined with the body record (CollisionSceneTypes.h).
	template <class FVisit> bool VisitBodiesNear(const FBox& Region, TArray<int32>& Scratch, FVisit&& Visit);
	// Whether the kept bodies give the list of a gather of Region. Defined with the body record, in line
	// at every query's walk: nearly every query of a walking character asks it.
	[[gnu::always_inline]] inline bool AnswersFromKept(const FBox& Region);
	// Whether the kept bodies answer a gather of Region; OutChanged is the one body changed since they
	// were kept (INDEX_NONE when none was). Kept bodies that another change has made stale are let go.
	// In line at both of its callers: nearly every query of a walking character asks it.
	[[gnu::always_inline]] inline bool CanAnswerFromKept(const FBox& Region, int32& OutChanged);
	// A gather of Region inside the neighbourhood asked to be kept: the first is answered by the grid, the
	// second gathers the neighbourhood and keeps it.
	void NoteGatherInPending(const FBox& Region);
	// KeepBodiesAround once the bodies are flushed: Asker is the body of the character asking
	// (INDEX_NONE for none), whose gathers the kept bodies then count.
	[[gnu::always_inline]] inline void KeepFlushedBodiesAround(const FBox& Region, bool bManyGathersLikely, int32 Asker);
	// Tells the body of the character the kept bodies were last kept for whether they answered two
	// gathers or more.
	[[gnu::always_inline]] inline void NoteGathersOfKept();
	// Gathers the bodies meeting Region from the grid and keeps them (unless Region is wider than the
	// occupied cells).
	void GatherKeptBodies(const FBox& Region);
	struct FKeptBodies
	{
		// The neighbourhood asked to be kept and not gathered yet, and whether a gather inside it has
		// been answered by the grid since it was asked.
		FBox Pending;
		bool bPending = false;
		bool bPendingAsked = false;
		FBox Region;
		int32 CellX0 = 0, CellY0 = 0;
		// Where the first cell's column and row certainly still hold a coordinate (X and Y).
		FVector FirstCellEnd = FVector::ZeroVector;
		uint64 Revision = 0;
		TArray<int32> Bodies;
		// Marks every body kept (FBodyCull::Kept), so that whether a body is among them is one test.
		uint64 Stamp = 0;
		bool bValid = false;
		// The body of the character they are kept for (INDEX_NONE for none), and the count of kept
		// answers when they were asked for.
		int32 Asker = INDEX_NONE;
		uint64 AnswersBefore = 0;
	};
	FKeptBodies KeptBodies;
	uint64 NumKeptAnswers = 0;
	// The latest run of revisions made one after another by one body alone (its moves): the body, the
	// revision the run began after and its last.
	int32 RevisionRunBody = INDEX_NONE;
	uint64 RevisionRunStart = 0;
	uint64 RevisionRunEnd = 0;
};
