// AVornBotController: using the commander's items by fixed rules on their ids (bandage, ration, boots,
// armour, suppressor, jammer, air support radio, satellite uplink, observer drone), at most one per think
// tick, and calling an air strike where one run covers the most enemy commanders.
#include "Korvandrel/AI/VornBotController.h"

#include "Engine/World/World.h"
#include "Korvandrel/Abilities/VornAbilityGeometry.h"
#include "Korvandrel/Abilities/VornAbilitySystemComponent.h"
#include "Korvandrel/Abilities/VornAirstrike.h"
#include "Korvandrel/Abilities/VornGameplayAbility.h"
#include "Korvandrel/Core/VornGameMode.h"
#include "Korvandrel/Economy/VornInventoryComponent.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/Vision/VornVisionSubsystem.h"
#include "Korvandrel/VornGameSettings.h"

#include <algorithm>
#include <cmath>

namespace
{
	const FName Bandage("bandagem");
	const FName EnergyRation("racao_energia");
	const FName AssaultBoots("coturnos_assalto");
	const FName EmpArmour("blindagem_emp");
	const FName Suppressor("supressor");
	const FName JammerKit("kit_jammer");
	const FName AirSupportRadio("radio_aereo");
	const FName SatelliteUplink("uplink_satelite");
	const FName ObserverDrone("drone_observador");
}

// Returns true once the order has been handed to IssueCastOrder, not once the item has taken
// effect. Callers read it as "this tick is spent" and start their own timers on it.
bool AVornBotController::UseItemSlot(AVornUnitBase* Commander, int32 Slot, AActor* Target, const FVector& Point)
{
	const UVornInventoryComponent* Inventory = Commander ? Commander->GetInventory() : nullptr;
	if (!Inventory || !Inventory->CanUseItem(Slot)) return false;
	// Items share the ability system's slot numbers, shifted by 10: item slot 2 is asked about and
	// cast as slot 12. The shift here and in the cast order below must stay the same, or the
	// cooldown of another slot would be tested. A commander without this ability component skips
	// the test.
	if (const UVornAbilitySystemComponent* Abilities = Cast<UVornAbilitySystemComponent>(Commander->GetAbilitySystemComponent()))
		if (Abilities->GetCooldownRemaining(UVornGameplayAbility::GetCooldownTagForSlot(Slot + 10)) > 0.f) return false;
	IssueCastOrder(Commander, Slot + 10, Target, Point);
	VORN_LOG(LogVorn, Verbose, "Bot %d usa o item do slot %d", BotIndex, Slot);
	return true;
}

// The order of the blocks is the priority. A successful use returns at once, which keeps it to one
// item per call, while a failed one falls through to the next rule.
void AVornBotController::UseItems(AVornUnitBase* Commander, const FVornBotPerception& Perception)
{
	if (!Commander || IsCommanderBusy(Commander)) return;
	const float Health = Commander->GetHealthFraction();
	const FVector Location = Commander->GetActorLocation();
	const float Time = Now();
	const bool bFighting = BotState == EVornBotState::Fighting;
	const bool bRetreating = BotState == EVornBotState::Retreating;
	// Use issues the order as a side effect, so it has to stand last in each condition, after the
	// tests that may still reject it. A missing item and an unusable one both give false.
	auto Use = [&](FName ItemId, AActor* Target, const FVector& Point) {
		const int32 Slot = FindItemSlot(Commander, ItemId);
		return Slot != -1 && UseItemSlot(Commander, Slot, Target, Point);
	};

	// At 0.65 health a retreating bot takes the bandage but a laning or fighting one does not.
	if ((Health < 0.6f || (bRetreating && Health < 0.7f)) && Time >= NextBandageTime && Use(Bandage, nullptr, Location))
	{
		// The timer starts only on success: used at 100 it blocks until 112, whereas a failed
		// attempt is tried again on the next call.
		NextBandageTime = Time + 12.f;
		return;
	}
	// With a maximum of 400 energy this fires below 100.
	if (Commander->GetEnergy() < 0.25f * Commander->GetMaxEnergy() && Time >= NextEnergyRationTime && Use(EnergyRation, nullptr, Location))
	{
		NextEnergyRationTime = Time + 10.f;
		return;
	}
	if ((bFighting || bRetreating) && Use(AssaultBoots, nullptr, Location)) return;
	if (bFighting)
	{
		if (Health < 0.5f && Use(EmpArmour, nullptr, Location)) return;
		// The pointer test comes first because the target's location is read in the same
		// condition.
		if (Perception.NearestEnemyCommander && Perception.NearestEnemyCommanderDistance <= 800.f
			&& Use(Suppressor, Perception.NearestEnemyCommander, Perception.NearestEnemyCommander->GetActorLocation()))
			return;
		// EnemySoldiers holds squad soldiers and drones together, hence the filter. The first
		// drone in the list is taken, not the nearest.
		const auto Drone = std::find_if(Perception.EnemySoldiers.begin(), Perception.EnemySoldiers.end(),
			[](const AVornUnitBase* Unit) { return Unit->GetUnitKind() == EVornUnitKind::Drone; });
		if (Drone != Perception.EnemySoldiers.end() && Use(JammerKit, nullptr, (*Drone)->GetActorLocation())) return;
	}
	// Reached in any state the earlier rules let through, so a laning bot can call a strike too.
	if (TryAirSupportRadio(Commander, Perception)) return;
	if (bRetreating && Health < 0.3f && Perception.NearestEnemyDistance <= 600.f)
	{
		if (Use(SatelliteUplink, nullptr, Location + VornAbilityGeometry::HorizontalDirection(GetBaseLocation() - Location) * 1100.0)) return;
	}
	// At route distance 2000 the drone goes to 2700. GetRoutePoint clamps the sum, so near the
	// enemy post it lands on the end of the route.
	if (BotState == EVornBotState::Laning && Difficulty == EVornBotDifficulty::Hard && Time >= NextObserverDroneTime
		&& Perception.NearestEnemyDistance > 1200.f && Use(ObserverDrone, nullptr, GetRoutePoint(GetRouteDistance(Location) + 700.f)))
		NextObserverDroneTime = Time + 300.f;
}

bool AVornBotController::TryAirSupportRadio(AVornUnitBase* Commander, const FVornBotPerception& Perception)
{
	// The strike needs two covered commanders in the end, so a shorter list is turned away before
	// any lookup.
	if (!Commander || Perception.EnemyCommanders.size() < 2) return false;
	const EVornTeam Team = Commander->GetTeam();
	if (AVornAirstrike::IsTeamAirstrikeActive(Commander, Team)) return false;
	const int32 Slot = FindItemSlot(Commander, AirSupportRadio);
	if (Slot == -1) return false;

	const UVornVisionSubsystem* Vision = UVornVisionSubsystem::Get(Commander);
	// Sideways limit for the count below. A bomb radius of 300 gives 240, so a counted enemy
	// stands inside the radius with some margin.
	const double Width = UVornGameSettings::Get()->AirstrikeBombRadius * 0.8;
	int32 BestCount = 0;
	FVector BestPoint = FVector::ZeroVector;
	// Tries each living, visible enemy commander as the aim point. The corridor is asked for anew
	// per aim because it depends on that position.
	for (const AVornUnitBase* Aim : Perception.EnemyCommanders)
	{
		if (!Aim->IsAlive() || (Vision && !Vision->IsUnitVisibleToTeam(Aim, Team))) continue;
		FVector Start;
		FVector End;
		AVornGameMode::GetAirstrikeCorridor(Commander, Team, Aim->GetActorLocation(), Start, End);
		const FVector Axis = VornAbilityGeometry::HorizontalDirection(End - Start);
		const double HalfLength = FVector::Dist2D(Start, End) / 2.0;
		const FVector Centre = (Start + End) * 0.5;
		const int32 Count = static_cast<int32>(std::count_if(Perception.EnemyCommanders.begin(), Perception.EnemyCommanders.end(),
			[&](const AVornUnitBase* Enemy) {
				if (!Enemy->IsAlive()) return false;
				const FVector Offset = Enemy->GetActorLocation() - Centre;
				// With Start and End 4000 apart, HalfLength is 2000: an enemy 1900 along the axis
				// and 200 across it counts at a Width of 240, one 2100 along does not.
				return std::abs(VornAbilityGeometry::Along(Offset, Axis)) <= HalfLength && VornAbilityGeometry::Across(Offset, Axis) <= Width;
			}));
		// Ties keep the earlier aim, so a later one has to cover strictly more commanders.
		if (Count <= BestCount) continue;
		BestCount = Count;
		BestPoint = Aim->GetActorLocation();
	}
	// One commander alone is not worth the radio.
	if (BestCount <= 1) return false;
	VORN_LOG(LogVorn, Log, "Bot %d: Radio de Apoio Aereo sobre %d Comandantes em %s", BotIndex, BestCount, BestPoint.ToString().c_str());
	return UseItemSlot(Commander, Slot, nullptr, BestPoint);
}
