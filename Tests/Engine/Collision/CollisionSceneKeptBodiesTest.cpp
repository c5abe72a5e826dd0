// The collision scene's kept neighbourhood: queries answered from the bodies kept around a walking
// character must give exactly what the grid gives, while that character moves and after anything else
// changes.
#include "Engine/Collision/CollisionTestWorld.h"

#include "Engine/Core/RandomStream.h"

#include <string>
#include <vector>

using CollisionKeptBodies = FCollisionTestWorld;

TEST_F(CollisionKeptBodies, QueriesAnsweredFromKeptBodiesMeetWhatTheGridMeetsInItsOrder)
{
	MakeArena();
	// Small cells, so that steps cross them and bodies span several; off the map, where only these
	// shapes are: crowded, touching and overlapping, with one box so large the grid keeps it apart.
	Scene->SetCellSize(250.0);
	const FVector Origin(60000, 60000, 100);
	constexpr double Side = 1200;
	FRandomStream Stream(31);
	auto RandomPlace = [&] { return Origin + FVector(Stream.FRandRange(0, Side), Stream.FRandRange(0, Side), Stream.FRandRange(-40, 40)); };
	TArray<UPrimitiveComponent*> Shapes;
	for (int32 I = 0; I < 90; ++I)
	{
		const FName Profile = Stream.RandBool(0.2f) ? FName("OverlapAllDynamic") : FName("BlockAllDynamic");
		if (I % 3 == 0)
			Shapes.push_back(AddCapsule(RandomPlace(), Stream.FRandRange(20, 60), Stream.FRandRange(60, 100), Profile));
		else if (I % 3 == 1)
			Shapes.push_back(AddSphere(RandomPlace(), static_cast<float>(Stream.RandBool(0.1f) ? Stream.FRandRange(150, 300) : Stream.FRandRange(15, 80)),
				Profile));
		else
			Shapes.push_back(AddBox(RandomPlace(), FVector(Stream.FRandRange(10, 90), Stream.FRandRange(10, 90), Stream.FRandRange(20, 80)),
				FRotator(0, Stream.FRandRange(0, 90), 0), Profile));
	}
	AddBox(Origin + FVector(Side / 2, Side / 2, -1100), FVector(1500, 1500, 1000));

	const FCollisionObjectQueryParams Everything(FCollisionObjectQueryParams::AllObjects);
	const uint64 AnsweredBefore = Scene->GetNumKeptAnswers();
	int32 Compared = 0, SeveralHits = 0;
	for (int32 Round = 0; Round < 250; ++Round)
	{
		// A walker keeps its neighbourhood (around itself, or beside it so that it may walk in), gathered
		// at once or when a second query asks, then steps: mostly a little, sometimes across cells; now
		// and then something else moves or resizes.
		UPrimitiveComponent* Walker = Shapes[Stream.RandRange(0, static_cast<int32>(Shapes.size()) - 1)];
		const FVector Centre = Walker->GetComponentLocation() + (Stream.RandBool(0.3f) ? FVector(Stream.FRandRange(-200, 200), Stream.FRandRange(-200, 200), 0) : FVector::ZeroVector);
		const FVector Reach(Stream.FRandRange(60, 400), Stream.FRandRange(60, 400), Stream.FRandRange(80, 300));
		Scene->KeepBodiesAround(FBox(Centre - Reach, Centre + Reach), Stream.RandBool(0.5f));
		for (int32 Step = 0; Step < 4; ++Step)
		{
			const int32 Kind = Stream.RandRange(0, 11);
			if (Kind < 7)
				Walker->SetWorldLocation(Walker->GetComponentLocation() + FVector(Stream.FRandRange(-25, 25), Stream.FRandRange(-25, 25), Stream.FRandRange(-3, 3)));
			else if (Kind < 9)
				Walker->SetWorldLocation(Walker->GetComponentLocation() + FVector(Stream.FRandRange(-300, 300), Stream.FRandRange(-300, 300), 0));
			else if (Kind < 10)
			{
				UPrimitiveComponent* Other = Shapes[Stream.RandRange(0, static_cast<int32>(Shapes.size()) - 1)];
				Other->SetWorldLocation(Other->GetComponentLocation() + FVector(Stream.FRandRange(-20, 20), Stream.FRandRange(-20, 20), 0));
			}
			else if (Kind < 11)
			{
				if (USphereComponent* Sphere = Cast<USphereComponent>(Shapes[Stream.RandRange(0, static_cast<int32>(Shapes.size()) - 1)]))
					Sphere->SetSphereRadius(static_cast<float>(Stream.FRandRange(15, 80)));
			}
			for (int32 Query = 0; Query < 4; ++Query)
			{
				const FCollisionShape Shape =
					Stream.RandBool(0.5f) ? FCollisionShape::MakeSphere(Stream.FRandRange(10, 60)) : FCollisionShape::MakeCapsule(Stream.FRandRange(15, 50), 70);
				const FVector Extent = Shape.GetExtent();
				// Most sweeps stay inside the kept box near its first cell (where it answers), the others anywhere near.
				const bool bNearCorner = Stream.RandBool(0.7f);
				const FVector Start = bNearCorner ? Centre - Reach + Extent + FVector(Stream.FRandRange(0, 90), Stream.FRandRange(0, 90), Stream.FRandRange(0, 60))
												  : Centre + FVector(Stream.FRandRange(-Reach.X, Reach.X), Stream.FRandRange(-Reach.Y, Reach.Y), Stream.FRandRange(-60, 60));
				const FVector End = Start + (bNearCorner ? FVector(Stream.FRandRange(0, 40), Stream.FRandRange(0, 40), Stream.FRandRange(0, 10))
														 : FVector(Stream.FRandRange(-40, 40), Stream.FRandRange(-40, 40), Stream.FRandRange(-30, 10)));
				const FCollisionQuery Sweep = FCollisionQuery::ByObjectType(Everything, Shape, FQuat::Identity, FCollisionQueryParams::DefaultQueryParam);
				std::vector<std::string> Answers[2];
				bool bClear[2] = {};
				for (int32 Pass = 0; Pass < 2; ++Pass)
				{
					UCollisionScene::bAnswerFromKeptBodies = Pass == 0;
					TArray<FHitResult> Hits;
					Scene->Trace(UCollisionScene::EQueryMode::Multi, Hits, Start, End, Sweep);
					for (const FHitResult& Hit : Hits) Answers[Pass].push_back(DescribeHit(Hit));
					bClear[Pass] = Scene->IsSweepClear(Start, End, Sweep);
				}
				UCollisionScene::bAnswerFromKeptBodies = true;
				ASSERT_EQ(Answers[0], Answers[1]) << "round " << Round << " step " << Step << " query " << Query;
				ASSERT_EQ(bClear[0], bClear[1]) << "round " << Round << " step " << Step << " query " << Query;
				++Compared;
				SeveralHits += Answers[0].size() > 1 ? 1 : 0;
			}
		}
	}
	// The kept bodies answered often, and often with several hits whose order could have differed.
	EXPECT_GT(Scene->GetNumKeptAnswers() - AnsweredBefore, static_cast<uint64>(Compared / 4));
	EXPECT_GT(SeveralHits, Compared / 5);
}

TEST_F(CollisionKeptBodies, CharacterWhoseLastNeighbourhoodAnsweredSeveralGathersHasItsNextGatheredAtOnce)
{
	MakeArena();
	Scene->SetCellSize(250.0);
	// Two characters off the map, each in a cell of its own: the first is asked for with the gathers of
	// its last neighbourhood, and the other asks in between, its own gathers never counting for the first.
	const FVector Centre(60100, 60100, 100), OtherCentre(61100, 61100, 100);
	UCapsuleComponent* Character = AddCapsule(Centre, 34, 88);
	UCapsuleComponent* Other = AddCapsule(OtherCentre, 34, 88);
	const FVector Reach(100, 100, 150);
	const FCollisionObjectQueryParams Everything(FCollisionObjectQueryParams::AllObjects);
	const FCollisionQuery Sweep = FCollisionQuery::ByObjectType(Everything, FCollisionShape::MakeSphere(20), FQuat::Identity, FCollisionQueryParams::DefaultQueryParam);
	// A sweep inside a neighbourhood kept around At, near its first cell's corner: one gather.
	auto GatherNear = [&](const FVector& At) {
		TArray<FHitResult> Hits;
		Scene->Trace(UCollisionScene::EQueryMode::Multi, Hits, At - FVector(60, 60, 0), At - FVector(50, 60, 0), Sweep);
	};
	struct FCase
	{
		int32 Gathers, OtherGathers;
		bool bNextGatheredAtOnce;
	};
	const FCase Cases[] = {{0, 2, false}, {1, 2, false}, {2, 0, true}, {3, 1, true}, {2, 2, true}, {1, 0, false}};
	for (const FCase& Case : Cases)
	{
		Scene->KeepBodiesAround(FBox(Centre - Reach, Centre + Reach), *Character);
		for (int32 I = 0; I < Case.Gathers; ++I) GatherNear(Centre);
		Scene->KeepBodiesAround(FBox(OtherCentre - Reach, OtherCentre + Reach), *Other);
		for (int32 I = 0; I < Case.OtherGathers; ++I) GatherNear(OtherCentre);
		Scene->KeepBodiesAround(FBox(Centre - Reach, Centre + Reach), *Character);
		// Gathered at once, the kept bodies answer the first gather; else the grid does.
		const uint64 AnsweredBefore = Scene->GetNumKeptAnswers();
		GatherNear(Centre);
		EXPECT_EQ(Scene->GetNumKeptAnswers() - AnsweredBefore, Case.bNextGatheredAtOnce ? 1u : 0u)
			<< Case.Gathers << " gathers, the other's " << Case.OtherGathers;
		// Its next neighbourhood is told by this one's gathers alone (one here).
		Scene->KeepBodiesAround(FBox(OtherCentre - Reach, OtherCentre + Reach), *Other);
	}
}
