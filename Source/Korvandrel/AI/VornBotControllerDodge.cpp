// AVornBotController: stepping out of announced area damage. A launched enemy grenade is told to every
// bot, which runs straight away from its landing point when it is inside the blast, its roll lets it and
// it can still get out in time; an enemy air strike is looked for every tick, and a bot inside its
// corridor steps sideways once its reaction time after the warning has passed.
#include "Korvandrel/AI/VornBotController.h"

#include "Engine/Core/RandomStream.h"
#include "Engine/Framework/PawnMovementComponent.h"
#include "Engine/World/ActorIterator.h"
#include "Engine/World/World.h"
#include "Korvandrel/Abilities/VornAbilityGeometry.h"
#include "Korvandrel/Abilities/VornAirstrike.h"
#include "Korvandrel/Abilities/VornGrenade.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/VornGameSettings.h"

#include <algorithm>
#include <cmath>

namespace
{
	// How far a grenade reaches beyond its radius before a bot bothers, and the margins of the escape.
	constexpr float GrenadeNoticeMargin = 40.f;
	constexpr float GrenadeEscapeMargin = 20.f;
	constexpr float GrenadeRunBeyond = 140.f;
	constexpr float CorridorMargin = 90.f;
	constexpr float CorridorEscapeBeyond = 180.f;

	bool IsNearlyZero2D(const FVector& Vector)
	{
		// Tells whether a direction came out empty because the two points coincide horizontally;
		// height is ignored.
		return std::abs(Vector.X) <= 0.0001 && std::abs(Vector.Y) <= 0.0001;
	}

	// Only the two playing sides throw at each other; a neutral blast is nobody's to dodge.
	bool AreEnemySides(EVornTeam A, EVornTeam B)
	{
		return VornTeamUtil::IsPlayableTeam(A) && VornTeamUtil::IsPlayableTeam(B) && A != B;
	}
}

void AVornBotController::NotifyBotsOfGrenade(const AVornGrenade* Grenade)
{
	UWorld* World = Grenade ? Grenade->GetWorld() : nullptr;
	if (!World || !UVornGameSettings::Get()->bBotsDodgeGrenades) return;
	// The full flight time is passed as the time left until the blast, so this has to be called at
	// the moment of launch.
	for (TActorIterator<AVornBotController> It(World); It; ++It) It->ReactToGrenade(Grenade, Grenade->FlightSeconds);
}

// Decides once per grenade whether to dodge, then leaves the move to DodgeGrenade after the
// reaction delay. Each early return means the bot ignores this grenade for good.
void AVornBotController::ReactToGrenade(const AVornGrenade* Grenade, float Seconds)
{
	const AVornPlayerState* State = GetVornPlayerState();
	const AVornUnitBase* Commander = State ? State->GetCommander() : nullptr;
	if (!Grenade || !Commander || !Commander->IsAlive() || !GetWorld()) return;
	if (!AreEnemySides(Grenade->Team, Commander->GetTeam())) return;
	if (IsRallying() || IsCommanderBusy(Commander)) return;

	const float Radius = Grenade->Radius;
	const FVector Landing = Grenade->LandingPoint;
	const float Distance = static_cast<float>(FVector::Dist2D(Landing, Commander->GetActorLocation()));
	if (Distance > Radius + GrenadeNoticeMargin) return;

	const FVornBotDifficultyRules& Rules = FVornBotDifficultyRules::Get(Difficulty);
	if (FVornRand::Roll() > Rules.GrenadeDodgeChance) return;

	// Adds up to 0.06 seconds of chance to the difficulty's reaction time, capped 0.05 seconds
	// before the blast. A rule of 0.3 with a roll of 0.5 gives 0.33; with only 0.2 seconds of
	// flight it becomes 0.15.
	const float Reaction = std::min(Rules.GrenadeReactionSeconds + FVornRand::Roll() * 0.06f, std::max(Seconds - 0.05f, 0.f));
	// Need is the distance still to cover to end up 20 outside the blast: with radius 300 and the
	// bot 200 from the centre, 120.
	const float Need = Radius + GrenadeEscapeMargin - Distance;
	const UPawnMovementComponent* Movement = Commander->GetMovementComponent();
	const float Speed = Movement ? Movement->GetMaxSpeed() : 300.f;
	// Only 80% of top speed is counted, to allow for turning and starting. With 1 second of
	// flight, a reaction of 0.33 and speed 350, the bot can cover about 188, enough for a Need of
	// 120.
	const float Can = std::max(Seconds - Reaction, 0.f) * Speed * 0.8f;
	if (Need > Can)
	{
		VORN_LOG(LogVorn, Verbose, "Bot %d: granada sem saida (a %.0f do centro, raio %.0f: faltam %.0f e so da para andar %.0f)", BotIndex,
			Distance, Radius, Need, Can);
		return;
	}

	// Stored as an absolute time, because the callback runs later and must know how much is left
	// by then.
	const float BlastTime = Now() + Seconds;
	// The timer callback holds the bot weakly, so it does nothing if the controller is gone by the
	// time it fires. Landing point and radius are copied for the same reason: the grenade need not
	// exist any more.
	const TWeakObjectPtr<AVornBotController> Self(this);
	// A later grenade replaces a reaction still pending.
	GetWorldTimerManager().SetTimer(GrenadeReactionTimer, [Self, Landing, Radius, BlastTime] {
		if (AVornBotController* Bot = Self.Get()) Bot->DodgeGrenade(Landing, Radius, BlastTime);
	}, std::max(Reaction, 0.01f), false);
}

void AVornBotController::DodgeGrenade(const FVector& LandingPoint, float Radius, float BlastTime)
{
	const AVornPlayerState* State = GetVornPlayerState();
	AVornUnitBase* Commander = State ? State->GetCommander() : nullptr;
	// Everything is checked again, since the commander may have died or become busy during the
	// reaction delay.
	if (!Commander || !Commander->IsAlive() || IsCommanderBusy(Commander) || !GetWorld()) return;
	const float Time = Now();
	if (Time >= BlastTime) return;

	const FVector Location = Commander->GetActorLocation();
	FVector Away = VornAbilityGeometry::HorizontalDirection(Location - LandingPoint);
	// Standing on the landing point: home is as good a way out as any.
	if (IsNearlyZero2D(Away)) Away = VornAbilityGeometry::HorizontalDirection(GetBaseLocation() - Location);
	// If the base is at the same spot too, a fixed direction still yields a destination outside
	// the blast.
	if (IsNearlyZero2D(Away)) Away = FVector(1.0, 0.0, 0.0);

	LastOrderType = EVornOrderType::None;
	// Measured from the landing point and not from the bot: with radius 300 the destination is 440
	// from the centre wherever the bot started. That is well past the 20 needed, so the bot is
	// still moving as it leaves the blast.
	FVector Destination = LandingPoint + Away * (Radius + GrenadeRunBeyond);
	Destination.Z = Location.Z;
	OrderMoveTo(Commander, Destination, EVornOrderType::MoveNoAttack);
	// Runs until just after the blast, so the dodge period covers the explosion itself.
	DodgeUntil = BlastTime + 0.05f;

	const float StartDistance = static_cast<float>(FVector::Dist2D(LandingPoint, Location));
	const TWeakObjectPtr<AVornBotController> Self(this);
	// Fires 0.01 seconds after the blast time to compare where the commander started and ended.
	GetWorldTimerManager().SetTimer(GrenadeOutcomeTimer, [Self, LandingPoint, Radius, StartDistance] {
		if (AVornBotController* Bot = Self.Get()) Bot->ReportGrenadeOutcome(LandingPoint, Radius, StartDistance);
	}, std::max(BlastTime - Time + 0.01f, 0.01f), false);
}

void AVornBotController::ReportGrenadeOutcome(const FVector& LandingPoint, float Radius, float StartDistance)
{
	const AVornPlayerState* State = GetVornPlayerState();
	const AVornUnitBase* Commander = State ? State->GetCommander() : nullptr;
	if (!Commander) return;
	const float EndDistance = static_cast<float>(FVector::Dist2D(LandingPoint, Commander->GetActorLocation()));
	// Judged by distance alone: exactly on the radius counts as not dodged, and damage taken is
	// not looked at.
	VORN_LOG(LogVorn, Log, "Bot %d: granada %s (estava a %.0f do centro, terminou a %.0f; raio %.0f)", BotIndex,
		EndDistance > Radius ? "desviada" : "nao desviada", StartDistance, EndDistance, Radius);
	LastOrderType = EVornOrderType::None;
}

// Returns true once a move out of a corridor has been ordered, and false when no strike calls for
// one. The first matching strike decides; others are not weighed against it.
bool AVornBotController::TryEscapeAirstrike(AVornUnitBase* Commander)
{
	UWorld* World = GetWorld();
	if (!Commander || !World || IsCommanderBusy(Commander)) return false;
	const float Reaction = FVornBotDifficultyRules::Get(Difficulty).AirstrikeReactionSeconds;
	const FVector Location = Commander->GetActorLocation();
	for (TActorIterator<AVornAirstrike> It(World); It; ++It)
	{
		const AVornAirstrike* Strike = *It;
		const int32 Bombs = Strike->BombCount;
		if (!AreEnemySides(Strike->Team, Commander->GetTeam()) || Bombs <= 0) continue;

		const FVector Direction = Strike->GetFlightDirection();
		// The flight direction turned by 90 degrees: (1, 0) gives (0, 1). Along and Across below
		// are the bot's position in the corridor's own axes, measured from its middle.
		const FVector Side(-Direction.Y, Direction.X, 0.0);
		const FVector Middle = (Strike->StartPoint + Strike->EndPoint) * 0.5;
		const double Length = FVector::Dist2D(Strike->StartPoint, Strike->EndPoint);
		FVector Offset = Location - Middle;
		Offset.Z = 0.0;
		const double Along = FVector::DotProduct(Offset, Direction);
		const double Across = FVector::DotProduct(Offset, Side);
		// With a length of 2000 and a bomb radius of 250, the bot counts as inside up to 1090
		// along and 340 across.
		if (std::abs(Along) > Length / 2.0 + CorridorMargin || std::abs(Across) > Strike->BombRadius + CorridorMargin) continue;

		FVector FromStart = Location - Strike->StartPoint;
		FromStart.Z = 0.0;
		const double Stretch = std::max(Length / Bombs, 1.0);
		// Finds the bomb whose stretch the bot stands in. With 8 bombs over 2000 each stretch is
		// 250, so 600 from the start gives bomb 2. The clamp covers the margin at both ends: -50
		// gives 0, and 2050 gives 7.
		const int32 Over = std::clamp(static_cast<int32>(std::floor(FVector::DotProduct(FromStart, Direction) / Stretch)), 0, Bombs - 1);
		// A negative time means this bomb's moment has passed, so there is nothing left to step
		// away from here.
		if (Strike->GetSecondsUntilBomb(Over) < 0.0) continue;
		// Time since the warning is worked out from the first bomb: with 3 seconds of warning and
		// 2.2 left, 0.8 have passed. A bot still within its reaction time skips the strike and
		// tests it again on the next call.
		const float SinceWarning = static_cast<float>(Strike->WarningSeconds - Strike->GetSecondsUntilBomb(0));
		if (SinceWarning < Reaction) continue;

		const double Sign = Across >= 0.0 ? 1.0 : -1.0;
		// Leaves by the nearer side, ending 180 beyond the bomb radius. With radius 250 and Across
		// at -100, the step is 330 towards the negative side, to -430. On the exact centre line
		// the positive side is used.
		const double Step = Strike->BombRadius + CorridorEscapeBeyond - std::abs(Across);
		FVector Destination = Location + Side * (Sign * Step);
		Destination.Z = Location.Z;
		OrderMoveTo(Commander, Destination, EVornOrderType::MoveNoAttack);
		VORN_LOG(LogVorn, Verbose, "Bot %d: saindo do ataque aereo de %s para %s (%.1f s depois do aviso)", BotIndex,
			VornTeamUtil::GetTeamDisplayName(Strike->Team).c_str(), Destination.ToString().c_str(), SinceWarning);
		return true;
	}
	return false;
}
