#include "Engine/Navigation/CrowdAvoidance.h"

#include <recastnavigation/DetourCommon.h>

#include <array>
#include <cfloat>
#include <cmath>
#include <utility>

namespace
{
	// The sampler's own value of pi: the sample directions depend on it to the last bit.
	constexpr float Pi = 3.14159265f;

	void Normalize2D(float* V)
	{
		float D = dtMathSqrtf(V[0] * V[0] + V[2] * V[2]);
		if (D == 0) return;
		D = 1.0f / D;
		V[0] *= D;
		V[2] *= D;
	}

	// The angles between sample directions for each count of directions, worked out once: the sines and
	// cosines are the same every time, and they were a good part of a sampling.
	struct FStepAngles
	{
		float CosStep, SinStep, CosHalf, SinHalf;
	};

	const FStepAngles& StepAngles(int32 Divs)
	{
		static const auto Table = [] {
			std::array<FStepAngles, DT_MAX_PATTERN_DIVS + 1> Angles{};
			for (int32 Count = 1; Count <= DT_MAX_PATTERN_DIVS; ++Count)
			{
				FStepAngles& A = Angles[static_cast<size_t>(Count)];
				const float Step = (1.0f / Count) * Pi * 2;
				A.CosStep = cosf(Step);
				A.SinStep = sinf(Step);
				A.CosHalf = cosf(Step * 0.5f);
				A.SinHalf = sinf(Step * 0.5f);
			}
			return Angles;
		}();
		return Table[static_cast<size_t>(Divs)];
	}

	// Where along the ray from Start by Dir (0..1) it crosses the segment P-Q, if it does.
	bool RayHitsSegment(const float* Start, const float* Dir, const float* P, const float* Q, float& OutT)
	{
		float V[3], W[3];
		dtVsub(V, Q, P);
		dtVsub(W, Start, P);
		float D = dtVperp2D(Dir, V);
		if (std::fabs(D) < 1e-6f) return false;
		D = 1.0f / D;
		OutT = dtVperp2D(V, W) * D;
		if (OutT < 0 || OutT > 1) return false;
		const float S = dtVperp2D(Dir, W) * D;
		return S >= 0 && S <= 1;
	}
}

FCrowdAvoidance::FCrowdAvoidance(int32 InMaxCircles, int32 InMaxSegments) : MaxCircles(InMaxCircles), MaxSegments(InMaxSegments)
{
	Circles.reserve(static_cast<size_t>(MaxCircles));
	Segments.reserve(static_cast<size_t>(MaxSegments));
}

void FCrowdAvoidance::Reset()
{
	Circles.clear();
	Segments.clear();
}

void FCrowdAvoidance::AddCircle(const float* Pos, float Radius, const float* Vel, const float* DesiredVel)
{
	if (static_cast<int32>(Circles.size()) >= MaxCircles) return;
	FCircle& Circle = Circles.emplace_back();
	dtVcopy(Circle.P, Pos);
	Circle.Radius = Radius;
	dtVcopy(Circle.Vel, Vel);
	dtVcopy(Circle.DesiredVel, DesiredVel);
}

void FCrowdAvoidance::AddSegment(const float* P, const float* Q)
{
	if (static_cast<int32>(Segments.size()) >= MaxSegments) return;
	FSegment& Segment = Segments.emplace_back();
	dtVcopy(Segment.P, P);
	dtVcopy(Segment.Q, Q);
}

void FCrowdAvoidance::Prepare(const float* Pos, float Radius, const float* DesiredVel)
{
	for (FCircle& Circle : Circles)
	{
		const float Origin[3] = {0, 0, 0};
		float RelativeDesired[3];
		dtVsub(Circle.Dir, Circle.P, Pos);
		dtVnormalize(Circle.Dir);
		dtVsub(RelativeDesired, Circle.DesiredVel, DesiredVel);
		// Pass on the side the two desired velocities already lean to.
		const float Area = dtTriArea2D(Origin, Circle.Dir, RelativeDesired);
		Circle.Normal[1] = 0;
		if (Area < 0.01f)
		{
			Circle.Normal[0] = -Circle.Dir[2];
			Circle.Normal[2] = Circle.Dir[0];
		}
		else
		{
			Circle.Normal[0] = Circle.Dir[2];
			Circle.Normal[2] = -Circle.Dir[0];
		}
		dtVsub(Circle.Offset, Circle.P, Pos);
		const float Reach = Radius + Circle.Radius;
		Circle.Gap = dtVdot2D(Circle.Offset, Circle.Offset) - Reach * Reach;
	}
	// A handful of circles: sorted in place, of two as near the first added first.
	SweepOrder.clear();
	for (const FCircle& Circle : Circles)
	{
		SweepOrder.push_back(&Circle);
		for (size_t i = SweepOrder.size() - 1; i > 0 && SweepOrder[i - 1]->Gap > Circle.Gap; --i) std::swap(SweepOrder[i - 1], SweepOrder[i]);
	}
	for (FSegment& Segment : Segments)
	{
		// An agent all but on the wall is handled apart: only velocities away from it are free.
		float T;
		Segment.bTouch = dtDistancePtSegSqr2D(Pos, Segment.P, Segment.Q, T) < dtSqr(0.01f);
	}
}

float FCrowdAvoidance::ProcessSample(const float* Candidate, const float* Pos, const float* Vel, const float* DesiredVel, float MinPenalty) const
{
	// Straying from the desired and the current velocity.
	const float DesiredPenalty = Params.weightDesVel * (dtVdist2D(Candidate, DesiredVel) * InvMaxSpeed);
	const float CurrentPenalty = Params.weightCurVel * (dtVdist2D(Candidate, Vel) * InvMaxSpeed);

	// The time of impact below which this sample cannot beat the best one so far.
	const float Remaining = MinPenalty - DesiredPenalty - CurrentPenalty;
	const float Threshold = (Params.weightToi / Remaining - 0.1f) * Params.horizTime;
	if (Threshold - Params.horizTime > -FLT_EPSILON) return MinPenalty;

	float TimeMin = Params.horizTime;
	// Reciprocal velocity: each side takes half the avoiding.
	float Doubled[3];
	dtVscale(Doubled, Candidate, 2);
	dtVsub(Doubled, Doubled, Vel);
	for (const FCircle* Circle : SweepOrder)
	{
		// Sweep of the two bodies along the relative velocity.
		float Relative[3];
		dtVsub(Relative, Doubled, Circle->Vel);
		float A = dtVdot2D(Relative, Relative);
		if (A < 0.0001f) continue;
		const float B = dtVdot2D(Relative, Circle->Offset);
		const float D = B * B - A * Circle->Gap;
		if (D < 0.0f) continue;
		A = 1.0f / A;
		const float Root = dtMathSqrtf(D);
		float HitMin = (B - Root) * A;
		const float HitMax = (B + Root) * A;
		// Already overlapping: avoid more.
		if (HitMin < 0.0f && HitMax > 0.0f) HitMin = -HitMin * 0.5f;
		if (HitMin >= 0.0f && HitMin < TimeMin)
		{
			TimeMin = HitMin;
			if (TimeMin < Threshold) return MinPenalty;
		}
	}
	for (const FSegment& Segment : Segments)
	{
		float Hit = 0;
		if (Segment.bTouch)
		{
			float Direction[3], Normal[3];
			dtVsub(Direction, Segment.Q, Segment.P);
			Normal[0] = -Direction[2];
			Normal[2] = Direction[0];
			if (dtVdot2D(Normal, Candidate) < 0.0f) continue;
			Hit = 0.0f;
		}
		else if (!RayHitsSegment(Pos, Candidate, Segment.P, Segment.Q, Hit))
			continue;
		// Walls ahead weigh less than agents.
		Hit *= 2.0f;
		if (Hit < TimeMin)
		{
			TimeMin = Hit;
			if (TimeMin < Threshold) return MinPenalty;
		}
	}
	float Side = 0;
	for (const FCircle& Circle : Circles)
	{
		float Relative[3];
		dtVsub(Relative, Doubled, Circle.Vel);
		Side += dtClamp(dtMin(dtVdot2D(Circle.Dir, Relative) * 0.5f + 0.5f, dtVdot2D(Circle.Normal, Relative) * 2), 0.0f, 1.0f);
	}
	if (!Circles.empty()) Side /= static_cast<float>(Circles.size());
	const float SidePenalty = Params.weightSide * Side;
	const float ImpactPenalty = Params.weightToi * (1.0f / (0.1f + TimeMin * InvHorizTime));
	return DesiredPenalty + CurrentPenalty + SidePenalty + ImpactPenalty;
}

int32 FCrowdAvoidance::SampleVelocityAdaptive(const float* Pos, float Radius, float MaxSpeed, const float* Vel, const float* DesiredVel, float* OutVel,
	const dtObstacleAvoidanceParams& InParams)
{
	Prepare(Pos, Radius, DesiredVel);
	Params = InParams;
	InvHorizTime = 1.0f / Params.horizTime;
	InvMaxSpeed = MaxSpeed > 0 ? 1.0f / MaxSpeed : FLT_MAX;
	dtVset(OutVel, 0, 0, 0);

	// Rings of samples around the desired direction, every other ring turned by half a step.
	float Pattern[(DT_MAX_PATTERN_DIVS * DT_MAX_PATTERN_RINGS + 1) * 2];
	int32 Count = 0;
	const int32 Divs = dtClamp(static_cast<int32>(Params.adaptiveDivs), 1, DT_MAX_PATTERN_DIVS);
	const int32 Rings = dtClamp(static_cast<int32>(Params.adaptiveRings), 1, DT_MAX_PATTERN_RINGS);
	const int32 Depth = static_cast<int32>(Params.adaptiveDepth);
	const FStepAngles& Angles = StepAngles(Divs);
	const float CosStep = Angles.CosStep;
	const float SinStep = Angles.SinStep;
	// The desired direction, and the same turned by half a step.
	float Directions[6];
	dtVcopy(Directions, DesiredVel);
	Normalize2D(Directions);
	Directions[3] = Directions[0] * Angles.CosHalf - Directions[2] * Angles.SinHalf;
	Directions[5] = Directions[0] * Angles.SinHalf + Directions[2] * Angles.CosHalf;
	Directions[4] = Directions[1];

	Pattern[0] = 0;
	Pattern[1] = 0;
	++Count;
	for (int32 Ring = 0; Ring < Rings; ++Ring)
	{
		const float Scale = static_cast<float>(Rings - Ring) / static_cast<float>(Rings);
		Pattern[Count * 2 + 0] = Directions[(Ring % 2) * 3] * Scale;
		Pattern[Count * 2 + 1] = Directions[(Ring % 2) * 3 + 2] * Scale;
		float* Last1 = Pattern + Count * 2;
		float* Last2 = Last1;
		++Count;
		for (int32 i = 1; i < Divs - 1; i += 2)
		{
			// One step clockwise from the last on the right, one counter-clockwise from the last on the left.
			Pattern[Count * 2 + 0] = Last1[0] * CosStep + Last1[1] * SinStep;
			Pattern[Count * 2 + 1] = -Last1[0] * SinStep + Last1[1] * CosStep;
			Pattern[Count * 2 + 2] = Last2[0] * CosStep - Last2[1] * SinStep;
			Pattern[Count * 2 + 3] = Last2[0] * SinStep + Last2[1] * CosStep;
			Last1 = Pattern + Count * 2;
			Last2 = Last1 + 2;
			Count += 2;
		}
		if ((Divs & 1) == 0)
		{
			Pattern[Count * 2 + 0] = Last2[0] * CosStep - Last2[1] * SinStep;
			Pattern[Count * 2 + 1] = Last2[0] * SinStep + Last2[1] * CosStep;
			++Count;
		}
	}

	// Each round keeps the best sample and samples again around it at half the spread.
	float Spread = MaxSpeed * (1.0f - Params.velBias);
	float Result[3];
	dtVset(Result, DesiredVel[0] * Params.velBias, 0, DesiredVel[2] * Params.velBias);
	int32 Samples = 0;
	const float Limit = dtSqr(MaxSpeed + 0.001f);
	for (int32 Round = 0; Round < Depth; ++Round)
	{
		float MinPenalty = FLT_MAX;
		float Best[3];
		dtVset(Best, 0, 0, 0);
		for (int32 i = 0; i < Count; ++i)
		{
			float Candidate[3];
			Candidate[0] = Result[0] + Pattern[i * 2 + 0] * Spread;
			Candidate[1] = 0;
			Candidate[2] = Result[2] + Pattern[i * 2 + 1] * Spread;
			if (dtSqr(Candidate[0]) + dtSqr(Candidate[2]) > Limit) continue;
			const float Penalty = ProcessSample(Candidate, Pos, Vel, DesiredVel, MinPenalty);
			++Samples;
			if (Penalty < MinPenalty)
			{
				MinPenalty = Penalty;
				dtVcopy(Best, Candidate);
			}
		}
		dtVcopy(Result, Best);
		Spread *= 0.5f;
	}
	dtVcopy(OutVel, Result);
	return Samples;
}
