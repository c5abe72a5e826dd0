/*
 * Turns casts into drones or a jammer zone: an activation commits, spawns the actor, hands it this
 * cast's values and ends, after which the actor works on its own. The swarm differs: its
 * activation stores aim, count and damage in members, opens a channel and starts a looping timer,
 * and LaunchNextDrone spends that state one drone at a time until the count runs out or the
 * channel breaks. The recon drone also looks up the caster's learned passive to lengthen its
 * battery.
 */
#include "Korvandrel/Abilities/DroneOperator/VornDroneOperatorAbilities.h"
#include "Korvandrel/Abilities/VornPlacement.h"

#include "Engine/Core/Log.h"
#include "Engine/Core/RandomStream.h"
#include "Engine/Core/StringFormat.h"
#include "Engine/World/World.h"
#include "Korvandrel/Abilities/VornEffectLibrary.h"
#include "Korvandrel/Abilities/VornTextUtil.h"
#include "Korvandrel/Abilities/Zones/VornJammerZone.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/Units/VornKamikazeDrone.h"
#include "Korvandrel/Units/VornReconDrone.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/VornGameplayTags.h"

#include <cmath>

VORN_IMPLEMENT_CLASS(UGA_ReconDrone)
VORN_IMPLEMENT_CLASS(UGA_KamikazeDrone)
VORN_IMPLEMENT_CLASS(UGA_Jammer)
VORN_IMPLEMENT_CLASS(UGA_DroneSwarm)
VORN_IMPLEMENT_CLASS(UGA_SwarmControl)

using VornTextUtil::FormatLevelValues;
using VornTextUtil::FormatNumber;

namespace
{
	// Drones start above their operator's head.
	constexpr double DroneLaunchHeight = 300.0;
	constexpr double SwarmLaunchHeight = 350.0;
	// Swarm drones leave from a little square around the operator.
	constexpr float SwarmLaunchSpread = 120.f;
	constexpr float SwarmFirstLaunchDelay = 0.1f;

	// Yaw only, from From towards To; no turn when the two stand on one vertical.
	FRotator FacingTowards(const FVector& From, const FVector& To)
	{
		const FVector Flat(To.X - From.X, To.Y - From.Y, 0.0);
		// The comparison is on the squared length, so the limit of 1e-8 means a flat distance of
		// 0.0001 units.
		if (Flat.SizeSquared() < 1e-8) return FRotator::ZeroRotator;
		// Atan2 takes Y first: a target straight along +Y gives a yaw of 90 degrees, one along -X
		// gives 180. Pitch and roll stay 0, so a drone high above its target does not tilt.
		return FRotator(0.0, FMath::RadiansToDegrees(FMath::Atan2(Flat.Y, Flat.X)), 0.0);
	}

	FVornTelegraphShape Circle(float Radius)
	{
		FVornTelegraphShape Shape;
		Shape.Shape = 1;
		Shape.Radius = Radius;
		return Shape;
	}

	// Maps a draw between 0 and 1 linearly onto the range from -Extent to Extent: 0.25 with an
	// extent of 600 gives -300. Each call takes one draw from the stream, so adding or reordering
	// calls changes what a fixed seed plays.
	float UniformIn(float Extent) { return (FVornRand::Stream().FRand() * 2.f - 1.f) * Extent; }
}

// ---- Recon drone ------------------------------------------------------------------------------------------

UGA_ReconDrone::UGA_ReconDrone()
{
	DisplayName = "Drone de Reconhecimento";
	Targeting = EVornTargeting::Point;
	CastRange = {2000.f, 2000.f, 2000.f, 2000.f};
	EnergyCost = {60.f, 65.f, 70.f, 75.f};
	Cooldown = {18.f, 18.f, 18.f, 18.f};
	CastPoint = 0.2f;
	BotUse = EVornBotAbilityUse::Scout;
	DroneClass = TSubclassOf<AVornReconDrone>(AVornReconDrone::StaticClass());
}

float UGA_ReconDrone::GetDurationMultiplier(const AVornUnitBase* Caster)
{
	if (!Caster) return 1.f;
	for (int32 Slot = 0; Slot < static_cast<int32>(Caster->Abilities.size()); ++Slot)
	{
		const UGA_SwarmControl* Passive = Cast<UGA_SwarmControl>(Caster->GetAbilityInSlot(Slot));
		// A passive still at level 0 is skipped and the search goes on. The first learned one
		// returns straight away, so two of them would not multiply together.
		if (Passive && Caster->GetAbilityLevel(Slot) >= 1) return Passive->DurationMultiplier;
	}
	return 1.f;
}

void UGA_ReconDrone::ActivateAbility(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
	const FGameplayAbilityActivationInfo ActivationInfo, const FGameplayEventData* /*TriggerEventData*/)
{
	if (!CommitAbility(Handle, ActorInfo, ActivationInfo)) return EndAbility(Handle, ActorInfo, ActivationInfo, true, true);
	AVornUnitBase* Caster = GetUnit();
	const FVector Target = GetCastLocation();
	const FVector SpawnAt = Caster->GetActorLocation() + FVector(0.0, 0.0, DroneLaunchHeight);
	AVornUnitBase* Spawned = SpawnOwnedUnit(DroneClass.Get(), SpawnAt, FacingTowards(SpawnAt, Target));
	// The commit has already gone through here, so a failed spawn skips the setup and the ability
	// still ends as completed, not as cancelled.
	if (AVornReconDrone* Drone = Cast<AVornReconDrone>(Spawned))
	{
		Drone->SetOwner(Caster);
		Drone->RevealRadius = RevealRadius;
		// The level's seconds times the passive's factor: at level 2 with the default passive
		// learned, 10 s x 1.25 = 12.5 s. The radius and battery are set before FlyTo, so the
		// flight starts with this cast's values.
		Drone->SetBattery(GetValueAtLevel(Duration) * GetDurationMultiplier(Caster));
		Drone->FlyTo(Target);
	}
	EndAbility(Handle, ActorInfo, ActivationInfo, true, false);
}

FVornTelegraphShape UGA_ReconDrone::GetTelegraphShape(const AVornUnitBase* /*Caster*/) const { return Circle(RevealRadius); }

FText UGA_ReconDrone::GetDescription(const AVornUnitBase* Unit, int32 Level) const
{
	// The seconds shown are the level's base value, before GetDurationMultiplier is applied. The
	// 8% is literal text.
	return Printf("Lanca um drone a ate %s que revela %s de raio (ve camuflados) por %s s e marca os inimigos dentro: eles recebem +8%% "
				  "de todo dano e mostram a mira vermelha para os dois times. Quem sai do circulo do drone, entra na fumaca ou o derruba "
				  "perde a marca.",
		FormatNumber(GetCastRangeFor(Unit, Level)).c_str(), FormatNumber(RevealRadius).c_str(), FormatNumber(GetLevelValue(Duration, Level)).c_str());
}

FText UGA_ReconDrone::GetLevelSummary() const { return Printf("Dura %s s", FormatLevelValues(Duration, -1).c_str()); }

FText UGA_ReconDrone::GetUsageTip() const
{
	return "Combo: Q em cima da luta, depois W num marcado (+8%). Com o W na mira, os marcados piscam.";
}

// ---- Kamikaze drone ---------------------------------------------------------------------------------------

UGA_KamikazeDrone::UGA_KamikazeDrone()
{
	DisplayName = "Drone Kamikaze";
	Targeting = EVornTargeting::Point;
	CastRange = {1200.f, 1200.f, 1200.f, 1200.f};
	EnergyCost = {90.f, 100.f, 110.f, 120.f};
	Cooldown = {12.f, 12.f, 12.f, 12.f};
	CastPoint = 0.2f;
	// The wind-up is announced, which opens a reaction record on the caster. Once there is a
	// caster, each way out of ActivateAbility must settle that record: cancel it when no drone
	// flies, or transfer it to the drone.
	bTelegraphCast = true;
	BotUse = EVornBotAbilityUse::Offensive;
	DroneClass = TSubclassOf<AVornKamikazeDrone>(AVornKamikazeDrone::StaticClass());
}

void UGA_KamikazeDrone::ActivateAbility(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
	const FGameplayAbilityActivationInfo ActivationInfo, const FGameplayEventData* /*TriggerEventData*/)
{
	AVornUnitBase* Caster = GetUnit();
	if (!Caster) return EndAbility(Handle, ActorInfo, ActivationInfo, true, true);
	if (!CommitAbility(Handle, ActorInfo, ActivationInfo))
	{
		// Nothing flies: the announced wind-up must not count as a dodge chance.
		Caster->CancelTelegraphReaction();
		return EndAbility(Handle, ActorInfo, ActivationInfo, true, true);
	}
	const FVornOrder Order = GetCastOrder();
	// Null when the order names no actor or one that is not a unit; LaunchAt is given the order's
	// location as well as the unit.
	AVornUnitBase* TargetUnit = Cast<AVornUnitBase>(Order.TargetActor.Get());
	const FVector SpawnAt = Caster->GetActorLocation() + FVector(0.0, 0.0, DroneLaunchHeight);
	AVornKamikazeDrone* Drone = Cast<AVornKamikazeDrone>(SpawnOwnedUnit(DroneClass.Get(), SpawnAt, Caster->GetActorRotation()));
	if (Drone)
	{
		Drone->LaunchAt(Caster, TargetUnit, Order.TargetLocation, GetValueAtLevel(Damage), Radius, StunSeconds);
		// The drone's blast closes the reaction record of this cast.
		Caster->TransferTelegraphReaction(Drone, TargetUnit);
		// The level is tested first so that the aim text is built only when the line will be
		// logged.
		if (LogVorn.IsActive(ELogVerbosity::Verbose))
		{
			const FString Aim = Order.TargetActor.Get() ? Order.TargetActor->GetName() : Order.TargetLocation.ToString();
			VORN_LOG(LogVorn, Verbose, "Drone Kamikaze de %s: %s, voo de %.2f s ate %s", Caster->GetName().c_str(), Drone->GetName().c_str(),
				Drone->GetTimeToImpact(), Aim.c_str());
		}
	}
	else
	{
		// Without a drone there is no blast to close the record, so it is cancelled here although
		// the ability ends as completed.
		Caster->CancelTelegraphReaction();
	}
	EndAbility(Handle, ActorInfo, ActivationInfo, true, false);
}

FVornTelegraphShape UGA_KamikazeDrone::GetTelegraphShape(const AVornUnitBase* /*Caster*/) const { return Circle(Radius); }

FText UGA_KamikazeDrone::GetDescription(const AVornUnitBase* Unit, int32 Level) const
{
	return Printf("Drone voa ate o ponto ou alvo (ate %s) e explode: %s de dano em %s de raio (+8%% em marcados) e atordoa %s s. O ponto de "
				  "queda aparece no chao para quem ve o drone; leva cerca de 1 s no ar, segue o alvo e pode ser abatido, derrubado pelo jammer "
				  "ou perder o alvo na fumaca.",
		FormatNumber(GetCastRangeFor(Unit, Level)).c_str(), FormatNumber(GetLevelValue(Damage, Level)).c_str(), FormatNumber(Radius).c_str(),
		FormatNumber(StunSeconds).c_str());
}

FText UGA_KamikazeDrone::GetLevelSummary() const { return Printf("Dano %s", FormatLevelValues(Damage, -1).c_str()); }

FText UGA_KamikazeDrone::GetUsageTip() const
{
	return "Em inimigos atordoados ou marcados pelo Q (mira vermelha): e o dano principal da Colmeia.";
}

// ---- Jammer --------------------------------------------------------------------------------------------------

UGA_Jammer::UGA_Jammer()
{
	DisplayName = "Jammer Portatil";
	Targeting = EVornTargeting::Point;
	CastRange = {800.f, 800.f, 800.f, 800.f};
	EnergyCost = {80.f, 90.f, 100.f, 110.f};
	Cooldown = {24.f, 21.f, 18.f, 15.f};
	CastPoint = 0.3f;
	bBotCommandersOnly = true;
	BotUse = EVornBotAbilityUse::Offensive;
	ZoneClass = TSubclassOf<AVornJammerZone>(AVornJammerZone::StaticClass());
}

void UGA_Jammer::ActivateAbility(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
	const FGameplayAbilityActivationInfo ActivationInfo, const FGameplayEventData* /*TriggerEventData*/)
{
	AVornUnitBase* Caster = GetUnit();
	const FVector Target = GetCastLocation();
	// The reach test comes before the commit, so a point that is too far away cancels without
	// committing.
	if (!Caster || !VornPlacement::IsWithinReach(*this, Caster, Target) || !CommitAbility(Handle, ActorInfo, ActivationInfo))
		return EndAbility(Handle, ActorInfo, ActivationInfo, true, true);
	FActorSpawnParameters Parameters;
	Parameters.Owner = Caster;
	// The zone must appear even when units or props stand on the chosen point, so collision may
	// not refuse or move the spawn.
	Parameters.SpawnCollisionHandlingOverride = ESpawnActorCollisionHandlingMethod::AlwaysSpawn;
	if (AVornJammerZone* Zone = GetWorld()->SpawnActor<AVornJammerZone>(ZoneClass.Get(), FTransform(FRotator::ZeroRotator, Target), Parameters))
		Zone->InitZone(Caster, Radius, Duration);
	EndAbility(Handle, ActorInfo, ActivationInfo, true, false);
}

FVornTelegraphShape UGA_Jammer::GetTelegraphShape(const AVornUnitBase* /*Caster*/) const { return Circle(Radius); }

FText UGA_Jammer::GetDescription(const AVornUnitBase* Unit, int32 Level) const
{
	return Printf("Zona de %s de raio por %s s a ate %s: kamikazes inimigos caem na hora, os outros drones inimigos perdem o controle e os "
				  "inimigos andam 20%% mais devagar.",
		FormatNumber(Radius).c_str(), FormatNumber(Duration).c_str(), FormatNumber(GetCastRangeFor(Unit, Level)).c_str());
}

FText UGA_Jammer::GetLevelSummary() const { return FText(); }

FText UGA_Jammer::GetUsageTip() const
{
	return "Proteja o caminho do time contra drones, ou segure quem tenta fugir pela zona.";
}

// ---- Drone swarm ------------------------------------------------------------------------------------------

UGA_DroneSwarm::UGA_DroneSwarm()
{
	DisplayName = "Enxame FPV";
	Targeting = EVornTargeting::Point;
	MaxLevel = 3;
	CastRange = {1000.f, 1000.f, 1000.f};
	EnergyCost = {150.f, 200.f, 250.f};
	Cooldown = {120.f, 100.f, 80.f};
	CastPoint = 0.3f;
	bBotCommandersOnly = true;
	BotUse = EVornBotAbilityUse::Offensive;
	AbilityTags.AddTag(TAG_Ability_Channeled);
	DroneClass = TSubclassOf<AVornKamikazeDrone>(AVornKamikazeDrone::StaticClass());
}

void UGA_DroneSwarm::ActivateAbility(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
	const FGameplayAbilityActivationInfo ActivationInfo, const FGameplayEventData* /*TriggerEventData*/)
{
	if (!CommitAbility(Handle, ActorInfo, ActivationInfo)) return EndAbility(Handle, ActorInfo, ActivationInfo, true, true);
	const AVornUnitBase* Caster = GetUnit();
	// The timer fires after this method has returned, so the aim, count and damage are kept in
	// members. They are fixed at the cast: a level gained during the channel does not change the
	// remaining drones.
	TargetPoint = GetCastLocation();
	// Rounds to the nearest whole drone, so 7.6 becomes 8 where a plain cast would give 7.
	DronesLeft = static_cast<int32>(std::floor(GetValueAtLevel(DroneCount) + 0.5f));
	// The item tag adds one drone within the same channel time, so the launches move closer
	// together instead of lasting longer.
	if (Caster->HasStateTag(TAG_Item_SwarmControl)) DronesLeft += 1;
	DamagePerLaunch = GetValueAtLevel(DamagePerDrone);
	BeginChanneling(ChannelSeconds);
	// Eight drones in 4 s give a period of 0.5 s; with the first launch at 0.1 s the last leaves
	// at 3.6 s, still inside the channel. Without the short first delay the eighth would fall on
	// the channel's very end. The lower bound of 1 avoids a division by zero; a count of 0 would
	// still launch one drone, as the count is tested after the launch.
	const float Period = ChannelSeconds / static_cast<float>(std::max(DronesLeft, 1));
	GetWorld()->GetTimerManager().SetTimer(LaunchTimer, this, &UGA_DroneSwarm::LaunchNextDrone, Period, true, SwarmFirstLaunchDelay);
}

void UGA_DroneSwarm::LaunchNextDrone()
{
	AVornUnitBase* Caster = GetUnit();
	// The caster's state can change between two ticks, so it is tested before each launch; a
	// broken channel cancels the ability, and EndAbility then clears the timer.
	if (!Caster || Caster->bIsDead || !Caster->IsChanneling())
	{
		K2_CancelAbility();
		return;
	}

	// The area is searched again for each drone, so enemies who walk in or out during the channel
	// count from the next launch on.
	TArray<AVornUnitBase*> Candidates =
		UVornEffectLibrary::FindUnitsInRadius(Caster, TargetPoint, AreaRadius, Caster, EVornUnitFilter::Enemies, false, EVornTeam::None);
	// Units in smoke are removed before either choice is made, so a commander in smoke is not
	// preferred and cannot be drawn at random.
	std::erase_if(Candidates, [](const AVornUnitBase* Unit) { return Unit->HasStateTag(TAG_State_InSmoke); });
	AVornUnitBase* Target = nullptr;
	// The first commander in the search result wins, and drones already sent are not considered,
	// so several in a row may dive at the same one.
	for (AVornUnitBase* Candidate : Candidates)
		if (Candidate->GetUnitKind() == EVornUnitKind::Commander)
		{
			Target = Candidate;
			break;
		}
	if (!Target && !Candidates.empty())
	{
		const int32 Count = static_cast<int32>(Candidates.size());
		// Scales a 15-bit draw to an index: 16384 with three candidates gives 0.5 x 3 = 1.5, hence
		// index 1. The upper bound keeps the index valid should float rounding reach Count.
		const int32 Index = std::min(static_cast<int32>(static_cast<float>(FVornRand::Rand15()) / 32768.f * static_cast<float>(Count)), Count - 1);
		Target = Candidates[static_cast<size_t>(Index)];
	}

	FVector StrikePoint = TargetPoint;
	if (Target)
	{
		StrikePoint = Target->GetActorLocation();
	}
	else if (AreaRadius >= 0.0001f)
	{
		// One draw per statement (Y first, as the game has always drawn them): the order of a call's
		// arguments is the compiler's, and a fixed seed must play alike whichever compiler built the game.
		const double OffsetY = UniformIn(AreaRadius);
		const double OffsetX = UniformIn(AreaRadius);
		// With a radius of 600, an offset of (500, 500) is about 707 long and is shortened to
		// about (424, 424).
		FVector Offset(OffsetX, OffsetY, 0.0);
		// Never outside the circle: the square's corners are pulled onto its edge.
		if (Offset.Size() > AreaRadius) Offset = Offset.GetSafeNormal() * AreaRadius;
		StrikePoint = TargetPoint + Offset;
	}

	// Y is drawn before X here too, for the same fixed-seed reason, and these draws must stay
	// after the ones that choose the target or strike point.
	const double SpreadY = UniformIn(SwarmLaunchSpread);
	const double SpreadX = UniformIn(SwarmLaunchSpread);
	const FVector SpawnAt = Caster->GetActorLocation() + FVector(SpreadX, SpreadY, SwarmLaunchHeight);
	// The last argument is the stun time that the single kamikaze drone fills with StunSeconds;
	// swarm drones pass 0. Target may be null, in which case the drone has just the strike point.
	if (AVornKamikazeDrone* Drone = Cast<AVornKamikazeDrone>(SpawnOwnedUnit(DroneClass.Get(), SpawnAt, FacingTowards(SpawnAt, StrikePoint))))
		Drone->LaunchAt(Caster, Target, StrikePoint, DamagePerLaunch, ExplosionRadius, 0.f);

	// A drone that could not be spawned is used up all the same.
	DronesLeft -= 1;
	if (DronesLeft < 1) K2_EndAbility();
}

void UGA_DroneSwarm::EndAbility(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
	const FGameplayAbilityActivationInfo ActivationInfo, bool bReplicateEndAbility, bool bWasCancelled)
{
	// The timer loops, so without this it would go on calling LaunchNextDrone after the ability
	// had ended. The world may be gone when the ability is torn down, hence the test.
	if (UWorld* World = GetWorld()) World->GetTimerManager().ClearTimer(LaunchTimer);
	// The base removes the channelling effect.
	Super::EndAbility(Handle, ActorInfo, ActivationInfo, bReplicateEndAbility, bWasCancelled);
}

FVornTelegraphShape UGA_DroneSwarm::GetTelegraphShape(const AVornUnitBase* /*Caster*/) const { return Circle(AreaRadius); }

FText UGA_DroneSwarm::GetDescription(const AVornUnitBase* Unit, int32 Level) const
{
	// The drone count shown is the level's own and leaves out the extra one granted by the item
	// tag.
	return Printf("Canaliza %s s: %s drones mergulham numa area de %s (a ate %s), cada um com %s de dano em %s de raio. Prioriza Comandantes; "
				  "quem esta na fumaca nao e alvo. Atordoar a Colmeia interrompe.",
		FormatNumber(ChannelSeconds).c_str(), FormatNumber(GetLevelValue(DroneCount, Level)).c_str(), FormatNumber(AreaRadius).c_str(),
		FormatNumber(GetCastRangeFor(Unit, Level)).c_str(), FormatNumber(GetLevelValue(DamagePerDrone, Level)).c_str(),
		FormatNumber(ExplosionRadius).c_str());
}

FText UGA_DroneSwarm::GetLevelSummary() const
{
	return Printf("Drones %s; dano %s cada", FormatLevelValues(DroneCount, -1).c_str(), FormatLevelValues(DamagePerDrone, -1).c_str());
}

FText UGA_DroneSwarm::GetUsageTip() const
{
	return "Numa luta em que os inimigos nao conseguem sair da area: depois de um atordoamento ou num corredor.";
}

// ---- Swarm control (passive) --------------------------------------------------------------------------------

UGA_SwarmControl::UGA_SwarmControl()
{
	DisplayName = "Controle de Enxame";
	SetUpAsPassive();
}

FText UGA_SwarmControl::GetDescription(const AVornUnitBase* /*Unit*/, int32 /*Level*/) const
{
	// Turns the factor into a percentage gain: 1.25 is shown as 25. The factor takes effect in
	// UGA_ReconDrone::GetDurationMultiplier, which looks for this passive among the caster's
	// slots.
	return Printf("O drone de reconhecimento (Q) dura %s%% mais.", FormatNumber((DurationMultiplier - 1.f) * 100.f).c_str());
}

FText UGA_SwarmControl::GetLevelSummary() const { return FText(); }

FText UGA_SwarmControl::GetUsageTip() const
{
	return "Mantenha um drone no ar antes das lutas: visao e a marca valem mais que o dano.";
}
