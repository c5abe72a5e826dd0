/*
 * Solves the chain as a triangle whose sides are the two bones and the line from root to target.
 * The solver settles the lengths and a reachable distance first, then a bend direction, then the
 * new joint and end positions. FindBetween finally gives the turns that carry the old bone
 * directions onto the new ones. The root turns but does not move.
 */
#include "Engine/World/Animation/TwoBoneIK.h"

#include <algorithm>
#include <cmath>

FQuat AnimationCore::FindBetween(const FVector& From, const FVector& To)
{
	const FVector A = From.GetSafeNormal();
	const FVector B = To.GetSafeNormal();
	if (A.IsZero() || B.IsZero()) return FQuat::Identity;
	// Rounding can carry the product just past 1, where acos gives NaN.
	const double Dot = std::clamp(FVector::DotProduct(A, B), -1.0, 1.0);
	if (Dot > 1.0 - 1e-12) return FQuat::Identity;
	FVector Axis = FVector::CrossProduct(A, B);
	if (Axis.Size() < 1e-9)
	{
		// Opposite directions: any axis at right angles does.
		Axis = FVector::CrossProduct(A, std::fabs(A.X) < 0.9 ? FVector(1, 0, 0) : FVector(0, 1, 0));
	}
	return FQuat(Axis.GetSafeNormal(), std::acos(Dot));
}

void AnimationCore::SolveTwoBoneIK(FTransform& InOutRoot, FTransform& InOutJoint, FTransform& InOutEnd, const FVector& JointTarget,
	const FVector& Effector, double StretchStartRatio, double MaxStretchScale)
{
	const FVector Root = InOutRoot.GetLocation();
	const FVector Joint = InOutJoint.GetLocation();
	const FVector End = InOutEnd.GetLocation();
	double UpperLength = (Joint - Root).Size();
	double LowerLength = (End - Joint).Size();
	// A bone without length has no direction to turn, so the transforms stay as they were.
	if (UpperLength < 1e-6 || LowerLength < 1e-6) return;

	FVector ToTarget = Effector - Root;
	double Distance = ToTarget.Size();
	// A target on the root gives no direction, so the chain keeps its present one.
	const FVector Direction = Distance > 1e-6 ? ToTarget / Distance : (End - Root).GetSafeNormal();
	if (Direction.IsZero()) return;

	// Stretch, when allowed, lengthens both bones alike.
	const double ChainLength = UpperLength + LowerLength;
	const double StretchStart = ChainLength * StretchStartRatio;
	if (MaxStretchScale > 1.0 && Distance > StretchStart && StretchStart > 0.0)
	{
		// Bones of 30 and 30 with ratio 1 and a target at 66 scale by 1.1 to 33 each, if the
		// maximum allows it.
		const double Scale = std::min(Distance / StretchStart, MaxStretchScale);
		UpperLength *= Scale;
		LowerLength *= Scale;
	}
	// Keeps the triangle possible: bones of 30 and 20 reach from 10 to 50. The small margin also
	// keeps Distance above zero for equal bones, as it is a divisor below.
	Distance = std::clamp(Distance, std::fabs(UpperLength - LowerLength) + 1e-6, UpperLength + LowerLength - 1e-6);

	// The plane of the bend: the hint, else the joint as it stands, else any side.
	FVector Bend = (JointTarget - Root) - Direction * FVector::DotProduct(JointTarget - Root, Direction);
	if (Bend.Size() < 1e-6) Bend = (Joint - Root) - Direction * FVector::DotProduct(Joint - Root, Direction);
	if (Bend.Size() < 1e-6) Bend = FVector::CrossProduct(Direction, std::fabs(Direction.Z) < 0.9 ? FVector(0, 0, 1) : FVector(1, 0, 0));
	Bend = Bend.GetSafeNormal();

	// Law of cosines: bones 3 and 4 at distance 5 give 18 / 30 = 0.6, so the joint lies 1.8 along
	// Direction and 2.4 along Bend.
	const double CosRoot = std::clamp((UpperLength * UpperLength + Distance * Distance - LowerLength * LowerLength) / (2.0 * UpperLength * Distance), -1.0, 1.0);
	const double SinRoot = std::sqrt(std::max(0.0, 1.0 - CosRoot * CosRoot));
	const FVector NewJoint = Root + (Direction * CosRoot + Bend * SinRoot) * UpperLength;
	const FVector NewEnd = Root + Direction * Distance;

	const FQuat RootTurn = FindBetween(Joint - Root, NewJoint - Root);
	const FQuat JointTurn = FindBetween(End - Joint, NewEnd - NewJoint);
	// Must be taken before the joint's rotation is overwritten below.
	const FQuat EndRelative = InOutJoint.GetRotation().Inverse() * InOutEnd.GetRotation();
	InOutRoot.SetRotation((RootTurn * InOutRoot.GetRotation()).GetNormalized());
	InOutJoint.SetRotation((JointTurn * InOutJoint.GetRotation()).GetNormalized());
	InOutJoint.SetLocation(NewJoint);
	InOutEnd.SetRotation((InOutJoint.GetRotation() * EndRelative).GetNormalized());
	InOutEnd.SetLocation(NewEnd);
}
