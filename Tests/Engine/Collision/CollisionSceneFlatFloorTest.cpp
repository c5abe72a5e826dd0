// Traces straight down onto a flat field, answered from its one height: every such trace must give, to
// the bit, the hit the general trace gives, and leave to it whatever the field's height alone cannot tell.
#include "Engine/Collision/CollisionTestWorld.h"

#include <string>

namespace
{
	std::string Describe(bool bBlocked, const FHitResult& Hit)
	{
		return (bBlocked ? "hit " : "miss ") + DescribeHit(Hit);
	}
}

using CollisionFlatFloor = FCollisionTestWorld;

TEST_F(CollisionFlatFloor, TracesStraightDownGiveTheGeneralTracesHitToTheBit)
{
	MakeArena();
	// A walker standing in the sweeps (ignored, as a unit's floor checks ignore itself, and met when it
	// is not), two neighbours off the diagonal whose bounds the sweeps meet, one with its axis well clear
	// and one 64.03 away, just beside the radius-30 sweeps (which the trace's own sweep decides) and
	// inside the wider ones, and a pillar standing on the ground as high as any sweep starts.
	UCapsuleComponent* Walker = AddCapsule(FVector(1500, 1500, 100), 30.f, 60.f);
	UCapsuleComponent* Clear = AddCapsule(FVector(-1100 + 70, -400 + 70, 100), 34.f, 80.f);
	UCapsuleComponent* Near = AddCapsule(FVector(-700 + 45.276, -400 + 45.276, 100), 34.f, 80.f);
	UBoxComponent* Pillar = AddBox(FVector(-1500, -1000, 350), FVector(20, 20, 350));
	constexpr double Always = 1.e9;
	struct FPlace
	{
		double X, Y;
		bool bIgnoreWalker;
		// The field's height answers for shapes narrower than the first (nothing else met), and leaves
		// shapes at least as wide as the second to the general trace (something else met).
		double AnsweredBelowRadius, GeneralFromRadius;
		// The sweeps of shapes narrower than this miss the field altogether: a miss, however low they start.
		double OffFieldBelowRadius;
	};
	const FPlace Places[] = {
		{1130, -870, false, Always, Always, 0.0},   // inside a cell, on dirt
		{0, 1000, false, Always, Always, 0.0},      // on the mud patch
		{-1250, 250, false, Always, Always, 0.0},   // on a vertex of the grid
		{2000, 1999.5, false, Always, Always, 0.0}, // on the field's far edge
		{2010, 0, false, Always, Always, 0.0},      // off the field with the shape still over it
		{2030, -30, false, Always, Always, 30.0},   // the radius-30 sweep's box touching the field's edge
		{2100, 0, false, Always, Always, Always},   // off the field altogether
		{1500, 1500, true, Always, Always, 0.0},    // the walker's own place
		{1500, 1500, false, 0.0, 0.0, 0.0},         // the walker itself, not ignored
		{-1100, -400, false, Always, Always, 0.0},  // beside the neighbour that is clear
		{-700, -400, false, 29.9, 45.0, 0.0},       // beside the other
		{-1500, -1000, false, 0.0, 0.0, 0.0},       // in the pillar
	};
	struct FShape
	{
		FCollisionShape Shape;
		double HalfHeight;
	};
	const FShape Shapes[] = {
		{FCollisionShape::MakeCapsule(30.f, 60.f), 60.0},
		{FCollisionShape::MakeCapsule(12.5f, 91.25f), 91.25},
		{FCollisionShape::MakeCapsule(50.f, 50.f), 50.0}, // no core: a sphere
		{FCollisionShape::MakeCapsule(45.f, 20.f), 45.0}, // wider than tall: a sphere too
		{FCollisionShape::MakeSphere(25.f), 25.0},
	};
	// Where the shape's lowest point starts and ends over the ground: far above, on it, a hair above it,
	// sunk into it, its centre below it, a move ending short of the ground and ones ending on it.
	struct FMove
	{
		double StartGap, EndGap;
	};
	const FMove Moves[] = {{600, -400}, {0, -50}, {1.e-9, -1}, {-10, -60}, {-200, -400}, {100, 40}, {100, 0}, {0.125, 0.0625}};
	const float Levels[] = {0.f, 40.f, -25.5f, 1234.567f};

	int32 Answered = 0, Hits = 0;
	for (const float Level : Levels)
	{
		SetTerrainHeights(TArray<float>(17 * 17, Level));
		Walker->SetWorldLocation(FVector(1500, 1500, Level + 61.0));
		Pillar->SetWorldLocation(FVector(-1500, -1000, Level + 350.0));
		for (UCapsuleComponent* Neighbour : {Clear, Near}) Neighbour->SetWorldLocation(Neighbour->GetComponentLocation() * FVector(1, 1, 0) + FVector(0, 0, Level + 81.0));
		for (const FPlace& Place : Places)
			for (const FShape& Shape : Shapes)
				for (const FMove& Move : Moves)
				{
					const double Bottom = Level + Shape.HalfHeight;
					const FVector Start(Place.X, Place.Y, Bottom + Move.StartGap), End(Place.X, Place.Y, Bottom + Move.EndGap);
					FCollisionQueryParams Params(FName("FlatFloor"));
					Params.bReturnFaceIndex = true;
					Params.bReturnPhysicalMaterial = true;
					if (Place.bIgnoreWalker) Params.AddIgnoredActor(Walker->GetOwner());
					std::string Answers[2];
					uint64 FromField = 0;
					for (int32 Pass = 0; Pass < 2; ++Pass)
					{
						UCollisionScene::bAnswerDownOntoFlatField = Pass == 0;
						const uint64 Before = Scene->GetNumFlatFieldAnswers();
						FHitResult Hit;
						const bool bBlocked = World->SweepSingleByChannel(Hit, Start, End, FQuat::Identity, ECC_Pawn, Shape.Shape, Params);
						Answers[Pass] = Describe(bBlocked, Hit);
						if (Pass == 0) FromField = Scene->GetNumFlatFieldAnswers() - Before;
						Hits += bBlocked && Pass == 0 ? 1 : 0;
					}
					UCollisionScene::bAnswerDownOntoFlatField = true;
					const std::string Where = std::to_string(Level) + " at " + std::to_string(Place.X) + "," + std::to_string(Place.Y) + " radius " +
						std::to_string(Shape.Shape.Size.X) + " from " + std::to_string(Move.StartGap) + " to " + std::to_string(Move.EndGap);
					ASSERT_EQ(Answers[0], Answers[1]) << Where;
					// Clear of everything else, the field answers unless the shape starts sunk into it; a start
					// right on the ground is left to the rounding.
					const double Radius = Shape.Shape.Size.X;
					const bool bOffField = Radius < Place.OffFieldBelowRadius;
					if (Radius >= Place.GeneralFromRadius || (Move.StartGap < 0.0 && !bOffField))
					{
						EXPECT_EQ(FromField, 0u) << Where;
					}
					else if (Radius < Place.AnsweredBelowRadius && (Move.StartGap >= 0.125 || bOffField))
					{
						EXPECT_EQ(FromField, 1u) << Where;
					}
					Answered += static_cast<int32>(FromField);
				}
	}
	// Most of those answered met the ground.
	EXPECT_GT(Answered, 600);
	EXPECT_GT(Hits, Answered / 2);
}

TEST_F(CollisionFlatFloor, OnlyFlatFieldsUprightShapesAndStraightDropsAreAnsweredFromTheHeight)
{
	// A field flat to the bit, a shape standing upright and a move straight down are answered from the
	// height (ground that only overlaps the query blocks nothing there); anything else is the general
	// trace's, and it still meets the ground where it is.
	MakeArena();
	struct Case
	{
		float Bump; // added to one far vertex
		FQuat Rotation;
		FVector Move;
		ECollisionResponse Ground;
		bool bAnsweredFromField;
		bool bBlocked;
	};
	const FQuat Tipped = FRotator(30, 0, 0).Quaternion();
	const FQuat Turned = FRotator(0, 70, 0).Quaternion();
	const Case Cases[] = {
		{0.f, FQuat::Identity, FVector(0, 0, -400), ECR_Block, true, true},
		{0.f, Turned, FVector(0, 0, -400), ECR_Block, true, true},
		{0.f, FQuat::Identity, FVector(0, 0, -400), ECR_Overlap, true, false},
		{1.e-3f, FQuat::Identity, FVector(0, 0, -400), ECR_Block, false, true},
		{0.f, Tipped, FVector(0, 0, -400), ECR_Block, false, true},
		{0.f, FQuat::Identity, FVector(1.e-9, 0, -400), ECR_Block, false, true},
		{0.f, FQuat::Identity, FVector(0, 0, 400), ECR_Block, false, false},
	};
	for (const Case& C : Cases)
	{
		TArray<float> Heights(17 * 17, 40.f);
		Heights[1 * 17 + 1] += C.Bump;
		SetTerrainHeights(Heights);
		const FVector Start(1130, -870, 300), End = Start + C.Move;
		FCollisionResponseParams Responses;
		Responses.CollisionResponse.SetResponse(ECC_WorldStatic, C.Ground);
		std::string Answers[2];
		uint64 Answered[2] = {};
		bool bBlocked = false;
		for (int32 Pass = 0; Pass < 2; ++Pass)
		{
			UCollisionScene::bAnswerDownOntoFlatField = Pass == 0;
			const uint64 Before = Scene->GetNumFlatFieldAnswers();
			FHitResult Hit;
			bBlocked = World->SweepSingleByChannel(Hit, Start, End, C.Rotation, ECC_Pawn, FCollisionShape::MakeCapsule(30.f, 60.f),
				FCollisionQueryParams::DefaultQueryParam, Responses);
			Answers[Pass] = Describe(bBlocked, Hit);
			Answered[Pass] = Scene->GetNumFlatFieldAnswers() - Before;
		}
		UCollisionScene::bAnswerDownOntoFlatField = true;
		const std::string Where = std::to_string(C.Bump) + " " + C.Move.ToString() + " " + std::to_string(C.Ground);
		EXPECT_EQ(Answers[0], Answers[1]) << Where;
		EXPECT_EQ(bBlocked, C.bBlocked) << Where;
		EXPECT_EQ(Answered[0], C.bAnsweredFromField ? 1u : 0u) << Where;
		EXPECT_EQ(Answered[1], 0u) << Where;
	}
}

TEST_F(CollisionFlatFloor, AUnitLeftUnsettledByItsOwnFloorCheckIsMetWhereItNowStands)
{
	// The floor check of a unit just moved ignores that unit, so it need not bring the unit's body up to
	// date first; whether it does or not, the next query that can see the body (a trace, an overlap, a footprint), answered from bodies kept around it
	// before the move or from the grid, must meet it where it now stands and nowhere else.
	MakeArena();
	SetTerrainHeights(TArray<float>(17 * 17, 0.f));
	UCapsuleComponent* Walker = AddCapsule(FVector(1130, -870, 61), 30.f, 60.f);
	const FVector From(1130, -870, 61);
	const FCollisionQueryParams Seeing(FName("Seeing"));
	const FCollisionQuery FootprintQuery = FCollisionQuery::ByChannel(ECC_Pawn, FCollisionShape::MakeCapsule(30.f, 60.f), FQuat::Identity, Seeing,
		FCollisionResponseParams(FCollisionResponseContainer(ECR_Block)));
	auto Footprint = [&](const FVector& At) {
		TArray<uint64> Out;
		Scene->ComputeQueryFootprint(FBox(At - FVector(40, 40, 70), At + FVector(40, 40, 70)), FootprintQuery, Out);
		return Out;
	};
	auto TraceMeetsWalker = [&](const FVector& At) {
		FHitResult Hit;
		return World->LineTraceSingleByChannel(Hit, At + FVector(0, 0, 300), At - FVector(0, 0, 100), ECC_Pawn, Seeing) &&
			Hit.GetComponent() == Walker;
	};
	auto OverlapMeetsWalker = [&](const FVector& At) {
		TArray<FOverlapResult> Overlaps;
		World->OverlapMultiByChannel(Overlaps, At, FQuat::Identity, ECC_Pawn, FCollisionShape::MakeSphere(5.f), Seeing);
		for (const FOverlapResult& Overlap : Overlaps)
			if (Overlap.GetComponent() == Walker) return true;
		return false;
	};
	enum class ECheck
	{
		Trace,
		Overlap,
		Footprint
	};
	// A step within the body's grid cells and one into other cells, each with bodies kept around both
	// places before it and without.
	for (const double Step : {40.0, 600.0})
		for (const bool bKept : {true, false})
			for (const ECheck Check : {ECheck::Trace, ECheck::Overlap, ECheck::Footprint})
			{
				const std::string Where = std::to_string(Step) + (bKept ? " kept " : " grid ") + std::to_string(static_cast<int32>(Check));
				Walker->SetWorldLocation(From);
				const FVector To = From + FVector(Step, 0, 0);
				ASSERT_TRUE(TraceMeetsWalker(From)) << Where;
				const TArray<uint64> FromBefore = Footprint(From), ToBefore = Footprint(To);
				if (bKept) Scene->KeepBodiesAround(FBox(From - FVector(100, 100, 200), To + FVector(100, 100, 200)));
				// Overlap updates wait, as they do through a unit's move.
				const UCollisionScene::FScopedOverlapUpdateDeferral Defer(World);
				Walker->SetWorldLocation(To);
				FCollisionQueryParams FloorParams(FName("Floor"));
				FloorParams.AddIgnoredActor(Walker->GetOwner());
				const uint64 Answered = Scene->GetNumFlatFieldAnswers();
				FHitResult Floor;
				EXPECT_TRUE(World->SweepSingleByChannel(Floor, To, To - FVector(0, 0, 20), FQuat::Identity, ECC_Pawn, FCollisionShape::MakeCapsule(30.f, 60.f),
					FloorParams))
					<< Where;
				EXPECT_EQ(Floor.GetActor(), GetLandscape()) << Where;
				EXPECT_EQ(Scene->GetNumFlatFieldAnswers(), Answered + 1) << Where;
				switch (Check)
				{
				case ECheck::Trace:
					EXPECT_TRUE(TraceMeetsWalker(To)) << Where;
					EXPECT_FALSE(TraceMeetsWalker(From)) << Where;
					break;
				case ECheck::Overlap:
					EXPECT_TRUE(OverlapMeetsWalker(To)) << Where;
					EXPECT_FALSE(OverlapMeetsWalker(From)) << Where;
					break;
				case ECheck::Footprint:
					EXPECT_NE(Footprint(To), ToBefore) << Where;
					EXPECT_NE(Footprint(From), FromBefore) << Where;
					break;
				}
			}
}
