#pragma once
// The base of every unit of a match: commanders, squad soldiers, creeps, drones, structures, the command
// post and bunker gunners. All gameplay state changes on the server; clients receive it by replication
// and only present it.
//
// The class is one room per concern (VornUnitBaseHelpers.h holds the small questions they share):
//   VornUnitBase.cpp          construction, replication, relevancy, begin play, queries
//   VornUnitBaseStats.cpp     stats, levels, ability slots, cast entry, healing, regeneration, auras
//   VornUnitBaseDamage.cpp    the damage entry point, assists, call for help, reflection, hit reports
//   VornUnitBaseDeath.cpp     death blow, death sequence, revive
//   VornUnitBaseRecap.cpp     combat texts and the commander death recap
//   VornUnitBaseTick.cpp      the frame: periodic checks, attack phases, turning
//   VornUnitBaseCombat.cpp    basic attack entry and shot, target choice and attack range
//   VornUnitBaseFX.cpp        combat broadcasts and shot effects
//   VornUnitBaseTelegraph.cpp cast telegraphs and their reaction statistics
//   VornUnitBaseLook.cpp      team colours, life-state looks, damage fires, body building
//   VornUnitBaseCorpse.cpp    the fall, ragdoll, dropped weapon, corpse and building destruction
//   VornUnitBaseBlood.cpp     blood mists, sprays, pools and drops
//   VornUnitBaseMovement.cpp  walk speed, terrain, water sinking and ripple, turn statistics
#include "Engine/Abilities/AbilitySystemInterface.h"
#include "Engine/Abilities/GameplayTags.h"
#include "Engine/Framework/Character.h"
#include "Engine/Net/RemoteFunction.h"
#include "Engine/Object/MulticastDelegate.h"
#include "Korvandrel/Units/VornUnitTypes.h"
#include "Korvandrel/VornTypes.h"

class AVornPlayerController;
class AVornPlayerState;
class UAnimSequence;
class UMaterialInstanceDynamic;
class UMaterialInterface;
class UMeshComponent;
class UStaticMesh;
class UStaticMeshComponent;
class UVornAbilitySystemComponent;
class UVornAttributeSet;
class UVornPhysicalMaterial;
class UVornGameplayAbility;
class UVornHandIKInstance;
class UVornInventoryComponent;
class UVornOrderComponent;
class UVornStatusFXComponent;
class UVornVisionComponent;
class UVornVisionSubsystem;
struct FGameplayAbilitySpec;
struct FOnAttributeChangeData;

using FVornUnitDiedSignature = TMulticastDelegate<void(AVornUnitBase* Victim, AVornUnitBase* Killer)>;
using FVornUnitDamagedSignature = TMulticastDelegate<void(AVornUnitBase* Unit, float Damage, EVornDamageType Type)>;

class AVornUnitBase : public ACharacter, public IAbilitySystemInterface
{
	VORN_CLASS(AVornUnitBase, ACharacter)

public:
	AVornUnitBase();
	~AVornUnitBase() override;

	// Ability slots 0 to 9 index Abilities; 10 and above the inventory slot plus 10.
	static constexpr int32 MaxOwnAbilitySlots = 10;
	static constexpr int32 FirstItemAbilitySlot = 10;

	// ---- Combat broadcasts (server to every client; the bodies only present) -------------------------
	VORN_RPC_MULTICAST_UNRELIABLE(AVornUnitBase, MulticastAttackWindupFX, (AVornUnitBase* Target))
	VORN_RPC_MULTICAST_UNRELIABLE(AVornUnitBase, MulticastAbilityVolley,
		(EVornShotFX Shot, const TArray<FVector>& Ends, const TArray<AVornUnitBase*>& Targets))
	VORN_RPC_MULTICAST_UNRELIABLE(AVornUnitBase, MulticastAttackFX,
		(FVector Start, FVector End, AVornUnitBase* Target, uint8 ShotFlags, EVornShotFX Shot))
	VORN_RPC_MULTICAST_RELIABLE(AVornUnitBase, MulticastTimedBadge, (EVornUnitBadge InBadge, float Seconds))
	VORN_RPC_MULTICAST_UNRELIABLE(AVornUnitBase, MulticastHitConfirmFX,
		(EVornShotFX Shot, uint8 Step, FVector From, AVornPlayerState* AttackerPlayer))
	VORN_RPC_MULTICAST_RELIABLE(AVornUnitBase, MulticastTelegraphResult, (uint8 VisibleHits))
	VORN_RPC_MULTICAST_RELIABLE(AVornUnitBase, MulticastCancelTelegraph, ())
	VORN_RPC_MULTICAST_RELIABLE(AVornUnitBase, MulticastCastTelegraph, (const FVornTelegraph& Telegraph))

public:
	// ---- The unit's own virtual operations (after the broadcasts above), base behaviour noted ----------
	// false: nothing refuses damage.
	virtual bool IsInvulnerable(const FVornDamageInfo& Info) const;
	virtual bool IsTargetable() const;
	// Has a working weapon.
	virtual bool CanAttack() const;
	// 1.0: no class-specific resistance.
	virtual float GetDamageTakenMultiplier(const FVornDamageInfo& Info) const;
	virtual void OnDeath(AVornUnitBase* Killer);
	// Run at begin play while the setting bLegacyBalance is on.
	virtual void ApplyLegacyBalance();
	virtual void OnAttackHit(AVornUnitBase* Target, float Damage);
	// The final damage of a basic attack; bCritical may be set.
	virtual float ModifyAttackDamage(AVornUnitBase* Target, float Damage, bool& bCritical);
	virtual bool TryPrecisionShot(AVornUnitBase* Target, bool bHindered);
	virtual void ResetPrecision();
	virtual void OnAttackTargetChanged(AVornUnitBase* Target);
	virtual EVornShotFX GetShotFX(const AVornUnitBase* Target) const;
	// The nearest preferred enemy within Radius.
	virtual AVornUnitBase* FindBestTarget(float Radius) const;
	virtual AVornUnitBase* FindReplacementTarget() const;
	virtual bool UsesNavigation() const;
	virtual float GetDigRate() const;
	virtual float GetTrenchHealthBonus() const;
	// The unit is alive.
	virtual bool CanBeSelectedBy(const AVornPlayerController* Player) const;
	// Alive and not a Structure or Ancient.
	virtual bool AcceptsOrders() const;
	virtual bool IsOrderJammed() const;
	// A point on the unit facing the shooter.
	virtual FVector GetShotImpactPoint(const FVector& ShooterPoint) const;
	// True when the unit consumed the impact presentation itself.
	virtual bool HandleShotImpactFX(const FVector& Point, const FVector& Direction);
	virtual FVector GetMuzzleLocation() const;
	virtual void OnWeaponFired(AVornUnitBase* Target);
	// Team colour of the placeholder, the ring and the body.
	virtual void ApplyTeamColors();
	// The dead or alive look.
	virtual void RefreshLifeStateVisuals();

	// ---- Content hooks (no native behaviour) -------------------------------------------------------------
	virtual void OnDamaged(float /*Damage*/, EVornDamageType /*Type*/) {}
	virtual void OnDeathFX() {}
	virtual void OnReviveFX() {}
	virtual void OnSelectionChanged(bool /*bNewSelected*/) {}
	virtual void OnAttackFX(const FVector& /*Start*/, const FVector& /*End*/, AVornUnitBase* /*Target*/) {}
	virtual void OnAttackWindupFX(AVornUnitBase* /*Target*/) {}

	// ---- Engine overrides ---------------------------------------------------------------------------------
	UAbilitySystemComponent* GetAbilitySystemComponent() const override;
	void BeginPlay() override;
	void Tick(float DeltaSeconds) override;
	void PossessedBy(AController* NewController) override;
	void GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const override;
	bool IsNetRelevantFor(const AActor* RealViewer, const AActor* ViewTarget, const FVector& SrcLocation) const override;
	UNetConnection* GetNetConnection() const override;
	void EndPlay(EEndPlayReason::Type EndPlayReason) override;

	// =====================================================================================================
	// Class data, construction, replication and relevancy
	// =====================================================================================================

	// Broadcast once by the death sequence.
	FVornUnitDiedSignature OnUnitDied;
	// Broadcast by every damage application that lowered health.
	FVornUnitDamagedSignature OnUnitDamaged;

	TObjectPtr<UVornAbilitySystemComponent> AbilitySystem;
	// Health, MaxHealth, HealthRegen, Energy, MaxEnergy, EnergyRegen, Armor, AttackDamage, AttackSpeed,
	// AttackRange, MoveSpeed, IncomingDamage.
	TObjectPtr<UVornAttributeSet> Attributes;
	TObjectPtr<UVornOrderComponent> OrderComponent;
	// None in the base; units that carry items create it.
	TObjectPtr<UVornInventoryComponent> InventoryComponent;
	TObjectPtr<UVornVisionComponent> VisionComponent;
	TObjectPtr<UStaticMeshComponent> WaterRipple;
	TObjectPtr<UMaterialInstanceDynamic> WaterRippleMID;
	// The engine's basic cylinder, shown until a body mesh exists.
	TObjectPtr<UStaticMeshComponent> PlaceholderMesh;
	// Flat cylinder under the unit, visible while selected.
	TObjectPtr<UStaticMeshComponent> SelectionRing;
	TObjectPtr<UMaterialInstanceDynamic> PlaceholderMaterial;
	TObjectPtr<UMaterialInstanceDynamic> SelectionRingMaterial;
	// Name for HUD, feed and logs.
	FString DisplayName;
	// Replicated.
	EVornTeam Team = EVornTeam::None;
	// Replicated.
	EVornUnitKind UnitKind = EVornUnitKind::LaneCreep;
	// What the unit's tick reads of it on every frame, kept together after the kind it reads first: the
	// record spans some seventy cache lines, and these fields, declared with the state each belongs to,
	// met a dozen of them on every unit on every frame. Among them are the marks of the tick's rare work
	// (water, blood, a thrown or dissolving body, a falling weapon), so that a unit with none to do reads
	// nothing else to learn it.
	// Replicated.
	bool bIsDead = false;
	// This machine hides the unit because the local team does not see it.
	bool bHiddenByFog = false;
	// The unit shows a skeletal body.
	bool bUsesSkeletalBody = false;
	bool bBloodDropAnchored = false;
	bool bWeaponFalling = false;
	bool bDissolving = false;
	// False only while the ability system is known to hold no tag, which most units are most of the time:
	// HasStateTag then answers without reaching the ability system (OnStateTagsChanged keeps it).
	bool bMayHoldStateTags = true;
	EVornAttackPhase AttackPhase = EVornAttackPhase::Idle;
	float AttackTimer = 0.f;
	float TerrainCheckTimer = 0.f;
	// Starts full so that the first tick runs the check.
	float VisionCheckTimer = 0.2f;
	// Time gathered toward the next step of regeneration.
	float RegenAccumulator = 0.f;
	float DissolveAmount = 0.f;
	// -1: no throw running.
	float CorpseThrowStartTime = -1.f;
	// Wanted and current sinking depth of the body into water.
	float WaterSinkTarget = 0.f;
	float WaterSink = 0.f;
	// 0..1.
	float RippleStrength = 0.f;
	// Enemy this unit was called to attack, until AggroExpiryTime.
	float AggroExpiryTime = 0.f;
	TWeakObjectPtr<AVornUnitBase> AggroTarget;
	// Balance values of the class.
	FVornUnitStats Stats;
	// The unit's own abilities; the index is the ability slot 0 to 9.
	TArray<TSubclassOf<UVornGameplayAbility>> Abilities;
	bool bHidePlaceholderWhenSkeletalMeshSet = true;
	FVornUnitVisuals Visuals;
	TArray<TObjectPtr<USkeletalMeshComponent>> AttachmentMeshes;
	TObjectPtr<UStaticMeshComponent> WeaponMeshComponent;
	TObjectPtr<UAnimSequence> IdleAnimation;
	TObjectPtr<UAnimSequence> WalkAnimation;
	TObjectPtr<UAnimSequence> RunAnimation;
	TObjectPtr<UAnimSequence> AimAnimation;
	TObjectPtr<UAnimSequence> FireAnimation;
	// Front, back, left, right.
	TArray<TObjectPtr<UAnimSequence>> DeathAnimations;
	TArray<TObjectPtr<UAnimSequence>> DeathFrontVariants;
	TObjectPtr<UVornHandIKInstance> SupportHandIK;
	TObjectPtr<UAnimSequence> DebugForcedAnimation;
	TObjectPtr<UStaticMesh> StaticModelMesh;
	TObjectPtr<UStaticMesh> StaticModelDestroyedMesh;
	// Seconds of server time; replicated.
	float DeathServerTime = 0.f;
	// How the unit died; replicated.
	FVornDeathBlow DeathBlow;
	// Seconds of server time; replicated.
	float LifeStartServerTime = 0.f;
	// Random look choices; replicated with the first update only.
	int32 VisualSeed = 0;
	// The player who owns the unit, none for creeps and structures; replicated.
	TObjectPtr<AVornPlayerState> OwningPlayerState;
	// Replicated; 1 to MaxLevel.
	int32 Level = 1;
	// Made at begin play on machines that render.
	TObjectPtr<UVornStatusFXComponent> StatusFX;

	// Run-time fields (not replicated).
	// Structures: the health fraction last pushed to the network.
	float CachedHealthFraction = -1.f;
	// Extra walk-speed factor (squad formation).
	float MoveSpeedScale = 1.f;
	// Custom-depth stencil value given by the outlines (0 none, 1..4 by relation, plus 8 while hovered) and
	// whether the last value applied to the meshes was above 0.
	int32 OutlineStencil = 0;
	bool bOutlineOn = false;
	bool bSelected = false;
	bool bSelectedByOwner = false;
	// Commanders, squad soldiers and bunker gunners: play the deploy glow when a life starts.
	bool bDeployFXOnSpawn = false;
	// A client that begins play with an already dead unit: seconds since the death.
	float DeathAgeAtBeginPlay = 0.f;
	// The order of the ability activation now running.
	FVornOrder CurrentCastOrder;
	int32 CastCount = 0;
	int32 LastCastSlot = -1;
	TMap<int32, int32> CastCountBySlot;

	// Queries.
	EVornTeam GetTeam() const { return Team; }
	EVornUnitKind GetUnitKind() const { return UnitKind; }
	int32 GetUnitLevel() const { return Level; }
	const FString& GetDisplayName() const { return DisplayName; }
	AVornPlayerState* GetOwningPlayerState() const;
	UVornOrderComponent* GetOrderComponent() const;
	UVornInventoryComponent* GetInventory() const;
	UVornVisionComponent* GetVision() const;
	int32 GetAbilityCount() const { return static_cast<int32>(Abilities.size()); }
	bool IsAlive() const { return !bIsDead; }
	// Structure or Ancient. In line: every unit's tick and sight check asks it several times.
	bool IsStructure() const { return UnitKind == EVornUnitKind::Structure || UnitKind == EVornUnitKind::Ancient; }
	bool IsCommander() const { return UnitKind == EVornUnitKind::Commander; }
	bool IsVisibleToLocalPlayer() const { return !bHiddenByFog; }
	// Other exists, is not this unit, and both share a team that is not None.
	bool IsAllyOf(const AVornUnitBase* Other) const;
	// Other exists, is not this unit, both teams are set and they differ.
	bool IsEnemyOf(const AVornUnitBase* Other) const;
	bool IsControlledBy(const AVornPlayerState* InPlayerState) const;
	// West and East ask the vision subsystem; every other side (or a world without it) sees everything.
	bool CanSee(const AVornUnitBase* Other) const;
	// False without a component or for an empty tag. The unit's own mark of an empty set answers in line,
	// without a call: sight, orders and the trench check ask it about a million times in a 300-unit fight.
	bool HasStateTag(FGameplayTag Tag) const { return bMayHoldStateTags && HasHeldStateTag(Tag); }
	bool IsStunned() const;
	bool IsSilenced() const;
	bool IsRooted() const;
	bool IsDisarmed() const;
	bool IsChanneling() const;
	// Current attribute values; without an attribute set 0 (health, energy, armour, damage), 1 (maxima)
	// and the stats' move speed.
	float GetHealth() const;
	float GetMaxHealth() const;
	float GetEnergy() const;
	float GetMaxEnergy() const;
	float GetArmor() const;
	float GetAttackDamage() const;
	float GetMoveSpeed() const;
	// Health / MaxHealth in 0..1; 0 without a set or with no maximum.
	float GetHealthFraction() const;

	// Server only: the team, then the team look and (once begun play) the fog visibility.
	void SetTeam(EVornTeam NewTeam);
	// Server only; player-owned units send their active effects to their owner only (Mixed).
	void SetOwningPlayerState(AVornPlayerState* NewPlayerState);
	// Local selection state.
	void SetSelected(bool bNewSelected, bool bByOwner);
	// Writes the value to the meshes that may carry it when it changed, or when forced.
	void SetOutlineStencil(int32 NewValue, bool bForce);
	int32 GetOutlineStencil() const { return OutlineStencil; }
	void SetMoveSpeedScale(float NewScale);
	// Alive units only.
	void SetFacingYaw(float Yaw);
	// Seconds since LifeStartServerTime on the server clock; never negative.
	float GetLifeSeconds() const;
	// 0 the viewer controls it, 1 same team, 2 enemy, 3 a side is missing.
	int32 GetRelationForMinimap(const AVornPlayerState* ViewerPlayerState, EVornTeam ViewerTeam) const;
	// -1 without team uniforms; else West 0/1, East 2/3 from VisualSeed.
	int32 GetUniformIndex() const;
	// The Commander of the owning player; none without an owner.
	AVornUnitBase* GetOwnerCommander() const;
	UVornInventoryComponent* GetOwnerInventory() const;
	void SetSupportHandWeight(float Weight);
	// Server; live units, a badge and positive seconds only.
	void ShowTimedBadge(EVornUnitBadge InBadge, float Seconds);
	// Alive enemy non-structure, visible, within Radius horizontally.
	bool IsEnemyTargetWithin(const AVornUnitBase* Other, float Radius) const;
	// Alive allied lane creep or squad soldier.
	bool IsAlliedTroop(const AVornUnitBase* Other) const;
	bool IsFacingPoint(const FVector& Point, float Angle) const;
	// What makes this unit's shots at Target miss (the HUD shows it).
	void GetMissFactorsAgainst(const AVornUnitBase* Target, bool& bOutSmoke, bool& bOutHighGround) const;
	AVornUnitBase* GetRecentCommanderShooter() const;
	int32 GetCommandPostWarmStacks() const;
	// Hides the unit for the local player when fog of war is on and the local side does not see it.
	void UpdateFogHidden();
	// The deploy glow, when every condition holds.
	void DeployGlow();
	// Server, structures: pushes the health fraction when it moved by 1 % or reached full.
	void UpdateStructureHealthPush();

	// Rep-notifies.
	void OnRep_Team();
	void OnRep_Level(int32 OldLevel);
	void OnRep_IsDead();
	void OnRep_OwningPlayerState();

	// =====================================================================================================
	// Stats, levels, ability slots and cast entry
	// =====================================================================================================

	// Server, begin play: the attributes from Stats at the current level, full health and energy.
	void InitAttributes();
	// Server, after InitAttributes: one grant per Abilities entry, input id = slot.
	void GrantAbilities();
	// The five level-dependent attributes; with bKeepGains a risen maximum also raises the current value.
	void ApplyLevelStats(bool bKeepGains);
	// Server: clamp(NewLevel, 1, MaxLevel).
	void SetLevel(int32 NewLevel);
	float GetXPBounty() const;
	int32 GetGoldBounty() const;
	// Server; wave upgrades of the lane spawner.
	void AddBonusAttackDamage(float Amount);
	void AddBonusMoveSpeed(float Amount);
	// The ability definition of a slot (own ability or item ability), or none.
	const UVornGameplayAbility* GetAbilityInSlot(int32 Slot) const;
	int32 GetAbilityLevel(int32 Slot) const;
	float GetAbilityEnergyCost(int32 Slot) const;
	// Server: raises a learned, non-passive, non-innate ability by one level.
	void UpgradeAbility(int32 Slot);
	// Why the slot cannot be cast now (None when it can), with the remaining cooldown, missing energy or
	// unlock time in OutRemainingValue.
	EVornCastBlock GetCastBlock(int32 Slot, float& OutRemainingValue, float CooldownTolerance = 0.f) const;
	// Server entry of every ability and item activation.
	bool TryActivateAbilitySlot(int32 Slot, const FVornOrder& Order);
	// Server: removes camouflage.
	void BreakInvisibility();
	// Server: cancels channelled abilities while channelling.
	void CancelChanneledAbilities();
	void Heal(float Amount, AVornUnitBase* Source);
	void AddEnergy(float Amount);
	// Server tick of living units; applies regeneration in steps of at least RegenerationStepSeconds, which
	// keep attribute traffic low. In line: every unit asks it every frame, and nearly every frame it only
	// adds to the wait.
	void RegenerationStep(float DeltaSeconds)
	{
		if (!HasAuthority() || bIsDead || !(DeltaSeconds > 0.f) || !std::isfinite(DeltaSeconds)) return;
		RegenAccumulator += DeltaSeconds;
		if (!(RegenAccumulator < RegenerationStepSeconds - 1e-6f)) ApplyRegeneration();
	}
	static constexpr float RegenerationStepSeconds = 0.5f;
	// One step of regeneration over the time gathered since the last, which starts the wait again.
	void ApplyRegeneration();
	// Aura pulses of the Engineer's and the Medic's soldiers (looping 1 s server timers).
	void RepairPulse();
	void HealPulse();
	// The grant of an own ability slot 0 to 9; null when none.
	FGameplayAbilitySpec* FindOwnAbilitySpec(int32 Slot) const;

	// =====================================================================================================
	// Damage
	// =====================================================================================================

	// The single entry point of every damage.
	void ReceiveDamage(const FVornDamageInfo& Info);
	// Seconds >= now - LastDamageTime.
	bool WasDamagedWithin(float Seconds) const;
	// Players of AssistList still present whose hit is at most Seconds old, and the newest of them.
	void GetRecentAssisters(float Seconds, TArray<AVornPlayerState*>& OutPlayers, AVornPlayerState*& OutLatest) const;
	// Server, commanders: a stun entry of the damage log.
	void NoteStunForRecap(float Seconds, AVornUnitBase* Source);
	void RecordDamageForRecap(const FVornDamageInfo& Info, float Damage, float HealthBefore, float StunSeconds);
	// Allied creeps and soldiers turn on an enemy commander that attacks their commander directly.
	void CallForHelp(const FVornDamageInfo& Info);

	TWeakObjectPtr<AVornUnitBase> LastAttacker;
	float LastDamageTime = -1000.f;
	TArray<FVornAssistEntry> AssistList;
	TWeakObjectPtr<AVornUnitBase> HelpCallAttacker;
	float HelpCallTime = -1000.f;
	TArray<FVornDamageLogEntry> DamageLog;

	// =====================================================================================================
	// Death, death blow and revive
	// =====================================================================================================

	// Server, just before Die.
	void RecordDeathBlow(const FVornDamageInfo& Info);
	// Server: the death sequence.
	void Die(AVornUnitBase* Killer);
	// Server: back to life at Location with clamp(HealthFraction, 0.01, 1) of MaxHealth.
	void Revive(const FVector& Location, float HealthFraction);
	// Server: LifeStartServerTime := the server time.
	void MarkLifeStart();
	// The server clock (the world's time without a game state).
	double GetServerTimeSeconds() const;
	// The destruction sequence applies to this unit (buildings and units that explode).
	bool ShouldPlayDestruction() const;

	// =====================================================================================================
	// Combat texts and the death recap
	// =====================================================================================================

	static FString DescribeDamageSource(const AVornUnitBase* Source, bool& bOutCommander);
	static FString GetDamageTypeLabel(EVornDamageType Type, FName Label);
	static FString GetUnitKindLabel(const AVornUnitBase* Unit);
	static FVornDeathRecap BuildDeathRecap(const AVornUnitBase* Commander, const AVornUnitBase* Killer, float& OutExplosiveFraction);
	static void LogCommanderDeathRecap(AVornUnitBase* Commander, AVornUnitBase* Killer);

	// =====================================================================================================
	// Death presentation, corpse and blood (every rendering machine)
	// =====================================================================================================

	void StartDeathPresentation();
	bool PlayDeathPresentation();
	void ResetCorpseState();
	void DropWeapon();
	void WeaponDropStep();
	void ReturnWeaponToHand();
	void StartCorpseDissolve();
	void SetCorpseDissolve(float Amount);
	void DisableCorpseShadows();
	bool ThrowCorpse();
	void CorpseThrowStep();
	void PlayStructureDestruction();
	void SpawnBloodFX(int32 Kind, const FVector& Origin);
	void SpawnBloodMist(const FVector& Point, const FVector& Direction, bool bStrong, bool bForce);
	void SpawnDeathBloodSpray(const FVector& Direction);
	void SpawnBloodBurst(const FVector& Location, float Size, float Lifetime, const FVector& Velocity, int32 Salt);
	void BloodDropStep();
	// The end of a fall: a standing death goes limp, a lying one gets its blood pool and rests.
	void RagdollAfterFall();
	void LieStill();
	// The body goes limp: ragdoll collision and simulated bodies (no push of its own).
	void BeginRagdoll();
	// Developer override of the death fall for the whole process: the next deaths use the last death
	// animation (then front variant) whose name contains the text; empty for the normal choice.
	static void SetForcedDeathAnimation(const FString& NameFilter);
	static const FString& GetForcedDeathAnimation();

	bool bRagdoll = false;
	FVector FallDirection = FVector::ZeroVector;
	// Where and when the last shot that reached this unit came from.
	FVector LastShotOrigin = FVector::ZeroVector;
	float LastShotTime = -100.f;
	// Velocity while alive, kept by the tick.
	FVector CachedVelocity = FVector::ZeroVector;
	bool bWeaponDropped = false;
	float WeaponDropStartTime = 0.f;
	FVector WeaponDropFrom = FVector::ZeroVector;
	FRotator WeaponDropFromRotation = FRotator::ZeroRotator;
	FVector WeaponDropTo = FVector::ZeroVector;
	FRotator WeaponDropToRotation = FRotator::ZeroRotator;
	bool bCorpseShadowsOff = false;
	float DissolveStartTime = 0.f;
	FVector CorpseThrowOffset = FVector::ZeroVector;
	bool IsCorpseThrowRunning() const { return !(CorpseThrowStartTime < 0.f); }
	FVector CorpseMeshOffset = FVector::ZeroVector;
	float LastMistTime = -100.f;
	FVector BloodDropAnchor = FVector::ZeroVector;
	// When this machine started the destruction sequence.
	float LocalDeathTime = -100.f;
	FTimerHandle DissolveTimerHandle;
	FTimerHandle WeaponDropTimerHandle;
	FTimerHandle FallEndTimerHandle;
	FTimerHandle CorpseShadowTimerHandle;

	// =====================================================================================================
	// Cast telegraphs and reaction statistics (server)
	// =====================================================================================================

	void BeginCastTelegraphAtPoint(int32 Slot, const FVector& Point, float Seconds);
	void BeginCastTelegraphOnUnit(int32 Slot, AVornUnitBase* Target, float Seconds);
	void FinishTelegraphReaction(const TArray<AVornUnitBase*>& HitUnits);
	void CancelTelegraphReaction();
	void TransferTelegraphReaction(AVornUnitBase* To, AVornUnitBase* Other);

	FVornTelegraphReaction TelegraphReaction;
	TArray<FVornTelegraphStartEntry> TelegraphStartList;

	// =====================================================================================================
	// Tick and basic attack
	// =====================================================================================================

	// Server: engage Target; true while turning, winding up or recovering on it.
	bool AttackUnit(AVornUnitBase* Target, float DeltaSeconds);
	// Ends any attack at once; a cancelled windup costs no cooldown.
	void ClearAttack();
	void PerformAttack();
	bool TurnToward(const FVector& Point, float DeltaSeconds, float ToleranceDegrees);
	float GetAttackCooldownRemaining() const;
	bool IsAttacking() const { return AttackPhase != EVornAttackPhase::Idle; }
	bool IsInAttackWindup() const { return AttackPhase == EVornAttackPhase::Windup; }
	AVornUnitBase* GetAttackTarget() const { return AttackTarget.Get(); }
	float GetEffectiveAttackSpeed() const;
	float GetWindupSeconds() const;
	float GetAttackIntervalSeconds() const;
	float GetBackswingSeconds() const;

	// The attack's phase and timer, with the tick's other fields, follow UnitKind.
	// World time before which no new windup starts; 0: at once.
	float NextAttackTime = 0.f;
	TWeakObjectPtr<AVornUnitBase> AttackTarget;
	// Landed basic attacks.
	int32 AttackCount = 0;
	// The yaw toward the offset TurnToward last aimed along, kept for its exact bits: a unit and a target
	// that both stand still aim along the same offset frame after frame. It starts as the zero offset, whose
	// arc tangent is exactly zero.
	double AimOffsetX = 0.0;
	double AimOffsetY = 0.0;
	double AimOffsetYaw = 0.0;
	bool bInTrenchShown = false;

	// =====================================================================================================
	// Target choice and attack range
	// =====================================================================================================

	bool CanAttackUnit(const AVornUnitBase* Target) const;
	float GetAttackRange() const;
	bool IsInAttackRange(const AVornUnitBase* Target) const;
	// The same test for a plan distance to the target already measured.
	bool IsInAttackRangeAt(double Distance2D) const;
	float GetCombatRangeScale() const;
	float GetAcquisitionRange() const;
	bool IsInPrecisionBand(const AVornUnitBase* Target) const;
	int32 GetTargetPriority(const AVornUnitBase* Other) const;
	bool PrefersUnitTargets() const;
	static bool IsScreenedByLaneCreep(const AVornUnitBase* Structure, const AVornUnitBase* Soldier);
	// Server.
	void SetAggroTarget(AVornUnitBase* Unit, float Seconds);
	// The aggro target while it lives and is hostile.
	AVornUnitBase* GetAggroTarget() const;

	// =====================================================================================================
	// Combat broadcasts and shot effects
	// =====================================================================================================

	// Server senders.
	void SendAttackWindupFX(AVornUnitBase* Target);
	void SendAbilityShot(EVornShotFX Shot, const FVector& End, AVornUnitBase* Target);
	void SendAbilityVolley(EVornShotFX Shot, const TArray<FVector>& Ends, const TArray<AVornUnitBase*>& Targets);
	void BroadcastHitConfirm(EVornShotFX Shot, uint8 Step, AVornUnitBase* Attacker);
	// Local replays (developer tools).
	void PlayAbilityVolleyLocal(EVornShotFX Shot, const TArray<FVector>& Ends, const TArray<AVornUnitBase*>& Targets);
	void PlayHitConfirmLocal(EVornShotFX Shot, uint8 Step, const FVector& From, AVornPlayerState* AttackerPlayer);
	void SetSupportHandGripOverride(const FVector& Offset, float Weight, float AngleDegrees);
	// HUD queries.
	bool GetActiveTelegraph(FVornTelegraph& OutTelegraph, float& OutProgress) const;
	bool GetRecentTelegraphResult(FVornTelegraph& OutTelegraph, float& OutElapsed, uint8& OutHits) const;
	bool GetActiveBadge(EVornUnitBadge& OutBadge, float& OutElapsed, float& OutSeconds) const;
	// Presentation steps.
	void PlayShotFX(const FVector& Start, const FVector& End, AVornUnitBase* Target, EVornShotFX Shot, uint8 ShotFlags, bool bSound);
	void PlayVolleyShot(EVornShotFX Shot, const FVector& End, AVornUnitBase* Target, bool bSound);
	void PlayShotImpact(AVornUnitBase* Target, const FVector& Point, const FVector& Direction, bool bSpecial);
	void UpdateBodyAim(float DeltaSeconds);

	TWeakObjectPtr<AVornUnitBase> AimTarget;
	float WindupFXTime = -100.f;
	EVornShotFX LastShotFX = EVornShotFX::Normal;
	FVornTelegraph ActiveTelegraph;
	// Below -100: no telegraph.
	float TelegraphStartTime = -1000.f;
	float TelegraphResultTime = -1000.f;
	uint8 TelegraphResultHits = 0;
	EVornUnitBadge Badge = EVornUnitBadge::None;
	float BadgeStartTime = -1000.f;
	float BadgeSeconds = 0.f;
	// Muzzle point in the weapon mesh's space.
	FVector MuzzleOffset = FVector::ZeroVector;
	// The last shot effect that reached this unit: its kind, when, and its shooter.
	EVornShotFX LastReceivedShotFX = EVornShotFX::Normal;
	float LastReceivedShotTime = -100.f;
	TWeakObjectPtr<AVornUnitBase> LastReceivedShooter;
	float LastImpactExplosionTime = -100.f;
	float LastBloodDecalTime = -100.f;
	float BodyAimOffset = 0.f;
	float WeaponAimCorrection = 0.f;
	bool bWeaponAimCorrectionMeasured = false;

	// =====================================================================================================
	// Movement, terrain and water
	// =====================================================================================================

	// Max walk speed := MoveSpeed x MoveSpeedScale x TerrainSpeedFactor; max fly speed := MoveSpeed x
	// MoveSpeedScale.
	void RefreshMaxWalkSpeed();
	// Server, every 0.25 s: the speed factor of the ground under the unit (mud, deep mud, water; rain and
	// boots).
	void UpdateTerrainSpeed();
	// Every machine, every 0.2 s: how deep the body wants to sink into the water under it; a splash when
	// a unit walks in.
	void UpdateWaterDepth();
	// Every frame: the sink eases toward its target and the ripple shows on the water around the unit.
	void UpdateWaterRipple(float DeltaSeconds);
	// While vorn.GiroStats is on: counts quick reversals of the facing per unit kind, with a summary
	// every 60 s.
	void UpdateTurnStats();
	// Forgets the shared turn statistics, as at the start of a run.
	static void ResetTurnStats();

	// Factor of the ground under the unit.
	float TerrainSpeedFactor = 1.f;
	// The ground the last terrain check met (none, or its material), where it looked from and the
	// collision scene's static revision then: a unit checking from the same place, to the bit, while
	// nothing static has changed meets the same ground without tracing again.
	struct FKeptGround
	{
		FVector From = FVector::ZeroVector;
		uint64 StaticRevision = 0;
		TWeakObjectPtr<const UVornPhysicalMaterial> Material;
		bool bMaterial = false;
		bool bValid = false;
	};
	FKeptGround KeptGround;
	// The vision subsystem of the unit's world, kept from its first sight check on (orders ask for sight
	// every frame); a subsystem that has gone is looked up again.
	mutable TWeakObjectPtr<const UVornVisionSubsystem> KeptVision;
	// The ground material under the unit now (null for none, or one that names no terrain kind).
	const UVornPhysicalMaterial* FindGroundMaterial();
	// Height of the water surface found by the last check.
	float WaterSurfaceZ = 0.f;
	FVector LastWaterCheckLocation = FVector::ZeroVector;
	float LastSplashTime = -100.f;
	// How near its target the body's sink counts as there, and the water depth from which a unit ripples.
	static constexpr float WaterSinkSettledGap = 0.05f;
	static constexpr float RippleMinDepth = 1.f;
	// Nothing for UpdateWaterRipple to do: the sink at its target, no water deep enough for a ripple and
	// none fading out (as on every dry unit, and on a machine that draws nothing).
	bool IsWaterRippleIdle() const
	{
		return !(std::fabs(WaterSink - WaterSinkTarget) > WaterSinkSettledGap) && !(WaterSinkTarget > RippleMinDepth) && RippleStrength <= 0.f;
	}
	// Turn statistics: the last facing sample (negative time: none yet) and the last turn.
	double TurnSampleTime = -1.0;
	double TurnSampleYaw = 0.0;
	double LastTurnTime = -100.0;
	int32 LastTurnSign = 0;

	// =====================================================================================================
	// Damage fires, life-state and team visuals; body and look
	// =====================================================================================================

	void UpdateDamageFires(float DeltaSeconds);
	// The deploy glow as if the life started now (developer tools).
	void PlayDeployFXNow();
	// Builds the body, weapon and attachment meshes from Visuals.
	void BuildBodyFromVisuals();
	void ApplyStaticModelMesh();
	void UpdateMeshPlacement();
	void UpdateAnimState(float DeltaSeconds);
	void PlayFireAnimation();
	void PlayPoseAnimation(UAnimSequence* Animation, bool bLooping);
	void ApplyOutlineStencil();
	void SetupSupportHandIK();
	// The muzzle point and axis of the weapon from its mesh's local box.
	void SetMuzzleFromBounds(const UStaticMesh& WeaponMesh);
	// World distance from the support hand's grip target to the body's left hand; -1 without the IK or body.
	float GetSupportHandGripDistance() const;
	void UpdateSelectionRing();
	void AssembleGearParts();
	// Recolours one mesh: its team uniform variant, else the seeded random look of its side.
	void ApplyUniformMaterials(UMeshComponent* Mesh);
	void ApplyTeamUniformVariant(UMeshComponent* Mesh, int32 UniformIndex);
	// The "Team" material slot of Mesh gets "Color"; the second form returns that slot's material.
	static void SetTeamSlotColor(UMeshComponent* Mesh, const FLinearColor& Color);
	static UMaterialInterface* GetTeamSlotMaterial(UMeshComponent* Mesh);

	// Up to three points, relative to the actor, where fire and smoke burn.
	TArray<FVector> FirePoints;
	TArray<float> FlameNextTimes;
	float SmokeTimer = 0.f;
	// Fixed height of the impact zone above the unit's ground, when a class defines one.
	float ImpactTopHeight = 0.f;
	// The placeholder shows the class's static model.
	bool bUsesStaticModel = false;
	// Uniform variant the gear was last built for; -2 unset.
	int32 AppliedUniformIndex = -2;
	// Side the per-team gear was built for: 0 none, 1 West (and others), 2 East.
	bool bCommanderLookApplied = false;
	bool bOutfitApplied = false;
	EVornTeam OutfitTeam = EVornTeam::West;
	// The gear look comes from the commander's per-team outfits rather than uniform colours.
	// The side whose outfit a commander wears: East for East, West for every other side.
	EVornTeam OutfitSide() const;
	// Where the body sits relative to the capsule: the look's offset, lowered in water or a trench, moved
	// by a thrown corpse.
	FVector GetBodyRelativeLocation() const;
	// How deep the meshes sink: into water, or 40 into a trench, whichever is deeper.
	double GetMeshSinkDepth() const;
	EVornAnimState CurrentAnimState = EVornAnimState::None;
	// Horizontal speed, smoothed, that picks the gait and its rate.
	float SmoothedSpeed = 0.f;
	// The unit axis of the weapon mesh's own space that points out of the muzzle, and the socket the weapon
	// hangs on, both set with the look.
	FVector MuzzleAxis = FVector(1.0, 0.0, 0.0);
	FName WeaponAttachSocket;
	// The body aim step has placed the body at least once.
	bool bBodyAimPlaced = false;

	// ---- How long the actor has existed on this machine (a revive does not reset it) --------------------
	// World seconds since this actor began play here; 0 before.
	float GetExistedSeconds() const;
	// World time of the begin play on this machine; negative before it.
	double BeganPlayWorldTime = -1.0;

	// ---- Placeholder bounds, fire pose ---------------------------------------------------------------------
	// The placeholder mesh's bounds: centre relative to the actor and half size (its mesh's box, the basic
	// shape's 50 when content does not say); false without a placeholder.
	bool GetPlaceholderBounds(FVector& OutRelativeOrigin, FVector& OutHalfExtent) const;
	// World time of this unit's own last shot (the aim pose is held 2.5 s after it).
	float LastOwnShotTime = -100.f;
	// End of the fire pose now playing.
	float FirePoseEndTime = -100.f;

	// ---- Body looks: commander outfits, gear components, poses ---------------------------------------------
	// The commander's military look replaces the pack soldier in Visuals, once, when its head loads.
	void ApplyCommanderLook();
	// The outfit of the commander's side on the body and its gear components.
	void ApplyCommanderOutfit();
	void ApplyCommanderWeaponMaterial();
	// A gear component on the body that follows its pose.
	USkeletalMeshComponent* AddGearComponent(USkeletalMesh* Mesh, bool bCastShadow);
	// Rifle poses ("MM_Rifle_", "MM_Pose_") take the support hand onto the weapon; death falls never do.
	bool IsRiflePose(const UAnimSequence* Animation) const;
	// A developer's forced animation plays alone, looping; none returns the unit to its own animation.
	void SetDebugForcedAnimation(UAnimSequence* Animation);
	// The asset path of the record's aim animation ("" when unset); its folder holds the other poses.
	FString GetAimAnimPath() const;

protected:
	void OnMoveSpeedAttributeChanged(const FOnAttributeChangeData& Data);
	void OnVisibilityTagChanged(const FGameplayTag Tag, int32 NewCount);
	void OnStateTagsChanged(const FGameplayTag Tag, int32 NewCount);
	// HasStateTag where the set may hold tags: the ability system's answer.
	bool HasHeldStateTag(FGameplayTag Tag) const;

private:
	// Applied damage steps that do not depend on the unit class: the chain of multipliers.
	float MitigateDamage(const FVornDamageInfo& Info) const;
	void AddAssist(const FVornDamageInfo& Info);
	void ReflectDamage(const FVornDamageInfo& Info, float Dealt);
	void ApplyNetRatesByKind();

	FDelegateHandle MoveSpeedChangedHandle;
	FDelegateHandle InvisibleTagHandle;
	FDelegateHandle RevealedTagHandle;
	FDelegateHandle StateTagsChangedHandle;

	// ---- Ticks a death pauses (VornUnitBaseDeath.cpp) ----------------------------------------------------
	// A dead unit's order and walking ticks have nothing to do until it is revived: death switches off
	// those that were on, revive switches the same ones on again.
	void PauseTicksForDeath(bool bPause);
	bool bOrderTickPausedByDeath = false;
	bool bMovementTickPausedByDeath = false;

	// ---- Cache hints for the unit's frame (VornUnitBaseTick.cpp) ------------------------------------------
public:
	// The state Tick and its every-frame steps read, spread over the unit: fetched by the world a little
	// before the tick runs.
	void PrefetchForTick() const override;
};
