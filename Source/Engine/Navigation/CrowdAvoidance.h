#pragma once
// Velocity sampling around the other agents (circles) and the walls (segments) near a crowd agent.
//
// It chooses exactly the velocity Detour's adaptive obstacle avoidance chooses for the same obstacles
// (the same sample rings around the desired velocity, refined over the same depth, the same penalties
// with the same early outs, computed in the same order to the last bit), so agents move as they did
// with the library's sampler (for the odd counts of sample directions the crowd uses; with an even count
// the library's answers differ). What it does not repeat is the work that stays the same over one agent's
// samples (each obstacle's offset and reach are worked out once per agent). A sample is dropped as soon
// as one obstacle would hit sooner than the best sample so far allows; which obstacle shows it first
// does not change the answer, so the nearest circles are swept first, and the side penalty, a sum whose
// order matters to the last bit, is added up in the library's order only for the samples that remain.
#include "Engine/Core/CoreTypes.h"

#include <recastnavigation/DetourObstacleAvoidance.h>

class FCrowdAvoidance
{
public:
	FCrowdAvoidance(int32 InMaxCircles, int32 InMaxSegments);

	void Reset();
	// Obstacles beyond the most the sampler was made for are left out, as the library leaves them out.
	void AddCircle(const float* Pos, float Radius, const float* Vel, const float* DesiredVel);
	void AddSegment(const float* P, const float* Q);
	int32 GetCircleCount() const { return static_cast<int32>(Circles.size()); }
	int32 GetSegmentCount() const { return static_cast<int32>(Segments.size()); }

	// Writes the chosen velocity to OutVel and returns how many samples were weighed.
	int32 SampleVelocityAdaptive(const float* Pos, float Radius, float MaxSpeed, const float* Vel, const float* DesiredVel, float* OutVel,
		const dtObstacleAvoidanceParams& Params);

private:
	struct FCircle
	{
		float P[3], Vel[3], DesiredVel[3];
		float Radius;
		// Toward the obstacle and across it on the side to pass, for the side penalty.
		float Dir[3], Normal[3];
		// Offset from the agent and the squared gap between the two bodies, for the sweep.
		float Offset[3];
		float Gap;
	};
	struct FSegment
	{
		float P[3], Q[3];
		bool bTouch;
	};

	void Prepare(const float* Pos, float Radius, const float* DesiredVel);
	float ProcessSample(const float* Candidate, const float* Pos, const float* Vel, const float* DesiredVel, float MinPenalty) const;

	int32 MaxCircles;
	int32 MaxSegments;
	TArray<FCircle> Circles;
	// The circles, nearest first, for the sweep.
	TArray<const FCircle*> SweepOrder;
	TArray<FSegment> Segments;
	dtObstacleAvoidanceParams Params{};
	float InvHorizTime = 0.f;
	float InvMaxSpeed = 0.f;
};
