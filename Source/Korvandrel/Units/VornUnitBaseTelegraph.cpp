// Cast telegraphs: the server announces a cast's ground shape and timing, notes who stood in it and how
// long each needed to leave, and when the cast lands, fails or moves on closes that record into the
// reaction statistics of the game mode.
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/Units/VornUnitBaseHelpers.h"

#include "Engine/Collision/CapsuleComponent.h"
#include "Engine/Core/StringFormat.h"
#include "Engine/World/World.h"
#include "Korvandrel/Abilities/VornEffectLibrary.h"
#include "Korvandrel/Abilities/VornGameplayAbility.h"
#include "Korvandrel/Core/VornGameMode.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/Vision/VornVisionSubsystem.h"
#include "Korvandrel/VornGameSettings.h"

#include <algorithm>
#include <cmath>

namespace
{
	using VornUnitHelpers::WorldNow;

	// Escape time of a unit that cannot step out of an announcement that follows it.
	constexpr float CannotEscapeSeconds = 999.f;

	bool IsZeroish(const FVector& Vector)
	{
		// Each axis gets a small tolerance instead of an exact comparison with zero.
		return std::abs(Vector.X) <= 0.0001 && std::abs(Vector.Y) <= 0.0001 && std::abs(Vector.Z) <= 0.0001;
	}

	FString AbilityNameOf(const UVornGameplayAbility* Ability)
	{
		return Ability && Ability->GetClass() ? Ability->GetClass()->GetName() : FString();
	}
}

void AVornUnitBase::BeginCastTelegraphAtPoint(int32 Slot, const FVector& Point, float Seconds)
{
	if (!HasAuthority()) return;
	const UVornGameplayAbility* Ability = GetAbilityInSlot(Slot);
	// Seconds is tested as !(Seconds > 0) so that not-a-number is refused along with zero and
	// negative times.
	if (!Ability || !Ability->bTelegraphCast || !(Seconds > 0.f) || !UVornGameSettings::Get()->bTelegraphs) return;
	const FVornTelegraphShape Shape = Ability->GetTelegraphShape(this);
	// Shape 5 is the one BeginCastTelegraphOnUnit sends for a followed unit, so it is not
	// announced at a point.
	if (Shape.Shape == 0 || Shape.Shape == 5) return;

	const FVector CasterLocation = GetActorLocation();
	// Height is dropped, so the shape lies flat. A point right at the caster gives no direction,
	// and the caster's facing is used instead.
	FVector Direction = FVector(Point.X - CasterLocation.X, Point.Y - CasterLocation.Y, 0.0).GetSafeNormal();
	if (IsZeroish(Direction))
	{
		const FVector Forward = GetActorForwardVector();
		Direction = FVector(Forward.X, Forward.Y, 0.0).GetSafeNormal();
	}

	FVornTelegraph Telegraph;
	Telegraph.Shape = Shape.Shape;
	// The slot is narrowed to eight signed bits, and the clamp keeps it from wrapping.
	Telegraph.AbilityIndex = static_cast<int8>(std::clamp(Slot, -1, 127));
	Telegraph.Origin = CasterLocation;
	Telegraph.Center = Point;
	Telegraph.Direction = Direction;
	Telegraph.Radius = Shape.Radius;
	Telegraph.Length = Shape.Length;
	Telegraph.Width = Shape.Width;
	Telegraph.HalfAngle = Shape.HalfAngle;
	Telegraph.CoreWidth = Shape.CoreWidth;
	Telegraph.Duration = Seconds;
	Telegraph.FollowTarget = nullptr;

	// The list belongs to one announcement at a time; entries of an earlier one must not leak into
	// this record.
	TelegraphStartList.clear();
	// Shapes 1 and 3 lie around the target point, the others start from the caster, so the search
	// has to be centred accordingly.
	const bool bCentredOnPoint = Shape.Shape == 1 || Shape.Shape == 3;
	const FVector AreaCentre = bCentredOnPoint ? Point : CasterLocation;
	// Reach is only a rough search radius and Contains makes the exact decision. For shape 2 with
	// length 800 and width 100 it is 900.
	float Reach = Shape.Radius;
	if (Shape.Shape == 2) Reach = Shape.Length + Shape.Width;
	else if (Shape.Shape == 3) Reach = (Shape.Length + Shape.Width) * 0.5f;
	// The extra 150 catches units whose centre lies outside the reach while their capsule still
	// touches the shape.
	for (AVornUnitBase* Unit : UVornEffectLibrary::FindUnitsInRadius(this, AreaCentre, Reach + 150.f, this, EVornUnitFilter::Enemies, false, Team))
	{
		if (!Unit) continue;
		const UCapsuleComponent* Capsule = Unit->GetCapsuleComponent();
		const float UnitRadius = Capsule ? Capsule->GetScaledCapsuleRadius() : 0.f;
		float Depth = 0.f;
		if (!Shape.Contains(CasterLocation, Direction, Point, Unit->GetActorLocation(), UnitRadius, &Depth)) continue;
		FVornTelegraphStartEntry Entry;
		Entry.Unit = Unit;
		// The depth inside the shape divided by walking speed: 150 units at speed 300 take 0.5 s.
		// The floor of 50 avoids dividing by zero for a unit that cannot move, which gets 3 s
		// here.
		Entry.EscapeSeconds = Depth / std::max(Unit->GetMoveSpeed(), 50.f);
		TelegraphStartList.push_back(Entry);
	}

	// This replaces any record still open. The last flag is false because the announced time is
	// the one to judge by; TransferTelegraphReaction sets it to true.
	TelegraphReaction = FVornTelegraphReaction{AbilityNameOf(Ability), Seconds, true, WorldNow(this), false};
	MulticastCastTelegraph(Telegraph);
}

void AVornUnitBase::BeginCastTelegraphOnUnit(int32 Slot, AVornUnitBase* Target, float Seconds)
{
	if (!HasAuthority()) return;
	const UVornGameplayAbility* Ability = GetAbilityInSlot(Slot);
	if (!Ability || !Target || !(Seconds > 0.f) || !UVornGameSettings::Get()->bTelegraphs) return;

	const FVector CasterLocation = GetActorLocation();
	const FVector TargetLocation = Target->GetActorLocation();
	FVornTelegraph Telegraph;
	Telegraph.Shape = 5;
	Telegraph.AbilityIndex = static_cast<int8>(std::clamp(Slot, -1, 127));
	Telegraph.Origin = CasterLocation;
	Telegraph.Center = TargetLocation;
	Telegraph.Direction = FVector(TargetLocation.X - CasterLocation.X, TargetLocation.Y - CasterLocation.Y, 0.0).GetSafeNormal();
	Telegraph.Width = 26.f;
	Telegraph.Duration = Seconds;
	Telegraph.FollowTarget = Target;

	TelegraphStartList.clear();
	FVornTelegraphStartEntry Entry;
	Entry.Unit = Target;
	// The announcement moves with its target, so walking away does not help. 999 s keeps this
	// entry out of the count of units that could have escaped.
	Entry.EscapeSeconds = CannotEscapeSeconds;
	TelegraphStartList.push_back(Entry);

	TelegraphReaction = FVornTelegraphReaction{AbilityNameOf(Ability), Seconds, true, WorldNow(this), false};
	MulticastCastTelegraph(Telegraph);
}

void AVornUnitBase::FinishTelegraphReaction(const TArray<AVornUnitBase*>& HitUnits)
{
	if (!HasAuthority() || !TelegraphReaction.bOpen) return;
	// Closed before anything else, so a second finish or a later cancel of the same cast does
	// nothing.
	TelegraphReaction.bOpen = false;
	// For a record handed over by another unit the real time since the announcement replaces the
	// planned one.
	if (TelegraphReaction.bMeasureElapsed) TelegraphReaction.Seconds = WorldNow(this) - TelegraphReaction.StartTime;
	const float Reaction = UVornGameSettings::Get()->TelegraphReactionSeconds;
	const float Seconds = TelegraphReaction.Seconds;

	const auto IsHit = [&HitUnits](const AVornUnitBase* Unit) { return std::find(HitUnits.begin(), HitUnits.end(), Unit) != HitUnits.end(); };

	FVornTelegraphStats Stats;
	for (const AVornUnitBase* Unit : HitUnits)
	{
		if (!Unit) continue;
		++Stats.Hits;
		if (Unit->IsCommander()) ++Stats.HitCommanders;
	}

	float ShortestExit = 0.f;
	FString ShortestName;
	for (const FVornTelegraphStartEntry& Entry : TelegraphStartList)
	{
		// Units that no longer exist are left out of the counts.
		const AVornUnitBase* Unit = Entry.Unit.Get();
		if (!Unit) continue;
		const bool bCommander = Unit->IsCommander();
		++Stats.InAreaAtStart;
		if (bCommander) ++Stats.CommandersAtStart;
		// A unit that was not hit but died of something else does not count as escaped.
		if (!IsHit(Unit) && Unit->IsAlive())
		{
			++Stats.Escaped;
			if (bCommander) ++Stats.EscapedCommanders;
		}
		// The time to react is taken off the warning first. With 1.2 s of warning and 0.25 s of
		// reaction, 0.95 s remain, so an exit of 0.5 s was possible.
		if (Entry.EscapeSeconds <= Seconds - Reaction)
		{
			++Stats.CouldEscape;
			if (bCommander) ++Stats.CommandersCouldEscape;
		}
		if (bCommander) Stats.CommanderEscapeSeconds.push_back(Entry.EscapeSeconds);
		// The empty name marks that no entry was taken yet, so the first one always sets the
		// shortest exit.
		if (ShortestName.empty() || Entry.EscapeSeconds < ShortestExit)
		{
			ShortestExit = Entry.EscapeSeconds;
			ShortestName = Unit->GetName();
		}
	}
	for (const AVornUnitBase* Unit : HitUnits)
	{
		if (!Unit) continue;
		// A hit unit absent from the start list walked into the area during the warning.
		const bool bAtStart = std::any_of(TelegraphStartList.begin(), TelegraphStartList.end(),
			[Unit](const FVornTelegraphStartEntry& Entry) { return Entry.Unit.Get() == Unit; });
		if (!bAtStart) ++Stats.Entered;
	}

	const FString ShortestText = ShortestName.empty() ? FString("-") : Printf("%.2f s (%s)", ShortestExit, ShortestName.c_str());
	VORN_LOG(LogVorn, Log,
		"Reacao: %s %s preparo %.2f s: %d na area no inicio (%d Comandante(s)), %d atingido(s), %d escaparam (%d Comandante(s)), %d entraram; "
		"dava para sair a tempo (reacao %.2f s): %d de %d; saida mais curta %s",
		GetName().c_str(), TelegraphReaction.AbilityName.c_str(), Seconds, Stats.InAreaAtStart, Stats.CommandersAtStart, Stats.Hits, Stats.Escaped,
		Stats.EscapedCommanders, Stats.Entered, Reaction, Stats.CouldEscape, Stats.InAreaAtStart, ShortestText.c_str());

	if (AVornGameMode* GameMode = AVornGameMode::Get(this)) GameMode->AddTelegraphResult(TelegraphReaction, Stats);
	TelegraphStartList.clear();

	// Only the hits this side can see are shown, so the result never reveals a hidden unit.
	const UVornVisionSubsystem* Vision = UVornVisionSubsystem::Get(this);
	// Without fog or a vision subsystem there is nothing to hide, and the second case also keeps
	// the null pointer from being used below.
	const bool bEveryoneVisible = !UVornGameSettings::Get()->bFogOfWarEnabled || !Vision;
	int32 VisibleHits = 0;
	for (const AVornUnitBase* Unit : HitUnits)
		if (Unit && (bEveryoneVisible || Vision->IsUnitVisibleToTeam(Unit, Team))) ++VisibleHits;
	// The count travels as one byte; without the limit 300 hits would arrive as 44.
	MulticastTelegraphResult(static_cast<uint8>(std::min(VisibleHits, 255)));
}

void AVornUnitBase::CancelTelegraphReaction()
{
	if (!HasAuthority() || !TelegraphReaction.bOpen) return;
	TelegraphReaction.bOpen = false;
	// Taken before the list is cleared, because both log lines need it.
	const int32 InArea = static_cast<int32>(TelegraphStartList.size());
	// A drone's open record ends here when it is shot down, so the log names its last attacker;
	// other units merely had their cast interrupted.
	if (UnitKind == EVornUnitKind::Drone)
	{
		const AVornUnitBase* Shooter = LastAttacker.Get();
		VORN_LOG(LogVorn, Log, "Reacao: %s %s abatido no voo por %s (%d na area)", GetName().c_str(), TelegraphReaction.AbilityName.c_str(),
			Shooter ? Shooter->GetName().c_str() : "None", InArea);
	}
	else
	{
		VORN_LOG(LogVorn, Verbose, "Reacao: %s %s cancelada no preparo (%d na area)", GetName().c_str(), TelegraphReaction.AbilityName.c_str(),
			InArea);
	}
	if (AVornGameMode* GameMode = AVornGameMode::Get(this)) GameMode->CountTelegraphCancel(TelegraphReaction);
	TelegraphStartList.clear();
	MulticastCancelTelegraph();
}

void AVornUnitBase::TransferTelegraphReaction(AVornUnitBase* To, AVornUnitBase* Other)
{
	if (!HasAuthority() || !TelegraphReaction.bOpen) return;
	// The record closes here in any case. Without another unit to take it over, it ends with no
	// result or cancellation counted.
	TelegraphReaction.bOpen = false;
	if (To && To != this)
	{
		// Other can no longer step out once the cast continues on To, so its exit time becomes the
		// unreachable one.
		for (FVornTelegraphStartEntry& Entry : TelegraphStartList)
			if (Other && Entry.Unit.Get() == Other) Entry.EscapeSeconds = CannotEscapeSeconds;
		To->TelegraphStartList = std::move(TelegraphStartList);
		// The original start time is kept and the last flag asks for measuring: announced at 10.0
		// and landing at 12.4, the cast is judged by 2.4 s.
		To->TelegraphReaction = FVornTelegraphReaction{TelegraphReaction.AbilityName, TelegraphReaction.Seconds, true, TelegraphReaction.StartTime, true};
	}
	// A moved-from list has no guaranteed content, so it is emptied explicitly.
	TelegraphStartList.clear();
}
