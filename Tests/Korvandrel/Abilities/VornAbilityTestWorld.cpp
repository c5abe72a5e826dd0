/*
 * Builds a fresh world with one ready unit for each test and offers helpers to spawn units, move
 * the clock and apply effects. The attribute set's two hooks are static and so shared by the whole
 * process; SetUp swaps them for versions that answer from test units and log damage, and TearDown
 * puts the old ones back.
 */
#include "VornAbilityTestWorld.h"

#include "Korvandrel/Abilities/VornAbilityTypes.h"

VORN_IMPLEMENT_CLASS(AVornAbilityTestUnit)

AVornAbilityTestUnit::AVornAbilityTestUnit()
{
	AbilitySystem = CreateDefaultSubobject<UVornAbilitySystemComponent>("AbilitySystem");
	Attributes = NewObject<UVornAttributeSet>(this, nullptr, "Attributes");
}

void FVornAbilityTestWorld::SetUp()
{
	SavedResolver = UVornAttributeSet::GetUnitKindResolver();
	SavedHandler = UVornAttributeSet::GetIncomingDamageHandler();
	// An actor that is not a test unit and a test unit with an empty Kind give the same answer.
	UVornAttributeSet::SetUnitKindResolver([](const AActor* Actor) -> std::optional<EVornUnitKind> {
		const AVornAbilityTestUnit* TestUnit = Cast<AVornAbilityTestUnit>(Actor);
		return TestUnit ? TestUnit->Kind : std::nullopt;
	});
	// The handler holds this fixture and reads World, so it must not outlive the test, and World
	// is cleared only after the world is destroyed.
	UVornAttributeSet::SetIncomingDamageHandler([this](AActor& Target, const FVornDamageInfo& Damage, AActor* SourceUnit) {
		DamageCalls.push_back({&Target, Damage, SourceUnit, World->GetTimeSeconds()});
	});

	World = UWorld::CreateWorld(EWorldType::Game);
	World->BeginPlay();
	Unit = SpawnUnit("Unit");
	ASC = Unit->AbilitySystem;
	Set = Unit->Attributes;
}

void FVornAbilityTestWorld::TearDown()
{
	World->DestroyWorld();
	World = nullptr;
	UVornAttributeSet::SetUnitKindResolver(SavedResolver);
	UVornAttributeSet::SetIncomingDamageHandler(SavedHandler);
}

AVornAbilityTestUnit* FVornAbilityTestWorld::SpawnUnit(const char* Name, std::optional<EVornUnitKind> Kind)
{
	FActorSpawnParameters Parameters;
	Parameters.Name = Name;
	AVornAbilityTestUnit* Spawned = World->SpawnActor<AVornAbilityTestUnit>(FTransform::Identity, Parameters);
	// Set after the spawn, so code that asks for the kind while spawning sees the default one.
	Spawned->Kind = Kind;
	return Spawned;
}

void FVornAbilityTestWorld::Advance(double Seconds, float FrameSeconds)
{
	const double End = World->GetTimeSeconds() + Seconds;
	// The last frame is cut to fit: 0.3 seconds at 0.125 run as 0.125, 0.125 and 0.05. The small
	// margin avoids an extra, almost empty tick caused by rounding.
	while (World->GetTimeSeconds() + 1e-9 < End)
		World->Tick(static_cast<float>(std::min<double>(FrameSeconds, End - World->GetTimeSeconds())));
}

FActiveGameplayEffectHandle FVornAbilityTestWorld::ApplyTimed(AVornAbilityTestUnit* Target, UClass* EffectClass, float Seconds, float Magnitude,
	AVornAbilityTestUnit* Source)
{
	UAbilitySystemComponent* Applier = Source ? Source->AbilitySystem : Target->AbilitySystem;
	FGameplayEffectContextHandle Context = Applier->MakeEffectContext();
	Context.AddInstigator(Source ? Source : Target, Source);
	FGameplayEffectSpecHandle Spec = Applier->MakeOutgoingSpec(EffectClass, 1.f, Context);
	Spec.Data->SetSetByCallerMagnitude(NAME_Data_Duration, Seconds);
	Spec.Data->SetSetByCallerMagnitude(NAME_Data_Magnitude, Magnitude);
	return Applier->ApplyGameplayEffectSpecToTarget(*Spec.Data, Target->AbilitySystem);
}

FActiveGameplayEffectHandle FVornAbilityTestWorld::ApplyToSelf(AVornAbilityTestUnit* Target, UClass* EffectClass,
	std::initializer_list<std::pair<FName, float>> Values)
{
	FGameplayEffectSpecHandle Spec = Target->AbilitySystem->MakeOutgoingSpec(EffectClass, 1.f, Target->AbilitySystem->MakeEffectContext());
	// The values have to be on the spec before it is applied in the next step.
	for (const auto& [Name, Value] : Values) Spec.Data->SetSetByCallerMagnitude(Name, Value);
	return Target->AbilitySystem->ApplyGameplayEffectSpecToSelf(*Spec.Data);
}
