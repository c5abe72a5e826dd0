/*
 * Supplies the tags, attribute set, actors, effects, abilities and world fixture that the
 * ability-system tests build on. Effects are set up entirely in their constructors, and most read
 * duration or magnitude by name from the spec, so an applier such as ApplyTimed must fill in those
 * values before applying. Executed modifiers arrive in the attribute set, which logs them and
 * turns incoming damage into lost Health. The abilities share the activation and ending code of
 * UGA_TestAbility and differ mainly in the flags, tags and effect classes they set. The fixture
 * creates a fresh world for each test and moves time forward by ticking it.
 */
#include "AbilitySystemTestTypes.h"

#include "Engine/Abilities/TargetTagsGameplayEffectComponent.h"

// Each definition matches an extern declaration in the header. The dotted name also creates the
// parents, so ASTest.State counts every state tag below it.
VORN_DEFINE_GAMEPLAY_TAG_COMMENT("VornEngineTests", TAG_ASTest_Slowed, "ASTest.State.Slowed", "Lenta")
VORN_DEFINE_GAMEPLAY_TAG_COMMENT("VornEngineTests", TAG_ASTest_Stunned, "ASTest.State.Stunned", "Atordoada")
VORN_DEFINE_GAMEPLAY_TAG_COMMENT("VornEngineTests", TAG_ASTest_Silenced, "ASTest.State.Silenced", "Silenciada")
VORN_DEFINE_GAMEPLAY_TAG_COMMENT("VornEngineTests", TAG_ASTest_Burning, "ASTest.State.Burning", "Queimando")
VORN_DEFINE_GAMEPLAY_TAG_COMMENT("VornEngineTests", TAG_ASTest_CarryingIntel, "ASTest.State.Carrying.Intel", "Carregando a maleta")
VORN_DEFINE_GAMEPLAY_TAG_COMMENT("VornEngineTests", TAG_ASTest_CooldownQ, "ASTest.Cooldown.Ability.Q", "Recarga do Q")
VORN_DEFINE_GAMEPLAY_TAG_COMMENT("VornEngineTests", TAG_ASTest_CooldownW, "ASTest.Cooldown.Ability.W", "Recarga do W")
VORN_DEFINE_GAMEPLAY_TAG_COMMENT("VornEngineTests", TAG_ASTest_Channeled, "ASTest.Ability.Channeled", "Habilidade canalizada")
VORN_DEFINE_GAMEPLAY_TAG_COMMENT("VornEngineTests", TAG_ASTest_Channeling, "ASTest.State.Channeling", "Canalizando")

VORN_IMPLEMENT_CLASS(UAbilityTestAttributeSet)
VORN_IMPLEMENT_CLASS(AAbilityTestActor)
VORN_IMPLEMENT_CLASS(AAbilityTestPlainActor)
VORN_IMPLEMENT_CLASS(UGE_TestSlow)
VORN_IMPLEMENT_CLASS(UGE_TestSlowRefresh)
VORN_IMPLEMENT_CLASS(UGE_TestArmorPassive)
VORN_IMPLEMENT_CLASS(UGE_TestFlatSpeed)
VORN_IMPLEMENT_CLASS(UGE_TestInstantHealth)
VORN_IMPLEMENT_CLASS(UGE_TestBurn)
VORN_IMPLEMENT_CLASS(UGE_TestBurnResetPeriod)
VORN_IMPLEMENT_CLASS(UGE_TestHealOnApplication)
VORN_IMPLEMENT_CLASS(UGE_TestCooldown)
VORN_IMPLEMENT_CLASS(UGE_TestStun)
VORN_IMPLEMENT_CLASS(UGE_TestCost)
VORN_IMPLEMENT_CLASS(UGA_TestAbility)
VORN_IMPLEMENT_CLASS(UGA_TestSlotCooldownAbility)
VORN_IMPLEMENT_CLASS(UGA_TestChannelAbility)
VORN_IMPLEMENT_CLASS(UGA_TestInterruptAbility)
VORN_IMPLEMENT_CLASS(UGA_TestCostAbility)

// ---- Attribute set --------------------------------------------------------------------------------------

void UAbilityTestAttributeSet::PreAttributeChange(const FGameplayAttribute& Attribute, float& NewValue)
{
	// NewValue is changed in place before it is stored: with MaxHealth 100, a value of 130 becomes
	// 100 and -20 becomes 0.
	if (Attribute == GetHealthAttribute()) NewValue = std::max(0.f, std::min(NewValue, GetMaxHealth()));
}

void UAbilityTestAttributeSet::PostGameplayEffectExecute(const FGameplayEffectModCallbackData& Data)
{
	FExecution Execution;
	Execution.Attribute = Data.EvaluatedData.Attribute.GetName();
	Execution.Magnitude = Data.EvaluatedData.Magnitude;
	// Read before the damage branch resets the attribute, so for IncomingDamage this records the
	// value just written and not 0.
	Execution.BaseAfter = Data.Target.GetNumericAttributeBase(Data.EvaluatedData.Attribute);
	Execution.Instigator = Data.EffectSpec.GetContext().GetInstigator();
	Execution.EffectName = Data.EffectSpec.GetEffectName();
	Execution.WorldTime = Data.Target.GetWorldTimeSeconds();
	Executions.push_back(Execution);

	// A burn tick of 10 shows the path: the effect writes 10 to IncomingDamage, the value is read
	// and reset, 10 goes into DamageTaken, and Health falls from 100 to 90.
	if (Data.EvaluatedData.Attribute == GetIncomingDamageAttribute())
	{
		const float Damage = GetIncomingDamage();
		// The reset comes before the early return and before Health changes. Without it the next
		// tick of 10 would add to the old 10 and deal 20.
		SetIncomingDamage(0.f);
		// Zero or negative damage neither heals nor enters DamageTaken, though Executions already
		// holds it.
		if (Damage <= 0.f) return;
		DamageTaken.push_back(Damage);
		SetHealth(GetHealth() - Damage);
	}
}

// ---- Actors ---------------------------------------------------------------------------------------------

AAbilityTestActor::AAbilityTestActor()
{
	AbilitySystem = CreateDefaultSubobject<UAbilitySystemComponent>("AbilitySystem");
	// The set is created with the actor as its outer and is not handed to the component here.
	Attributes = NewObject<UAbilityTestAttributeSet>(this, nullptr, "Attributes");
}

AAbilityTestPlainActor::AAbilityTestPlainActor()
{
	AbilitySystem = CreateDefaultSubobject<UAbilitySystemComponent>("AbilitySystem");
}

// ---- Effects --------------------------------------------------------------------------------------------

namespace
{
	// Wraps a name as a magnitude that is looked up in the spec at application, so one effect
	// class serves many values.
	FGameplayEffectModifierMagnitude SetByCaller(FName Name)
	{
		FSetByCallerFloat Value;
		Value.DataName = Name;
		return FGameplayEffectModifierMagnitude(Value);
	}

	// Appends to the modifiers the effect already has, so a derived constructor that calls it
	// again adds a second modifier and does not replace the first.
	void AddModifier(UGameplayEffect& Effect, const FGameplayAttribute& Attribute, EGameplayModOp::Type Op, const FGameplayEffectModifierMagnitude& Magnitude)
	{
		FGameplayModifierInfo Info;
		Info.Attribute = Attribute;
		Info.ModifierOp = Op;
		Info.ModifierMagnitude = Magnitude;
		Effect.Modifiers.push_back(Info);
	}

	void GrantTag(UGameplayEffect& Effect, const FGameplayTag& Tag)
	{
		// The way the game's effects do it: a "TargetTags" component appended to the components.
		UTargetTagsGameplayEffectComponent* Component = Effect.CreateDefaultSubobject<UTargetTagsGameplayEffectComponent>("TargetTags");
		FInheritedTagContainer Tags;
		Tags.AddTag(Tag);
		Component->SetAndApplyTargetTagChanges(Tags);
		Effect.GEComponents.push_back(Component);
	}

	// Only UGE_TestCooldown passes a different name, so its spec needs Data.Cooldown; the
	// Data.Duration that ApplyTimed sets would not reach it.
	void MakeTimed(UGameplayEffect& Effect, FName DurationName = AbilityTestNames::Duration)
	{
		Effect.DurationPolicy = EGameplayEffectDurationType::HasDuration;
		Effect.DurationMagnitude = SetByCaller(DurationName);
	}

	// With a limit of 1, a repeat refreshes the running effect instead of adding another: a 5 s
	// effect applied again after 3 s ends at 8 s. Callers may override single policies, but only
	// after this call.
	void MakeRefreshStacking(UGameplayEffect& Effect)
	{
		Effect.StackingType = EGameplayEffectStackingType::AggregateByTarget;
		Effect.StackLimitCount = 1;
		Effect.StackDurationRefreshPolicy = EGameplayEffectStackingDurationPolicy::RefreshOnSuccessfulApplication;
		Effect.StackPeriodResetPolicy = EGameplayEffectStackingPeriodPolicy::ResetOnSuccessfulApplication;
	}
}

UGE_TestSlow::UGE_TestSlow()
{
	MakeTimed(*this);
	GrantTag(*this, TAG_ASTest_Slowed);
	// The magnitude is a factor: on its own, 0.5 takes the MoveSpeed of 300 to 150.
	AddModifier(*this, UAbilityTestAttributeSet::GetMoveSpeedAttribute(), EGameplayModOp::MultiplyAdditive, SetByCaller(AbilityTestNames::Magnitude));
}

UGE_TestSlowRefresh::UGE_TestSlowRefresh()
{
	// The base constructor has already set the duration, tag and modifier, so only stacking is
	// added; repeating those steps would double the modifier.
	MakeRefreshStacking(*this);
}

UGE_TestArmorPassive::UGE_TestArmorPassive()
{
	DurationPolicy = EGameplayEffectDurationType::Infinite;
	AddModifier(*this, UAbilityTestAttributeSet::GetArmorAttribute(), EGameplayModOp::AddBase, SetByCaller(AbilityTestNames::Magnitude));
}

UGE_TestFlatSpeed::UGE_TestFlatSpeed()
{
	DurationPolicy = EGameplayEffectDurationType::Infinite;
	// A fixed amount needs nothing from the spec. Alone it raises MoveSpeed from 300 to 350.
	AddModifier(*this, UAbilityTestAttributeSet::GetMoveSpeedAttribute(), EGameplayModOp::AddBase, FScalableFloat(50.f));
}

UGE_TestInstantHealth::UGE_TestInstantHealth()
{
	// DurationPolicy is left at its default, which makes the effect instant: it changes the base
	// value and leaves no active effect to remove.
	AddModifier(*this, UAbilityTestAttributeSet::GetHealthAttribute(), EGameplayModOp::AddBase, SetByCaller(AbilityTestNames::Magnitude));
}

UGE_TestBurn::UGE_TestBurn()
{
	MakeTimed(*this);
	Period = 1.f;
	// The first damage lands a full second after application, not at once.
	bExecutePeriodicEffectOnApplication = false;
	MakeRefreshStacking(*this);
	// Must follow MakeRefreshStacking, which sets the opposite policy. A burn applied again at 0.5
	// s still ticks at 1 s.
	StackPeriodResetPolicy = EGameplayEffectStackingPeriodPolicy::NeverReset;
	GrantTag(*this, TAG_ASTest_Burning);
	AddModifier(*this, UAbilityTestAttributeSet::GetIncomingDamageAttribute(), EGameplayModOp::AddBase, SetByCaller(AbilityTestNames::Magnitude));
}

UGE_TestBurnResetPeriod::UGE_TestBurnResetPeriod()
{
	// Runs after the burn's own constructor and so wins over its NeverReset: applied again at 0.5
	// s, the next tick moves to 1.5 s.
	StackPeriodResetPolicy = EGameplayEffectStackingPeriodPolicy::ResetOnSuccessfulApplication;
}

UGE_TestHealOnApplication::UGE_TestHealOnApplication()
{
	MakeTimed(*this);
	Period = 1.f;
	// Heals at the moment of application and then after each second.
	bExecutePeriodicEffectOnApplication = true;
	AddModifier(*this, UAbilityTestAttributeSet::GetHealthAttribute(), EGameplayModOp::AddBase, SetByCaller(AbilityTestNames::Magnitude));
}

UGE_TestCooldown::UGE_TestCooldown()
{
	MakeTimed(*this, AbilityTestNames::Cooldown);
}

UGE_TestStun::UGE_TestStun()
{
	MakeTimed(*this);
	// The stun has no modifiers; it acts through its tag, which UGA_TestAbility lists among its
	// blocking tags.
	GrantTag(*this, TAG_ASTest_Stunned);
}

UGE_TestCost::UGE_TestCost()
{
	// From 100 Energy, three payments leave 70, 40 and 10, and 10 is too little for a fourth.
	AddModifier(*this, UAbilityTestAttributeSet::GetEnergyAttribute(), EGameplayModOp::AddBase, FScalableFloat(-30.f));
}

// ---- Abilities ------------------------------------------------------------------------------------------

UGA_TestAbility::UGA_TestAbility()
{
	// One instance per actor keeps its counters from one activation to the next, which lets tests
	// read them afterwards.
	InstancingPolicy = EGameplayAbilityInstancingPolicy::InstancedPerActor;
	ActivationBlockedTags.AddTag(TAG_ASTest_Stunned);
}

void UGA_TestAbility::ActivateAbility(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
	const FGameplayAbilityActivationInfo ActivationInfo, const FGameplayEventData* /*TriggerEventData*/)
{
	// Counted before the commit, so an activation that cannot pay or is cooling down at commit is
	// still included.
	++ActivationCount;
	if (bCommitOnActivate)
	{
		bLastCommitSucceeded = CommitAbility(Handle, ActorInfo, ActivationInfo);
		if (!bLastCommitSucceeded)
		{
			// The return keeps the ability from being ended a second time below when
			// bEndOnActivate is also set.
			EndAbility(Handle, ActorInfo, ActivationInfo, true, true);
			return;
		}
	}
	// With the flag off, the ability stays active until something else ends or cancels it.
	if (bEndOnActivate) EndAbility(Handle, ActorInfo, ActivationInfo, true, false);
}

void UGA_TestAbility::EndAbility(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
	const FGameplayAbilityActivationInfo ActivationInfo, bool bReplicateEndAbility, bool bWasCancelled)
{
	// Must be tested before the base call, which ends the activity. Ending an ability that is not
	// active reaches the base class but is not counted.
	if (IsActive())
	{
		++EndCount;
		bLastEndWasCancelled = bWasCancelled;
	}
	Super::EndAbility(Handle, ActorInfo, ActivationInfo, bReplicateEndAbility, bWasCancelled);
}

UGA_TestSlotCooldownAbility::UGA_TestSlotCooldownAbility()
{
	CooldownGameplayEffectClass = UGE_TestCooldown::StaticClass();
	bCommitOnActivate = true;
	bEndOnActivate = true;
}

FGameplayTag UGA_TestSlotCooldownAbility::SlotTag() const
{
	const FGameplayAbilitySpec* Spec = GetCurrentAbilitySpec();
	// Only input id 1 gives W. Everything else gives Q, including id 3 or a missing spec.
	return Spec && Spec->InputID == 1 ? TAG_ASTest_CooldownW.GetTag() : TAG_ASTest_CooldownQ.GetTag();
}

const FGameplayTagContainer* UGA_TestSlotCooldownAbility::GetCooldownTags() const
{
	// The container is reused between calls, so a tag from an earlier call would linger without
	// the reset. The returned pointer refers to this member, and the next call rewrites what it
	// shows.
	TempCooldownTags.Reset();
	if (const FGameplayTagContainer* Own = Super::GetCooldownTags()) TempCooldownTags.AppendTags(*Own);
	// ApplyCooldown grants this same SlotTag, which is how the cooldown check finds the running
	// effect.
	TempCooldownTags.AddTag(SlotTag());
	return &TempCooldownTags;
}

void UGA_TestSlotCooldownAbility::ApplyCooldown(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
	const FGameplayAbilityActivationInfo ActivationInfo) const
{
	FGameplayEffectSpecHandle Spec = MakeOutgoingGameplayEffectSpec(Handle, ActorInfo, ActivationInfo, CooldownGameplayEffectClass,
		static_cast<float>(GetAbilityLevel(Handle, ActorInfo)));
	if (!Spec.IsValid()) return;
	// The tag goes on this one spec and not on the effect class, so both slots can share
	// UGE_TestCooldown without blocking each other. Tag and duration must be set before the spec
	// is applied.
	Spec.Data->DynamicGrantedTags.AddTag(SlotTag());
	Spec.Data->SetSetByCallerMagnitude(AbilityTestNames::Cooldown, CooldownSeconds);
	ApplyGameplayEffectSpecToOwner(Handle, ActorInfo, ActivationInfo, Spec);
}

UGA_TestChannelAbility::UGA_TestChannelAbility()
{
	AbilityTags.AddTag(TAG_ASTest_Channeled);
	ActivationOwnedTags.AddTag(TAG_ASTest_Channeling);
}

UGA_TestInterruptAbility::UGA_TestInterruptAbility()
{
	NetExecutionPolicy = EGameplayAbilityNetExecutionPolicy::ServerOnly;
	NetSecurityPolicy = EGameplayAbilityNetSecurityPolicy::ServerOnly;
	// Matches the tag UGA_TestChannelAbility puts in its AbilityTags, not the Channeling state tag
	// it owns while active.
	CancelAbilitiesWithTag.AddTag(TAG_ASTest_Channeled);
	bEndOnActivate = true;
}

UGA_TestCostAbility::UGA_TestCostAbility()
{
	CostGameplayEffectClass = UGE_TestCost::StaticClass();
	bCommitOnActivate = true;
	bEndOnActivate = true;
}

// ---- Fixture --------------------------------------------------------------------------------------------

void FAbilitySystemTestBase::SetUp()
{
	World = UWorld::CreateWorld(EWorldType::Game);
	// Play begins before the unit is spawned, so the unit enters a world that is already running.
	World->BeginPlay();
	Unit = SpawnUnit("Unit");
	ASC = Unit->AbilitySystem;
	Set = Unit->Attributes;
}

void FAbilitySystemTestBase::TearDown()
{
	// Unit, ASC and Set live in this world and must not be used past this point.
	World->DestroyWorld();
	World = nullptr;
}

AAbilityTestActor* FAbilitySystemTestBase::SpawnUnit(const char* Name)
{
	FActorSpawnParameters Parameters;
	Parameters.Name = Name;
	return World->SpawnActor<AAbilityTestActor>(FTransform::Identity, Parameters);
}

void FAbilitySystemTestBase::Advance(double Seconds, float FrameSeconds)
{
	// The end is fixed once and the last frame is cut to fit: 0.3 s in frames of 0.125 runs 0.125,
	// 0.125 and 0.05. The 1e-9 margin avoids an extra tiny frame from rounding.
	const double End = World->GetTimeSeconds() + Seconds;
	while (World->GetTimeSeconds() + 1e-9 < End)
		World->Tick(static_cast<float>(std::min<double>(FrameSeconds, End - World->GetTimeSeconds())));
}

FActiveGameplayEffectHandle FAbilitySystemTestBase::ApplyTimed(UAbilitySystemComponent* Target, UClass* EffectClass, float Seconds,
	float Magnitude, AActor* Instigator)
{
	FGameplayEffectContextHandle Context = Target->MakeEffectContext();
	if (Instigator) Context.AddInstigator(Instigator, Instigator);
	FGameplayEffectSpecHandle Spec = Target->MakeOutgoingSpec(EffectClass, 1.f, Context);
	// Both values are set whatever the effect reads; a stun, for one, ignores the magnitude.
	Spec.Data->SetSetByCallerMagnitude(AbilityTestNames::Duration, Seconds);
	Spec.Data->SetSetByCallerMagnitude(AbilityTestNames::Magnitude, Magnitude);
	return Target->ApplyGameplayEffectSpecToSelf(*Spec.Data);
}
