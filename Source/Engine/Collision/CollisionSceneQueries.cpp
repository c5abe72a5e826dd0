// The collision scene's queries: traces and sweeps, overlaps, and the terrain's part in each.
#include "Engine/Assets/HeightField.h"
#include "Engine/Assets/Landscape.h"
#include "Engine/Collision/CollisionSceneTypes.h"
#include "Engine/Collision/HitResult.h"
#include "Engine/Collision/OverlapResult.h"
#include "Engine/Collision/PhysicalMaterial.h"
#include "Engine/World/Components/PrimitiveComponent.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
	constexpr double Infinity = std::numeric_limits<double>::infinity();

	// Terrain cells ---------------------------------------------------------------------------------------

	// The two triangles of a cell, split along the diagonal from its (0, 0) to its (1, 1) corner as the
	// height field's own height answers are, both facing up.
	void CellTriangles(const FHeightField& Field, int32 Column, int32 Row, FConvexPrimitive OutTriangles[2], double& OutLow, double& OutHigh)
	{
		// FHeightField::GetVertex, read straight from the heights for a cell inside the grid.
		const bool bInside = Column >= 0 && Row >= 0 && Column + 1 < Field.Columns && Row + 1 < Field.Rows &&
			static_cast<size_t>(Row + 1) * Field.Columns + Column + 1 < Field.Heights.size();
		auto Vertex = [&](int32 C, int32 R) {
			if (!bInside) return Field.GetVertex(C, R);
			return FVector(Field.Origin.X + C * Field.CellSize, Field.Origin.Y + R * Field.CellSize,
				Field.Origin.Z + Field.Heights[static_cast<size_t>(R) * Field.Columns + C]);
		};
		const FVector V00 = Vertex(Column, Row), V10 = Vertex(Column + 1, Row);
		const FVector V01 = Vertex(Column, Row + 1), V11 = Vertex(Column + 1, Row + 1);
		OutTriangles[0] = FConvexPrimitive::MakeTriangle(V00, V10, V11, true);
		OutTriangles[1] = FConvexPrimitive::MakeTriangle(V00, V11, V01, true);
		OutLow = std::min({V00.Z, V10.Z, V01.Z, V11.Z});
		OutHigh = std::max({V00.Z, V10.Z, V01.Z, V11.Z});
	}

	int32 CellIndex(const FHeightField& Field, int32 Column, int32 Row)
	{
		return Row * (Field.Columns - 1) + Column;
	}

	// Whether every corner of the cells C0..C1 x R0..R1 stands at one height (OutLevel, in the world).
	// bFieldLevel: every height of the field is the same, so any cells inside it are.
	bool IsLevel(const FHeightField& Field, bool bFieldLevel, int32 C0, int32 R0, int32 C1, int32 R1, double& OutLevel)
	{
		if (C0 < 0 || R0 < 0 || C1 + 1 >= Field.Columns || R1 + 1 >= Field.Rows ||
			static_cast<size_t>(R1 + 1) * Field.Columns + C1 + 1 >= Field.Heights.size())
			return false;
		const float Height = Field.Heights[static_cast<size_t>(R0) * Field.Columns + C0];
		for (int32 Row = R0; !bFieldLevel && Row <= R1 + 1; ++Row)
		{
			const float* Line = Field.Heights.data() + static_cast<size_t>(Row) * Field.Columns;
			for (int32 Column = C0; Column <= C1 + 1; ++Column)
				if (Line[Column] != Height) return false;
		}
		OutLevel = Field.Origin.Z + Height;
		return true;
	}

	// The cell under a point of the grid (the last row and column own the far edges). In line: the floor
	// check under every walking unit asks it.
	[[gnu::always_inline]] inline void LocateCell(const FHeightField& Field, double X, double Y, int32& OutColumn, int32& OutRow, int32& OutFace)
	{
		const double GridX = Field.ToGridX(X);
		const double GridY = Field.ToGridY(Y);
		OutColumn = std::min(static_cast<int32>(GridX), Field.Columns - 2);
		OutRow = std::min(static_cast<int32>(GridY), Field.Rows - 2);
		const double Fx = GridX - OutColumn, Fy = GridY - OutRow;
		OutFace = CellIndex(Field, OutColumn, OutRow) * 2 + (Fx >= Fy ? 0 : 1);
	}

	// The lower end of a point's or segment's core (the point itself for a point).
	inline const FVector& LowestCorePoint(bool bSegment, const FVector& P0, const FVector& P1)
	{
		return bSegment && P1.Z < P0.Z ? P1 : P0;
	}

	// Straight down onto level ground: the shape's lowest point meets the ground right under it, at the
	// time that height gives, and nothing meets it sooner (Met, with the contact), or the move ends above
	// it (Missed). A shape already down in the ground's plane (Sunk) takes the general sweep.
	enum class EDownOntoLevel : uint8
	{
		Met,
		Missed,
		Sunk,
	};
	// Bottom: the lowest point of the shape's core (LowestCorePoint), Radius: the shape's.
	[[gnu::always_inline]] inline EDownOntoLevel ComeDownOntoLevel(const FHeightField& Field, const FVector& Bottom, double Radius, double DeltaZ, double Level,
		FSweepContact& OutContact, FVector& OutImpactNormal, int32& OutCell, int32& OutFace)
	{
		const double Gap = Bottom.Z - Radius - Level;
		if (!(Gap >= 0.0)) return EDownOntoLevel::Sunk;
		const double Time = Gap / -DeltaZ;
		if (Time > 1.0) return EDownOntoLevel::Missed;
		OutContact = FSweepContact();
		OutContact.Time = Time;
		OutContact.Normal = FVector(0, 0, 1);
		OutContact.ImpactPoint = FVector(Bottom.X, Bottom.Y, Level);
		OutImpactNormal = FVector(0, 0, 1);
		int32 Column = 0, Row = 0;
		LocateCell(Field, Bottom.X, Bottom.Y, Column, Row, OutFace);
		OutCell = CellIndex(Field, Column, Row);
		return EDownOntoLevel::Met;
	}

	// Calls Visitor (column, row, triangle) for both triangles of every cell whose XY square and height
	// span meet the region, until it answers true; true when it did.
	template <class FVisitor> bool ForEachTriangleInRegion(const FHeightField& Field, const FBox& Region, FVisitor&& Visitor)
	{
		int32 C0, R0, C1, R1;
		if (!CellRange(Field, Region, C0, R0, C1, R1)) return false;
		for (int32 Row = R0; Row <= R1; ++Row)
			for (int32 Column = C0; Column <= C1; ++Column)
			{
				FConvexPrimitive Triangles[2];
				double Low = 0, High = 0;
				CellTriangles(Field, Column, Row, Triangles, Low, High);
				if (Region.Max.Z < Low || Region.Min.Z > High) continue;
				for (const FConvexPrimitive& Triangle : Triangles)
					if (Visitor(Column, Row, Triangle)) return true;
			}
		return false;
	}

	// Walks the cells a segment crosses, in order along it, until the visitor answers true.
	template <class FVisitor> void ForEachCellAlongLine(const FHeightField& Field, const FBox& FieldBounds, const FVector& Start, const FVector& End, FVisitor&& Visitor)
	{
		const FVector D = End - Start;
		double T0 = 0.0, T1 = 1.0;
		auto Clip = [&](double From, double Speed, double Lo, double Hi) {
			if (std::fabs(Speed) < 1.e-12) return From >= Lo && From <= Hi;
			double A = (Lo - From) / Speed, B = (Hi - From) / Speed;
			if (A > B) std::swap(A, B);
			T0 = std::max(T0, A);
			T1 = std::min(T1, B);
			return T0 <= T1;
		};
		if (!Clip(Start.X, D.X, Field.Origin.X, Field.Origin.X + Field.GetSizeX())) return;
		if (!Clip(Start.Y, D.Y, Field.Origin.Y, Field.Origin.Y + Field.GetSizeY())) return;
		if (!Clip(Start.Z, D.Z, FieldBounds.Min.Z - 1.0, FieldBounds.Max.Z + 1.0)) return;
		const FVector P = Start + D * T0;
		const double GridX = (P.X - Field.Origin.X) / Field.CellSize, GridY = (P.Y - Field.Origin.Y) / Field.CellSize;
		int32 Column = std::clamp(static_cast<int32>(std::floor(GridX)), 0, Field.Columns - 2);
		int32 Row = std::clamp(static_cast<int32>(std::floor(GridY)), 0, Field.Rows - 2);
		const double Dx = D.X / Field.CellSize, Dy = D.Y / Field.CellSize;
		const int32 StepX = Dx > 0 ? 1 : (Dx < 0 ? -1 : 0), StepY = Dy > 0 ? 1 : (Dy < 0 ? -1 : 0);
		double NextX = StepX > 0 ? T0 + (Column + 1 - GridX) / Dx : (StepX < 0 ? T0 + (Column - GridX) / Dx : Infinity);
		double NextY = StepY > 0 ? T0 + (Row + 1 - GridY) / Dy : (StepY < 0 ? T0 + (Row - GridY) / Dy : Infinity);
		const double StepTX = StepX != 0 ? 1.0 / std::fabs(Dx) : Infinity, StepTY = StepY != 0 ? 1.0 / std::fabs(Dy) : Infinity;
		while (true)
		{
			if (Visitor(Column, Row)) return;
			if (std::min(NextX, NextY) > T1) return;
			if (NextX < NextY)
			{
				Column += StepX;
				NextX += StepTX;
			}
			else
			{
				Row += StepY;
				NextY += StepTY;
			}
			if (Column < 0 || Row < 0 || Column > Field.Columns - 2 || Row > Field.Rows - 2) return;
		}
	}

	// Squared distance in the XY plane from (X, Y) to a triangle's shadow; 0 inside it.
	double DistanceSquared2DToTriangle(double X, double Y, const FConvexPrimitive& Triangle)
	{
		const FVector* Corners[3] = {&Triangle.P0, &Triangle.P1, &Triangle.P2};
		bool bAllLeft = true, bAllRight = true;
		double Best = Infinity;
		for (int32 I = 0; I < 3; ++I)
		{
			const FVector& A = *Corners[I];
			const FVector& B = *Corners[(I + 1) % 3];
			const double Ex = B.X - A.X, Ey = B.Y - A.Y;
			const double Px = X - A.X, Py = Y - A.Y;
			const double Cross = Ex * Py - Ey * Px;
			bAllLeft = bAllLeft && Cross >= 0.0;
			bAllRight = bAllRight && Cross <= 0.0;
			const double Length = Ex * Ex + Ey * Ey;
			const double T = Length > 0.0 ? std::clamp((Px * Ex + Py * Ey) / Length, 0.0, 1.0) : 0.0;
			const double Dx = Px - Ex * T, Dy = Py - Ey * T;
			Best = std::min(Best, Dx * Dx + Dy * Dy);
		}
		return bAllLeft || bAllRight ? 0.0 : Best;
	}

	// Whether (X, Y) lies inside a triangle's shadow, at least Margin from each of its edges.
	bool IsInsideTriangle2D(double X, double Y, const FConvexPrimitive& Triangle, double Margin)
	{
		const FVector* Corners[3] = {&Triangle.P0, &Triangle.P1, &Triangle.P2};
		double Inside[3];
		for (int32 I = 0; I < 3; ++I)
		{
			const FVector& A = *Corners[I];
			const FVector& B = *Corners[(I + 1) % 3];
			const double Ex = B.X - A.X, Ey = B.Y - A.Y;
			const double Length = std::sqrt(Ex * Ex + Ey * Ey);
			if (Length <= 0.0) return false;
			Inside[I] = (Ex * (Y - A.Y) - Ey * (X - A.X)) / Length;
		}
		return (Inside[0] >= Margin && Inside[1] >= Margin && Inside[2] >= Margin) ||
			(Inside[0] <= -Margin && Inside[1] <= -Margin && Inside[2] <= -Margin);
	}

	bool IsEarlier(const FSweepContact& A, const FSweepContact& B)
	{
		if (A.Time != B.Time) return A.Time < B.Time;
		return A.PenetrationDepth > B.PenetrationDepth;
	}

	// Whether a trace keeps a contact: moves skip what they start inside of when so asked, or when the
	// move leads out of it.
	bool KeepsContact(const FCollisionQuery& Query, const FVector& Delta, const FSweepContact& Contact)
	{
		if (!Contact.bStartPenetrating) return true;
		if (!Query.Params->bFindInitialOverlaps) return false;
		return !(Query.bIgnoreInitialOverlapsMovingOut && (Delta | Contact.Normal) > 0.0);
	}

	// The pair of the query's own actor and the body's, for the way apart of two bodies on one spot; 0
	// when the query has no actor of its own.
	uint64 QueryPairKey(const FQueryOwner& QueryOwner, const AActor* BodyActor, uint32 BodyActorId)
	{
		if (!QueryOwner.bKnown || !BodyActor) return 0;
		return FCollisionGeometry::MakePairKey(QueryOwner.ActorId, BodyActorId);
	}
}

FConvexPrimitive UCollisionScene::MakeBodyPrimitive(const FBody& Body)
{
	return FConvexPrimitive::FromShape(Body.Shape, Body.Location, Body.Rotation);
}

const FHeightField* UCollisionScene::FindTraceableField(FTerrain& Terrain, const FCollisionQuery& Query, ECollisionResponse& OutResponse,
	ALandscape*& OutLandscape)
{
	if (!ResolveTerrain(Terrain, Query, OutResponse, OutLandscape)) return nullptr;
	const FHeightField& Field = OutLandscape->GetHeightField();
	// The field as the record last saw it is as usable as it was then.
	if (Terrain.IsCurrentFor(Field, OutLandscape->GetHeightFieldChanges())) return Terrain.bUsable ? &Field : nullptr;
	if (!IsFieldUsable(Field)) return nullptr;
	RefreshTerrainBounds(Terrain);
	return &Field;
}

bool UCollisionScene::MayMeetTerrain(const FTerrain& Terrain, const FBox& SweptBounds)
{
	return SweptBounds.Intersect(Terrain.SolidBounds);
}

// Terrain -----------------------------------------------------------------------------------------------

bool UCollisionScene::SweepTerrain(const FHeightField& Field, const FTerrain& Terrain, const FConvexPrimitive& Shape, const FVector& Delta, bool bLine,
	const FBox& SweptBounds, FSweepContact& OutContact, FVector& OutImpactNormal, int32& OutCell, int32& OutFace) const
{
	const FBox& FieldBounds = Terrain.Bounds;
	// The quick answers (straight down onto level ground, the ground met at once) come first, before
	// any of the general sweep's bookkeeping is set up.
	const bool bRoundedCore = !bLine && Shape.Radius > 0.0 && (Shape.Kind == FConvexPrimitive::EKind::Point || Shape.Kind == FConvexPrimitive::EKind::Segment);
	constexpr double PlaneRejectMargin = 1.0;
	// An upright core moving straight up or down keeps its horizontal distance to every triangle: one
	// whose shadow stays farther than the radius (and the margin) from the core's axis is never met.
	const bool bUprightCore = bRoundedCore && Delta.X == 0.0 && Delta.Y == 0.0 &&
		(Shape.Kind == FConvexPrimitive::EKind::Point || (Shape.P0.X == Shape.P1.X && Shape.P0.Y == Shape.P1.Y));
	int32 C0 = 0, R0 = 0, C1 = -1, R1 = -1;
	if (bLine)
	{
		// Straight down over a level cell (the ground under a unit, asked a few times a second for each):
		// the line meets it at that height, the time the cell's triangles would give.
		if (Delta.X == 0.0 && Delta.Y == 0.0 && Delta.Z < 0.0 && Field.ContainsXY(Shape.P0.X, Shape.P0.Y))
		{
			int32 Column = 0, Row = 0, Face = 0;
			LocateCell(Field, Shape.P0.X, Shape.P0.Y, Column, Row, Face);
			double Level = 0.0;
			if (IsLevel(Field, Terrain.bLevel, Column, Row, Column, Row, Level) && Shape.P0.Z > Level)
			{
				const double Time = (Level - Shape.P0.Z) / Delta.Z;
				if (Time > 1.0) return false;
				OutContact = FSweepContact();
				OutContact.Time = Time;
				OutContact.Normal = FVector(0, 0, 1);
				OutContact.ImpactPoint = Shape.P0 + Delta * Time;
				OutImpactNormal = FVector(0, 0, 1);
				OutCell = CellIndex(Field, Column, Row);
				OutFace = Face;
				return true;
			}
		}
	}
	else
	{
		const FBox& Region = SweptBounds;
		// Straight down onto level ground (every cell the move can reach at one height, the floor check
		// under a walking unit): the ground under the centre is that height too, with no need to find its
		// triangle. On a flat field every cell the region meets is level at the field's one height, so the
		// cells are worked out only for the general sweep.
		const bool bDownOntoFlatField = Terrain.bLevel && bUprightCore && Delta.Z < 0.0;
		const bool bMeetsGrid = bDownOntoFlatField ? MeetsField(Field, Region) : CellRange(Field, Region, C0, R0, C1, R1);
		double Level = 0.0;
		bool bDownOntoLevel = false;
		if (bDownOntoFlatField)
		{
			bDownOntoLevel = bMeetsGrid;
			Level = Field.Origin.Z + Field.Heights.front();
		}
		else
			bDownOntoLevel = bMeetsGrid && bUprightCore && Delta.Z < 0.0 && IsLevel(Field, Terrain.bLevel, C0, R0, C1, R1, Level);

		// A shape whose centre is under the surface is inside the ground.
		const FVector Centre = Shape.GetCentre();
		if (Field.ContainsXY(Centre.X, Centre.Y) && Centre.Z < (bDownOntoLevel ? Level : Field.GetHeightAt(Centre.X, Centre.Y)))
		{
			const double Height = Field.GetHeightAt(Centre.X, Centre.Y);
			const FVector Up = Field.GetNormalAt(Centre.X, Centre.Y);
			const FVector Lowest = Shape.GetCoreSupport(-Up);
			OutContact = FSweepContact();
			OutContact.Time = 0.0;
			OutContact.bStartPenetrating = true;
			OutContact.Normal = Up;
			OutContact.PenetrationDepth = (Height - Lowest.Z) * Up.Z + Shape.Radius;
			OutContact.ImpactPoint = FVector(Centre.X, Centre.Y, Height);
			OutImpactNormal = Up;
			int32 Column = 0, Row = 0;
			LocateCell(Field, Centre.X, Centre.Y, Column, Row, OutFace);
			OutCell = CellIndex(Field, Column, Row);
			return true;
		}
		if (!bMeetsGrid) return false;
		if (bDownOntoLevel)
		{
			const FVector& Bottom = LowestCorePoint(Shape.Kind == FConvexPrimitive::EKind::Segment, Shape.P0, Shape.P1);
			const EDownOntoLevel Down = ComeDownOntoLevel(Field, Bottom, Shape.Radius, Delta.Z, Level, OutContact, OutImpactNormal, OutCell, OutFace);
			if (Down != EDownOntoLevel::Sunk) return Down == EDownOntoLevel::Met;
		}
		// Sunk into the flat field's plane already: the general sweep walks the cells after all.
		if (bDownOntoFlatField) CellRange(Field, Region, C0, R0, C1, R1);
	}

	bool bFound = false;
	auto Consider = [&](const FSweepContact& Contact, const FVector& TriangleNormal, int32 Column, int32 Row, int32 Triangle) {
		// Of two contacts exactly alike the lower face is kept, whichever order the cells came in.
		const int32 Face = CellIndex(Field, Column, Row) * 2 + Triangle;
		if (bFound && !IsEarlier(Contact, OutContact) && (IsEarlier(OutContact, Contact) || Face >= OutFace)) return false;
		bFound = true;
		OutContact = Contact;
		OutImpactNormal = TriangleNormal;
		OutCell = CellIndex(Field, Column, Row);
		OutFace = OutCell * 2 + Triangle;
		return true;
	};
	// A rounded point or segment that stays well above a triangle's plane for the whole move cannot
	// touch it: the distance to the triangle is at least the distance to its plane, and that changes
	// linearly along the move. The margin keeps clear of the sweep's own contact tolerances.
	// In the same way a triangle whose plane the shape cannot come near before the contact already
	// found cannot give an earlier one.
	auto IsClearOfPlane = [&](const FConvexPrimitive& Triangle, const FVector& Normal) {
		if (!bRoundedCore || Normal.IsZero()) return false;
		double Lowest = (Shape.P0 - Triangle.P0) | Normal;
		if (Shape.Kind == FConvexPrimitive::EKind::Segment) Lowest = std::min(Lowest, (Shape.P1 - Triangle.P0) | Normal);
		const double Gap = Lowest - (Shape.Radius + PlaneRejectMargin);
		if (Gap <= 0.0) return false;
		const double Closing = -(Delta | Normal);
		if (Closing <= 0.0) return true;
		const double Reach = bFound ? OutContact.Time : 1.0;
		return Gap > Closing * Reach;
	};
	const double BesideDistance = Shape.Radius + PlaneRejectMargin;
	auto IsBesideShadow = [&](const FConvexPrimitive& Triangle) {
		return bUprightCore && DistanceSquared2DToTriangle(Shape.P0.X, Shape.P0.Y, Triangle) > BesideDistance * BesideDistance;
	};
	// An upright core coming down onto the inside of a triangle, at least the margin from its edges, has
	// met that triangle's plane first: another triangle of the same plane lies beyond those edges, so the
	// core reaches it later by far more than the sweep's tolerance (on flat ground, every other triangle).
	bool bFaceContact = false;
	FVector FacePoint = FVector::ZeroVector, FaceNormal = FVector::ZeroVector;
	auto NoteFaceContact = [&](const FSweepContact& Contact, const FConvexPrimitive& Triangle, const FVector& Normal) {
		bFaceContact = bUprightCore && !Contact.bStartPenetrating && Contact.Time > 0.0 && !Normal.IsZero() &&
			IsInsideTriangle2D(Contact.ImpactPoint.X, Contact.ImpactPoint.Y, Triangle, PlaneRejectMargin);
		FacePoint = Triangle.P0;
		FaceNormal = Normal;
	};
	auto IsBehindFaceContact = [&](const FConvexPrimitive& Triangle, const FVector& Normal) {
		return bFaceContact && Normal == FaceNormal && std::fabs((Triangle.P0 - FacePoint) | Normal) <= 1.e-9;
	};
	auto TestCell = [&](int32 Column, int32 Row, const FBox* Region) {
		FConvexPrimitive Triangles[2];
		double Low = 0, High = 0;
		CellTriangles(Field, Column, Row, Triangles, Low, High);
		if (Region && (Region->Max.Z < Low - 1.e-6 || Region->Min.Z > High + 1.e-6)) return;
		for (int32 T = 0; T < 2; ++T)
		{
			const FVector Normal = Triangles[T].GetTriangleNormal();
			// Lines meet the ground from above only.
			if (bLine && (Delta | Normal) >= 0.0) continue;
			if (IsBehindFaceContact(Triangles[T], Normal) || IsClearOfPlane(Triangles[T], Normal) || IsBesideShadow(Triangles[T])) continue;
			FSweepContact Contact;
			if (FCollisionGeometry::Sweep(Shape, Delta, Triangles[T], Contact) && Consider(Contact, Normal, Column, Row, T))
				NoteFaceContact(Contact, Triangles[T], Normal);
		}
	};

	if (bLine)
	{
		ForEachCellAlongLine(Field, FieldBounds, Shape.P0, Shape.P0 + Delta, [&](int32 Column, int32 Row) {
			TestCell(Column, Row, nullptr);
			// Cells come in order along the line: the first cell met holds the first hit.
			return bFound;
		});
		return bFound;
	}

	// The cell under the end of the move first: its contact, usually the one kept, lets the plane test
	// pass over most of the others.
	const FBox& Region = SweptBounds;
	const FVector EndCentre = Shape.GetCentre() + Delta;
	int32 FirstColumn = 0, FirstRow = 0, FirstFace = 0;
	LocateCell(Field, EndCentre.X, EndCentre.Y, FirstColumn, FirstRow, FirstFace);
	const bool bFirstInRange = FirstColumn >= C0 && FirstColumn <= C1 && FirstRow >= R0 && FirstRow <= R1;
	if (bFirstInRange) TestCell(FirstColumn, FirstRow, &Region);
	for (int32 Row = R0; Row <= R1; ++Row)
		for (int32 Column = C0; Column <= C1; ++Column)
			if (!bFirstInRange || Column != FirstColumn || Row != FirstRow) TestCell(Column, Row, &Region);
	return bFound;
}

bool UCollisionScene::OverlapTerrain(const FHeightField& Field, const FConvexPrimitive& Shape, int32& OutCell) const
{
	const FVector Centre = Shape.GetCentre();
	if (Field.ContainsXY(Centre.X, Centre.Y) && Centre.Z < Field.GetHeightAt(Centre.X, Centre.Y))
	{
		int32 Column = 0, Row = 0, Face = 0;
		LocateCell(Field, Centre.X, Centre.Y, Column, Row, Face);
		OutCell = CellIndex(Field, Column, Row);
		return true;
	}
	return ForEachTriangleInRegion(Field, Shape.GetBounds(), [&](int32 Column, int32 Row, const FConvexPrimitive& Triangle) {
		if (!FCollisionGeometry::Overlap(Shape, Triangle)) return false;
		OutCell = CellIndex(Field, Column, Row);
		return true;
	});
}

void UCollisionScene::PenetrationTerrain(const FHeightField& Field, const FConvexPrimitive& Shape, FVector& InOutAdjustment) const
{
	double BestDepth = 0.0;
	FVector BestNormal = FVector::ZeroVector;
	const FVector Centre = Shape.GetCentre();
	if (Field.ContainsXY(Centre.X, Centre.Y))
	{
		const double Height = Field.GetHeightAt(Centre.X, Centre.Y);
		if (Centre.Z < Height)
		{
			BestNormal = FVector::UpVector;
			BestDepth = Height - Shape.GetCoreSupport(-FVector::UpVector).Z + Shape.Radius;
		}
	}
	ForEachTriangleInRegion(Field, Shape.GetBounds(), [&](int32, int32, const FConvexPrimitive& Triangle) {
		FVector Normal, Point;
		double Depth = 0.0;
		if (FCollisionGeometry::ComputePenetration(Shape, Triangle, Normal, Depth, Point) && Depth > BestDepth)
		{
			BestDepth = Depth;
			BestNormal = Normal;
		}
		return false;
	});
	InOutAdjustment += BestNormal * BestDepth;
}

// Traces and sweeps -------------------------------------------------------------------------------------

bool UCollisionScene::GatherTraceCandidates(const FVector& Start, const FVector& End, const FCollisionQuery& Query, int32& OutBlockIndex)
{
	// Kept between queries so a frame of sweeps does not allocate for each one.
	TArray<FCandidate>& Candidates = ScratchCandidates;
	Candidates.clear();
	OutBlockIndex = INDEX_NONE;
	if (!IsQueryUsable(Query, true) || Start.ContainsNaN() || End.ContainsNaN()) return false;
	FlushDirtyBodies();
	const bool bLine = Query.Shape.IsLine();
	const FVector Delta = End - Start;
	const FConvexPrimitive Moving = FConvexPrimitive::FromShape(Query.Shape, Start, SolidTurnOf(Query));

	// What the whole move sweeps through (lines walk their cells instead).
	const FBox SweptBounds = bLine ? FBox() : Moving.GetSweptBounds(Delta);
	// A candidate is made only for a contact kept: most bodies met are turned away or missed. What a
	// body resolves to and the contact are filled whole whenever they are kept, so they live outside
	// the loop instead of being set up again for every body met.
	ECollisionResponse Response = ECR_Ignore;
	AActor* Actor = nullptr;
	UPrimitiveComponent* Component = nullptr;
	FSweepContact Contact;
	// A sphere or standing capsule misses for certain a round upright body whose axis stays beyond the
	// sweep's give from its path (the sweep's own first test, measured the same way): in a crowd most
	// bodies met are such neighbours, passed over whatever the query makes of them. The character's own
	// body, met by every one of its sweeps, is passed over first.
	const bool bUprightRound = Moving.Radius > 0.0 && Moving.IsUprightCore();
	const FRoundPathReach Path(Start, End, Moving.Radius + BeyondUprightSweepGive);
	const FQueryOwner QueryOwner(Query);
	// What a sweep sees near its path is kept for its actor's overlap update: the first few bodies near
	// it are listed as they are met, and the record is made whole at the end.
	FSweptNear& Near = SweptNear;
	Near.bValid = false;
	int32 NumNear = 0;
	// In line at both walks below: a blocked move in a crowd tests several bodies, and a call for each
	// cost more than the tests that turn most of them away.
	auto Consider = [&](int32 Index) __attribute__((always_inline)) {
		const FBodyCull& Cull = BodyCulls[Index];
		if (Cull.IsOwnBodyOf(QueryOwner)) return false;
		if (bUprightRound && Cull.IsRoundOffPath(Path)) return false;
		const FBody& Body = Bodies[Index];
		Near.Near[NumNear & (FSweptNear::MaxNear - 1)] = Index;
		++NumNear;
		if (!ScreenBody(Body, Query, Response, Actor)) return false;
		if (!FCollisionGeometry::Sweep(Moving, Delta, Body.Convex, Contact, QueryPairKey(QueryOwner, Actor, Body.ActorId())) || !KeepsContact(Query, Delta, Contact))
			return false;
		// The component only for a contact kept (most bodies swept are missed); one gone is passed over.
		if (!ResolveComponent(Body, Component)) return false;
		FCandidate& Candidate = Candidates.emplace_back();
		Candidate.Contact = Contact;
		Candidate.ImpactNormal = Contact.Normal;
		Candidate.Response = Response;
		Candidate.Actor = Actor;
		Candidate.Component = Component;
		Candidate.PhysicalMaterialName = Body.PhysicalMaterialName;
		return false;
	};
	if (bLine)
	{
		GatherBodiesAlongLine(Start, End, ScratchBodies);
		for (const int32 Index : ScratchBodies) Consider(Index);
	}
	else
		VisitBodiesNear(SweptBounds, ScratchBodies, Consider);
	if (bUprightRound && QueryOwner.bKnown) KeepSweptNear(SweptBounds, Start, End, Moving.Radius, QueryOwner.ActorId, NumNear);
	for (FTerrain& Terrain : Terrains)
	{
		ALandscape* Landscape = nullptr;
		const FHeightField* Field = FindTraceableField(Terrain, Query, Response, Landscape);
		if (!Field || (!bLine && !MayMeetTerrain(Terrain, SweptBounds))) continue;
		// Swept in place at the end of the list, and dropped again if it meets nothing to keep.
		FCandidate& Candidate = Candidates.emplace_back();
		Candidate.Response = Response;
		if (!SweepTerrain(*Field, Terrain, Moving, Delta, bLine, SweptBounds, Candidate.Contact, Candidate.ImpactNormal, Candidate.Item,
				Candidate.Face) ||
			!KeepsContact(Query, Delta, Candidate.Contact))
		{
			Candidates.pop_back();
			continue;
		}
		Candidate.Actor = Landscape;
		Candidate.PhysicalMaterialName = Field->GetMaterialAt(Candidate.Contact.ImpactPoint.X, Candidate.Contact.ImpactPoint.Y);
	}

	for (int32 I = 0; I < static_cast<int32>(Candidates.size()); ++I)
		if (Candidates[I].Response == ECR_Block && (OutBlockIndex == INDEX_NONE || IsEarlier(Candidates[I].Contact, Candidates[OutBlockIndex].Contact)))
			OutBlockIndex = I;
	return true;
}

void UCollisionScene::MakeTraceHit(const FCandidate& Candidate, const FVector& Start, const FVector& End, const FCollisionQuery& Query, FHitResult& OutHit)
{
	const bool bLine = Query.Shape.IsLine();
	const FVector Delta = End - Start;
	const FCollisionQueryParams& Params = *Query.Params;
	const FSweepContact& Contact = Candidate.Contact;
	FHitResult& Hit = OutHit;
	Hit.Init(Start, End);
	Hit.bBlockingHit = Candidate.Response == ECR_Block;
	Hit.bStartPenetrating = Contact.bStartPenetrating;
	Hit.Time = static_cast<float>(Contact.Time);
	const double Length = Delta.Size();
	Hit.Distance = static_cast<float>(Contact.Time * Length);
	Hit.Location = Start + Delta * Contact.Time;
	Hit.ImpactPoint = bLine ? Hit.Location : Contact.ImpactPoint;
	Hit.Normal = Contact.Normal;
	Hit.ImpactNormal = Candidate.ImpactNormal;
	if (bLine && Contact.bStartPenetrating)
	{
		const FVector Direction = Length > 0.0 ? Delta / Length : FVector::ZeroVector;
		if (!Direction.IsZero()) Hit.Normal = Hit.ImpactNormal = -Direction;
	}
	Hit.PenetrationDepth = static_cast<float>(Contact.PenetrationDepth);
	Hit.Item = Candidate.Item;
	if (Params.bReturnFaceIndex) Hit.FaceIndex = Candidate.Face;
	Hit.Actor = Candidate.Actor;
	Hit.Component = Candidate.Component;
	if (Params.bReturnPhysicalMaterial) Hit.PhysMaterial = ResolvePhysicalMaterial(Candidate.PhysicalMaterialName);
}

bool UCollisionScene::bAnswerDownOntoFlatField = true;

bool UCollisionScene::TraceDownOntoFlatField(FHitResult& OutHit, bool& bOutBlocked, const FVector& Start, const FVector& End, const FCollisionQuery& Query)
{
	// The floor check under a walking unit: a sphere or standing capsule straight down, with one terrain.
	if (!bAnswerDownOntoFlatField || Query.Shape.IsLine() || Start.X != End.X || Start.Y != End.Y || !(End.Z < Start.Z) || Terrains.size() != 1) return false;
	if (!IsQueryUsable(Query, false) || Start.ContainsNaN() || End.ContainsNaN()) return false;
	const FVector Delta = End - Start;
	// The moving solid's core and radius. A sphere or capsule turned about the upright alone (every floor
	// check) has them read off its shape, the solid itself made only for a body the trace sweeps (seldom
	// one); any other turn makes it at once, as the trace would.
	const bool bUprightTurn = Query.Rotation.X == 0.0 && Query.Rotation.Y == 0.0;
	const FQuat Turn = SolidTurnOf(Query);
	FVector P0, P1;
	double Radius = 0.0;
	bool bSegment = false;
	if (bUprightTurn)
	{
		if (!FConvexPrimitive::UprightCoreOf(Query.Shape, Start, P0, P1, Radius, bSegment)) return false;
	}
	else
	{
		const FConvexPrimitive Moving = FConvexPrimitive::FromShape(Query.Shape, Start, Turn);
		if (!Moving.IsUprightCore() || (Moving.Kind != FConvexPrimitive::EKind::Point && Moving.Kind != FConvexPrimitive::EKind::Segment)) return false;
		bSegment = Moving.Kind == FConvexPrimitive::EKind::Segment;
		P0 = Moving.P0;
		P1 = bSegment ? Moving.P1 : Moving.P0;
		Radius = Moving.Radius;
	}
	if (!(Radius > 0.0)) return false;
	FlushDirtyBodies();
	// GetSweptBounds of an upright core moving straight down, the same sums: its X and Y stay, its lowest
	// point ends lowest and its highest starts highest.
	const double Low = std::min(P0.Z, P1.Z), High = std::max(P0.Z, P1.Z);
	const FBox SweptBounds(FVector(P0.X - Radius, P0.Y - Radius, (Low + Delta.Z) - Radius), FVector(P0.X + Radius, P0.Y + Radius, High + Radius));

	// Nothing but the ground may be met: every body the trace would sweep is turned away by the query,
	// or is missed by the trace's own sweep (most for certain without sweeping, as a round upright body
	// whose axis stays beyond the sweep's give); one it would keep a contact with leaves the trace to
	// the general way.
	const FRoundPathReach Path(Start, End, Radius + BeyondUprightSweepGive);
	ECollisionResponse Response = ECR_Ignore;
	AActor* Actor = nullptr;
	UPrimitiveComponent* Component = nullptr;
	const FQueryOwner QueryOwner(Query);
	const bool bKeepsContact = VisitBodiesNear(SweptBounds, ScratchBodies, [&](int32 Index) __attribute__((always_inline)) {
		// The character's own body first (on its axis, met by every check), then its place: in a crowd
		// most bodies met are neighbours clear of the axis, whatever the query makes of them.
		const FBodyCull& Cull = BodyCulls[Index];
		if (Cull.IsOwnBodyOf(QueryOwner) || Cull.IsRoundOffPath(Path)) return false;
		const FBody& Body = Bodies[Index];
		if (!ScreenBody(Body, Query, Response, Actor)) return false;
		FSweepContact Contact;
		const FConvexPrimitive Moving = FConvexPrimitive::FromShape(Query.Shape, Start, Turn);
		return FCollisionGeometry::Sweep(Moving, Delta, Body.Convex, Contact, QueryPairKey(QueryOwner, Actor, Body.ActorId())) && KeepsContact(Query, Delta, Contact) &&
			ResolveComponent(Body, Component);
	});
	if (bKeepsContact) return false;

	// What the trace's terrain pass does with a flat field's one height, to the bit.
	bOutBlocked = false;
	FTerrain& Terrain = Terrains.front();
	ALandscape* Landscape = nullptr;
	const FHeightField* Field = FindTraceableField(Terrain, Query, Response, Landscape);
	if (Field && MayMeetTerrain(Terrain, SweptBounds))
	{
		if (!Terrain.bLevel || !MeetsField(*Field, SweptBounds)) return false;
		const double Level = Field->Origin.Z + Field->Heights.front();
		FCandidate Candidate;
		const EDownOntoLevel Down = ComeDownOntoLevel(*Field, LowestCorePoint(bSegment, P0, P1), Radius, Delta.Z, Level, Candidate.Contact, Candidate.ImpactNormal,
			Candidate.Item, Candidate.Face);
		// Sunk into the ground's plane (every shape whose centre is under the ground is): the trace works
		// out the way out or sweeps the cells.
		if (Down == EDownOntoLevel::Sunk) return false;
		// Met ground that only overlaps the query blocks nothing: a miss, as when the ground is not met.
		bOutBlocked = Down == EDownOntoLevel::Met && Response == ECR_Block;
		if (bOutBlocked)
		{
			Candidate.Response = Response;
			Candidate.Actor = Landscape;
			Candidate.PhysicalMaterialName = Field->GetMaterialAt(Candidate.Contact.ImpactPoint.X, Candidate.Contact.ImpactPoint.Y);
			MakeTraceHit(Candidate, Start, End, Query, OutHit);
		}
	}
	if (!bOutBlocked) OutHit.Init(Start, End);
	++NumFlatFieldAnswers;
	return true;
}

bool UCollisionScene::TraceSingle(FHitResult& OutHit, const FVector& InStart, const FVector& InEnd, const FCollisionQuery& Query)
{
	// Copies: the caller may hand in points of the very hit being filled.
	const FVector Start = InStart, End = InEnd;
	bool bBlocked = false;
	if (TraceDownOntoFlatField(OutHit, bBlocked, Start, End, Query)) return bBlocked;
	int32 BlockIndex = INDEX_NONE;
	if (!GatherTraceCandidates(Start, End, Query, BlockIndex) || BlockIndex == INDEX_NONE)
	{
		OutHit.Init(Start, End);
		return false;
	}
	MakeTraceHit(ScratchCandidates[BlockIndex], Start, End, Query, OutHit);
	return true;
}

bool UCollisionScene::Trace(EQueryMode Mode, TArray<FHitResult>& OutHits, const FVector& Start, const FVector& End, const FCollisionQuery& Query)
{
	OutHits.clear();
	int32 BlockIndex = INDEX_NONE;
	if (!GatherTraceCandidates(Start, End, Query, BlockIndex)) return false;
	const TArray<FCandidate>& Candidates = ScratchCandidates;
	if (Mode != EQueryMode::Multi)
	{
		if (BlockIndex == INDEX_NONE) return false;
		MakeTraceHit(Candidates[BlockIndex], Start, End, Query, OutHits.emplace_back());
		return true;
	}
	// Multi: by object type every hit; by channel the touches up to the first block, then the block.
	TArray<const FCandidate*> Kept;
	for (const FCandidate& Candidate : Candidates)
	{
		if (Query.bByObjectType || &Candidate == (BlockIndex != INDEX_NONE ? &Candidates[BlockIndex] : nullptr))
			Kept.push_back(&Candidate);
		else if (Candidate.Response == ECR_Overlap && (BlockIndex == INDEX_NONE || Candidate.Contact.Time <= Candidates[BlockIndex].Contact.Time))
			Kept.push_back(&Candidate);
	}
	std::stable_sort(Kept.begin(), Kept.end(), [&](const FCandidate* A, const FCandidate* B) {
		if (A->Contact.Time != B->Contact.Time) return A->Contact.Time < B->Contact.Time;
		return A->Response < B->Response;
	});
	for (const FCandidate* Candidate : Kept) MakeTraceHit(*Candidate, Start, End, Query, OutHits.emplace_back());
	return Query.bByObjectType ? !OutHits.empty() : BlockIndex != INDEX_NONE;
}

// Overlaps ----------------------------------------------------------------------------------------------

bool UCollisionScene::Overlap(EOverlapMode Mode, TArray<FOverlapResult>* OutOverlaps, const FVector& Position, const FCollisionQuery& Query)
{
	if (OutOverlaps) OutOverlaps->clear();
	if (!IsQueryUsable(Query, false) || Position.ContainsNaN()) return false;
	FlushDirtyBodies();
	const FConvexPrimitive Shape = FConvexPrimitive::FromShape(Query.Shape, Position, Query.Rotation.GetNormalized());
	const FBox Region = Shape.GetBounds();
	bool bFound = false;
	auto Report = [&](AActor* Actor, UPrimitiveComponent* Component, ECollisionResponse Response, int32 Item) {
		if (Mode == EOverlapMode::BlockingTest && Response != ECR_Block) return false;
		bFound = true;
		if (Mode == EOverlapMode::Multi && OutOverlaps)
		{
			FOverlapResult Result;
			Result.OverlapObjectHandle = Actor;
			Result.Component = Component;
			Result.ItemIndex = Item;
			Result.bBlockingHit = Response == ECR_Block;
			OutOverlaps->push_back(Result);
		}
		return Mode != EOverlapMode::Multi;
	};

	GatherBodies(Region, ScratchBodies);
	for (const int32 Index : ScratchBodies)
	{
		const FBody& Body = Bodies[Index];
		ECollisionResponse Response;
		AActor* Actor = nullptr;
		UPrimitiveComponent* Component = nullptr;
		if (!ResolveBody(Body, Query, Response, Actor, Component)) continue;
		if (!FCollisionGeometry::Overlap(Shape, Body.Convex)) continue;
		if (Report(Actor, Component, Response, INDEX_NONE)) return true;
	}
	for (FTerrain& Terrain : Terrains)
	{
		ECollisionResponse Response;
		ALandscape* Landscape = nullptr;
		if (!ResolveTerrain(Terrain, Query, Response, Landscape)) continue;
		const FHeightField& Field = Landscape->GetHeightField();
		int32 Cell = INDEX_NONE;
		if (!IsFieldUsable(Field) || !OverlapTerrain(Field, Shape, Cell)) continue;
		if (Report(Landscape, nullptr, Response, Cell)) return true;
	}
	return bFound;
}

void UCollisionScene::GatherActorsByBounds(const FBox& Region, const FCollisionQuery& Query, TArray<AActor*>& OutActors)
{
	OutActors.clear();
	if (!Query.Params || (Query.bByObjectType && !Query.ObjectParams.IsValid()) || Region.Min.ContainsNaN() || Region.Max.ContainsNaN()) return;
	FlushDirtyBodies();
	GatherBodies(Region, ScratchBodies);
	for (const int32 Index : ScratchBodies)
	{
		ECollisionResponse Response;
		AActor* Actor = nullptr;
		UPrimitiveComponent* Component = nullptr;
		if (ResolveBody(Bodies[Index], Query, Response, Actor, Component) && Actor) OutActors.push_back(Actor);
	}
}

bool UCollisionScene::ComputeBlockingPenetration(const FVector& Position, const FCollisionQuery& Query, FVector& OutAdjustment)
{
	OutAdjustment = FVector::ZeroVector;
	if (!IsQueryUsable(Query, false) || Position.ContainsNaN()) return false;
	FlushDirtyBodies();
	const FConvexPrimitive Shape = FConvexPrimitive::FromShape(Query.Shape, Position, Query.Rotation.GetNormalized());
	bool bFound = false;
	const FQueryOwner QueryOwner(Query);
	GatherBodies(Shape.GetBounds(), ScratchBodies);
	for (const int32 Index : ScratchBodies)
	{
		const FBody& Body = Bodies[Index];
		ECollisionResponse Response;
		AActor* Actor = nullptr;
		UPrimitiveComponent* Component = nullptr;
		if (!ResolveBody(Body, Query, Response, Actor, Component) || Response != ECR_Block) continue;
		FVector Normal, Point;
		double Depth = 0.0;
		if (!FCollisionGeometry::ComputePenetration(Shape, Body.Convex, Normal, Depth, Point, QueryPairKey(QueryOwner, Actor, Body.ActorId())) || Depth <= 0.0) continue;
		OutAdjustment += Normal * Depth;
		bFound = true;
	}
	for (FTerrain& Terrain : Terrains)
	{
		ECollisionResponse Response;
		ALandscape* Landscape = nullptr;
		if (!ResolveTerrain(Terrain, Query, Response, Landscape) || Response != ECR_Block) continue;
		const FHeightField& Field = Landscape->GetHeightField();
		if (!IsFieldUsable(Field)) continue;
		const FVector Before = OutAdjustment;
		PenetrationTerrain(Field, Shape, OutAdjustment);
		bFound = bFound || OutAdjustment != Before;
	}
	return bFound;
}

// Footprints ------------------------------------------------------------------------------------------

bool UCollisionScene::IsUprightAxisClearOfBodies(const FBox& Region, const FVector& UprightAxis, double Radius, uint32 OwnerId)
{
	if (!Region.bIsValid) return false;
	FlushDirtyBodies();
	const double Reach = Radius + BeyondUprightSweepGive;
	return !VisitBodiesNear(Region, ScratchBodies, [&](int32 Index) __attribute__((always_inline)) {
		const FBodyCull& Cull = BodyCulls[Index];
		return !Cull.IsOwnedBy(OwnerId) && !Cull.IsRoundOffAxis(UprightAxis, Reach);
	});
}

void UCollisionScene::ComputeQueryFootprint(const FBox& Region, const FCollisionQuery& Query, TArray<uint64>& OutFootprint, const FVector* UprightAxis)
{
	OutFootprint.clear();
	if (!Query.Params || !Region.bIsValid) return;
	FlushDirtyBodies();
	auto Bits = [](double Value) {
		uint64 Out = 0;
		std::memcpy(&Out, &Value, sizeof(Out));
		return Out;
	};
	OutFootprint.push_back(LayoutRevision);

	const int64 X0 = GridCoord(Region.Min.X, CellSize), Y0 = GridCoord(Region.Min.Y, CellSize);
	const int64 X1 = GridCoord(Region.Max.X, CellSize), Y1 = GridCoord(Region.Max.Y, CellSize);
	const int64 NumRegionCells = (X1 - X0 + 1) * (Y1 - Y0 + 1);
	constexpr int64 MaxFootprintCells = 16;
	if (NumRegionCells > MaxFootprintCells)
	{
		// Too wide to be worth keeping: a footprint that never matches again.
		OutFootprint.push_back(++NextRevision);
		return;
	}

	// Every body the region meets, in the order queries meet them, with how it answers this query. A
	// round upright body clear of an upright query's reach answers nothing whatever it is: every sweep
	// up or down that axis, and every line, is a miss against it before the narrow phase's advancement
	// (whose give is 0.05; the margin beyond it leaves rounding far behind).
	GatherBodies(Region, X0, Y0, X1, Y1, ScratchBodies);
	OutFootprint.push_back(ScratchBodies.size());
	const bool bUprightQuery = UprightAxis && !Query.Shape.IsBox();
	const double Reach = (Query.Shape.IsLine() ? 0.0 : Query.Shape.Size.X) + BeyondUprightSweepGive;
	constexpr uint64 ClearOfReach = ~uint64(0);
	int32 NumAnswering = 0;
	for (const int32 Index : ScratchBodies)
	{
		const FBody& Body = Bodies[Index];
		if (bUprightQuery && BodyCulls[Index].IsRoundOffAxis(*UprightAxis, Reach))
		{
			OutFootprint.push_back(static_cast<uint64>(Index));
			OutFootprint.push_back(ClearOfReach);
			continue;
		}
		ECollisionResponse Response = ECR_Ignore;
		AActor* Actor = nullptr;
		UPrimitiveComponent* Component = nullptr;
		if (!ResolveBody(Body, Query, Response, Actor, Component)) Response = ECR_Ignore;
		if (Response != ECR_Ignore) ++NumAnswering;
		OutFootprint.push_back(static_cast<uint64>(Index));
		OutFootprint.push_back((Body.Revision << 2) | static_cast<uint64>(Response));
	}

	// The order in which a query inside the region meets those bodies: the cells it can walk, and
	// whether it walks them or every occupied cell (a region wider than the occupied cells). Among
	// contacts met at one moment a trace keeps the first listed, so a list that changed order could
	// change the answer, but only where two bodies could answer at all: the list above holds every body
	// that can and how, so a body coming to or leaving those cells away from the region counts only then.
	if (NumAnswering > 1)
	{
		const int64 NumOccupied = static_cast<int64>(Cells.size());
		if (NumOccupied < NumRegionCells)
		{
			OutFootprint.push_back(static_cast<uint64>(NumOccupied));
			OutFootprint.push_back(GridRevision);
		}
		else
			OutFootprint.push_back(static_cast<uint64>(NumRegionCells));
		for (int64 X = X0; X <= X1; ++X)
			for (int64 Y = Y0; Y <= Y1; ++Y)
			{
				const auto It = CellRevisions.find(CellKey(static_cast<int32>(X), static_cast<int32>(Y)));
				OutFootprint.push_back(It == CellRevisions.end() ? 0 : It->second);
			}
	}

	// The terrain: how it answers, which field it holds and the heights under the region.
	for (FTerrain& Terrain : Terrains)
	{
		OutFootprint.push_back(Terrain.ObjectId);
		ECollisionResponse Response = ECR_Ignore;
		ALandscape* Landscape = nullptr;
		if (!ResolveTerrain(Terrain, Query, Response, Landscape))
		{
			OutFootprint.push_back(ECR_Ignore);
			continue;
		}
		OutFootprint.push_back(static_cast<uint64>(Response));
		const FHeightField& Field = Landscape->GetHeightField();
		if (!IsFieldUsable(Field))
		{
			OutFootprint.push_back(0);
			continue;
		}
		OutFootprint.push_back(reinterpret_cast<uintptr_t>(Field.Heights.data()));
		OutFootprint.push_back(Field.Heights.size());
		OutFootprint.push_back(Bits(Field.Origin.X));
		OutFootprint.push_back(Bits(Field.Origin.Y));
		OutFootprint.push_back(Bits(Field.Origin.Z));
		OutFootprint.push_back(Bits(Field.CellSize));
		OutFootprint.push_back((static_cast<uint64>(static_cast<uint32>(Field.Columns)) << 32) | static_cast<uint32>(Field.Rows));
		if (!Terrain.IsCurrentFor(Field, Landscape->GetHeightFieldChanges())) RefreshTerrainBounds(Terrain);
		if (Terrain.bLevel)
		{
			// A flat field holds its one height under any region that meets it; the mark lies beyond every
			// height's bits, so a field flat once and uneven now differs from it.
			if (!MeetsField(Field, Region)) continue;
			constexpr uint64 FlatFieldMark = ~uint64(0);
			OutFootprint.push_back(FlatFieldMark);
			OutFootprint.push_back(std::bit_cast<uint32>(Field.Heights.front()));
			continue;
		}
		int32 C0, R0, C1, R1;
		if (!CellRange(Field, Region, C0, R0, C1, R1)) continue;
		for (int32 Row = R0; Row <= R1 + 1; ++Row)
			for (int32 Column = C0; Column <= C1 + 1; ++Column)
			{
				float Height = Field.Heights[static_cast<size_t>(Row) * Field.Columns + Column];
				uint32 HeightBits = 0;
				std::memcpy(&HeightBits, &Height, sizeof(HeightBits));
				OutFootprint.push_back(HeightBits);
			}
	}
}
