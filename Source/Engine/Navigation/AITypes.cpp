/*
 * Gives path following statuses, results and flags their text, keeps a result's code and flags in
 * agreement, and sets and reads the goal of a move request. A result can be built from its code or
 * from its flags, and each constructor works out the missing half. The two goal setters override
 * one another, so the last call decides whether GetDestination and ToString follow an actor or a
 * point.
 */
#include "Engine/Navigation/AITypes.h"

#include "Engine/Core/StringFormat.h"
#include "Engine/World/Actor.h"

// Ids 0, 0xfffffffe and 0xffffffff are reserved, so a real request must not be numbered with them.
const FAIRequestID FAIRequestID::AnyRequest(0);
const FAIRequestID FAIRequestID::CurrentRequest(0xfffffffeu);
const FAIRequestID FAIRequestID::InvalidRequest(0xffffffffu);

const char* LexToString(EPathFollowingStatus::Type Status)
{
	switch (Status)
	{
	case EPathFollowingStatus::Idle: return "Idle";
	case EPathFollowingStatus::Waiting: return "Waiting";
	case EPathFollowingStatus::Paused: return "Paused";
	case EPathFollowingStatus::Moving: return "Moving";
	}
	// Reached only by a value outside the enum.
	return "Unknown";
}

const char* LexToString(EPathFollowingResult::Type Result)
{
	switch (Result)
	{
	case EPathFollowingResult::Success: return "Success";
	case EPathFollowingResult::Blocked: return "Blocked";
	case EPathFollowingResult::OffPath: return "OffPath";
	case EPathFollowingResult::Aborted: return "Aborted";
	case EPathFollowingResult::Invalid: return "Invalid";
	}
	return "Unknown";
}

const char* LexToString(EPathFollowingRequestResult::Type Result)
{
	switch (Result)
	{
	case EPathFollowingRequestResult::Failed: return "Failed";
	case EPathFollowingRequestResult::AlreadyAtGoal: return "AlreadyAtGoal";
	case EPathFollowingRequestResult::RequestSuccessful: return "RequestSuccessful";
	}
	return "Unknown";
}

FString FPathFollowingResultFlags::ToString(Type Flags)
{
	static const std::pair<Type, const char*> Names[] = {
		{Success, "Success"}, {Blocked, "Blocked"}, {OffPath, "OffPath"}, {UserAbort, "UserAbort"}, {OwnerFinished, "OwnerFinished"},
		{InvalidPath, "InvalidPath"}, {MovementStop, "MovementStop"}, {NewRequest, "NewRequest"}, {ForcedScript, "ForcedScript"},
		{AlreadyAtGoal, "AlreadyAtGoal"},
	};
	FString Text;
	// Names come out in table order, so 513 (1 + 512) gives "Success+AlreadyAtGoal". A flag
	// without an entry here is left out of the text.
	for (const auto& [Flag, Name] : Names)
	{
		if (!(Flags & Flag)) continue;
		if (!Text.empty()) Text += "+";
		Text += Name;
	}
	return Text.empty() ? FString("None") : Text;
}

FPathFollowingResult::FPathFollowingResult(EPathFollowingResult::Type InCode, FPathFollowingResultFlags::Type ExtraFlags)
	: Code(InCode), Flags(ExtraFlags)
{
	switch (InCode)
	{
	case EPathFollowingResult::Success: Flags |= FPathFollowingResultFlags::Success; break;
	case EPathFollowingResult::Blocked: Flags |= FPathFollowingResultFlags::Blocked; break;
	case EPathFollowingResult::OffPath: Flags |= FPathFollowingResultFlags::OffPath; break;
	case EPathFollowingResult::Invalid: Flags |= FPathFollowingResultFlags::InvalidPath; break;
	// No flag stands for Aborted itself, so the reason has to come in ExtraFlags; without one the
	// result prints as "Aborted[None]".
	case EPathFollowingResult::Aborted: break;
	}
}

FPathFollowingResult::FPathFollowingResult(FPathFollowingResultFlags::Type InFlags) : Flags(InFlags)
{
	// The first match wins when several flags are set: Blocked with UserAbort (2 + 8 = 10) gives
	// Blocked, while Flags still holds both.
	if (InFlags & FPathFollowingResultFlags::Success)
		Code = EPathFollowingResult::Success;
	else if (InFlags & FPathFollowingResultFlags::Blocked)
		Code = EPathFollowingResult::Blocked;
	else if (InFlags & FPathFollowingResultFlags::OffPath)
		Code = EPathFollowingResult::OffPath;
	else if (InFlags & FPathFollowingResultFlags::InvalidPath)
		Code = EPathFollowingResult::Invalid;
	else
		Code = EPathFollowingResult::Aborted;
}

FString FPathFollowingResult::ToString() const
{
	return Printf("%s[%s]", LexToString(Code), FPathFollowingResultFlags::ToString(Flags).c_str());
}

FAIMoveRequest::FAIMoveRequest(const AActor* InGoalActor)
{
	SetGoalActor(InGoalActor);
}

FAIMoveRequest::FAIMoveRequest(const FVector& InGoalLocation)
{
	SetGoalLocation(InGoalLocation);
}

FAIMoveRequest& FAIMoveRequest::SetGoalActor(const AActor* InGoalActor)
{
	GoalActor = const_cast<AActor*>(InGoalActor);
	// Set for a null actor too, so that request fails IsValid instead of turning into a walk to a
	// stale point.
	bMoveToActor = true;
	bInitialized = true;
	// Remembered as the fallback destination for when the actor is gone.
	if (InGoalActor) GoalLocation = InGoalActor->GetActorLocation();
	return *this;
}

FAIMoveRequest& FAIMoveRequest::SetGoalLocation(const FVector& InGoalLocation)
{
	GoalActor.Reset();
	GoalLocation = InGoalLocation;
	bMoveToActor = false;
	bInitialized = true;
	return *this;
}

FVector FAIMoveRequest::GetDestination() const
{
	// Read anew on each call, so the destination moves with a living goal actor.
	if (const AActor* Actor = GetGoalActor()) return Actor->GetActorLocation();
	return GoalLocation;
}

FString FAIMoveRequest::ToString() const
{
	const AActor* Actor = GetGoalActor();
	// The temporary strings behind c_str() live until the full expression ends, so they must stay
	// inside this call.
	return Printf("%s(%s) radius %.1f%s%s", bMoveToActor ? "Actor" : "Location",
		bMoveToActor ? (Actor ? Actor->GetName().c_str() : "None") : GoalLocation.ToString().c_str(), AcceptanceRadius,
		bUsePathfinding ? " pathfinding" : " direct", bAllowPartialPath ? " partial" : "");
}
