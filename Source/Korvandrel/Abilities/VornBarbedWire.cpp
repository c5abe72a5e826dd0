/*
 * Slows and hurts enemy units inside a rectangle, in two passes. Pulse gathers nearby units with a
 * sphere query, then tests each for side, kind and IsOnStrip before slowing and damaging it.
 * OnRep_Radius is the visual half: it stretches the disc and lays scaled wire meshes along the
 * local X axis. The hit test reads Length and Direction while the drawing reads Radius, so Radius
 * must stay half of Length and the actor's rotation must agree with Direction.
 */
#include "Korvandrel/Abilities/VornBarbedWire.h"

#include "Engine/Assets/AssetManager.h"
#include "Engine/Collision/CollisionQueryParams.h"
#include "Engine/Collision/CollisionShape.h"
#include "Engine/Collision/OverlapResult.h"
#include "Engine/Object/Property.h"
#include "Engine/World/Components/StaticMeshComponent.h"
#include "Engine/World/Assets/StaticMesh.h"
#include "Engine/World/World.h"
#include "Korvandrel/Abilities/VornEffectLibrary.h"
#include "Korvandrel/Units/VornUnitBase.h"

#include <algorithm>
#include <cmath>

VORN_IMPLEMENT_CLASS(AVornBarbedWire)

VORN_BEGIN_PROPERTIES(AVornBarbedWire)
	VORN_PROPERTY(WireMesh);
VORN_END_PROPERTIES()

namespace
{
	constexpr double WireChunkLength = 206.0;
	// Longer than the 0.25 s between pulses, so the slow does not lapse while a unit stays on the
	// wire; even the 0.48 s left to a unit in a trench bridges the gap.
	constexpr float SlowSeconds = 0.6f;
	constexpr float SlowMultiplier = 0.6f;
}

AVornBarbedWire::AVornBarbedWire()
{
	PulseInterval = 0.25f;
	// A missing chunk leaves the strip without wire, silently.
	const FSoftObjectPath WirePath("/Game/MilitaryPropsPack/Meshes/Barbwire01.Barbwire01");
	if (FAssetManager::DoesAssetExist(WirePath)) WireMesh = FAssetManager::LoadAsset<UStaticMesh>(WirePath);
}

FColor AVornBarbedWire::GetZoneColor() const { return FColor(243, 156, 18, 255); }

bool AVornBarbedWire::IsOnStrip(const FVector& Location) const
{
	const FVector D = Location - GetActorLocation();
	// Splits the offset into a part along the strip and a part across it. With Direction (0, 1, 0)
	// and an offset of (70, 200, 0), Along is 200 and Across is -70, inside the default limits of
	// 300 and 80. Height plays no part as long as Direction is horizontal.
	const double Along = D.X * Direction.X + D.Y * Direction.Y + D.Z * Direction.Z;
	if (std::abs(Along) > Length / 2.0) return false;
	const double Across = D.Y * Direction.X - D.X * Direction.Y;
	return std::abs(Across) <= HalfWidth + ReachBeyondWidth;
}

void AVornBarbedWire::Pulse()
{
	const UWorld* World = GetWorld();
	if (!World || Team == EVornTeam::None) return;
	// Has to cover the far corners of the strip: with the defaults it is 390, while a corner lies
	// about 310 from the centre.
	const double Reach = Length / 2.0 + HalfWidth + 50.0;
	TArray<FOverlapResult> Overlaps;
	World->OverlapMultiByObjectType(Overlaps, GetActorLocation(), FQuat::Identity, FCollisionObjectQueryParams(ECC_Pawn),
		FCollisionShape::MakeSphere(static_cast<float>(Reach)), FCollisionQueryParams(FName("VornBarbedWire")));
	// Collected weakly first: the damage can kill, and a death can take other units with it.
	TArray<TWeakObjectPtr<AVornUnitBase>> Candidates;
	for (const FOverlapResult& Overlap : Overlaps)
	{
		AVornUnitBase* Unit = Cast<AVornUnitBase>(Overlap.GetActor());
		if (!Unit || Unit->bIsDead) continue;
		const EVornUnitKind Kind = Unit->GetUnitKind();
		if (Kind == EVornUnitKind::Structure || Kind == EVornUnitKind::Ancient) continue;
		if (FVector::Dist2D(Unit->GetActorLocation(), GetActorLocation()) > Reach) continue;
		// A unit with several overlapping shapes is reported more than once and would otherwise
		// take the pulse's damage that many times.
		if (std::find_if(Candidates.begin(), Candidates.end(), [Unit](const TWeakObjectPtr<AVornUnitBase>& Seen) { return Seen.Get() == Unit; }) !=
			Candidates.end())
			continue;
		Candidates.push_back(Unit);
	}
	for (const TWeakObjectPtr<AVornUnitBase>& Weak : Candidates)
	{
		AVornUnitBase* Unit = Weak.Get();
		// Life is tested again because damage dealt earlier in this loop may have killed or
		// removed the unit.
		if (!Unit || Unit->bIsDead || !IsEnemyTeam(Unit) || Unit->GetUnitKind() == EVornUnitKind::Drone) continue;
		if (!IsOnStrip(Unit->GetActorLocation())) continue;
		// The slow goes first, since a unit killed by the damage could no longer take it. Each
		// pulse deals 30 x 0.25 = 7.5 points by default.
		UVornEffectLibrary::ApplySlow(Unit, SlowSeconds, SlowMultiplier, SourceUnit.Get());
		Unit->ReceiveDamage(FVornDamageInfo{.Amount = DamagePerSecond * PulseInterval, .Type = EVornDamageType::Pure, .Source = SourceUnit.Get(),
			.Label = FName("Arame Farpado"), .bCritical = false, .bPrecise = false, .SourceSlot = -1, .Origin = FVector::ZeroVector,
			.Hint = EVornHitHint::None, .AreaRadius = 0.f});
	}
}

void AVornBarbedWire::OnRep_Radius()
{
	Super::OnRep_Radius();
	// The plain disc stretched into the strip; the actor's yaw turns it across the aim line.
	if (DiscMesh) DiscMesh->SetRelativeScale3D(FVector(0.02 * Radius, 0.02 * HalfWidth, 0.02));
	if (!WireMesh || !(Radius > 0.f)) return;
	// A Radius of 300 gives 3 chunks of 200 units, each scaled by 200 / 206 and centred at -200, 0
	// and 200.
	const int32 Chunks = std::max(1, static_cast<int32>(std::floor(Radius / 100.0 + 0.5)));
	while (static_cast<int32>(WireMeshes.size()) < Chunks)
	{
		UStaticMeshComponent* Chunk = NewObject<UStaticMeshComponent>(this);
		Chunk->SetStaticMesh(WireMesh.Get());
		Chunk->SetCollisionEnabled(ECollisionEnabled::NoCollision);
		Chunk->SetGenerateOverlapEvents(false);
		Chunk->SetupAttachment(GetRootComponent());
		Chunk->RegisterComponent();
		WireMeshes.push_back(Chunk);
	}
	const double ChunkLength = 2.0 * Radius / Chunks;
	for (int32 i = 0; i < static_cast<int32>(WireMeshes.size()); ++i)
	{
		UStaticMeshComponent* Chunk = WireMeshes[static_cast<size_t>(i)].Get();
		if (!Chunk) continue;
		// Chunks left over from a larger radius are hidden and kept for reuse.
		Chunk->SetVisibility(i < Chunks, true);
		Chunk->SetRelativeLocation(FVector((i + 0.5) * ChunkLength - Radius, 0.0, 34.0));
		Chunk->SetRelativeScale3D(FVector(ChunkLength / WireChunkLength, 1.0, 1.0));
	}
}
