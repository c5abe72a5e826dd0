// What a spawn does when its root shape would stand inside something that blocks it: spawn anyway,
// move to a free spot nearby, or refuse.
#include "Engine/Collision/CollisionTestWorld.h"

#include "Engine/Assets/BlockingVolume.h"
#include "Engine/Framework/Character.h"

namespace
{
	using EHandling = ESpawnActorCollisionHandlingMethod;

	// The arena's block spans -200..200 on X and Y: a unit's capsule (radius 34) at X 190 sits in it.
	const FVector EdgeOfBlock(190, 0, 92);
	const FVector OpenGround(1500, 1500, 92);

	class SpawnCollision : public FCollisionTestWorld
	{
	protected:
		void SetUp() override { MakeArena(); }

		ACharacter* SpawnUnit(const FVector& Location, EHandling Handling)
		{
			FActorSpawnParameters Parameters;
			Parameters.SpawnCollisionHandlingOverride = Handling;
			return World->SpawnActor<ACharacter>(ACharacter::StaticClass(), FTransform(FRotator::ZeroRotator, Location), Parameters);
		}
		// Whether the unit's capsule is inside something that blocks it where it stands.
		bool IsEncroaching(ACharacter* Unit) const
		{
			const UCapsuleComponent* Capsule = Unit->GetCapsuleComponent();
			FCollisionQueryParams Params(FName("Test"), false, Unit);
			return World->OverlapBlockingTestByChannel(Unit->GetActorLocation(), Unit->GetActorQuat(), ECC_Pawn, Capsule->GetCollisionShape(), Params,
				FCollisionResponseParams(Capsule->GetCollisionResponseToChannels()));
		}
		// A solid box 2,000 units across in the open, with no free spot anywhere near its middle.
		FVector AddBigBlock()
		{
			const FVector Centre(-3000, -3000, 500);
			ABlockingVolume* Volume = World->SpawnActorDeferred<ABlockingVolume>(ABlockingVolume::StaticClass(), FTransform(Centre));
			Volume->BoxExtent = FVector(1000, 1000, 1000);
			Volume->FinishSpawning(FTransform(Centre));
			return Centre;
		}
	};

	TEST_F(SpawnCollision, AdjustingSpawnsMoveToAFreeSpotBesideTheBlock)
	{
		for (const EHandling Handling : {EHandling::AdjustIfPossibleButAlwaysSpawn, EHandling::AdjustIfPossibleButDontSpawnIfColliding})
		{
			SCOPED_TRACE(static_cast<int>(Handling));
			ACharacter* Unit = SpawnUnit(EdgeOfBlock, Handling);
			ASSERT_TRUE(Unit);
			EXPECT_FALSE(IsEncroaching(Unit));
			const FVector Where = Unit->GetActorLocation();
			EXPECT_FALSE(Where.Equals(EdgeOfBlock, 1.0));
			EXPECT_LT(FVector::Dist(Where, EdgeOfBlock), 250.0);
			Unit->Destroy();
		}

		// A deferred spawn is judged where it finally goes, and its construction sees the spot it got.
		FActorSpawnParameters Parameters;
		Parameters.bDeferConstruction = true;
		Parameters.SpawnCollisionHandlingOverride = EHandling::AdjustIfPossibleButDontSpawnIfColliding;
		ACharacter* Late = World->SpawnActor<ACharacter>(ACharacter::StaticClass(), FTransform(OpenGround), Parameters);
		ASSERT_TRUE(Late);
		Late->FinishSpawning(FTransform(EdgeOfBlock));
		ASSERT_FALSE(Late->IsActorBeingDestroyed());
		EXPECT_FALSE(IsEncroaching(Late));
		EXPECT_LT(FVector::Dist(Late->GetActorLocation(), EdgeOfBlock), 250.0);
	}

	TEST_F(SpawnCollision, EachMethodWhereNothingIsFreeOrSomethingBlocks)
	{
		const FVector Buried = AddBigBlock();
		struct FCase
		{
			const char* Name;
			FVector Location;
			EHandling Handling;
			bool bSpawns;
			// Whether it stands where it was asked to when it spawns.
			bool bAtRequestedPlace;
		};
		const FCase Cases[] = {
			{"always spawn inside the block", EdgeOfBlock, EHandling::AlwaysSpawn, true, true},
			{"refuse inside the block", EdgeOfBlock, EHandling::DontSpawnIfColliding, false, false},
			{"refuse on open ground", OpenGround, EHandling::DontSpawnIfColliding, true, true},
			{"adjust on open ground", OpenGround, EHandling::AdjustIfPossibleButDontSpawnIfColliding, true, true},
			{"adjust with no free spot, always spawn", Buried, EHandling::AdjustIfPossibleButAlwaysSpawn, true, true},
			{"adjust with no free spot, refuse", Buried, EHandling::AdjustIfPossibleButDontSpawnIfColliding, false, false},
		};
		for (const FCase& Case : Cases)
		{
			SCOPED_TRACE(Case.Name);
			ACharacter* Unit = SpawnUnit(Case.Location, Case.Handling);
			ASSERT_EQ(Unit != nullptr, Case.bSpawns);
			if (!Unit) continue;
			// Horizontally: a unit on open ground settles onto its floor at once.
			EXPECT_EQ(FVector::Dist2D(Unit->GetActorLocation(), Case.Location) < 0.01, Case.bAtRequestedPlace) << Unit->GetActorLocation().ToString();
			Unit->Destroy();
		}
		// A refused spawn leaves nothing behind.
		TArray<AActor*> Units;
		World->Tick(1.f / 30.f);
		World->GetActorsOfClass(ACharacter::StaticClass(), Units);
		EXPECT_TRUE(Units.empty());
	}
}
