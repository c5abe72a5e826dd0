// Cost of the ability system: applying and expiring timed effects, reading aggregated attributes, and a
// world frame of units that carry active effects.
#include "Engine/Abilities/AbilitySystemComponent.h"
#include "Engine/Abilities/AttributeSet.h"
#include "Engine/Abilities/GameplayEffect.h"
#include "Engine/Abilities/TargetTagsGameplayEffectComponent.h"
#include "Engine/Core/RandomStream.h"
#include "Engine/World/Actor.h"
#include "Engine/World/World.h"

#include <benchmark/benchmark.h>

// Measures four costs of the ability system on plain test units: applying and expiring timed
// effects, reading a modified attribute, writing its base, and ticking a world full of active
// effects. The effect classes configure themselves in their constructors through Setup, which
// leaves strength and length as named values. Apply fills in those values on a spec, so one class
// serves many strengths. Each benchmark builds its own FBenchWorld, which destroys its world when
// the benchmark returns.
VORN_DEFINE_GAMEPLAY_TAG_COMMENT("VornBenchmarks", TAG_Bench_Slowed, "Bench.State.Slowed", "Lenta")
VORN_DEFINE_GAMEPLAY_TAG_COMMENT("VornBenchmarks", TAG_Bench_Armored, "Bench.State.Armored", "Blindada")

namespace
{
	constexpr float FrameSeconds = 1.f / 30.f;
	// Setup and Apply must use the same two names: a value stored under another name would not
	// reach the effect's magnitude.
	const FName DurationName("Data.Duration");
	const FName MagnitudeName("Data.Magnitude");
}

class UBenchAttributeSet : public UAttributeSet
{
	VORN_CLASS(UBenchAttributeSet, UAttributeSet)

public:
	FGameplayAttributeData Health = 500.f;
	ATTRIBUTE_ACCESSORS(UBenchAttributeSet, Health)
	FGameplayAttributeData Armor = 2.f;
	ATTRIBUTE_ACCESSORS(UBenchAttributeSet, Armor)
	FGameplayAttributeData MoveSpeed = 300.f;
	ATTRIBUTE_ACCESSORS(UBenchAttributeSet, MoveSpeed)

	void PreAttributeChange(const FGameplayAttribute& Attribute, float& NewValue) override
	{
		// Only movement speed is clamped: 600 becomes 550 and 40 becomes 100. Health and armour
		// have no bounds here, so the heal over time may lift health past its starting 500.
		if (Attribute == GetMoveSpeedAttribute()) NewValue = std::max(100.f, std::min(NewValue, 550.f));
	}
};

class ABenchUnit : public AActor
{
	VORN_CLASS(ABenchUnit, AActor)

public:
	ABenchUnit()
	{
		AbilitySystem = CreateDefaultSubobject<UAbilitySystemComponent>("AbilitySystem");
		// Nothing here hands the set to the component; the only tie this constructor makes between
		// them is the unit, passed as the set's outer.
		Attributes = NewObject<UBenchAttributeSet>(this, nullptr, "Attributes");
	}
	UAbilitySystemComponent* AbilitySystem = nullptr;
	UBenchAttributeSet* Attributes = nullptr;
};

namespace
{
	FGameplayEffectModifierMagnitude SetByCaller(FName Name)
	{
		FSetByCallerFloat Value;
		Value.DataName = Name;
		return Value;
	}

	// Gives Effect one modifier, whose magnitude the caller supplies, and optionally a tag granted
	// to the target. It creates a default subobject, so it must be called from the effect's
	// constructor.
	void Setup(UGameplayEffect& Effect, EGameplayEffectDurationType Policy, const FGameplayAttribute& Attribute, EGameplayModOp::Type Op,
		const FGameplayTag& Tag)
	{
		Effect.DurationPolicy = Policy;
		// Infinite effects get no duration magnitude, so the seconds that Apply stores for them go
		// unused.
		if (Policy == EGameplayEffectDurationType::HasDuration) Effect.DurationMagnitude = SetByCaller(DurationName);
		FGameplayModifierInfo Modifier;
		Modifier.Attribute = Attribute;
		Modifier.ModifierOp = Op;
		Modifier.ModifierMagnitude = SetByCaller(MagnitudeName);
		Effect.Modifiers.push_back(Modifier);
		// Without a tag the effect needs no tag component. Steps meant for untagged effects too
		// must go above this return.
		if (!Tag.IsValid()) return;
		UTargetTagsGameplayEffectComponent* Tags = Effect.CreateDefaultSubobject<UTargetTagsGameplayEffectComponent>("TargetTags");
		FInheritedTagContainer Granted;
		Granted.AddTag(Tag);
		Tags->SetAndApplyTargetTagChanges(Granted);
		Effect.GEComponents.push_back(Tags);
	}
}

// A timed slow granting a tag, like the game's status effects.
class UGE_BenchSlow : public UGameplayEffect
{
	VORN_CLASS(UGE_BenchSlow, UGameplayEffect)

public:
	UGE_BenchSlow()
	{
		Setup(*this, EGameplayEffectDurationType::HasDuration, UBenchAttributeSet::GetMoveSpeedAttribute(), EGameplayModOp::MultiplyAdditive,
			TAG_Bench_Slowed);
	}
};

// A passive armour bonus, like item stats.
class UGE_BenchArmor : public UGameplayEffect
{
	VORN_CLASS(UGE_BenchArmor, UGameplayEffect)

public:
	UGE_BenchArmor()
	{
		Setup(*this, EGameplayEffectDurationType::Infinite, UBenchAttributeSet::GetArmorAttribute(), EGameplayModOp::AddBase, TAG_Bench_Armored);
	}
};

// A heal over time with a 1 s period.
class UGE_BenchRegen : public UGameplayEffect
{
	VORN_CLASS(UGE_BenchRegen, UGameplayEffect)

public:
	UGE_BenchRegen()
	{
		// The empty tag makes Setup stop before it creates a tag component.
		Setup(*this, EGameplayEffectDurationType::HasDuration, UBenchAttributeSet::GetHealthAttribute(), EGameplayModOp::AddBase, FGameplayTag());
		// A period makes the modifier run once a second, about every 30 frames at this frame
		// length, instead of shaping the current value all the time.
		Period = 1.f;
		// The first heal comes one full period after application, so applying the effect changes
		// no health.
		bExecutePeriodicEffectOnApplication = false;
	}
};

VORN_IMPLEMENT_CLASS(UBenchAttributeSet)
VORN_IMPLEMENT_CLASS(ABenchUnit)
VORN_IMPLEMENT_CLASS(UGE_BenchSlow)
VORN_IMPLEMENT_CLASS(UGE_BenchArmor)
VORN_IMPLEMENT_CLASS(UGE_BenchRegen)

namespace
{
	struct FBenchWorld
	{
		UWorld* World = nullptr;
		TArray<ABenchUnit*> Units;

		explicit FBenchWorld(int32 UnitCount)
		{
			World = UWorld::CreateWorld(EWorldType::Game, nullptr, "AbilityBenchmarkWorld");
			// Play begins before the units are spawned, so they enter a world that is already
			// running.
			World->BeginPlay();
			for (int32 I = 0; I < UnitCount; ++I) Units.push_back(World->SpawnActor<ABenchUnit>(ABenchUnit::StaticClass()));
		}
		~FBenchWorld() { World->DestroyWorld(); }
	};

	// The target makes the spec and applies it to itself, so source and target are the same unit.
	// Both named values are set whatever the effect's policy.
	FActiveGameplayEffectHandle Apply(UAbilitySystemComponent* Target, UClass* EffectClass, float Seconds, float Magnitude)
	{
		FGameplayEffectSpecHandle Spec = Target->MakeOutgoingSpec(EffectClass, 1.f, FGameplayEffectContextHandle());
		Spec.Data->SetSetByCallerMagnitude(DurationName, Seconds);
		Spec.Data->SetSetByCallerMagnitude(MagnitudeName, Magnitude);
		return Target->ApplyGameplayEffectSpecToSelf(*Spec.Data);
	}

	// 10,000 timed slows (0.5 to 5 s) spread over 300 units, then frames until every one has expired.
	void BM_ApplyAndExpireTimedEffects(benchmark::State& State)
	{
		FBenchWorld Bench(300);
		FRandomStream Random(7);
		constexpr int32 EffectCount = 10000;
		for (auto _ : State)
		{
			// The effects go round the units in turn: 10,000 over 300 gives units 0 to 99 34
			// effects each and the others 33.
			for (int32 I = 0; I < EffectCount; ++I)
				Apply(Bench.Units[static_cast<size_t>(I) % Bench.Units.size()]->AbilitySystem, UGE_BenchSlow::StaticClass(),
					Random.FRandRange(0.5f, 5.f), Random.FRandRange(0.6f, 0.9f));
			// 152 frames of 1/30 s make about 5.07 s, just past the longest duration of 5 s. The
			// two extra frames absorb rounding, and the next iteration starts without leftovers.
			for (int32 Frame = 0; Frame < 5 * 30 + 2; ++Frame) Bench.World->Tick(FrameSeconds);
			// Unit 0 is checked as a sample; it is among those that received 34 effects.
			if (Bench.Units[0]->AbilitySystem->GetNumActiveGameplayEffects() != 0) State.SkipWithError("effects outlived their duration");
		}
		// The rate is per effect, but the time behind it also covers the 152 world frames.
		State.SetItemsProcessed(State.iterations() * EffectCount);
	}
	BENCHMARK(BM_ApplyAndExpireTimedEffects)->Unit(benchmark::kMillisecond);

	// Reading a current value that five active modifiers shape.
	void BM_ReadAggregatedAttribute(benchmark::State& State)
	{
		FBenchWorld Bench(1);
		UAbilitySystemComponent* Component = Bench.Units[0]->AbilitySystem;
		// The multipliers are 0.9, 0.95, 1.0, 1.05 and 1.1. The world is never ticked here, so
		// none of the effects can run out during the measurement.
		for (int32 I = 0; I < 5; ++I) Apply(Component, UGE_BenchSlow::StaticClass(), 1000.f, 0.9f + 0.05f * static_cast<float>(I));
		const FGameplayAttribute Attribute = UBenchAttributeSet::GetMoveSpeedAttribute();
		for (auto _ : State) benchmark::DoNotOptimize(Component->GetNumericAttribute(Attribute));
		State.SetItemsProcessed(State.iterations());
	}
	BENCHMARK(BM_ReadAggregatedAttribute);

	// Writing the base under five active modifiers: the current value is re-aggregated and clamped.
	void BM_SetBaseOfAggregatedAttribute(benchmark::State& State)
	{
		FBenchWorld Bench(1);
		UAbilitySystemComponent* Component = Bench.Units[0]->AbilitySystem;
		for (int32 I = 0; I < 5; ++I) Apply(Component, UGE_BenchSlow::StaticClass(), 1000.f, 0.9f + 0.05f * static_cast<float>(I));
		const FGameplayAttribute Attribute = UBenchAttributeSet::GetMoveSpeedAttribute();
		float Base = 300.f;
		for (auto _ : State)
		{
			// Alternating 310 and 300 makes each write a real change, starting with 310, so no
			// write repeats the value already stored.
			Base = Base == 300.f ? 310.f : 300.f;
			Component->SetNumericAttributeBase(Attribute, Base);
		}
		benchmark::DoNotOptimize(Component->GetNumericAttribute(Attribute));
		State.SetItemsProcessed(State.iterations());
	}
	BENCHMARK(BM_SetBaseOfAggregatedAttribute);

	// One frame of 300 units with 5 active effects each: 2 long slows, 2 passives and a heal over time.
	void BM_FrameOf300UnitsWith5Effects(benchmark::State& State)
	{
		FBenchWorld Bench(300);
		for (ABenchUnit* Unit : Bench.Units)
		{
			// A million seconds is about 30 million frames of 1/30 s, so the timed effects outlast
			// the run and the load stays the same.
			Apply(Unit->AbilitySystem, UGE_BenchSlow::StaticClass(), 1e6f, 0.8f);
			Apply(Unit->AbilitySystem, UGE_BenchSlow::StaticClass(), 1e6f, 1.1f);
			// The duration of 0 has no effect, because this effect is infinite.
			Apply(Unit->AbilitySystem, UGE_BenchArmor::StaticClass(), 0.f, 3.f);
			Apply(Unit->AbilitySystem, UGE_BenchArmor::StaticClass(), 0.f, 2.f);
			// All heals are applied before the first tick, so their periods run in step: about one
			// frame in 30 carries the heals of all 300 units, and the reported time averages over
			// that.
			Apply(Unit->AbilitySystem, UGE_BenchRegen::StaticClass(), 1e6f, 1.f);
		}
		for (auto _ : State) Bench.World->Tick(FrameSeconds);
		// Confirms after the run that the load was the intended one; a lost effect would make the
		// frame look cheaper.
		if (Bench.Units[0]->AbilitySystem->GetNumActiveGameplayEffects() != 5) State.SkipWithError("expected 5 active effects a unit");
		State.SetItemsProcessed(State.iterations() * static_cast<int64>(Bench.Units.size()));
	}
	BENCHMARK(BM_FrameOf300UnitsWith5Effects)->Unit(benchmark::kMicrosecond);
}

BENCHMARK_MAIN();
