#pragma once
// The game's shared vocabulary: the enumerations and value records that cross subsystem borders, the team
// helpers and the display texts of the shared enums. Records own no objects; object fields are handles
// that may be null.
#include "Engine/Core/Archive.h"
#include "Engine/Core/CoreTypes.h"
#include "Engine/Core/Enum.h"
#include "Engine/Core/Math.h"
#include "Engine/Core/Name.h"
#include "Engine/Core/SoftObjectPath.h"
#include "Engine/Net/NetQuantize.h"
#include "Engine/Object/SoftObjectPtr.h"
#include "Engine/Object/WeakObjectPtr.h"

class AActor;
class AVornUnitBase;
class AVornPlayerState;
class USkeletalMesh;
class UStaticMesh;
class UMaterialInterface;
class UAnimSequence;
class UPhysicsAsset;


// ---------------------------------------------------------------------------------------------------
// Enumerations. Every one is a byte on the wire and in memory, values from 0 in declared order.
// ---------------------------------------------------------------------------------------------------

// The side of every unit, player, structure and placed actor.
VORN_ENUM(EVornTeam, uint8, None, West, East, Neutral)

// What a unit is: selects replication rates, death handling and rewards.
VORN_ENUM(EVornUnitKind, uint8, Commander, SquadSoldier, LaneCreep, Neutral, Drone, Structure, Ancient, BunkerGunner)

VORN_ENUM(EVornOrderType, uint8, None, Move, MoveNoAttack, Attack, AttackMove, HoldPosition, Stop, CastAbility, Dig, PickUp)

// Pure damage ignores armour.
VORN_ENUM(EVornDamageType, uint8, Bullet, Melee, Explosive, Aerial, Pure)

// Weapon of a basic attack: picks the shot sound, tracer style and the shot's look.
VORN_ENUM(EVornWeapon, uint8, Shotgun, Rifle, Pistol, DroneRifle, Sniper, Turret, BunkerMG)

VORN_ENUM(EVornMatchPhase, uint8, Preparation, Laning, MidGame, LateGame, Ended)

VORN_ENUM(EVornBotDifficulty, uint8, Easy, Medium, Hard)

// Reason shown with a gold pop-up.
VORN_ENUM(EVornRewardKind, uint8, LastHit, Deny, CommanderKill, Assist, Soldier, Courier, Structure, Team)

// Why an ability slot cannot be cast now (None when it can).
VORN_ENUM(EVornCastBlock, uint8, None, NotLearned, Dead, Stunned, Silenced, Cooldown, NoCharges, Energy, Locked, CarryingIntel, TutorialLocked)

// Kind of an announced event in the match's kill log.
VORN_ENUM(EVornKillEventKind, uint8, Commander, ChipRevive, Structure, Hangar, Courier)

// How air strikes are given in a match.
VORN_ENUM(EVornAirstrikeMode, uint8, Off, Hangar, Frequent)

// Scorch mark of an explosion. Auto lets the receiver choose from the blast radius (Bomb from 300 up).
VORN_ENUM(EVornBlastMark, uint8, None, Auto, Grenade, Bomb, Kamikaze, Incendiary, Mine)

// Look-comparison modes of the world presentation (see VornVisualMode::GetModeFlags).
VORN_ENUM(EVornVisualMode, uint8, A, B, C, D, E)

VORN_ENUM(EVornAirstrikeNotice, uint8, Report, Busy, NoVision, Received)

// The sniper's special ammunition.
VORN_ENUM(EVornSpecialAmmo, uint8, Incendiary, Piercing)

// Look of a shot: tracer, impact and trail.
VORN_ENUM(EVornShotFX, uint8, Normal, Burst, Pierce, Calibrated, AmmoIncendiary, AmmoPiercing, TurretFocus, CommandPost,
	CommandPostWarm1, CommandPostWarm2, CommandPostWarm3, CommandPostWarm4, CommandPostWarm5)

// Carried with damage and the death blow to choose the hit and death presentation.
VORN_ENUM(EVornHitHint, uint8, None, Pierce, Calibrated, Explosive, Burn)

// Timed badge drawn over a unit.
VORN_ENUM(EVornUnitBadge, uint8, None, CoordinatedAssault)

// What a courier drone is doing.
VORN_ENUM(EVornCourierState, uint8, Idle, ToShop, ToCommander, Returning, Manual)

// Shop category of an item.
VORN_ENUM(EVornItemCategory, uint8, Consumable, Component, Assembled, Neutral)

// How a commander's squad behaves.
VORN_ENUM(EVornSquadMode, uint8, Escort, Free, Defensive)

// Interface sounds played locally.
VORN_ENUM(EVornUISound, uint8, Buy, LevelUp, Error, Gold, KillGood, KillBad, Announce, TutorialStep, TutorialDone)

VORN_ENUM(EVornRuneType, uint8, DoubleDamage, Haste, Regeneration, Shield, Camouflage, Bounty)

// ---------------------------------------------------------------------------------------------------
// Shared records
// ---------------------------------------------------------------------------------------------------

// One order to a unit, executed by its order component.
struct FVornOrder
{
	EVornOrderType Type = EVornOrderType::None;
	TObjectPtr<AActor> TargetActor;
	FVector TargetLocation = FVector::ZeroVector;
	// End point of a line: a trench line or a line-shaped cast.
	FVector TargetLocationEnd = FVector::ZeroVector;
	// -1 none, 0 to 9 the unit's ability slots, 10 and above an inventory slot plus 10.
	int32 AbilityIndex = -1;

	// An order of that type to a point, with an optional target.
	static FVornOrder Make(EVornOrderType InType, const FVector& Location = FVector::ZeroVector, AActor* Target = nullptr);

	template <class ArchiveType> void Serialize(ArchiveType& Ar)
	{
		Ar << Type;
		Ar << TargetActor;
		Ar << TargetLocation << TargetLocationEnd << AbilityIndex;
	}
};

// One application of damage, handed to the unit's single damage entry point.
struct FVornDamageInfo
{
	float Amount = 0.f; // before mitigation
	EVornDamageType Type = EVornDamageType::Bullet;
	TObjectPtr<AVornUnitBase> Source;
	// The ability or item that dealt it; empty for a basic attack.
	FName Label;
	bool bCritical = false;
	bool bPrecise = false;
	int32 SourceSlot = -1;
	// Zero means "use the source's position".
	FVector Origin = FVector::ZeroVector;
	EVornHitHint Hint = EVornHitHint::None;
	// Radius of the area blow that carried this damage; 0 for a single-target blow.
	float AreaRadius = 0.f;

	template <class ArchiveType> void Serialize(ArchiveType& Ar)
	{
		Ar << Amount << Type;
		Ar << Source;
		Ar << Label << bCritical << bPrecise << SourceSlot << Origin << Hint << AreaRadius;
	}
};

// How a unit died: recorded at zero health and replicated with the unit.
struct FVornDeathBlow
{
	FVector_NetQuantize Origin = FVector::ZeroVector;
	EVornHitHint Hint = EVornHitHint::None;
	EVornDamageType Type = EVornDamageType::Bullet;
	bool bCritical = false;
	// Area blows: 255 at the blast centre falling to 0 at the edge; 0 for single-target blows.
	uint8 NearCenter = 0;
	// Capped at 127 to fit the byte; -1 for none.
	int8 SourceSlot = -1;
	TObjectPtr<AVornPlayerState> KillerPlayer;
	bool bByCommander = false;
	bool bValid = false;

	template <class ArchiveType> void Serialize(ArchiveType& Ar)
	{
		Ar << Origin << Hint << Type << bCritical << NearCenter << SourceSlot;
		Ar << KillerPlayer;
		Ar << bByCommander << bValid;
	}
};

// Ground warning of a cast that other players see before it lands.
struct FVornTelegraph
{
	// 0 none, 1 circle, 2 line from the caster, 3 box centred on the point, 4 cone, 5 no ground telegraph.
	uint8 Shape = 0;
	int8 AbilityIndex = -1;
	FVector_NetQuantize Origin = FVector::ZeroVector; // caster position at the cast
	FVector_NetQuantize Center = FVector::ZeroVector; // aimed point
	// Forward by default so that a shape without an explicit facing still has one.
	FVector_NetQuantizeNormal Direction = FVector_NetQuantizeNormal(1.0, 0.0, 0.0);
	float Radius = 0.f;
	// Line: length along Direction; box: extent across Direction.
	float Length = 0.f;
	// Line: width across Direction; box: extent along Direction.
	float Width = 0.f;
	float HalfAngle = 0.f;
	float CoreWidth = 0.f;
	float Duration = 0.f; // seconds from the announcement to the impact
	TObjectPtr<AVornUnitBase> FollowTarget;

	template <class ArchiveType> void Serialize(ArchiveType& Ar)
	{
		Ar << Shape << AbilityIndex << Origin << Center << Direction << Radius << Length << Width << HalfAngle << CoreWidth
		   << Duration;
		Ar << FollowTarget;
	}
};

struct FVornDeathRecapLine
{
	FString Source;  // who dealt the damage
	FString Detail;  // with what
	float Damage = 0.f;
	bool bCommander = false; // the source was an enemy commander

	void Serialize(FArchive& Ar) { Ar << Source << Detail << Damage << bCommander; }
	template <class V> void VisitConfigFields(V&& Visit)
	{
		Visit("Source", Source);
		Visit("Detail", Detail);
		Visit("Damage", Damage);
		Visit("bCommander", bCommander);
	}
};

// Damage summary sent to a player whose commander died.
struct FVornDeathRecap
{
	FString KillerName;
	float FightSeconds = 0.f;
	float StartHealthFraction = 1.f;
	float TotalDamage = 0.f;
	float StunSeconds = 0.f;
	float BiggestHit = 0.f;
	FString BiggestHitLabel;
	int32 EnemyCommanders = 0;
	TArray<FVornDeathRecapLine> Lines;

	void Serialize(FArchive& Ar)
	{
		Ar << KillerName << FightSeconds << StartHealthFraction << TotalDamage << StunSeconds << BiggestHit << BiggestHitLabel
		   << EnemyCommanders << Lines;
	}
};

// The balance values of a unit class.
struct FVornUnitStats
{
	float MaxHealth = 550.f;
	float HealthRegen = 1.f;
	float MaxEnergy = 300.f;
	float EnergyRegen = 1.f;
	float Armor = 2.f;
	float AttackDamage = 50.f;
	float AttackDamageVariance = 5.f;
	float AttackRange = 450.f;
	float BaseAttackTime = 1.7f;
	float AttackPoint = 0.4f;
	float AttackBackswing = 0.5f;
	float AttackSpeed = 100.f;
	float AcquisitionRange = 600.f;
	EVornWeapon Weapon = EVornWeapon::Rifle;
	EVornDamageType AttackDamageType = EVornDamageType::Bullet;
	int32 PrecisionShots = 0;
	float PrecisionMinDistance = 0.f;
	float PrecisionMaxDistance = 0.f;
	float PrecisionMultiplier = 1.5f;
	float MoveSpeed = 300.f;
	float TurnRate = 540.f;
	float VisionRadiusDay = 1800.f;
	float VisionRadiusNight = 800.f;
	int32 GoldBounty = 40;
	float XPBounty = 60.f;
	float GoldBountyPerLevel = 0.f;
	float XPBountyPerLevel = 0.f;
	float HealthPerLevel = 60.f;
	float EnergyPerLevel = 25.f;
	float DamagePerLevel = 3.f;
	float ArmorPerLevel = 0.25f;

	void Serialize(FArchive& Ar)
	{
		VisitConfigFields([&Ar](const char*, auto& Field) { Ar << Field; });
	}
	template <class V> void VisitConfigFields(V&& Visit)
	{
		Visit("MaxHealth", MaxHealth);
		Visit("HealthRegen", HealthRegen);
		Visit("MaxEnergy", MaxEnergy);
		Visit("EnergyRegen", EnergyRegen);
		Visit("Armor", Armor);
		Visit("AttackDamage", AttackDamage);
		Visit("AttackDamageVariance", AttackDamageVariance);
		Visit("AttackRange", AttackRange);
		Visit("BaseAttackTime", BaseAttackTime);
		Visit("AttackPoint", AttackPoint);
		Visit("AttackBackswing", AttackBackswing);
		Visit("AttackSpeed", AttackSpeed);
		Visit("AcquisitionRange", AcquisitionRange);
		Visit("Weapon", Weapon);
		Visit("AttackDamageType", AttackDamageType);
		Visit("PrecisionShots", PrecisionShots);
		Visit("PrecisionMinDistance", PrecisionMinDistance);
		Visit("PrecisionMaxDistance", PrecisionMaxDistance);
		Visit("PrecisionMultiplier", PrecisionMultiplier);
		Visit("MoveSpeed", MoveSpeed);
		Visit("TurnRate", TurnRate);
		Visit("VisionRadiusDay", VisionRadiusDay);
		Visit("VisionRadiusNight", VisionRadiusNight);
		Visit("GoldBounty", GoldBounty);
		Visit("XPBounty", XPBounty);
		Visit("GoldBountyPerLevel", GoldBountyPerLevel);
		Visit("XPBountyPerLevel", XPBountyPerLevel);
		Visit("HealthPerLevel", HealthPerLevel);
		Visit("EnergyPerLevel", EnergyPerLevel);
		Visit("DamagePerLevel", DamagePerLevel);
		Visit("ArmorPerLevel", ArmorPerLevel);
	}
};

// Look of one kind of explosion scorch mark.
struct FVornBlastMarkStyle
{
	float LifeSeconds = 20.f;  // fade-out included
	float RadiusScale = 0.6f;  // mark radius per unit of blast radius
	float MinRadius = 60.f;
	float MaxRadius = 300.f;
	FSoftObjectPath Material;     // decal material with relief
	FSoftObjectPath FlatMaterial; // used when flat marks are chosen

	template <class V> void VisitConfigFields(V&& Visit)
	{
		Visit("LifeSeconds", LifeSeconds);
		Visit("RadiusScale", RadiusScale);
		Visit("MinRadius", MinRadius);
		Visit("MaxRadius", MaxRadius);
		Visit("Material", Material);
		Visit("FlatMaterial", FlatMaterial);
	}
	void Serialize(FArchive& Ar)
	{
		Ar << LifeSeconds << RadiusScale << MinRadius << MaxRadius;
		Ar << Material;
		Ar << FlatMaterial;
	}
};

// A named camera spot for looking at the map.
struct FVornBenchCamera
{
	FName Name;
	FVector LookAt = FVector::ZeroVector;
	float Arm = 2600.f; // distance from LookAt
	float Pitch = -40.f;
	float Yaw = 0.f;
	float Fov = 45.f;

	template <class V> void VisitConfigFields(V&& Visit)
	{
		Visit("Name", Name);
		Visit("LookAt", LookAt);
		Visit("Arm", Arm);
		Visit("Pitch", Pitch);
		Visit("Yaw", Yaw);
		Visit("Fov", Fov);
	}
	void Serialize(FArchive& Ar) { Ar << Name << LookAt << Arm << Pitch << Yaw << Fov; }
};

// ---------------------------------------------------------------------------------------------------
// Unit look records: a modular body described by soft references, loaded when the look is built.
// ---------------------------------------------------------------------------------------------------

// Optional skeletal-mesh parts shown together.
struct FVornPartSet
{
	TArray<TSoftObjectPtr<USkeletalMesh>> Parts;

	void Serialize(FArchive& Ar) { Ar << Parts; }
	template <class V> void VisitConfigFields(V&& Visit) { Visit("Parts", Parts); }
};

// A random choice among part sets, applied with probability Chance.
struct FVornPartChoice
{
	TArray<FVornPartSet> Options;
	float Chance = 1.f;

	void Serialize(FArchive& Ar) { Ar << Options << Chance; }
	template <class V> void VisitConfigFields(V&& Visit)
	{
		Visit("Options", Options);
		Visit("Chance", Chance);
	}
};

struct FVornOutfitMaterial
{
	FName Slot;
	TSoftObjectPtr<UMaterialInterface> Material;

	void Serialize(FArchive& Ar)
	{
		Ar << Slot;
		Ar << Material;
	}
	template <class V> void VisitConfigFields(V&& Visit)
	{
		Visit("Slot", Slot);
		Visit("Material", Material);
	}
};

struct FVornOutfitPart
{
	TSoftObjectPtr<USkeletalMesh> Mesh;
	TArray<FVornOutfitMaterial> Materials;
	bool bCastShadow = false;

	void Serialize(FArchive& Ar)
	{
		Ar << Mesh;
		Ar << Materials << bCastShadow;
	}
	template <class V> void VisitConfigFields(V&& Visit)
	{
		Visit("Mesh", Mesh);
		Visit("Materials", Materials);
		Visit("bCastShadow", bCastShadow);
	}
};

// A complete outfit of one team.
struct FVornOutfit
{
	TSoftObjectPtr<USkeletalMesh> BodyMesh;
	TArray<FVornOutfitPart> Parts;
	TSoftObjectPtr<UMaterialInterface> WeaponMaterial;

	// Parts and rifle material of the outfit; its body is the first part's mesh (none without parts).
	void SetParts(TArray<FVornOutfitPart> InParts, TSoftObjectPtr<UMaterialInterface> InWeaponMaterial);

	void Serialize(FArchive& Ar)
	{
		Ar << BodyMesh;
		Ar << Parts;
		Ar << WeaponMaterial;
	}
	template <class V> void VisitConfigFields(V&& Visit)
	{
		Visit("BodyMesh", BodyMesh);
		Visit("Parts", Parts);
		Visit("WeaponMaterial", WeaponMaterial);
	}
};

struct FVornCommanderLook
{
	TSoftObjectPtr<USkeletalMesh> BodyMesh;
	TSoftObjectPtr<UPhysicsAsset> BoundsPhysicsAsset;
	TSoftObjectPtr<UStaticMesh> WeaponMesh;
	FName WeaponSocket = FName("hand_r");
	FTransform WeaponOffset;
	bool bSupportHandIK = false; // the free hand is placed on the weapon by inverse kinematics
	FTransform SupportHandGrip;
	float SupportHandCurl = 0.f;
	FString AnimFolder;
	FVornOutfit West;
	FVornOutfit East;

	void Serialize(FArchive& Ar)
	{
		VisitConfigFields([&Ar](const char*, auto& Field) { Ar << Field; });
	}
	template <class V> void VisitConfigFields(V&& Visit)
	{
		Visit("BodyMesh", BodyMesh);
		Visit("BoundsPhysicsAsset", BoundsPhysicsAsset);
		Visit("WeaponMesh", WeaponMesh);
		Visit("WeaponSocket", WeaponSocket);
		Visit("WeaponOffset", WeaponOffset);
		Visit("bSupportHandIK", bSupportHandIK);
		Visit("SupportHandGrip", SupportHandGrip);
		Visit("SupportHandCurl", SupportHandCurl);
		Visit("AnimFolder", AnimFolder);
		Visit("West", West);
		Visit("East", East);
	}
};

struct FVornUnitVisuals
{
	TSoftObjectPtr<USkeletalMesh> BodyMesh;
	TArray<TSoftObjectPtr<USkeletalMesh>> Attachments;
	TArray<FVornPartChoice> RandomParts;
	bool bRandomLook = false;
	bool bTeamUniform = false;
	float ScaleVariance = 0.f;
	TSoftObjectPtr<UStaticMesh> WeaponMesh;
	FName WeaponSocket = FName("gun_rSocket");
	FTransform WeaponOffset;
	TSoftObjectPtr<UAnimSequence> IdleAnim;
	TSoftObjectPtr<UAnimSequence> WalkAnim;
	TSoftObjectPtr<UAnimSequence> RunAnim;
	float WalkAnimSpeed = 215.f;
	float RunAnimSpeed = 500.f;
	TSoftObjectPtr<UAnimSequence> AimAnim;
	TSoftObjectPtr<UAnimSequence> FireAnim;
	// Body mesh placement relative to the unit's capsule.
	FVector MeshOffset = FVector(0.0, 0.0, -90.0);
	FRotator MeshRotation = FRotator(0.0, -90.0, 0.0);
	float MeshScale = 1.f;
	TArray<FName> UniformMaterials;
	TArray<FName> AccentMaterials;
	TSoftObjectPtr<UAnimSequence> DeathFrontAnim;
	TSoftObjectPtr<UAnimSequence> DeathBackAnim;
	TSoftObjectPtr<UAnimSequence> DeathLeftAnim;
	TSoftObjectPtr<UAnimSequence> DeathRightAnim;
	TArray<TSoftObjectPtr<UAnimSequence>> DeathFrontVariants;
	bool bRagdollOnDeath = true;
	bool bDeathAnimLying = false;
	// Buildings and vehicles use a static model instead of a skeletal body.
	TSoftObjectPtr<UStaticMesh> StaticModel;
	TSoftObjectPtr<UStaticMesh> StaticModelDestroyed;
	bool bStaticModelDestroyedFinalSize = false;
	FVector StaticModelScale = FVector(1.0, 1.0, 1.0);
	bool bStaticModelAtFeet = true;
	bool bExplodeOnDeath = false;
	FVornCommanderLook CommanderLook;

	// Random gear with a slight variety of build: bRandomLook on, ScaleVariance 0.04, RandomParts replaced.
	void SetRandomParts(TArray<FVornPartChoice> Choices);

	void Serialize(FArchive& Ar)
	{
		VisitConfigFields([&Ar](const char*, auto& Field) { Ar << Field; });
	}
	template <class V> void VisitConfigFields(V&& Visit)
	{
		Visit("BodyMesh", BodyMesh);
		Visit("Attachments", Attachments);
		Visit("RandomParts", RandomParts);
		Visit("bRandomLook", bRandomLook);
		Visit("bTeamUniform", bTeamUniform);
		Visit("ScaleVariance", ScaleVariance);
		Visit("WeaponMesh", WeaponMesh);
		Visit("WeaponSocket", WeaponSocket);
		Visit("WeaponOffset", WeaponOffset);
		Visit("IdleAnim", IdleAnim);
		Visit("WalkAnim", WalkAnim);
		Visit("RunAnim", RunAnim);
		Visit("WalkAnimSpeed", WalkAnimSpeed);
		Visit("RunAnimSpeed", RunAnimSpeed);
		Visit("AimAnim", AimAnim);
		Visit("FireAnim", FireAnim);
		Visit("MeshOffset", MeshOffset);
		Visit("MeshRotation", MeshRotation);
		Visit("MeshScale", MeshScale);
		Visit("UniformMaterials", UniformMaterials);
		Visit("AccentMaterials", AccentMaterials);
		Visit("DeathFrontAnim", DeathFrontAnim);
		Visit("DeathBackAnim", DeathBackAnim);
		Visit("DeathLeftAnim", DeathLeftAnim);
		Visit("DeathRightAnim", DeathRightAnim);
		Visit("DeathFrontVariants", DeathFrontVariants);
		Visit("bRagdollOnDeath", bRagdollOnDeath);
		Visit("bDeathAnimLying", bDeathAnimLying);
		Visit("StaticModel", StaticModel);
		Visit("StaticModelDestroyed", StaticModelDestroyed);
		Visit("bStaticModelDestroyedFinalSize", bStaticModelDestroyedFinalSize);
		Visit("StaticModelScale", StaticModelScale);
		Visit("bStaticModelAtFeet", bStaticModelAtFeet);
		Visit("bExplodeOnDeath", bExplodeOnDeath);
		Visit("CommanderLook", CommanderLook);
	}
};

// ---------------------------------------------------------------------------------------------------
// Free helpers
// ---------------------------------------------------------------------------------------------------

namespace VornTeamUtil
{
	// "West"/"Oeste" and "East"/"Leste" in any letter case, "Neutral"; anything else (also "Neutro") is None.
	EVornTeam ParseTeam(std::string_view Text);
	// A side chosen by number: 1 West, 2 East, anything else None.
	EVornTeam ToPlayableTeam(int32 Number);
	// West and East unchanged; every other side None.
	EVornTeam ToPlayableTeam(EVornTeam Team);
	// West or East.
	bool IsPlayableTeam(EVornTeam Team);
	// West for East and East for West; None for every other side.
	EVornTeam GetOpposingTeam(EVornTeam Team);
	// "Oeste", "Leste", "Neutro"; "Nenhum" for None and anything else.
	FString GetTeamDisplayName(EVornTeam Team);
	// Player-start and base-marker tag: "West", "East", the empty name for every other side.
	FName GetTeamTag(EVornTeam Team);
	FLinearColor GetTeamColor(EVornTeam Team);
	// Base camouflage colour of soldiers' uniforms.
	FLinearColor GetUniformColor(EVornTeam Team);
	// Second uniform colour of soldiers.
	FLinearColor GetUniformAccentColor(EVornTeam Team);
}

namespace VornEnumText
{
	// The message shown for a blocked cast; Number is the remaining cooldown, the missing energy or the
	// unlock time, depending on the reason. None and unknown reasons give "".
	FString GetCastBlockText(EVornCastBlock Reason, float Number = 0.f);
	// Fixed texts; a value outside the enumeration gives "?".
	FString GetOrderTypeText(EVornOrderType Type);
	FString GetMatchPhaseText(EVornMatchPhase Phase);
	FString GetCourierStateText(EVornCourierState State);
	FString GetItemCategoryText(EVornItemCategory Category);
	FString GetSquadModeText(EVornSquadMode Mode);
	FString GetRuneTypeText(EVornRuneType Rune);
	// Colour parameter of a rune's material; white for an unknown value.
	FLinearColor GetRuneTypeColor(EVornRuneType Rune);
}

// The four switches that make up a visual mode.
struct FVornVisualModeFlags
{
	bool bToonLook = false;
	bool bInkOutline = false;
	bool bTeamOutline = false;
	bool bFlatBlastMarks = false;
};

namespace VornVisualMode
{
	// A value outside the enumeration gives all four switches off.
	FVornVisualModeFlags GetModeFlags(EVornVisualMode Mode);
}
