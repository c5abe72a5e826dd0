/*
 * Resolves a cone attack in a single activation, with no projectiles and no timer. ActivateAbility
 * takes its cone from GetTelegraphShape, so the hit test uses the shape that function hands out,
 * and its damage from GetBurstDamage. The order inside matters: the hit list is fixed first, the
 * tracers are sent while its raw pointers are fresh, and only then is damage dealt through weak
 * pointers. The text methods call the same two helpers, so the numbers shown follow the numbers
 * used.
 */
#include "Korvandrel/Abilities/Assault/GA_BurstFire.h"

#include "Engine/Core/RandomStream.h"
#include "Engine/Object/Property.h"
#include "Korvandrel/Abilities/VornAbilityGeometry.h"
#include "Korvandrel/Abilities/VornEffectLibrary.h"
#include "Korvandrel/Abilities/VornTextUtil.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/VornGameSettings.h"

#include <algorithm>
#include <cmath>

VORN_IMPLEMENT_CLASS(UGA_BurstFire)

VORN_BEGIN_PROPERTIES(UGA_BurstFire)
	VORN_PROPERTY(Damage);
	VORN_PROPERTY(AttackDamageFraction);
	VORN_PROPERTY(ConeRange);
	VORN_PROPERTY(ConeHalfAngle);
	VORN_PROPERTY(TracerCount);
VORN_END_PROPERTIES()

namespace
{
	// Shots fly at chest height.
	constexpr double ShotHeight = 30.0;
	// Spread shots wander this many degrees either way.
	constexpr float JitterDegrees = 4.f;
	// Candidates are searched a little beyond the cone so large bodies at its edge are found.
	constexpr float SearchMargin = 100.f;
	// Stands in for the attack value when no unit is given, so the description can still show a
	// total.
	constexpr float DamageWithoutCaster = 55.f;
	const FName Label("Fuzil em Rajada");

	// Rotates X and Y by Degrees and drops any height: (1, 0) turned by 90 becomes (0, 1).
	FVector TurnAboutVertical(const FVector& Direction, double Degrees)
	{
		const double Radians = Degrees * FMath::Pi / 180.0;
		const double C = std::cos(Radians), S = std::sin(Radians);
		return FVector(Direction.X * C - Direction.Y * S, Direction.X * S + Direction.Y * C, 0.0);
	}
}

UGA_BurstFire::UGA_BurstFire()
{
	DisplayName = "Fuzil em Rajada";
	Targeting = EVornTargeting::Point;
	MaxLevel = 4;
	// Limits where the player may aim, not how far the burst reaches: the aimed point only gives a
	// direction, and GetConeLength sets the reach.
	CastRange = {480.f, 480.f, 480.f, 480.f};
	EnergyCost = {20.f, 20.f, 20.f, 20.f};
	Cooldown = {8.f, 8.f, 8.f, 8.f};
	CastPoint = 0.6f;
	bDirectional = true;
	bTelegraphCast = true;
	BotUse = EVornBotAbilityUse::Offensive;
}

float UGA_BurstFire::GetConeLength(const AVornUnitBase* Caster) const
{
	const UVornGameSettings* Settings = UVornGameSettings::Get();
	// Without a caster there is no attack range to compare with, so only the global scale applies.
	if (!Caster) return Settings->CombatRangeScale * ConeRange;
	// With a scale of 1, ConeRange gives 320; an attack range of 400 and a tolerance of 20 would
	// raise that to 420.
	return std::max(Caster->GetCombatRangeScale() * ConeRange, Caster->GetAttackRange() + Settings->AttackRangeTolerance);
}

float UGA_BurstFire::GetBurstDamage(const AVornUnitBase* Caster, int32 Level) const
{
	const float Attack = Caster ? Caster->GetAttackDamage() : DamageWithoutCaster;
	// A level value of 120 and an attack of 80 give 200 at the default fraction of 1.
	return GetLevelValue(Damage, Level) + Attack * AttackDamageFraction;
}

FVornTelegraphShape UGA_BurstFire::GetTelegraphShape(const AVornUnitBase* Caster) const
{
	return FVornTelegraphShape{.Shape = 4, .Radius = GetConeLength(Caster), .HalfAngle = ConeHalfAngle};
}

void UGA_BurstFire::ActivateAbility(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
	const FGameplayAbilityActivationInfo ActivationInfo, const FGameplayEventData* /*TriggerEventData*/)
{
	AVornUnitBase* Caster = GetUnit();
	if (!Caster) return K2_CancelAbility();
	if (!CommitAbility(Handle, ActorInfo, ActivationInfo))
	{
		// The reaction to the telegraph has to be closed on this path too, since
		// FinishTelegraphReaction is reached only after a successful commit.
		Caster->CancelTelegraphReaction();
		return K2_CancelAbility();
	}
	const FVector Origin = Caster->GetActorLocation();
	FVector Aim = GetCastLocation();
	// A non-finite aim would spread NaN into every later position, so it is swapped for a zero
	// vector, which takes the facing fallback below.
	FVector Direction = VornAbilityGeometry::HorizontalDirection(std::isfinite(Aim.X) && std::isfinite(Aim.Y) ? Aim - Origin : FVector::ZeroVector);
	if (Direction.IsZero()) Direction = VornAbilityGeometry::HorizontalDirection(Caster->GetActorForwardVector());

	const FVornTelegraphShape Shape = GetTelegraphShape(Caster);
	const float Length = Shape.Radius;
	// Worked out once before any damage, so each target takes the same amount even if the caster's
	// attack changes during the loop.
	const float PerHit = GetBurstDamage(Caster, GetAbilityLevel());
	// Damage re-enters game code (deaths, reflection): hits are held weakly.
	TArray<TWeakObjectPtr<AVornUnitBase>> Hits;
	TArray<AVornUnitBase*> HitList;
	// The radius search only narrows the candidates, 420 units for a 320 cone; Contains then
	// decides, taking each body's collision radius into account.
	for (AVornUnitBase* Candidate : UVornEffectLibrary::FindUnitsInRadius(Caster, Origin, Length + SearchMargin, Caster,
			 EVornUnitFilter::Enemies, false, Caster->GetTeam()))
		if (Shape.Contains(Origin, Direction, Origin, Candidate->GetActorLocation(), Candidate->GetSimpleCollisionRadius()))
		{
			Hits.push_back(Candidate);
			// Raw pointers serve the tracers only and must not be used once damage has begun.
			HitList.push_back(Candidate);
		}

	// A TracerCount of zero or less still sends one tracer.
	const int32 Shots = std::max(TracerCount, 1);
	TArray<FVector> Ends;
	TArray<AVornUnitBase*> Targets;
	for (int32 Shot = 0; Shot < Shots; ++Shot)
	{
		// Tracers do not limit damage: with seven hits and five tracers, two units get no tracer
		// but are still damaged below.
		if (Shot < static_cast<int32>(HitList.size()))
		{
			Ends.push_back(HitList[Shot]->GetActorLocation() + FVector(0.0, 0.0, ShotHeight));
			Targets.push_back(HitList[Shot]);
			continue;
		}
		const float H = ConeHalfAngle;
		const float Jitter = -JitterDegrees + 2.f * JitterDegrees * FVornRand::Roll();
		// Each shot index owns an equal slice of the cone and aims at its middle. With five shots
		// and a half angle of 35 the middles are -28, -14, 0, 14 and 28 degrees, before jitter.
		// Slices whose index went to a hit stay unused.
		const double Theta = -H + 2.0 * H * (Shot + 0.5) / Shots + Jitter;
		const double Reach = Length * (0.85 + 0.15 * FVornRand::Roll());
		Ends.push_back(Origin + TurnAboutVertical(Direction, Theta) * Reach + FVector(0.0, 0.0, ShotHeight));
		Targets.push_back(nullptr);
	}
	Caster->SendAbilityVolley(EVornShotFX::Burst, Ends, Targets);

	// A unit destroyed by an earlier hit in this loop no longer resolves and is skipped.
	for (const TWeakObjectPtr<AVornUnitBase>& Weak : Hits)
		if (AVornUnitBase* Hit = Weak.Get())
			Hit->ReceiveDamage(FVornDamageInfo{.Amount = PerHit, .Type = EVornDamageType::Bullet, .Source = Caster, .Label = Label,
				.SourceSlot = GetSlotIndex(), .Origin = Origin});
	// The caster may have died to reflected damage: it is still a valid object this frame.
	TArray<AVornUnitBase*> Landed;
	for (const TWeakObjectPtr<AVornUnitBase>& Weak : Hits)
		if (AVornUnitBase* Hit = Weak.Get()) Landed.push_back(Hit);
	// The list was rebuilt after the damage, so it holds just the units that still resolve.
	Caster->FinishTelegraphReaction(Landed);
	VORN_LOG(LogVorn, Verbose, "Fuzil em Rajada de %s: %d alvo(s), %.0f de dano cada", Caster->GetName().c_str(), static_cast<int32>(Hits.size()), PerHit);
	K2_EndAbility();
}

FText UGA_BurstFire::GetDescription(const AVornUnitBase* Unit, int32 Level) const
{
	using namespace VornTextUtil;
	// The temporary strings live until the whole call ends, so their c_str pointers stay valid
	// while Printf reads them. The angle shown is the full opening, 70 degrees for a half angle of
	// 35.
	return Printf("Rajada num cone de %s a frente (%s graus): %s de dano em cada inimigo dentro (%s + %s%% do ataque). Preparo de %s s "
				  "com o cone no chao: quem ve pode sair. Nao acerta estruturas.",
		FormatNumber(GetConeLength(Unit)).c_str(), FormatNumber(ConeHalfAngle * 2.f).c_str(), FormatNumber(GetBurstDamage(Unit, Level)).c_str(),
		FormatNumber(GetLevelValue(Damage, Level)).c_str(), FormatNumber(AttackDamageFraction * 100.f).c_str(), FormatNumber(CastPoint).c_str());
}

FText UGA_BurstFire::GetLevelSummary() const
{
	using namespace VornTextUtil;
	return Printf("Dano %s + %s%% do ataque", FormatLevelValues(Damage, -1).c_str(), FormatNumber(AttackDamageFraction * 100.f).c_str());
}

FText UGA_BurstFire::GetUsageTip() const
{
	return "Aponte para onde os inimigos se juntam, ou logo depois da Investida, com o alvo atordoado. Pode errar.";
}
