#pragma once
// A server-side player of an empty seat: it owns a player state (a bot's), a commander, a squad and a
// courier like any human, and thinks on its own timer, whose period follows its difficulty. Every
// decision ends as an order handed straight to the commander's order component.
//
// Room files:
//   VornBotController.cpp            class wiring, difficulty table, start and end, bookkeeping
//   VornBotControllerThink.cpp       the think tick, ability points and talents, the status line
//   VornBotControllerOrders.cpp      order helpers with de-duplication, threat, state transitions
//   VornBotControllerBehaviours.cpp  the Laning, Fighting, Retreating and Resting behaviours
//   VornBotControllerLane.cpp        the lane route and route coordinates
//   VornBotControllerPerception.cpp  perception, target choice and the lane and structure questions
//   VornBotControllerShopping.cpp    the wish list, reserve items and buying
//   VornBotControllerItems.cpp       using the commander's items
//   VornBotObjectives.cpp            keeping, ending and choosing a map objective, its log texts
//   VornBotControllerObjectiveWalk.cpp  the orders that carry out the objective held
//   VornBotControllerDodge.cpp       stepping out of enemy grenades and air-strike corridors
//   VornBotControllerRally.cpp       the vorn.BotRally command and the rally behaviour
//   VornBotControllerAbilities.cpp   casting the commander's abilities by their hints
//   VornBotControllerRotation.cpp    moving to another lane of the side and back home
#include "Engine/Framework/AIController.h"
#include "Engine/World/TimerManager.h"
#include "Korvandrel/VornTypes.h"

#include <cfloat>

class AVornGrenade;
class AVornPlayerState;
class AVornShop;
class AVornStructure;
class AVornUnitBase;
class UVornGameplayAbility;
class UVornInventoryComponent;

VORN_ENUM(EVornBotState, uint8, Dead, Laning, Fighting, Retreating, Resting)
VORN_ENUM(EVornBotObjective, uint8, None, CapturePoint, Rune, Hangar, IntelSteal, IntelCarry, IntelReturn, HuntCarrier)

// One lane of the bot's side with its route: the spawner's location followed by its waypoints.
struct FVornBotLane
{
	FName Lane;
	TArray<FVector> Points;
};

// What the bot sees in one think tick. Unit pointers stay valid for that tick only.
struct FVornBotPerception
{
	TArray<AVornUnitBase*> Allies;
	TArray<AVornUnitBase*> AllyCreeps;
	TArray<AVornUnitBase*> EnemyCommanders;
	TArray<AVornUnitBase*> EnemySoldiers;
	TArray<AVornUnitBase*> EnemyCreeps;
	TArray<AVornUnitBase*> EnemyArmedStructures;
	TArray<AVornUnitBase*> EnemyUnarmedStructures;
	float OwnThreat = 0.f;
	float EnemyThreat = 0.f;
	AVornUnitBase* ThreatTower = nullptr;
	bool bThreatTowerTanked = false;
	AVornUnitBase* NearestEnemyCommander = nullptr;
	float NearestEnemyCommanderDistance = FLT_MAX;
	AVornUnitBase* NearestEnemy = nullptr;
	float NearestEnemyDistance = FLT_MAX;
	AVornUnitBase* Target = nullptr;
};

// The values that depend on a bot's difficulty.
struct FVornBotDifficultyRules
{
	float ThinkFactor = 1.f;
	float RetreatFraction = 0.33f;
	// Flee when the enemy threat exceeds the own threat times this.
	float FleeFactor = 1.45f;
	// Fight when the own threat reaches the enemy threat times this.
	float FightFactor = 0.9f;
	// Health fraction a retreat aims to hold.
	float RetreatMargin = 0.48f;
	EVornOrderType LaningOrder = EVornOrderType::Move;
	bool bLastHits = true;
	bool bDenies = false;
	float GrenadeDodgeChance = 0.75f;
	float GrenadeReactionSeconds = 0.2f;
	float AirstrikeReactionSeconds = 0.6f;

	static const FVornBotDifficultyRules& Get(EVornBotDifficulty Difficulty);
};

class AVornBotController : public AAIController
{
	VORN_CLASS(AVornBotController, AAIController)

public:
	AVornBotController();
	~AVornBotController() override;
	void EndPlay(EEndPlayReason::Type EndPlayReason) override;

	EVornBotDifficulty Difficulty = EVornBotDifficulty::Medium;
	EVornBotState BotState = EVornBotState::Laning;
	// The lane the bot walks; none without lanes.
	FName LaneName;
	// Running number given at spawn (the first bot 1); "Bot %d" in every log line.
	int32 BotIndex = 0;
	// From the own lane spawner to the enemy command post.
	TArray<FVector> LaneRoute;
	// 2D length of LaneRoute.
	float LaneRouteLength = 0.f;
	// Item ids the bot wants, in buying order.
	TArray<FName> ShopList;
	int32 ShopListIndex = 0;
	int32 BandagesBought = 0;
	// World seconds, -100 or -1 for never.
	float StateEnterTime = 0.f;
	float LastEnemyNearTime = -100.f;
	float LastDangerTime = -100.f;
	float NextShopTime = 0.f;
	float NextScoutTime = 0.f;
	float NextPlacementTime = 0.f;
	float NextObserverDroneTime = 60.f;
	float NextBandageTime = 0.f;
	float NextEnergyRationTime = 0.f;
	float LastCastTime = -100.f;
	// Before this the bot enters Fighting only when provoked.
	float EngageAllowedTime = 0.f;
	float LastStatusLogTime = -100.f;
	EVornBotObjective Objective = EVornBotObjective::None;
	TWeakObjectPtr<AActor> ObjectiveTarget;
	float ObjectiveStartTime = 0.f;
	float ObjectiveDeadline = 0.f;
	float NextObjectiveCheckTime = 8.f;
	TWeakObjectPtr<AActor> AbandonedObjectiveTarget;
	float AbandonedObjectiveUntil = 0.f;
	float NextGroupCallTime = 0.f;
	float NextPointSwitchTime = 0.f;
	float NextCapturePointCheckTime = 0.f;
	float LastPickUpOrderTime = -100.f;
	// Every lane of the bot's side with its route.
	TArray<FVornBotLane> TeamLanes;
	// The first lane a route was built for.
	FName HomeLaneName;
	float NextLaneCheckTime = 45.f;
	float CalmLaneSince = -1.f;
	// Behaviours pause until this time after a grenade dodge.
	float DodgeUntil = -1.f;
	FTimerHandle GrenadeReactionTimer;
	FTimerHandle GrenadeOutcomeTimer;
	FVector RallyPoint = FVector::ZeroVector;
	// Negative while no rally runs.
	float RallyEndTime = -1.f;
	// The last order the bot gave, so an unchanged order is not sent again; None after every reset.
	EVornOrderType LastOrderType = EVornOrderType::None;
	FVector LastOrderLocation = FVector::ZeroVector;
	TWeakObjectPtr<AVornUnitBase> LastOrderTarget;
	TWeakObjectPtr<AVornShop> CachedMainShop;
	FTimerHandle ThinkTimer;

	// ---- Queries -------------------------------------------------------------------------------------
	EVornBotState GetBotState() const { return BotState; }
	EVornBotDifficulty GetDifficulty() const { return Difficulty; }
	FName GetLaneName() const { return LaneName; }
	EVornBotObjective GetObjective() const { return Objective; }
	AVornPlayerState* GetVornPlayerState() const;
	// The commander the bot's player state names.
	AVornUnitBase* GetCommander() const;
	// The main shop of the bot's side, cached while it lives.
	AVornShop* GetMainShop();
	// The think period of a difficulty with the current settings.
	static float GetThinkInterval(EVornBotDifficulty Difficulty);
	// The health fraction below which the bot retreats.
	float GetRetreatHealthFraction() const;

	// "easy"/"facil"/"1", "medium"/"media"/"2", "hard"/"dificil"/"3" in any letter case; false and the
	// value unchanged otherwise.
	static bool ParseDifficulty(std::string_view Text, EVornBotDifficulty& InOutDifficulty);
	// "Facil", "Media", "Dificil"; "Media" outside the enumeration.
	static FString GetDifficultyDisplayName(EVornBotDifficulty Difficulty);
	// The objective's log text; "nenhum" outside the enumeration.
	static FString GetObjectiveDisplayName(EVornBotObjective Objective);

	// ---- Life and bookkeeping ------------------------------------------------------------------------
	// Stores the seat and starts the looping think timer: BotThinkInterval x 2.0 (Easy), x 1.0 (Medium)
	// or x 0.6 (Hard), the first run 1 + 0.13 x BotIndex seconds from now so bots do not think in step.
	// The only place the timer starts.
	void InitBot(EVornBotDifficulty InDifficulty, FName InLaneName, int32 InBotIndex);
	void SetBotState(EVornBotState NewState);
	void SetObjective(EVornBotObjective NewObjective, AActor* Target, float TimeLimit, const FString& Reason);
	void ClearObjective(const FString& Reason);
	void SwitchLane(FName NewLane, const FString& Reason);

	// ---- Think tick ----------------------------------------------------------------------------------
	// One step of the bot's brain.
	void ThinkTick();
	// Spends up to 8 ability points on open talent tiers first, then on the suggested ability slots.
	void SpendAbilityPoints();

	// ---- Orders --------------------------------------------------------------------------------------
	void IssueBotOrder(AVornUnitBase* Commander, const FVornOrder& Order);
	void OrderAttack(AVornUnitBase* Commander, AVornUnitBase* Target);
	void OrderMoveTo(AVornUnitBase* Commander, const FVector& Point, EVornOrderType Type);
	void OrderStop(AVornUnitBase* Commander);
	bool IsCommanderBusy(const AVornUnitBase* Commander) const;
	static float GetUnitThreat(const AVornUnitBase* Unit);

	// ---- State machine and behaviours ----------------------------------------------------------------
	void UpdateStateTransitions(AVornUnitBase* Commander, const FVornBotPerception& Perception);
	void RunFighting(AVornUnitBase* Commander, const FVornBotPerception& Perception);
	void RunLaning(AVornUnitBase* Commander, const FVornBotPerception& Perception);
	void RunRetreating(AVornUnitBase* Commander, const FVornBotPerception& Perception);
	void RunResting(AVornUnitBase* Commander);

	// ---- Lane route ----------------------------------------------------------------------------------
	void BuildLaneRoute();
	// Route distance of the route point closest to Location; OutDistance is the 2D distance to it.
	float GetRouteDistance(const FVector& Location, float* OutDistance = nullptr) const;
	FVector GetRoutePoint(float RouteDistance) const;

	// ---- Perception and targets ----------------------------------------------------------------------
	void Perceive(AVornUnitBase* Commander, FVornBotPerception& Perception) const;
	AVornUnitBase* ChooseFightTarget(AVornUnitBase* Commander, const FVornBotPerception& Perception) const;
	bool IsUnderEnemyTower(const AVornUnitBase* Commander, const FVector& Location) const;
	float GetLaneFront(const AVornUnitBase* Commander, float& OutLimit) const;
	AVornUnitBase* FindTankedStructureTarget(const AVornUnitBase* Commander, const FVornBotPerception& Perception) const;
	AVornStructure* FindRetreatStructure(float RouteDistance) const;
	FVector GetBaseLocation() const;

	// ---- Shopping and items --------------------------------------------------------------------------
	// Fills ShopList with the wish list of the commander's class.
	void InitShopList(const AVornUnitBase* Commander);
	// Every 4 s: bandages early, reserve consumables, then up to three wish-list entries.
	void UpdateShopping(AVornPlayerState* State, AVornUnitBase* Commander);
	// Buys ItemId when the bot holds none anywhere and a free active slot stays after the stash.
	bool TryBuyReserveItem(AVornPlayerState* State, AVornUnitBase* Commander, FName ItemId);
	// A refusal that will pass (a full inventory while bought items are on their way, a dead
	// commander, too little gold): the entry is tried again later.
	static bool IsTransientShopRefusal(const AVornPlayerState* State, const UVornInventoryComponent* Inventory, const FString& Reason);
	// The commander's active slot (0 to 5) holding ItemId; -1 when none does.
	int32 FindItemSlot(const AVornUnitBase* Commander, FName ItemId) const;
	// Casts the item of an active slot at Target (or Point without one); true when the order was given.
	bool UseItemSlot(AVornUnitBase* Commander, int32 Slot, AActor* Target, const FVector& Point);

private:
	void LogStatus(const AVornUnitBase* Commander, const FVornBotPerception& Perception);
	float Now() const;

	// ---- Map objectives ------------------------------------------------------------------------------
public:
	// Once per think tick: takes IntelCarry for a carried case, ends an objective that is done, gone,
	// late or unsafe, trades a point or rune for an intel case, and chooses a new one when it is time.
	void UpdateObjectives(AVornUnitBase* Commander, const FVornBotPerception& Perception);
	// The first intel case that gives the bot something to do (return, hunt the carrier, steal).
	bool TryIntelObjective(AVornUnitBase* Commander);
	// Intel first, then a hangar group, then a capture point, then a rune near by.
	void ChooseObjective(AVornUnitBase* Commander, const FVornBotPerception& Perception);
	// Bots of the side other than this one holding Kind (on Target, when one is given).
	int32 CountAlliesOnObjective(EVornBotObjective Kind, const AActor* Target) const;
	// The bots of this bot's side, this one included; none without a player state.
	TArray<AVornBotController*> GetSideBots() const;
	// Target was given up recently and is not taken again yet.
	bool IsObjectiveAbandoned(const AActor* Target) const;
	// The reason the held objective ends now; empty while it goes on. A late or defended target is
	// marked abandoned on the way.
	FString FindObjectiveEndReason(const AVornUnitBase* Commander);
	// Leads a hangar group of bots of the side when enough are willing; true when it took the hangar.
	bool TryHangarGroup(AVornUnitBase* Commander, const TArray<AVornBotController*>& SideBots, bool bCalm);

	// ---- Objective walk ------------------------------------------------------------------------------
	// One order toward the held objective: hold a point, run over a rune, gather then hit the hangar,
	// take, return or carry a case, or chase the enemy carrier.
	void TickObjective(AVornUnitBase* Commander, const FVornBotPerception& Perception);
	// The walk replaces the behaviour of the current state while this objective is held.
	bool IsObjectiveWalkState() const;

private:
	void AbandonObjectiveTarget(float Seconds);

	// ---- Dodging grenades and air strikes ------------------------------------------------------------
public:
	// Tells every bot of the grenade's world of its launch (nothing with bBotsDodgeGrenades off).
	static void NotifyBotsOfGrenade(const AVornGrenade* Grenade);
	// Decides by difficulty whether and when to run from an enemy grenade that will burst in Seconds.
	void ReactToGrenade(const AVornGrenade* Grenade, float Seconds);
	// Runs straight away from the landing point; behaviours pause until just after BlastTime.
	void DodgeGrenade(const FVector& LandingPoint, float Radius, float BlastTime);
	// At the blast: logs whether the commander got out.
	void ReportGrenadeOutcome(const FVector& LandingPoint, float Radius, float StartDistance);
	// Steps sideways out of an enemy air-strike corridor whose bomb over the commander is still to come;
	// true when it gave the order.
	bool TryEscapeAirstrike(AVornUnitBase* Commander);

	// ---- Rally ---------------------------------------------------------------------------------------
	// Attack-moves to Point and fights there for Seconds; 0 or less ends the rally.
	void StartRally(const FVector& Point, float Seconds);
	bool IsRallying() const;
	// Back to the lane (unless dead), not provoked into a fight for 3 s.
	void EndRally();
	void TickRally(AVornUnitBase* Commander, const FVornBotPerception& Perception);
	// The body of vorn.BotRally X Y Segundos: every bot of World rallies there, or "0" cancels.
	static void RunRallyCommand(const TArray<FString>& Args, UWorld* World);
	// The ground under (X, Y), traced from above the map's highest ground.
	static float GetRallyGroundZ(const UWorld* World, double X, double Y);

	// ---- Abilities, items and air support ------------------------------------------------------------
	// At most one item per tick, by fixed rules on the item ids.
	void UseItems(AVornUnitBase* Commander, const FVornBotPerception& Perception);
	// At most one ability per tick, tried as R, Q, W, E, then the grenade launcher.
	void UseAbilities(AVornUnitBase* Commander, const FVornBotPerception& Perception);
	bool TryUseAbility(AVornUnitBase* Commander, int32 Slot, const UVornGameplayAbility* Ability, int32 Level,
		const FVornBotPerception& Perception);
	// The target of one cast by the ability's hint; false for no cast. Moves the Scout and Placement
	// timers when it picks their point.
	bool ChooseAbilityTarget(AVornUnitBase* Commander, int32 Slot, const UVornGameplayAbility* Ability, int32 Level,
		const FVornBotPerception& Perception, AVornUnitBase*& OutTarget, FVector& OutPoint);
	// Calls an air strike where one run covers the most visible enemy commanders (two at least).
	bool TryAirSupportRadio(AVornUnitBase* Commander, const FVornBotPerception& Perception);
	// A CastAbility order for an ability slot (0 to 9) or an item slot (10 + slot); the cast keeps the
	// commander busy for a moment.
	void IssueCastOrder(AVornUnitBase* Commander, int32 AbilityIndex, AActor* Target, const FVector& Point);

	// ---- Lane rotation -------------------------------------------------------------------------------
	// Moves a calm Laning bot to a lane of its side where visible enemy commanders outnumber the allies,
	// or back to its home lane once the visited one stayed calm.
	void PlanLaneRotation(AVornUnitBase* Commander, const FVornBotPerception& Perception);
	// Index in TeamLanes of the lane passing nearest Location (below 1500); -1 when none does.
	int32 FindNearestTeamLane(const FVector& Location) const;
	// Route distance along Points of the point nearest Location; OutLateral gets the 2D distance to it
	// (FLT_MAX with fewer than 2 points).
	static float GetPolylineDistance(const TArray<FVector>& Points, const FVector& Location, float* OutLateral = nullptr);
};
