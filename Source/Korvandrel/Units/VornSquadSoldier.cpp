// The squad soldier: class defaults, its commander, the respawn time, the damage log and the death
// report with the game mode's soldier-death statistics; the search for the enemy structure covering a
// spot; the three subclasses of particular commanders.
#include "Korvandrel/Units/VornSquadSoldier.h"

#include "Engine/Framework/PlayerState.h"
#include "Engine/Net/LifetimeProperty.h"
#include "Engine/Object/Property.h"
#include "Engine/World/Components/StaticMeshComponent.h"
#include "Engine/World/World.h"
#include "Korvandrel/Abilities/VornAbilitySystemComponent.h"
#include "Korvandrel/Abilities/VornAttributeSet.h"
#include "Korvandrel/Core/VornGameMode.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/Orders/VornOrderComponent.h"
#include "Korvandrel/Squad/VornSquadComponent.h"
#include "Korvandrel/Units/VornCommander.h"
#include "Korvandrel/Units/VornSoldierLook.h"
#include "Korvandrel/Units/VornUnitUtil.h"
#include "Korvandrel/VornGameSettings.h"

#include <algorithm>
#include <cmath>

// Runs a squad unit from its class defaults to its death report. On the server BeginPlay binds the
// damage handler, each hit lands in RecentDamage, and OnDeath sums that log, collects squad,
// order, commander and nearby-structure state, writes one line and hands the same labels to the
// game mode. Subclasses build on the constructor's outfit with AppendGear and may start a
// repeating pulse from their own BeginPlay. The covering-structure search at the end keeps no
// state and scans the world on each call, so it costs more as units are added.
VORN_IMPLEMENT_CLASS(AVornSquadSoldier)

VORN_BEGIN_PROPERTIES(AVornSquadSoldier)
	VORN_PROPERTY(Commander);
	VORN_PROPERTY(RespawnServerTime);
VORN_END_PROPERTIES()

namespace
{
	// Height is ignored, so a unit on a hill is as far away as one on flat ground: offsets of 300
	// and 400 give 500 whatever Z is.
	double GroundDistance(const FVector& A, const FVector& B)
	{
		return std::hypot(A.X - B.X, A.Y - B.Y);
	}
}

AVornSquadSoldier::AVornSquadSoldier()
{
	UnitKind = EVornUnitKind::SquadSoldier;
	DisplayName = "Soldado";
	bDeployFXOnSpawn = true;
	if (PlaceholderMesh) PlaceholderMesh->SetRelativeScale3D(FVector(0.6, 0.6, 1.5));

	Stats.MaxHealth = 320.f;
	Stats.HealthRegen = 1.f;
	Stats.MaxEnergy = 0.f;
	Stats.EnergyRegen = 0.f;
	Stats.Armor = 2.f;
	Stats.AttackDamage = 26.f;
	Stats.AttackDamageVariance = 3.f;
	Stats.AttackRange = 450.f;
	Stats.BaseAttackTime = 1.6f;
	Stats.AttackPoint = 0.35f;
	Stats.AttackBackswing = 0.4f;
	Stats.MoveSpeed = 310.f;
	Stats.TurnRate = 600.f;
	Stats.Weapon = EVornWeapon::Rifle;
	Stats.GoldBounty = 30;
	Stats.XPBounty = 40.f;
	Stats.HealthPerLevel = 20.f;
	Stats.EnergyPerLevel = 0.f;
	Stats.DamagePerLevel = 2.f;
	Stats.ArmorPerLevel = 0.2f;

	using VornUnitUtil::MakePartChoice;
	VornUnitUtil::MakeSoldierVisuals(Visuals, {"SK_Helmet", "SK_Chest_Pouches", "SK_Belt"}, 1.f);
	// Each entry is its own roll. The first gives a holster on one leg in 60% of cases, left or
	// right but not both, and none otherwise. Machines only agree on a soldier's look if they
	// share this list, because the seed alone does not describe the gear.
	Visuals.SetRandomParts({
		MakePartChoice(0.6f, {{"SK_Leg_Holster_L"}, {"SK_Leg_Holster_R"}}),
		MakePartChoice(0.5f, {{"SK_Backpack"}}),
		MakePartChoice(0.35f, {{"SK_Glass"}, {"SK_Helmet_Scope"}, {"SK_Glass", "SK_Helmet_Scope"}}),
		MakePartChoice(0.35f, {{"SK_Elbow_Guard_L", "SK_Elbow_Guard_R"}, {"SK_Leg_Guard_L", "SK_Leg_Guard_R"},
								  {"SK_Elbow_Guard_L", "SK_Elbow_Guard_R", "SK_Leg_Guard_L", "SK_Leg_Guard_R"}}),
		MakePartChoice(0.3f, {{"SK_Shoulder_Pouches"}, {"SK_Belly_Pouches"}}),
	});
}

void AVornSquadSoldier::GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const
{
	Super::GetLifetimeReplicatedProps(OutLifetimeProps);
	DOREPLIFETIME(AVornSquadSoldier, Commander);
	DOREPLIFETIME(AVornSquadSoldier, RespawnServerTime);
}

void AVornSquadSoldier::BeginPlay()
{
	Super::BeginPlay();
	// Only the server logs hits, so RecentDamage stays empty on clients.
	if (HasAuthority()) OnUnitDamaged.AddUObject(this, &AVornSquadSoldier::HandleDamageTaken);
}

void AVornSquadSoldier::ApplyLegacyBalance()
{
	// Replaces the constructor's 20 health per level; the other stats keep their values.
	Stats.HealthPerLevel = 30.f;
}

void AVornSquadSoldier::AppendGear(std::initializer_list<const char*> ShortNames)
{
	// Names go behind the gear already in the list, so a subclass constructor adds to the helmet,
	// pouches and belt set by this class and does not replace them.
	for (const char* ShortName : ShortNames)
		Visuals.Attachments.push_back(TSoftObjectPtr<USkeletalMesh>(VornUnitUtil::SoldierMeshPath(ShortName)));
}

void AVornSquadSoldier::StartSupportPulse(void (AVornUnitBase::*Pulse)())
{
	UWorld* World = GetWorld();
	// Clients return here, so the pulse and its effects run on the server alone.
	if (!HasAuthority() || !World) return;
	World->GetTimerManager().SetTimer(SupportTimer, this, Pulse, 1.f, true);
}

AVornCommander* AVornSquadSoldier::GetCommander() const
{
	return Commander.Get();
}

void AVornSquadSoldier::SetCommander(AVornCommander* NewCommander)
{
	Commander = NewCommander;
	// The pointer is stored before this check, so a client, a null commander or legacy balance
	// still updates Commander and skips just the speed change.
	if (!NewCommander || !HasAuthority() || UVornGameSettings::Get()->bLegacyBalance || !AbilitySystem) return;
	// Speed is only ever raised: a commander at 335 lifts the default 310 to 335, while one at 290
	// leaves it at 310. A later switch to a slower commander does not take the gain back.
	if (NewCommander->Stats.MoveSpeed > Stats.MoveSpeed)
	{
		Stats.MoveSpeed = NewCommander->Stats.MoveSpeed;
		// The attribute is written along with Stats so that the two do not disagree about the
		// unit's speed.
		AbilitySystem->SetNumericAttributeBase(UVornAttributeSet::GetMoveSpeedAttribute(), Stats.MoveSpeed);
	}
}

void AVornSquadSoldier::SetRespawnServerTime(float Time)
{
	// Setting the same time again returns early and costs no extra network update.
	if (!HasAuthority() || Time == RespawnServerTime) return;
	RespawnServerTime = Time;
	ForceNetUpdate();
}

// ---------------------------------------------------------------------------------------------------
// Damage log and death report
// ---------------------------------------------------------------------------------------------------

void AVornSquadSoldier::HandleDamageTaken(AVornUnitBase* /*Unit*/, float Damage, EVornDamageType /*Type*/)
{
	const UWorld* World = GetWorld();
	if (!World) return;
	const float Now = static_cast<float>(World->GetTimeSeconds());
	// Pruning happens only when a new hit arrives: a hit at 10.0 is dropped by one at 16.5, since
	// 6.5 exceeds 6. The window must stay at least as long as ReportSeconds, or the death report
	// would lose entries it still has to sum.
	std::erase_if(RecentDamage, [Now](const FVornSoldierDamageEntry& Entry) { return Now - Entry.Time > DamageLogSeconds; });
	// The label is stored as text, so the entry stays readable after the attacker is gone. It is
	// taken from LastAttacker at the moment of the hit.
	RecentDamage.push_back({Now, Damage, GetUnitKindLabel(LastAttacker.Get())});
}

FString AVornSquadSoldier::SummarizeRecentDamage(float Now) const
{
	TArray<std::pair<FString, float>> Sums;
	for (const FVornSoldierDamageEntry& Entry : RecentDamage)
	{
		// The age is tested again here because the log can still hold entries between 5 and 6
		// seconds old, or older ones if no hit has come since.
		if (Now - Entry.Time > ReportSeconds) continue;
		auto It = std::find_if(Sums.begin(), Sums.end(), [&](const auto& Sum) { return Sum.first == Entry.Source; });
		if (It == Sums.end())
			Sums.emplace_back(Entry.Source, Entry.Amount);
		else
			It->second += Entry.Amount;
	}
	if (Sums.empty()) return "-";
	// The stable sort keeps sources with equal sums in the order of their first hit. Hits of
	// soldado 26, tropa 40 and soldado 9 become "tropa:40,soldado:35".
	std::stable_sort(Sums.begin(), Sums.end(), [](const auto& A, const auto& B) { return A.second > B.second; });
	FString Text;
	for (const auto& [Source, Amount] : Sums) Text += Printf("%s%s:%.0f", Text.empty() ? "" : ",", Source.c_str(), Amount);
	return Text;
}

void AVornSquadSoldier::OnDeath(AVornUnitBase* Killer)
{
	Super::OnDeath(Killer);
	UWorld* World = GetWorld();
	if (!HasAuthority() || !World) return;
	const float Now = static_cast<float>(World->GetTimeSeconds());

	// The squad reports the soldier's mode and last notice; a soldier of no squad is on its own.
	EVornSquadMode Mode = EVornSquadMode::Free;
	// An age of -1 and the text "-" stay in the report when there is no squad to ask.
	float NoticeAge = -1.f;
	FString NoticeText = "-";
	const AVornCommander* Leader = Commander.Get();
	if (const UVornSquadComponent* Squad = Leader ? Leader->GetSquadComponent() : nullptr)
	{
		Mode = Squad->GetMode(this);
		NoticeAge = Squad->GetSoldierNotice(this, NoticeText);
	}

	const UVornOrderComponent* Orders = GetOrderComponent();
	const EVornOrderType OrderType = Orders ? Orders->GetCurrentOrderType() : EVornOrderType::None;
	FString OrderName = EnumToString(OrderType);
	if (OrderName.empty()) OrderName = "?";
	const AVornUnitBase* OrderTarget = Orders ? Orders->GetCurrentTarget() : nullptr;

	const bool bCommanderAlive = Leader && Leader->IsAlive();
	// A missing commander is treated like a dead one: the distance is -1 and the line says
	// "morto".
	const double CommanderDistance = bCommanderAlive ? GroundDistance(GetActorLocation(), Leader->GetActorLocation()) : -1.0;

	AVornUnitBase* Bunker = VornUnitUtil::FindCoveringEnemyStructure(World, Team, GetActorLocation(), 0.f);
	const bool bScreened = Bunker && IsScreenedByLaneCreep(Bunker, this);

	const FString DamageSummary = SummarizeRecentDamage(Now);
	// Cleared only after the summary is built, so damage from this life cannot show up in the next
	// report.
	RecentDamage.clear();
	const FString KillerLabel = GetUnitKindLabel(Killer);
	const FString ModeText = VornEnumText::GetSquadModeText(Mode);

	const AVornPlayerState* Owner = GetOwningPlayerState();
	VORN_LOG(LogVorn, Log,
		"SoldadoMorto: %s time=%s dono=%s(%s) nivel=%d modo=%s modoHa=%.0fs(%s) ordem=%s alvo=%s cmd=%s distCmd=%.0f assassino=%s:%s bunker=%s "
		"coberto=%d dano5s=%s",
		GetName().c_str(), Team == EVornTeam::West ? "Oeste" : "Leste", Owner ? Owner->GetPlayerName().c_str() : "-",
		Owner && Owner->IsABot() ? "bot" : "humano", Level, ModeText.c_str(), NoticeAge, NoticeText.c_str(), OrderName.c_str(),
		OrderTarget ? OrderTarget->GetName().c_str() : "None", bCommanderAlive ? "vivo" : "morto", CommanderDistance, KillerLabel.c_str(),
		Killer ? Killer->GetName().c_str() : "None", Bunker ? Bunker->GetName().c_str() : "-", bScreened ? 1 : 0, DamageSummary.c_str());

	if (AVornGameMode* Rules = AVornGameMode::Get(this))
		Rules->RecordSoldierDeath(KillerLabel, ModeText, OrderName, !bCommanderAlive, Bunker != nullptr, bScreened);
}

AVornUnitBase* VornUnitUtil::FindCoveringEnemyStructure(const UWorld* World, EVornTeam Team, const FVector& Point, float Margin)
{
	if (!World || Team == EVornTeam::None) return nullptr;
	const float Tolerance = UVornGameSettings::Get()->AttackRangeTolerance;
	AVornUnitBase* Best = nullptr;
	double BestDistance = 0.0;
	for (AVornUnitBase* Unit : World->GetActorsOfClass<AVornUnitBase>())
	{
		// A bunker whose gunner is dead fails CanAttack and does not count as cover. The negated
		// comparison also rejects a damage value that is not a number.
		if (!Unit->IsStructure() || !Unit->IsAlive() || !(Unit->Stats.AttackDamage > 0.f) || !Unit->CanAttack()) continue;
		const EVornTeam Side = Unit->GetTeam();
		// Neutral structures do count as enemies here; only None and the asking side are left out.
		if (Side == EVornTeam::None || Side == Team) continue;
		const double Distance = GroundDistance(Unit->GetActorLocation(), Point);
		if (Distance > Unit->GetAttackRange() + Tolerance + Margin) continue;
		// On equal distances the structure found first is kept.
		if (!Best || Distance < BestDistance)
		{
			Best = Unit;
			BestDistance = Distance;
		}
	}
	return Best;
}
