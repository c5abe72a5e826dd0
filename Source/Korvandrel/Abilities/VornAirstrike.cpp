// The air strike's call, course, bombs and report; the presentation every machine derives from the course.
#include "Korvandrel/Abilities/VornAirstrike.h"

#include "Engine/Collision/CollisionQueryParams.h"
#include "Engine/Collision/CollisionShape.h"
#include "Engine/Collision/OverlapResult.h"
#include "Engine/Net/LifetimeProperty.h"
#include "Engine/Object/SoftObjectPtr.h"
#include "Engine/World/ActorIterator.h"
#include "Engine/World/Assets/StaticMesh.h"
#include "Engine/World/Components/StaticMeshComponent.h"
#include "Engine/World/SceneComponent.h"
#include "Engine/World/World.h"
#include "Korvandrel/Abilities/VornAbilityGeometry.h"
#include "Korvandrel/Core/VornGameMode.h"
#include "Korvandrel/Core/VornGameState.h"
#include "Korvandrel/Core/VornPlayerController.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/FX/VornAudioLibrary.h"
#include "Korvandrel/FX/VornGroundIndicators.h"
#include "Korvandrel/FX/VornImpactFX.h"
#include "Korvandrel/FX/VornTracerSubsystem.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/Map/VornTrenchSegment.h"
#include "Korvandrel/Units/VornTurret.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/Vision/VornVisionComponent.h"
#include "Korvandrel/Vision/VornVisionSubsystem.h"
#include "Korvandrel/VornGameSettings.h"

#include <algorithm>
#include <cmath>
#include <cstring>

VORN_IMPLEMENT_CLASS(AVornAirstrike)

namespace
{
	// CallAirstrike clamps the configured number of bombs to 1 through this value, so the count
	// also fits the uint8 that replicates.
	constexpr int32 MaxBombs = 12;
	constexpr int32 VisionSources = 3;
	constexpr int32 AirstrikeSlot = 10;
	const FName Label("Ataque aereo");
	// Sound kinds of PlayAirstrikeSound.
	constexpr int32 SoundSiren = 0, SoundJet = 1, SoundWhistle = 2, SoundExplosion = 3;
}

AVornAirstrike::AVornAirstrike()
{
	PrimaryActorTick.bCanEverTick = true;
	bReplicates = true;
	bAlwaysRelevant = true;
	// The actor stays at the midpoint of the corridor. What moves is computed on each machine from
	// the replicated course, so there is no movement to send.
	SetReplicateMovement(false);
	SetNetUpdateFrequency(2.f);
	Root = CreateDefaultSubobject<USceneComponent>("Root");
	SetRootComponent(Root.Get());
	JetMesh = CreateDefaultSubobject<UStaticMeshComponent>("Jet");
	JetMesh->SetupAttachment(Root.Get());
	// UpdatePresentation places the jet in world coordinates; without the absolute flags the
	// actor's own transform would be added on top.
	JetMesh->SetUsingAbsoluteLocation(true);
	JetMesh->SetUsingAbsoluteRotation(true);
	JetMesh->SetUsingAbsoluteScale(true);
	JetMesh->SetCollisionEnabled(ECollisionEnabled::NoCollision);
	JetMesh->SetVisibility(false);
	for (int32 Index = 0; Index < VisionSources; ++Index)
	{
		UVornVisionComponent* Vision = CreateDefaultSubobject<UVornVisionComponent>(FName(Printf("Vision%d", Index)));
		Vision->bFlying = true;
		// Team is not known in the constructor, so UpdateVision fills in TeamOverride when it
		// opens the sources. Until then the zero radii reveal nothing.
		Vision->bUseTeamOverride = true;
		Vision->DayRadiusOverride = 0.f;
		Vision->NightRadiusOverride = 0.f;
		VisionComponents.push_back(Vision);
	}
}

void AVornAirstrike::GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const
{
	Super::GetLifetimeReplicatedProps(OutLifetimeProps);
	// The course functions read only these fields and the shared clock, so a new input to them has
	// to be replicated too, or clients would compute another course from its default. Damage,
	// CallerUnit and the hit lists are not sent, because only the server's bomb resolution uses
	// them.
	DOREPLIFETIME(AVornAirstrike, StartPoint);
	DOREPLIFETIME(AVornAirstrike, EndPoint);
	DOREPLIFETIME(AVornAirstrike, StartServerTime);
	DOREPLIFETIME(AVornAirstrike, WarningSeconds);
	DOREPLIFETIME(AVornAirstrike, JetSpeed);
	DOREPLIFETIME(AVornAirstrike, BombFallSeconds);
	DOREPLIFETIME(AVornAirstrike, BombRadius);
	DOREPLIFETIME(AVornAirstrike, Altitude);
	DOREPLIFETIME(AVornAirstrike, BombCount);
	DOREPLIFETIME(AVornAirstrike, Team);
	DOREPLIFETIME(AVornAirstrike, CallerPlayer);
}

// ---- Call ------------------------------------------------------------------------------------------------------

AVornAirstrike* AVornAirstrike::CallAirstrike(AVornUnitBase* Caller, const FVector& Target)
{
	UWorld* World = Caller ? Caller->GetWorld() : nullptr;
	if (!World || !Caller->HasAuthority()) return nullptr;
	const EVornTeam CallerTeam = Caller->GetTeam();
	if ((CallerTeam != EVornTeam::West && CallerTeam != EVornTeam::East) || IsTeamAirstrikeActive(World, CallerTeam)) return nullptr;

	FVector Start, End;
	AVornGameMode::GetAirstrikeCorridor(World, CallerTeam, Target, Start, End);
	const FTransform Midpoint((Start + End) * 0.5);
	// Spawning is deferred because BeginPlay runs SetupVisuals, which picks the jet by Team and
	// sizes the per-bomb arrays by BombCount. All course fields must therefore be set before
	// FinishSpawning.
	AVornAirstrike* Strike = World->SpawnActorDeferred<AVornAirstrike>(AVornAirstrike::StaticClass(), Midpoint, Caller, nullptr,
		ESpawnActorCollisionHandlingMethod::AlwaysSpawn);
	if (!Strike) return nullptr;
	const UVornGameSettings* Settings = UVornGameSettings::Get();
	Strike->CallerUnit = Caller;
	Strike->Team = CallerTeam;
	Strike->CallerPlayer = Caller->GetOwningPlayerState();
	Strike->StartPoint = Start;
	Strike->EndPoint = End;
	Strike->WarningSeconds = Settings->AirstrikeWarningSeconds;
	Strike->JetSpeed = Settings->AirstrikeJetSpeed;
	Strike->BombFallSeconds = Settings->AirstrikeBombFallSeconds;
	Strike->BombRadius = Settings->AirstrikeBombRadius;
	Strike->Altitude = Settings->AirstrikeJetAltitude;
	Strike->BombCount = static_cast<uint8>(std::clamp(Settings->AirstrikeBombs, 1, MaxBombs));
	// Levels count from 1: a level 4 caller adds three times the per-level damage, and level 1 or
	// below adds none.
	Strike->Damage = Settings->AirstrikeDamage + std::max(Caller->GetUnitLevel() - 1, 0) * Settings->AirstrikeDamagePerLevel;
	Strike->StartServerTime = static_cast<float>(AVornGameState::GetServerTime(World));
	Strike->FinishSpawning(Midpoint);
	// The last bomb lands one interval earlier than the first two terms add up to, so the actor
	// outlives the reveal after that bomb by one interval plus 2 s. Destroying it sooner would cut
	// off the reveal or the jet's departure.
	Strike->SetLifeSpan(Strike->GetBombInterval() * Strike->BombCount + Strike->WarningSeconds + Settings->AirstrikeRevealSeconds + 2.f);
	VORN_LOG(LogVorn, Log, "Ataque aereo de %s (%s): corredor %s -> %s, %d bombas de %.0f, primeira em %.1f s", Caller->GetName().c_str(),
		VornTeamUtil::GetTeamDisplayName(CallerTeam).c_str(), Start.ToString().c_str(), End.ToString().c_str(), Strike->BombCount,
		Strike->Damage, Strike->WarningSeconds);
	return Strike;
}

bool AVornAirstrike::IsTeamAirstrikeActive(const UObject* WorldContext, EVornTeam InTeam)
{
	const UWorld* World = WorldContext ? WorldContext->GetWorld() : nullptr;
	if (!World) return false;
	// A strike's actor lingers after its last bomb, so finding one is not enough and the landing
	// time decides: 0.3 s after the last impact the team is still busy, 0.5 s after it can call
	// again. The BombCount test keeps the index from becoming -1.
	for (TActorIterator<AVornAirstrike> It(World); It; ++It)
		if (It->Team == InTeam && It->BombCount > 0 && It->GetSecondsUntilBomb(It->BombCount - 1) >= -0.4) return true;
	return false;
}

// ---- Course ------------------------------------------------------------------------------------------------------

FVector AVornAirstrike::GetFlightDirection() const
{
	return VornAbilityGeometry::HorizontalDirection(EndPoint - StartPoint);
}

double AVornAirstrike::GetCorridorLength() const
{
	return FVector::Dist2D(StartPoint, EndPoint);
}

// The time the jet needs for one stretch of the corridor. A corridor of 4800 with 6 bombs at speed
// 3200 gives 4800 / (3200 x 6) = 0.25 s. A speed below 1 counts as 1, which avoids a division by
// zero.
float AVornAirstrike::GetBombInterval() const
{
	if (BombCount == 0) return 0.f;
	return static_cast<float>(GetCorridorLength() / (std::max(JetSpeed, 1.f) * BombCount));
}

FVector AVornAirstrike::GetBombPoint(int32 Index) const
{
	// With a length of 4800 and 6 bombs a stretch is 800, so bomb 0 falls at 400 and bomb 5 at
	// 4400 from StartPoint. The height stays that of StartPoint, because the direction is
	// horizontal.
	const double Stretch = GetCorridorLength() / std::max<int32>(BombCount, 1);
	return StartPoint + GetFlightDirection() * (Stretch * (Index + 0.5));
}

FVector AVornAirstrike::GetBombGroundPoint(int32 Index) const
{
	FVector Point = GetBombPoint(Index);
	Point.Z = AVornGroundIndicators::TraceGroundZ(this, Point, static_cast<float>(Point.Z));
	return Point;
}

double AVornAirstrike::GetBombTime(int32 Index) const
{
	// The warning runs up to the first impact, not to the release: with a warning of 2.5 s and an
	// interval of 0.25 s, bomb 0 lands 2.5 s and bomb 3 3.25 s after the call.
	return StartServerTime + WarningSeconds + static_cast<double>(GetBombInterval()) * Index;
}

double AVornAirstrike::GetSecondsUntilBomb(int32 Index) const
{
	return GetBombTime(Index) - AVornGameState::GetServerTime(this);
}

// A falling bomb keeps half the jet's speed, so at the release the jet is half a fall's flight
// short of the first bomb point: 0.55 s x 3200 x 0.5 = 880. It passes that point during the fall
// and is 880 beyond it at the impact. One interval later it has flown one stretch, so it is over
// the start of the next bomb's fall just in time. UpdatePresentation uses the same offset for the
// bombs; change both together.
FVector AVornAirstrike::GetJetPosition(double Time) const
{
	const FVector Direction = GetFlightDirection();
	const double Release = StartServerTime + WarningSeconds - BombFallSeconds;
	return GetBombPoint(0) - Direction * (BombFallSeconds * JetSpeed * 0.5) + Direction * (JetSpeed * (Time - Release)) +
		FVector(0.0, 0.0, Altitude);
}

// Tests a horizontal box around the midpoint and ignores height. With a length of 4800, a
// BombRadius of 260 and a margin of 100, it reaches 2500 along the course and 360 to each side.
bool AVornAirstrike::IsInCorridor(const FVector& Location, float Margin) const
{
	const FVector Direction = GetFlightDirection();
	const FVector Offset = Location - (StartPoint + EndPoint) * 0.5;
	return std::fabs(VornAbilityGeometry::Along(Offset, Direction)) <= GetCorridorLength() / 2.0 + Margin &&
		VornAbilityGeometry::Across(Offset, Direction) <= Margin + BombRadius;
}

// ---- Server ------------------------------------------------------------------------------------------------------

bool AVornAirstrike::Holds(const TArray<TWeakObjectPtr<AVornUnitBase>>& Set, const AVornUnitBase* Unit)
{
	// An entry whose unit has been destroyed yields null and so never matches a live unit.
	return std::any_of(Set.begin(), Set.end(), [Unit](const TWeakObjectPtr<AVornUnitBase>& Entry) { return Entry.Get() == Unit; });
}

int32 AVornAirstrike::CountValid(const TArray<TWeakObjectPtr<AVornUnitBase>>& Set)
{
	// Units destroyed since they were hit drop out of the count.
	return static_cast<int32>(std::count_if(Set.begin(), Set.end(), [](const TWeakObjectPtr<AVornUnitBase>& Entry) { return Entry.IsValid(); }));
}

// Works in two passes: a sphere query collects living enemies around the impact, then each is
// tested against the bomb's box, which is aligned with the course. Tick calls it once per bomb, in
// order.
void AVornAirstrike::DropBomb(int32 Index)
{
	UWorld* World = GetWorld();
	if (!World) return;
	const FVector P = GetBombGroundPoint(Index);
	const FVector Direction = GetFlightDirection();
	const double Stretch = GetCorridorLength() / std::max<int32>(BombCount, 1);
	const double Half = Stretch / 2.0;
	// The circle around the box's corners plus slack: for a stretch of 800 and a radius of 260,
	// sqrt(400² + 260²) + 260 is about 737. It must stay larger than the box test below, margins
	// included, or units in the corners would be missed.
	const double SearchRadius = std::sqrt(Stretch * Stretch / 4.0 + BombRadius * BombRadius) + 260.0;

	TArray<FOverlapResult> Overlaps;
	FCollisionQueryParams Params;
	Params.AddIgnoredActor(this);
	World->OverlapMultiByObjectType(Overlaps, P, FQuat::Identity, FCollisionObjectQueryParams(ECC_Pawn),
		FCollisionShape::MakeSphere(static_cast<float>(SearchRadius)), Params);
	AVornUnitBase* Caller = CallerUnit.Get();
	// Damage re-enters game code (deaths, reflection): candidates are held weakly and checked again.
	TArray<TWeakObjectPtr<AVornUnitBase>> Candidates;
	for (const FOverlapResult& Overlap : Overlaps)
	{
		AVornUnitBase* Unit = Cast<AVornUnitBase>(Overlap.GetActor());
		// One unit can be reported several times, once for each overlapping component, hence the
		// duplicate check. The distance test drops units that only touch the sphere with their
		// edge.
		if (!Unit || !Unit->IsAlive() || Holds(Candidates, Unit) || FVector::Dist2D(Unit->GetActorLocation(), P) > SearchRadius) continue;
		// The caller may be gone before the bombs land. The strike's own team then decides, and
		// units without a team are spared.
		const bool bEnemy = Caller ? Caller->IsEnemyOf(Unit) : (Unit->GetTeam() != EVornTeam::None && Unit->GetTeam() != Team);
		if (bEnemy) Candidates.push_back(Unit);
	}

	const UVornVisionSubsystem* Vision = UVornVisionSubsystem::Get(this);
	int32 Hits = 0;
	for (const TWeakObjectPtr<AVornUnitBase>& Weak : Candidates)
	{
		AVornUnitBase* Unit = Weak.Get();
		if (!Unit || !Unit->IsAlive()) continue;
		const EVornUnitKind Kind = Unit->GetUnitKind();
		// Of the structures and ancients, only turrets take bomb damage.
		if ((Kind == EVornUnitKind::Structure || Kind == EVornUnitKind::Ancient) && !Cast<AVornTurret>(Unit)) continue;
		// Boxes of neighbouring bombs overlap: with a stretch of 800 each reaches 430 from its
		// centre, 30 past the border. A unit there, or one running along with the strike, would
		// otherwise be hit twice.
		if (Holds(DamagedUnits, Unit)) continue;
		const FVector Offset = Unit->GetActorLocation() - P;
		if (std::fabs(VornAbilityGeometry::Along(Offset, Direction)) > Half + 30.0 ||
			VornAbilityGeometry::Across(Offset, Direction) > BombRadius + 30.0 || std::fabs(Offset.Z) > 400.0)
			continue;
		// The unit is recorded and its visibility asked before ReceiveDamage, since the damage can
		// kill it and run other game code. Without a vision subsystem every hit counts as seen.
		DamagedUnits.push_back(Unit);
		if (!Vision || Vision->IsUnitVisibleToTeam(Unit, Team))
		{
			HitVisibleUnits.push_back(Unit);
			if (Kind == EVornUnitKind::Commander) HitVisibleCommanders.push_back(Unit);
		}
		Unit->ReceiveDamage(FVornDamageInfo{.Amount = Damage, .Type = EVornDamageType::Aerial, .Source = CallerUnit.Get(), .Label = Label,
			.SourceSlot = AirstrikeSlot, .Origin = P, .Hint = EVornHitHint::Explosive, .AreaRadius = BombRadius});
		++Hits;
	}

	// Segments are collected first and damaged afterwards, so whatever ApplyDamage does to them
	// cannot disturb the actor iterator. They have no once-per-run rule: a segment in reach of two
	// bombs takes both.
	TArray<TWeakObjectPtr<AVornTrenchSegment>> Segments;
	for (TActorIterator<AVornTrenchSegment> It(World); It; ++It)
	{
		const FVector Offset = It->GetActorLocation() - P;
		if ((It->GetBuilderTeam() == EVornTeam::None || It->GetBuilderTeam() != Team) &&
			std::fabs(VornAbilityGeometry::Along(Offset, Direction)) <= Half + 100.0 &&
			VornAbilityGeometry::Across(Offset, Direction) <= BombRadius + 100.0)
			Segments.push_back(*It);
	}
	for (const TWeakObjectPtr<AVornTrenchSegment>& Segment : Segments)
		if (Segment.IsValid()) Segment->ApplyDamage(Damage);
	VORN_LOG(LogVorn, Verbose, "Ataque aereo: bomba %d em %s, %d atingidos", Index + 1, P.ToString().c_str(), Hits);
}

void AVornAirstrike::FinishRun()
{
	// Set first, because Tick keeps running for the rest of the life span and would otherwise
	// report again every frame.
	bRunFinished = true;
	const int32 Hits = CountValid(HitVisibleUnits);
	const int32 Commanders = CountValid(HitVisibleCommanders);
	const AVornUnitBase* Caller = CallerUnit.Get();
	VORN_LOG(LogVorn, Log, "Ataque aereo de %s terminou: %d atingidos, %d Comandante(s)", Caller ? Caller->GetName().c_str() : "None", Hits,
		Commanders);
	// The report goes through the stored player state, so it does not depend on the calling unit
	// still existing. A caller without a player gets only the log line.
	if (CallerPlayer)
		if (AVornPlayerController* Controller = Cast<AVornPlayerController>(CallerPlayer->GetOwningController()))
			Controller->ClientAirstrikeNotice(EVornAirstrikeNotice::Report, Hits, Commanders);
}

void AVornAirstrike::Tick(float DeltaSeconds)
{
	Super::Tick(DeltaSeconds);
	// Read once, so that vision, bombs and presentation all work with the same moment of this
	// frame.
	const double Now = AVornGameState::GetServerTime(this);
	UpdateVision(Now);
	if (HasAuthority())
	{
		// A long frame can cover several impacts; the loop then resolves each of them in order
		// instead of losing any.
		while (BombsDropped < BombCount && Now >= GetBombTime(BombsDropped))
		{
			// Counted before the bomb is resolved, so game code that runs inside DropBomb already
			// sees it as dropped.
			++BombsDropped;
			DropBomb(BombsDropped - 1);
		}
		if (!bRunFinished && BombsDropped >= BombCount) FinishRun();
	}
	UpdatePresentation(Now);
}

void AVornAirstrike::UpdateVision(double Now)
{
	const UVornGameSettings* Settings = UVornGameSettings::Get();
	// The corridor is revealed from 0.2 s before the first impact until AirstrikeRevealSeconds
	// after the last.
	const bool bActive = BombCount > 0 && Now >= GetBombTime(0) - 0.2 && Now <= GetBombTime(BombCount - 1) + Settings->AirstrikeRevealSeconds;
	const int32 Count = static_cast<int32>(VisionComponents.size());
	const double Spacing = GetCorridorLength() / std::max(Count, 1);
	// Each circle covers its share of the corridor up to the corners. A length of 4800 over three
	// sources gives a spacing of 1600 and a radius of sqrt(800² + 260²) + 40, about 881.
	const float Radius = bActive ? static_cast<float>(std::sqrt(Spacing * Spacing / 4.0 + BombRadius * BombRadius) + 40.0) : 0.f;
	const FVector Direction = GetFlightDirection();
	for (int32 Index = 0; Index < Count; ++Index)
	{
		UVornVisionComponent* Vision = VisionComponents[Index].Get();
		// The radius doubles as the state: it differs only when the reveal opens or closes, so the
		// source is rewritten just at those moments.
		if (!Vision || std::fabs(Vision->DayRadiusOverride - Radius) <= 1e-8f) continue;
		Vision->TeamOverride = Team;
		// Offsets are centred on the midpoint where the actor stands: with a spacing of 1600,
		// indices 0, 1 and 2 give -1600, 0 and +1600 along the course.
		Vision->LocationOffset = Direction * (Spacing * (Index - (Count - 1) / 2.0));
		Vision->DayRadiusOverride = Radius;
		Vision->NightRadiusOverride = Radius;
	}
}

// ---- Presentation ---------------------------------------------------------------------------------------------------

void AVornAirstrike::BeginPlay()
{
	Super::BeginPlay();
	SetupVisuals();
}

// Runs from BeginPlay and needs the final Team, BombCount and course. A mesh that fails to load
// only removes that visual; the bomb timing, explosions and damage do not depend on it.
void AVornAirstrike::SetupVisuals()
{
	const UVornGameSettings* Settings = UVornGameSettings::Get();
	const FSoftObjectPath& JetPath = Team == EVornTeam::East ? Settings->AirstrikeJetEast : Settings->AirstrikeJetWest;
	if (UStaticMesh* Jet = Cast<UStaticMesh>(FSoftObjectLoader::Load(JetPath, UStaticMesh::StaticClass())); Jet && JetMesh)
	{
		JetMesh->SetStaticMesh(Jet);
		// BoxExtent is a half size, so the longer horizontal side is twice its value. A mesh with
		// extent 500 is 1000 long and gets scale 1.5 for a wanted length of 1500.
		JetScale = Settings->AirstrikeJetLength / static_cast<float>(std::max(std::max(Jet->BoxExtent.X, Jet->BoxExtent.Y) * 2.0, 1.0));
		JetMesh->SetRelativeScale3D(FVector(JetScale, JetScale, JetScale));
	}
	UStaticMesh* Bomb = Cast<UStaticMesh>(FSoftObjectLoader::Load(Settings->AirstrikeBombMesh, UStaticMesh::StaticClass()));
	if (Bomb) BombScale = Settings->AirstrikeBombLength / static_cast<float>(std::max(Bomb->BoxExtent.X * 2.0, 1.0));
	BombDone.clear();
	BombGroundZ.clear();
	for (int32 Index = 0; Index < BombCount; ++Index)
	{
		// A machine that joins late does not replay old impacts.
		BombDone.push_back(GetSecondsUntilBomb(Index) < -0.6);
		const FVector Point = GetBombPoint(Index);
		// Traced once per bomb and kept, because the falling bombs need the ground height every
		// frame.
		BombGroundZ.push_back(AVornGroundIndicators::TraceGroundZ(this, Point, static_cast<float>(Point.Z)));
		// Bomb is the same in every round, so BombMeshes ends up either empty or with one mesh per
		// bomb, and its index is the bomb's index.
		if (!Bomb) continue;
		UStaticMeshComponent* Mesh = NewObject<UStaticMeshComponent>(this);
		Mesh->SetupAttachment(Root.Get());
		Mesh->SetUsingAbsoluteLocation(true);
		Mesh->SetUsingAbsoluteRotation(true);
		Mesh->SetUsingAbsoluteScale(true);
		Mesh->SetStaticMesh(Bomb);
		Mesh->SetCollisionEnabled(ECollisionEnabled::NoCollision);
		Mesh->SetRelativeScale3D(FVector(BombScale, BombScale, BombScale));
		Mesh->SetVisibility(false);
		Mesh->RegisterComponent();
		BombMeshes.push_back(Mesh);
	}
	bVisualsReady = true;
}

void AVornAirstrike::UpdatePresentation(double Now)
{
	if (!bVisualsReady || BombCount == 0) return;
	const FVector Direction = GetFlightDirection();
	const double Yaw = std::atan2(Direction.Y, Direction.X) * 180.0 / FMath::Pi;
	const FVector Midpoint = (StartPoint + EndPoint) * 0.5;
	if (!bSirenPlayed)
	{
		// Set even when the siren is skipped: a machine that joins with half a second or less to
		// the first impact stays without it.
		bSirenPlayed = true;
		if (GetSecondsUntilBomb(0) > 0.5) UVornAudioLibrary::PlayAirstrikeSound(this, SoundSiren, Midpoint);
	}

	const double Release = GetBombTime(0) - BombFallSeconds;
	// The jet shows from 2 s before the first release until 1.6 s after the last impact. Without a
	// mesh this stays false, and the jet's sound is left out too.
	const bool bJetShows = Now >= Release - 2.0 && Now <= GetBombTime(BombCount - 1) + 1.6 && JetMesh && JetMesh->GetStaticMesh();
	if (bJetShows)
	{
		JetMesh->SetVisibility(true);
		// The tilt fades as the jet approaches: 12 degrees 2 s before the release, 6 at 1 s, and 0
		// from the release on. The jet mesh needs a quarter turn to face along the course; the
		// bombs do not.
		JetMesh->SetWorldLocationAndRotation(GetJetPosition(Now), FRotator(std::clamp((Release - Now) * 6.0, 0.0, 12.0), Yaw - 90.0, 0.0));
		if (!bJetSoundPlayed && Now >= Release - 1.0)
		{
			bJetSoundPlayed = true;
			// The sound is placed where the jet will be 0.6 s later, 1920 ahead at a speed of
			// 3200.
			UVornAudioLibrary::PlayAirstrikeSound(this, SoundJet, GetJetPosition(Now + 0.6));
		}
	}
	else if (JetMesh)
		JetMesh->SetVisibility(false);

	// The lower limit keeps the divisions by Fall below defined when the fall time is zero.
	const double Fall = std::max(BombFallSeconds, 0.05f);
	for (int32 Index = 0; Index < BombCount; ++Index)
	{
		const double T = GetBombTime(Index);
		const bool bDone = Index < static_cast<int32>(BombDone.size()) && BombDone[Index];
		if (Index < static_cast<int32>(BombMeshes.size()) && BombMeshes[Index])
		{
			UStaticMeshComponent* Mesh = BombMeshes[Index].Get();
			const bool bFalling = T - BombFallSeconds <= Now && Now < T && !bDone;
			// The mesh still being hidden marks the first frame of the fall, so the whistle plays
			// once. This test has to come before SetVisibility.
			if (bFalling && !Mesh->IsVisible()) UVornAudioLibrary::PlayAirstrikeSound(this, SoundWhistle, GetBombPoint(Index));
			Mesh->SetVisibility(bFalling);
			if (bFalling)
			{
				const double A = std::clamp((Now - (T - BombFallSeconds)) / Fall, 0.0, 1.0);
				const FVector Above = GetBombPoint(Index) - Direction * (BombFallSeconds * JetSpeed * 0.5);
				FVector At = Above + (GetBombPoint(Index) - Above) * A;
				// The bomb moves evenly along the course but accelerates downwards. With an
				// altitude of 560 it starts 520 above the ground, is at 390 halfway through the
				// fall (A = 0.5) and reaches 0 at the impact.
				At.Z = (1.0 - A * A) * (Altitude - 40.0) + BombGroundZ[Index];
				// The nose follows the path: the angle between the current falling speed and the
				// forward speed, from level at the release to about 50 degrees down at the impact
				// with altitude 560, speed 3200 and a fall of 0.55 s.
				const double Pitch = -std::atan2((Altitude - 40.0) * 2.0 * A / Fall, JetSpeed * 0.5) * 180.0 / FMath::Pi;
				Mesh->SetWorldLocationAndRotation(At, FRotator(Pitch, Yaw, 0.0));
			}
		}
		// BombDone makes each impact play once. It does not depend on the bomb mesh or on the fall
		// having been drawn, so a frame longer than the fall still shows the explosion.
		if (!bDone && Now >= T && Index < static_cast<int32>(BombDone.size()))
		{
			BombDone[Index] = true;
			PlayBombImpact(Index);
		}
	}
}

uint32 AVornAirstrike::GetMarkSeed(int32 Index) const
{
	uint32 H = 0;
	static_assert(sizeof(H) == sizeof(StartServerTime));
	// Takes the raw bits of the replicated start time, which are equal on all machines, so no seed
	// has to be sent. Index then separates the bombs of one strike, also in the low 16 bits that
	// PlayBombImpact keeps.
	std::memcpy(&H, &StartServerTime, sizeof(H));
	return H ^ (static_cast<uint32>(Index) + 0x9E3779B9u + (H << 6) + (H >> 2));
}

void AVornAirstrike::PlayBombImpact(int32 Index)
{
	FVector P = GetBombPoint(Index);
	// Uses the height cached by SetupVisuals, so the explosion appears exactly where the drawn
	// bomb ended; without one the course height remains.
	if (Index < static_cast<int32>(BombGroundZ.size())) P.Z = BombGroundZ[Index];
	UVornImpactFX::SpawnExplosion(this, P, BombRadius * 1.25f, true, EVornBlastMark::Bomb, static_cast<uint16>(GetMarkSeed(Index)), BombRadius);
	UVornAudioLibrary::PlayAirstrikeSound(this, SoundExplosion, P);
	// The camera's heavy shake: lighter for the first and the last bomb.
	if (UVornTracerSubsystem* Subsystem = UVornTracerSubsystem::Get(this))
		Subsystem->Record("BombShake", P, 0.f, FLinearColor::White, Index == 0 || Index == BombCount - 1 ? 0.75f : 1.f);
}
