#pragma once
// The match's player controller: the one road of the player's orders to units, the player's calls to
// the server with their limits, the gate of debug and cheat commands, and what the server tells one
// player about the fight (damage numbers, notices, the death recap).
//
// Rooms:
//   VornPlayerController.cpp             construction, getters, the debug gate, the guarded console
//   VornPlayerControllerSelection.cpp    the selection the orders go to
//   VornPlayerControllerOrders.cpp       orders from the selection, the server's order call, dig lines
//   VornPlayerControllerServerCalls.cpp  the other calls to the server (shop, talents, squad, turrets, debug)
//   VornPlayerControllerFeedback.cpp     hit events, centre and shop messages, pop-ups, notices
#include "Engine/Framework/MinimalViewInfo.h"
#include "Engine/Framework/PlayerController.h"
#include "Engine/Net/RemoteFunction.h"
#include "Engine/Input/Key.h"
#include "Korvandrel/Core/VornChat.h"
#include "Korvandrel/Core/VornCursors.h"
#include "Korvandrel/VornTypes.h"

#include <functional>
#include <memory>
#include <optional>

class AVornCameraPawn;
class AVornHUD;
class SVornChatInput;
class AVornPlayerState;
class AVornTurret;
class UInputAction;
class UInputMappingContext;
class UVornCinematics;
class UVornGameplayAbility;
class UVornInventoryComponent;
class UVornOrderComponent;
class UVornSquadComponent;

// What the local player's next left click on the battlefield does; never leaves the player's machine.
VORN_ENUM(EVornPendingCommand, uint8, None, AttackMove, MoveNoAttack, Ability, Dig, TurretTarget)

// The features a tutorial part can lock (bit n of its lock mask for value n).
enum class EVornTutorialFeature : uint8;

struct FHitResult;

// One damage number for a client.
struct FVornHitEvent
{
	// Bits of Flags.
	static constexpr uint16 FlagCritical = 0x01;
	static constexpr uint16 FlagMiss = 0x02;
	static constexpr uint16 FlagImmune = 0x04;
	static constexpr uint16 FlagKill = 0x08;
	static constexpr uint16 FlagVictimCopy = 0x10;
	static constexpr uint16 FlagByCommander = 0x20;
	static constexpr uint16 FlagArea = 0x40;
	static constexpr uint16 FlagPrecise = 0x80;

	TObjectPtr<AVornUnitBase> Target;
	// The target's location at the hit.
	FVector_NetQuantize Location = FVector::ZeroVector;
	// Health removed, 1 to 65535; 0 for refused hits and misses.
	uint16 Amount = 0;
	uint16 Flags = 0;
	EVornDamageType Type = EVornDamageType::Bullet;
	// Ability slot of the source; -1 for a basic attack or when hidden.
	int8 Slot = -1;
	// EVornUnitKind of the attacker; 0 without one or when hidden.
	uint8 SourceKind = 0;
	// Attacker-to-target distance / 10, at most 255; 0 without an attacker or when hidden.
	uint8 DistanceTens = 0;

	void Serialize(FArchive& Ar)
	{
		Ar << Target;
		Ar << Location << Amount << Flags << Type << Slot << SourceKind << DistanceTens;
	}
};

// Client: one floating damage number, possibly several rapid hits on one target merged.
struct FVornFloatingHit
{
	FVornHitEvent Event;
	TWeakObjectPtr<AVornUnitBase> TargetRef;
	FVector Location = FVector::ZeroVector;
	// Real time when the number shows.
	float ShowTime = 0.f;
	int32 Total = 0;
	int32 Hits = 1;
};

// Client: a gold pop-up over the place of a reward.
struct FVornRewardPopup
{
	FVector Location = FVector::ZeroVector;
	int32 Gold = 0;
	EVornRewardKind Kind = EVornRewardKind::LastHit;
	// Real time of arrival.
	float Time = 0.f;
};

// Server: at most MaxCalls accepted per window of WindowSeconds; the refused ones are counted too.
struct FVornCallWindow
{
	float WindowStart = -1000.f;
	int32 Count = 0;

	// Counts the call; false when it is over the limit.
	bool Admit(float Now, int32 MaxCalls, float WindowSeconds);
};

// Client: what the server said about the own commander's death.
struct FVornCommanderDeathNotice
{
	TWeakObjectPtr<AVornUnitBase> Killer;
	FString KillerName;
	FVector DeathLocation = FVector::ZeroVector;
	float RespawnSeconds = 0.f;
	// Real time of arrival; negative while none arrived.
	float Time = -1.f;
};

// Client: one received chat line.
struct FVornChatHistoryEntry
{
	int32 Serial = 0;
	FVornChatMessage Message;
	// The text as shown; without a word filter the text itself.
	FString FilteredText;
	// The world's time at arrival.
	float ReceivedTime = 0.f;
};

// A start-up script command run when the script's clock reaches Time.
struct FVornTimedScriptCommand
{
	float Time = 0.f;
	FString Command;
};

// A start-up script command run Delay seconds after the tutorial reaches Step (counted from 1).
struct FVornStepScriptCommand
{
	int32 Step = 0;
	float Delay = 0.f;
	// Negative until the step is reached.
	float FireTime = -1.f;
	FString Command;
};

class AVornPlayerController : public APlayerController
{
	VORN_CLASS(AVornPlayerController, APlayerController)

public:
	AVornPlayerController();

	// ---- Network calls, in the order of their bodies --------------------------------------------------
	VORN_RPC_SERVER_RELIABLE(AVornPlayerController, ServerChooseTalent, (int32 Tier, int32 Option))
	VORN_RPC_SERVER_RELIABLE(AVornPlayerController, ServerChangeCommander, (FName CommanderName))
	VORN_RPC_SERVER_RELIABLE(AVornPlayerController, ServerAddBot, (const FString& Team, const FString& Commander, const FString& Difficulty))
	VORN_RPC_SERVER_RELIABLE(AVornPlayerController, ServerDebugCommanderHealth, (float Fraction))
	VORN_RPC_SERVER_RELIABLE(AVornPlayerController, ServerDebugDamageAt, (float X, float Y, float Fraction))
	VORN_RPC_SERVER_RELIABLE(AVornPlayerController, ServerDebugCommanderCrowd, (int32 Count))
	VORN_RPC_SERVER_RELIABLE(AVornPlayerController, ServerDebugCommanderKill, (const FString& KillerWho, const FString& VictimWho))
	VORN_RPC_SERVER_RELIABLE(AVornPlayerController, ServerDebugKillAt, (float X, float Y))
	VORN_RPC_SERVER_RELIABLE(AVornPlayerController, ServerDebugKillCourier, ())
	VORN_RPC_SERVER_RELIABLE(AVornPlayerController, ServerDebugAddGold, (int32 Amount))
	VORN_RPC_SERVER_RELIABLE(AVornPlayerController, ServerDebugWeather, (bool bOn))
	// Mode 1: the radio for the own player; 2: the first live enemy commander strikes at the own one;
	// any other: the own commander calls a strike at Point.
	VORN_RPC_SERVER_RELIABLE(AVornPlayerController, ServerDebugAirstrike, (FVector Point, uint8 Mode))
	VORN_RPC_SERVER_RELIABLE(AVornPlayerController, ServerDebugAddXP, (float Amount))
	VORN_RPC_SERVER_RELIABLE(AVornPlayerController, ServerDebugTeleport, (float X, float Y))
	VORN_RPC_SERVER_RELIABLE(AVornPlayerController, ServerTurretFocus, (AVornUnitBase * Target))
	VORN_RPC_CLIENT_RELIABLE(AVornPlayerController, ClientAirstrikeNotice, (EVornAirstrikeNotice Kind, int32 A, int32 B))
	VORN_RPC_CLIENT_UNRELIABLE(AVornPlayerController, ClientCastBlocked, (int32 AbilityIndex, EVornCastBlock Block, float Value))
	VORN_RPC_CLIENT_RELIABLE(AVornPlayerController, ClientShopMessage, (const FString& Message))
	VORN_RPC_SERVER_RELIABLE(AVornPlayerController, ServerSwapItems, (int32 From, int32 To))
	VORN_RPC_SERVER_RELIABLE(AVornPlayerController, ServerSellItem, (int32 SlotIndex))
	VORN_RPC_SERVER_RELIABLE(AVornPlayerController, ServerBuyItem, (FName ItemId))
	// Floating damage numbers and hit sounds, batched by the server every 0.1 s.
	VORN_RPC_CLIENT_UNRELIABLE(AVornPlayerController, ClientHitEvents, (const TArray<FVornHitEvent>& Events))
	VORN_RPC_CLIENT_UNRELIABLE(AVornPlayerController, ClientRewardPopup, (FVector_NetQuantize Location, int32 Gold, EVornRewardKind Kind))
	// The summary of how the player's commander died.
	VORN_RPC_CLIENT_RELIABLE(AVornPlayerController, ClientDeathRecap, (const FVornDeathRecap& Recap))
	VORN_RPC_CLIENT_RELIABLE(AVornPlayerController, ClientCommanderSpawned, (AVornUnitBase * Commander))
	VORN_RPC_SERVER_RELIABLE(AVornPlayerController, ServerSetSquadMode, (uint8 Mode))
	VORN_RPC_SERVER_RELIABLE(AVornPlayerController, ServerLevelUpAbility, (int32 AbilityIndex))
	// The player's orders: every entry is checked again on the server.
	VORN_RPC_SERVER_RELIABLE(AVornPlayerController, ServerIssueOrder, (const TArray<AVornUnitBase*>& Units, const FVornOrder& Order, bool bQueue))
	// A console line for the server; only the local player and the named operators reach the console.
	VORN_RPC_SERVER_RELIABLE(AVornPlayerController, ServerExec, (const FString& Command))

public:
	// ---- Getters (never fail) -------------------------------------------------------------------------
	// The controller's player state when it is the game's.
	AVornPlayerState* GetVornPlayerState() const;
	// The player's commander, dead or alive.
	AVornUnitBase* GetCommander() const;
	EVornTeam GetTeam() const;
	// The selection without empty entries, dead units included.
	TArray<AVornUnitBase*> GetSelectedUnits() const;

	// ---- Debug and cheat gate -------------------------------------------------------------------------
	// The game's own debug calls: local player, play-in-editor, a server started with -VornCheats, or an
	// operator. Each controller logs its first three refusals.
	static bool IsDebugCommandAllowed(AVornPlayerController* Controller, const FString& CommandName);
	// The raw console and the cheat switch: the local player and the operators only, never a remote client
	// merely because the server runs with -VornCheats.
	static bool IsConsoleAllowed(AVornPlayerController* Controller, const FString& CommandName);
	// The player is named by the server setting DebugOperatorIds (by the id he joined with).
	bool IsServerOperator() const;
	// Turns the cheat commands on for this player when the console gate allows it.
	void EnableCheats();
	bool AreCheatsEnabled() const { return bCheatsEnabled; }
	// "eu", "aliado" or "inimigo" (any case): a living commander of the caller, of an ally or of the first
	// enemy player; none for another word.
	AVornUnitBase* FindDebugCommander(const FString& Word) const;
	// Once per process: a networked server that runs with -VornCheats says so in its log (when the match
	// game mode begins play, or the first controller does).
	static void LogCheatsAtStartup(const UWorld* World);
	// The switch -VornCheats of the process command line, read once.
	static bool HasCheatSwitch();
	// The command line is read again on the next question (tests change it).
	static void RereadCheatSwitch();
	void BeginPlay() override;

	// ---- Selection ------------------------------------------------------------------------------------
	// Replaces the selection with Units, or extends it with bAdditive.
	void SelectUnits(const TArray<AVornUnitBase*>& Units, bool bAdditive);
	void SelectCommander();
	void ClearSelection();
	// Selected units of this player that take orders.
	TArray<AVornUnitBase*> GetControllableSelection() const;
	// Drops gone units, and other players' units that died or went into the fog; own dead units stay.
	void PruneSelection();
	// Local controller only: the selection's upkeep of each frame.
	void PlayerTick(float DeltaSeconds) override;

	// ---- Orders (client half) -------------------------------------------------------------------------
	// Sends the order to the order units of the selection; true when a call was sent.
	bool IssueOrderToSelection(const FVornOrder& Order, bool bQueue);
	// The controllable selection, else the live commander alone (unless the selection is jammed).
	TArray<AVornUnitBase*> GetOrderUnits() const;
	// The Alt variant: the player's squad soldiers.
	bool IssueOrderToSquad(const FVornOrder& Order, bool bQueue);
	// The right click: attack the enemy under the cursor, else move; an intel case is picked up by the
	// commander alone.
	void HandleCommandClick(AVornUnitBase* UnitUnderCursor, const FVector& GroundPoint, AActor* IntelCase, bool bQueue, bool bAlt);
	void SetClickMarker(const FVector& Location, bool bAttack);
	// The alpha of the last order's marker (0 once 0.45 s passed).
	float GetClickMarker(FVector& OutLocation, bool& bOutAttack) const;
	// "Move", "MoveNoAttack", "AttackMove", "Stop", "Hold" (any case); None otherwise.
	static EVornOrderType ParseOrderType(const FString& Text);
	// The player's commander exists, takes orders and is in the list.
	bool UnitsIncludeCommander(const TArray<AVornUnitBase*>& Units) const;
	bool IsSelectionOnlyCommander() const;
	bool IsSelectionJammed() const;
	// The inventory of the player's commander, or none.
	UVornInventoryComponent* GetCommanderInventory() const;
	// The squad of the player's commander, or none.
	UVornSquadComponent* GetCommanderSquad() const;
	// Soldiers ordered without their commander leave the escort: the player is told once per order.
	void ShowFreeModeHint(const TArray<AVornUnitBase*>& Units);
	// Client: the drag from Start to End in dig mode becomes one Dig order to the selection.
	bool IssueDigLine(const FVector& Start, const FVector& End, bool bQueue);

	// ---- Orders (server half) -------------------------------------------------------------------------
	// The centres of the segments of a dig line from Start to End (at most three, 200 units apart), and
	// the line's horizontal direction.
	static TArray<FVector> GetDigSegmentCentres(const FVector& Start, const FVector& End, FVector& OutDirection);
	// The server's handler of a Dig order from the player.
	void IssueDigOrders(const TArray<AVornUnitBase*>& Units, const FVornOrder& Order, bool bQueue);
	// A unit that can dig: not a drone, a structure or a command post.
	static bool IsDigger(const AVornUnitBase* Unit);

	static constexpr float ClickMarkerSeconds = 0.45f;
	static constexpr double DigSegmentLength = 200.0;
	static constexpr int32 MaxDigSegments = 3;

	// ---- Feedback (client) ----------------------------------------------------------------------------
	void ShowCenterMessage(const FString& Text, const FLinearColor& Colour, float Duration, int32 Icon);
	// Alpha 0 when nothing shows; else full until the last 0.25 s, then a fade.
	static float GetCenterMessage(const AVornPlayerController* Controller, FString& OutText, FLinearColor& OutColour, int32& OutIcon, float& OutAge);
	bool GetDeathRecap(FVornDeathRecap& OutRecap, float& OutAge) const;
	void ShowCastBlock(int32 Slot, EVornCastBlock Block, float Value);
	void ShowAirstrikeNotice(EVornAirstrikeNotice Kind, int32 A, int32 B);
	void AddRewardPopup(const FVector& Location, int32 Gold, EVornRewardKind Kind);
	void SetShopMessage(const FString& Message);
	void DisplayHitEvents(const TArray<FVornHitEvent>& Events);

	// ---- Developer commands (local process) ------------------------------------------------------------
	// Forces the death animation of the next deaths to the last one whose name contains AnimName; an
	// empty name clears it.
	void VornDebugDeathAnim(const FString& AnimName);

	// ---- Hit reports (server, static) -----------------------------------------------------------------
	// After damage was applied: Amount is the health actually removed, bKilled whether health is now 0.
	static void ReportDamageHit(AVornUnitBase* Target, const FVornDamageInfo& Info, float Amount, bool bKilled);
	// The damage was refused entirely (immunity).
	static void ReportImmuneHit(AVornUnitBase* Target, const FVornDamageInfo& Info);
	// A shot missed.
	static void ReportMissHit(AVornUnitBase* Attacker, AVornUnitBase* Target);
	static FVornHitEvent MakeHitEvent(AVornUnitBase* Target, AVornUnitBase* Source);
	// To the attacker's player (when it sees the target) and to the player of a commander victim.
	static void RouteHitEvent(AVornUnitBase* Target, AVornUnitBase* Attacker, const FVornHitEvent& Event);
	static bool IsVisibleForHitEvent(const AVornUnitBase* Unit, EVornTeam Team);
	// Keeps the latest 24 events and sends them at most 0.1 s after the first.
	static void QueueHitEvent(AVornPlayerController* Controller, const FVornHitEvent& Event);
	static void FlushHitEvents(AVornPlayerController* Controller);

	static constexpr int32 MaxPendingHitEvents = 24;
	static constexpr float HitFlushSeconds = 0.1f;
	static constexpr int32 MaxFloatingHits = 48;
	static constexpr int32 MaxRewardPopups = 24;

	// ---- Fields ---------------------------------------------------------------------------------------
	// Server: hit events waiting for the next flush.
	TArray<FVornHitEvent> PendingHitEvents;
	FTimerHandle HitFlushTimer;

	// Client feedback the HUD draws.
	TArray<FVornFloatingHit> FloatingHits;
	TArray<FVornRewardPopup> RewardPopups;
	FVornDeathRecap LastDeathRecap;
	float DeathRecapTime = -1000.f;
	FString ShopMessage;
	float ShopMessageTime = -100.f;
	FString CenterMessageText;
	FLinearColor CenterMessageColor = FLinearColor(1.f, 1.f, 1.f, 1.f);
	float CenterMessageTime = -100.f;
	float CenterMessageDuration = 1.f;
	int32 CenterMessageIcon = -1;

	// Server: the one-second order window, the dig window and the limited reliable calls.
	float OrderWindowStart = 0.f;
	int32 OrderWindowCount = 0;
	FVornCallWindow DigWindow;
	FVornCallWindow LevelUpWindow;
	FVornCallWindow ItemWindow;
	FVornCallWindow TalentWindow;
	float LastTurretFocusTime = -100.f;
	float LastChangeCommanderTime = -100.f;
	int32 DebugRefusalCount = 0;

	// Client: selection and the order marker.
	float ReselectCommanderTime = -1.f;
	FVector ClickMarkerLocation = FVector::ZeroVector;
	bool bClickMarkerAttack = false;
	float ClickMarkerTime = -100.f;
	// Armed on possession and when the commander spawns: the next frame selects the commander.
	bool bNewPawn = true;

	void OnPossess(APawn* InPawn) override;

protected:
	// Keeps the selected units in order; marks them selected.
	void SetSelection(const TArray<AVornUnitBase*>& Units);
	float GetWorldSeconds() const;
	float GetRealSeconds() const;
	// An enumeration value that arrived from the network may lie outside the enumeration.
	template <class E> static bool IsEnumValue(E Value) { return static_cast<int64>(Value) < StaticEnum<E>().Num(); }

	TArray<TObjectPtr<AVornUnitBase>> SelectedUnits;
	bool bCheatsEnabled = false;

	// ---- Match feed: the commander's death notice and chat (VornPlayerControllerMatchFeed.cpp) -------------
public:
	// The own commander died: who killed it, where, and the seconds until the respawn.
	VORN_RPC_CLIENT_RELIABLE(AVornPlayerController, ClientCommanderKilled,
		(AVornUnitBase * Killer, const FString& KillerName, FVector_NetQuantize DeathLocation, float RespawnSeconds))
	// A typed chat line; the server cleans, limits and relays it.
	VORN_RPC_SERVER_RELIABLE(AVornPlayerController, ServerSendChat, (const FString& Text, EVornChatChannel Channel))
	// One line for this player's chat.
	VORN_RPC_CLIENT_RELIABLE(AVornPlayerController, ClientChatMessage, (const FVornChatMessage& Message))

public:
	// Client: appends a received line to the history (at most ChatHistorySize, oldest dropped).
	void ReceiveChatMessage(const FVornChatMessage& Message);

	// Client: the last death notice, for the death presentation.
	FVornCommanderDeathNotice LastDeathNotice;
	// Client: received lines, oldest first; serials from 1, never reused.
	TArray<FVornChatHistoryEntry> ChatHistory;
	int32 ChatSerial = 0;
	// Server: this sender's flood guard.
	FVornChatRateLimiter ChatRateLimiter;

	// ---- Camera control (VornPlayerControllerCamera.cpp) -------------------------------------------------
public:
	// Handlers of the camera actions. Pan values are (forward, right); a zoom value of 1 is one wheel notch.
	void OnCameraPan(const FVector2D& Value);
	void OnCameraZoom(float Value);
	void OnCameraDragPressed();
	void OnCameraDragMoved();
	void OnCameraDragReleased();
	void OnCameraLockKey();
	void OnCenterCameraKey();
	// Jumps the camera to the commander (alive or not); the lock is left as it is.
	void CenterCameraOnCommander();
	bool IsCameraLocked() const { return bCameraLocked; }
	// The possessed pawn when it is the camera pawn.
	AVornCameraPawn* GetCameraPawn() const;
	// The camera part of each local frame: follow the commander while locked, else scroll at the edges.
	void CameraStep();
	// A camera cut of the director is on screen.
	bool IsCinematicPlaying() const;
	// The camera-cut director, made on first need.
	UVornCinematics* GetOrCreateCinematics();
	UVornCinematics* GetCinematics() const;

	bool bCameraLocked = false;
	bool bCameraDragging = false;
	FVector2D LastDragMousePosition = FVector2D::ZeroVector;

protected:
	TObjectPtr<UVornCinematics> Cinematics;

	// ---- Console commands (VornPlayerControllerConsole.cpp) --------------------------------------------------
public:
	// The controller's own commands of a console line; a line with wrong arguments logs its usage.
	bool ProcessConsoleExec(const FString& Command) override;
	void VornOrder(const FString& OrderType, float X, float Y);
	void VornOrderCommander(const FString& OrderType, float X, float Y);
	void VornOrderSquad(const FString& OrderType, float X, float Y);
	void VornPickUp();
	void VornCast(int32 AbilityIndex, float X, float Y);
	void VornCastAlly(int32 AbilityIndex);
	void VornUseItem(int32 SlotIndex, float X, float Y);
	// ArgCount is the number of arguments typed, the keyword included.
	void VornSelect(const FString& What, size_t ArgCount, float X1, float Y1, float X2, float Y2);
	void VornCamera(float X, float Y);
	void VornCameraLock(int32 bLock);
	void VornCinematic(const FString& Name);
	void VornLook(int32 bEnabled);
	void VornBuy(const FString& ItemId);
	void VornLevelUp(int32 AbilityIndex);
	void VornTalent(int32 Tier, int32 Option);
	void VornPick(const FString& CommanderName);
	void VornAddBot(const FString& Team, const FString& Commander, const FString& Difficulty);
	void VornWhere();

	// ---- Client start-up script (VornDebugStartupScript.cpp) ------------------------------------------------
public:
	// Every local frame: the settings' script commands, screenshot and quit, on the script's own clock.
	void RunDebugScript(float DeltaSeconds);
	// Splits the script into timed and tutorial-step commands; an entry that says nothing is skipped with a warning.
	void ParseDebugScript(const FString& Script);
	// The tutorial's current step counted from 1; 0 outside the tutorial.
	int32 GetTutorialStepNumber() const;

	float ScriptClock = 0.f;
	bool bScriptParsed = false;
	bool bAutoScreenshotTaken = false;
	TArray<FVornTimedScriptCommand> TimedScriptCommands;
	TArray<FVornStepScriptCommand> StepScriptCommands;
	// ---- Input: key bindings, the run-time mapping context, modifier queries (VornPlayerControllerInput.cpp) --
public:
	// Action name to key; class defaults only: nothing changes it while the game runs and nothing saves it.
	TMap<FName, FKey> KeyBindings;
	// The 46 default bindings.
	static TMap<FName, FKey> GetDefaultKeyBindings();
	// Screen-edge band in pixels that pans the camera.
	float EdgeScrollMargin = 14.f;
	// Camera movement per pixel of mouse drag.
	float DragSensitivity = 2.2f;
	// Pixels of mouse travel that turn a selection press into a box.
	float BoxDragThreshold = 6.f;
	// Double click on a unit, double tap of a group or commander key.
	float DoubleClickSeconds = 0.3f;

	// Makes the bindings component, then builds the mapping context on the player's own machine.
	void SetupInputComponent() override;
	// Builds IMC_VornDefault from KeyBindings, one action per bound action, and binds every handler.
	void SetupVornInput();
	UInputAction* CreateRuntimeAction(FName Name, bool bTwoAxis, bool bOneAxis);
	// Maps the key of BindingName to Action; a missing entry or an invalid key maps nothing.
	void MapBindingKey(UInputAction* Action, FName BindingName, bool bNegate, bool bSwizzle);
	// The run-time action of that name, or none.
	UInputAction* FindRuntimeAction(FName Name) const;
	UInputMappingContext* GetMappingContext() const;
	const TArray<TObjectPtr<UInputAction>>& GetRuntimeActions() const { return RuntimeActions; }
	// The key of a binding; the invalid key when it is missing.
	FKey GetBindingKey(FName BindingName) const;

	bool IsCtrlDown() const;
	bool IsAltDown() const;
	// Shift or the debug queue toggle: orders are queued and selections add.
	bool IsQueueModifierDown() const;
	// The HUD draws the range rings while this holds.
	bool IsShowRangeHeld() const;
	// The chat is on and this is no tutorial; a client without a game mode goes by the setting alone.
	static bool IsChatEnabled(const UObject* WorldContext);
	// Only a tutorial game mode of this world locks anything.
	static bool IsTutorialFeatureLocked(const UObject* WorldContext, EVornTutorialFeature Feature);

	// Counts as Shift held (VornDebugShift).
	bool bQueueToggle = false;
	// Range rings without the key (VornShowRange).
	bool bAlwaysShowRange = false;

protected:
	TObjectPtr<UInputMappingContext> MappingContext;
	TArray<TObjectPtr<UInputAction>> RuntimeActions;

	// ---- Command, shop, chat, minimap and menu keys (VornPlayerControllerCommandKeys.cpp) ------------------
public:
	void OnCommandPressed();
	void OnAttackMoveKey();
	void OnMoveNoAttackKey();
	void OnStopKey();
	void OnHoldKey();
	void OnDigKey();
	// Esc: drops a pending command, then a temporary selection, then the shop, then opens or closes the menu.
	void VornEsc();
	void OnToggleShopKey();
	void OnChatKey();
	void OnMinimapKeyPressed();
	void OnMinimapKeyReleased();

	// True when the feature may be used now; otherwise the lock text shows and the answer is false.
	bool CheckTutorialFeature(EVornTutorialFeature Feature);
	void ToggleGameMenu();
	// The new state; opening is refused while the tutorial locks the shop.
	bool TryToggleShop();
	void ToggleShop() { bShopOpen = !bShopOpen; }
	bool IsShopOpen() const { return bShopOpen; }
	bool IsGameMenuOpen() const { return bGameMenuOpen; }
	void AdjustMasterVolume(float Delta);
	float GetMasterVolume() const;
	void ReturnToMenu();
	void QuitToDesktop();
	// The saved minimap size, the other one while the key is held for 0.25 s or more.
	bool IsMinimapLarge() const;
	void ToggleMinimapLarge();
	AVornHUD* GetVornHUD() const;
	// Drops a dig drag, or a pending command's press, then the pending command itself.
	void CancelPendingCommand();
	// A refusal as a centre message with the error sound; the same text within 0.25 s sounds once.
	void ShowRefusal(const FString& Text, const FLinearColor& Colour, float Duration, int32 Icon);

	// The chat input line of this player's machine.
	void OpenChatInput(EVornChatChannel Channel);
	void CloseChatInput(bool bSubmit);
	bool IsChatInputOpen() const { return bChatOpen; }
	EVornChatChannel GetChatInputChannel() const { return ChatInputChannel; }

	bool bGameMenuOpen = false;
	bool bShopOpen = false;
	bool bMinimapKeyHeld = false;
	// Real time of the minimap key's press.
	double MinimapKeyDownTime = 0.0;
	bool bChatOpen = false;
	EVornChatChannel ChatInputChannel = EVornChatChannel::Team;
	// World time of the last left click on the HUD minimap (the HUD writes it).
	float LastMinimapClickTime = -1.f;

	// ---- Selection keys, control groups and the selection box (VornPlayerControllerSelectionGroups.cpp) ------
public:
	void SelectSquad();
	void SelectDrone();
	// Own units that take orders and are not the commander: a selection that will return to him.
	int32 CountSelectedUnitsWithoutCommander() const;
	void ReturnSelectionToCommander(const FString& Reason);
	// Every own live unit of the same class on screen; another player's unit alone.
	void SelectAllOfKind(AVornUnitBase* Unit);
	void SelectOrToggleUnit(AVornUnitBase* Unit, bool bToggle);
	// Own live units whose location projects inside the box.
	void SelectUnitsInBox();
	// The same search without touching the selection.
	TArray<AVornUnitBase*> FindUnitsInBox() const;
	// This frame's view projected to the screen; none without a camera or a viewport.
	std::optional<FViewScreenProjection> GetScreenProjection() const;
	void OnSelectPressed();
	void OnSelectReleased();
	// The press ends: a click, or the box it became.
	void FinishSelectionPress();
	void OnSelectCommanderKey();
	void OnSelectSquadKey();
	void OnSelectDroneKey();
	void OnSquadDefensiveKey();
	void OnCycleSelectionKey();
	void OnGroupKey(int32 Group);
	// First selection, return on respawn and the fallback to the commander.
	void SelectionStep();
	// Box tracking while the press lasts; false when it finished a missed release (the frame stops there).
	bool TrackSelectionBox();
	bool IsBoxSelecting() const { return bSelectPressed && bBoxDragging; }
	FVector2D GetBoxStart() const { return BoxStart; }
	FVector2D GetBoxEnd() const { return BoxEnd; }
	// The live members of a group, in order.
	TArray<AVornUnitBase*> GetControlGroup(int32 Group) const;

	TMap<int32, TArray<TWeakObjectPtr<AVornUnitBase>>> ControlGroups;
	bool bSelectPressed = false;
	bool bBoxDragging = false;
	FVector2D BoxStart;
	FVector2D BoxEnd;
	float LastGroupKeyTime = -10.f;
	// 0 stands for the commander key.
	int32 LastGroupKey = -1;
	bool bCommanderWasAlive = false;

	// ---- Pending commands and left clicks (VornPlayerControllerClicks.cpp) ---------------------------------
public:
	void SetPendingCommand(EVornPendingCommand Mode, int32 Slot);
	EVornPendingCommand GetPendingCommand() const { return PendingCommand; }
	int32 GetPendingAbilityIndex() const { return PendingAbilityIndex; }
	void HandleLeftClick();
	// A left click on the minimap with the world point it maps to; false when the mode wants no such click.
	bool HandlePendingGroundClick(const FVector& WorldPoint);
	void HandleAttackMoveClick(AVornUnitBase* Unit, const FVector& Point, bool bQueue);
	// With the commander alone ordered: the enemy nearest the click, else the nearest in his range.
	AVornUnitBase* FindAttackMoveTarget(const FVector& Point, FString& OutReason) const;
	void HandleTurretFocusClick(AVornUnitBase* Unit);
	TArray<AVornTurret*> GetOwnTurrets() const;
	void SelectClickedUnit(AVornUnitBase* Unit, bool bAdd, bool bAllOfKind);
	void SelectBoxUnits(TArray<AVornUnitBase*> Units, bool bAdd);
	// The live, visible unit nearest Point strictly within Radius.
	static AVornUnitBase* FindNearestUnitAt(const UWorld* World, const FVector& Point, float Radius);

	EVornPendingCommand PendingCommand = EVornPendingCommand::None;
	int32 PendingAbilityIndex = -1;
	bool bDigDragActive = false;
	FVector DigDragStart = FVector::ZeroVector;
	float LastAttackMoveTime = -1.f;
	float LastClickTime = -10.f;
	TWeakObjectPtr<AVornUnitBase> LastClickedUnit;

	// ---- Ability and item keys (VornPlayerControllerAbilityKeys.cpp) ----------------------------------------
public:
	void OnAbilityKeyPressed(int32 Slot);
	void OnAbilityKeyReleased(int32 Slot);
	bool QuickCastPendingAbility(int32 Slot);
	void OnItemKey(int32 Slot);
	void UseItem(int32 SlotIndex) { OnItemKey(SlotIndex); }
	// A cast order to the commander alone.
	void SendCommanderCast(int32 Slot, AVornUnitBase* Target, const FVector& Location, bool bQueue);
	// Empty when the slot can be levelled now.
	FString GetLevelUpRefusalText(const AVornPlayerState* Player, int32 Slot) const;
	// The same from the numbers: the player's level, the slot's rank and the unspent points (empty when
	// they allow the rank).
	static FString GetLevelUpRefusalTextFor(bool bHasCommander, int32 Slot, int32 Level, int32 Rank, int32 Points);

	int32 HeldQuickCastSlot = -1;

	// ---- Ability targeting at the cursor (VornPlayerControllerTargeting.cpp) -----------------------------------
public:
	// False over the HUD, over the minimap or when nothing is hit.
	bool GetCursorGroundPoint(FVector& OutPoint) const;
	AVornUnitBase* GetAbilityTargetUnderCursor(int32 Slot) const;
	AVornUnitBase* FindAbilityTargetNear(const UVornGameplayAbility* Ability, AVornUnitBase* ClickedUnit, const FVector& Point) const;
	void HandleAbilityTargetClick(int32 Slot, AVornUnitBase* Unit, const FVector& Point, bool bQueue);
	bool IsPendingPointAbility() const;
	bool IsSimulatedCursorActive() const;
	// The commander's ability in the slot, or none.
	const UVornGameplayAbility* GetCommanderAbility(int32 Slot) const;

	FVector SimulatedCursorPoint = FVector::ZeroVector;
	float SimulatedCursorEndTime = -1.f;

	// ---- Cursor trace, hover and mouse cursors (VornPlayerControllerCursor.cpp) -----------------------------
public:
	bool TraceUnderCursor(const FVector2D& ScreenPoint, FHitResult& OutHit) const;
	bool TraceUnderMouse(FHitResult& OutHit) const;
	// The live unit not hidden by fog under the mouse, and the ground point (zero without any hit).
	AVornUnitBase* GetUnitUnderCursor(FVector& OutGround) const;
	AVornUnitBase* GetHoverUnit(const FVector2D& ScreenPoint) const;
	EVornCursorKind GetCursorKindUnderMouse(const FVector2D& ScreenPoint) const;
	void UpdateMouseCursor();
	// The point lies on a HUD panel, or inside the shown minimap.
	bool IsPointOverHud(const FVector2D& ScreenPoint) const;
	bool IsPointInMinimap(const FVector2D& ScreenPoint) const;

	EVornCursorKind LastCursorKind = EVornCursorKind::Normal;

	// ---- Hover outline (VornPlayerControllerOutline.cpp) ------------------------------------------------------
public:
	// Hands the outlines the unit under the mouse (or the attack-move snap target), or the forced one.
	void UpdateHoverOutline();

	// A hover outline forced by a developer command until the end time.
	TWeakObjectPtr<AVornUnitBase> ForcedOutlineUnit;
	float ForcedOutlineEndTime = 0.f;

	// ---- Interface and tutorial console commands (VornPlayerControllerConsoleInterface.cpp) ------------------
public:
	void VornGameMenu();
	void VornShop();
	// "talentos", "selecao" or "ajuda" (any case) opens that tab of the HUD; any other word closes it.
	void VornHudTab(const FString& Tab);
	void VornMinimapLarge(int32 bLarge);
	void VornChat(const FString& Text);
	void VornChatAll(const FString& Text);
	// "fechar" discards, "enviar" sends the typed line, "todos" or "all" opens to everybody, else to the team.
	void VornChatOpen(const FString& Mode);
	void VornTutorialExit();
	// Step counted from 1, clamped to the part's steps.
	void VornTutorialGoto(int32 Step);
	// Skips the step; on the completion screen opens the next part, or goes to the menu after the last.
	void VornTutorialNext();
	void VornTutorialPart(int32 NewPart);

	// ---- Chat on the player's machine (VornPlayerControllerChat.cpp) -------------------------------------
public:
	// A typed line: a slash command is answered here, anything else goes to the server's relay.
	void SubmitChatText(const FString& Text, EVornChatChannel Channel);
	// A local line of the system, never hidden.
	void ShowSystemChatLine(const FString& Text);
	// Lines back from the newest (positive is older); back at 0 the mark of new lines below goes.
	void ScrollChatHistory(int32 Delta);
	void ToggleChatChannel();
	// Recalls a sent line (+1 older, -1 newer); false when nothing changed.
	bool StepChatHistory(int32 Step, FString& OutText);
	// The text being typed; empty before the chat first opened.
	FString GetChatInputText() const;
	// Every local frame while the chat is open: closed when chat is no longer allowed, else the text box
	// gets the keyboard back once the window has it again.
	void ChatInputStep();
	// The text box leaves the viewport with the controller.
	void EndPlay(EEndPlayReason::Type EndPlayReason) override;
	// The wheel over the open chat panel scrolls the history; false when it is not over it.
	bool ScrollChatUnderMouse(float WheelValue);

	// How many lines the open panel is scrolled back from the newest.
	int32 ChatScrollOffset = 0;
	// A line arrived while the panel was scrolled back.
	bool bChatNewBelow = false;
	// Lines this player sent, newest first, at most MaxSentLines; -1 when none is recalled.
	TArray<FString> SentLines;
	int32 SentLineIndex = -1;
	// Players muted until the end of the match, by player id, and everybody at once.
	TSet<int32> MutedIds;
	bool bMuteAll = false;

	// The chat's text box, made on the first opening and kept for the next ones.
	std::shared_ptr<SVornChatInput> ChatInput;

	static constexpr int32 MaxSentLines = 20;

	// ---- Console commands for clicks, keys, orders and selection (VornPlayerControllerConsoleClicks.cpp) ------
public:
	// Nonzero Shift queues the order, nonzero Alt sends it to the squad.
	void VornRightClick(float X, float Y, int32 bShift, int32 bAlt);
	// Shift "shift" (any case) queues the attack.
	void VornAttackClick(float X, float Y, const FString& Shift);
	void VornDig(float X1, float Y1, float X2, float Y2);
	void VornTurretFocus(float X, float Y);
	// Slots below 10 are the commander's abilities, from 10 the inventory's.
	void VornPress(int32 AbilityIndex);
	void VornRelease(int32 AbilityIndex);
	void VornSell(int32 SlotIndex);
	void VornSquadMode(const FString& Mode);
	void VornShowRange(int32 bOn);
	void VornQuickCast(int32 Mode);
	// The unit of the world nearest From (horizontally) strictly within MaxDistance that passes the test.
	static AVornUnitBase* FindNearestUnitWhere(const UWorld* World, const FVector& From, double MaxDistance,
		const std::function<bool(const AVornUnitBase*)>& Passes);

	// ---- Input mode (VornPlayerControllerInputMode.cpp) -----------------------------------------------------
public:
	// On the local copy: game and interface input, the mouse kept in the viewport while a button holds
	// it, the cursor left visible.
	void SetMatchInputMode();

	// ---- Sound at the start of play (VornPlayerControllerAudio.cpp) ------------------------------------------
public:
	// A local controller puts the saved master volume on its world's audio device and marks the title
	// screen as passed, so a player back from a match goes straight to the menu.
	void ApplyAudioAtStart();
};
