// The player's keys: the binding table, the mapping context built from it on the player's own machine,
// one input action per bound action with its handlers, and the modifier-key queries the handlers ask.
#include "Korvandrel/Core/VornPlayerController.h"

#include "Engine/Input/EnhancedInputComponent.h"
#include "Engine/Input/EnhancedInputLocalPlayerSubsystem.h"
#include "Engine/Input/InputAction.h"
#include "Engine/Input/InputMappingContext.h"
#include "Engine/World/World.h"
#include "Korvandrel/Core/VornTutorialGameMode.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/VornGameSettings.h"

// Turns binding names into live keys for the locally controlled player, and answers small
// questions about held keys and locked features. A name such as "Stop" picks a row in KeyBindings,
// names the action made for it and so ties key to handler. SetupInputComponent starts the work on
// a local controller; SetupVornInput then creates the mapping context, the actions and their
// handlers, and hands the context to the input subsystem last. The context has to exist before
// keys are mapped, because MapBindingKey quietly does nothing without it. The modifier queries
// skip the actions and read the key state directly.
TMap<FName, FKey> AVornPlayerController::GetDefaultKeyBindings()
{
	TMap<FName, FKey> Bindings;
	const std::pair<const char*, FKey> Rows[] = {
		{"Select", EKeys::LeftMouseButton},
		{"Command", EKeys::RightMouseButton},
		{"AttackMove", EKeys::A},
		{"Stop", EKeys::S},
		{"Hold", EKeys::H},
		{"MoveNoAttack", EKeys::M},
		{"Cancel", EKeys::Escape},
		{"SelectCommander", EKeys::F1},
		{"SelectSquad", EKeys::F2},
		{"SelectDrone", EKeys::F3},
		// D alone is the D ability; the squad handler acts only with Ctrl.
		{"SquadDefensive", EKeys::D},
		{"ToggleShop", EKeys::F9},
		{"Dig", EKeys::T},
		{"ShowRange", EKeys::X},
		{"Item1", EKeys::Z},
		{"Item2", EKeys::G},
		{"Item3", EKeys::C},
		{"Item4", EKeys::V},
		{"Item5", EKeys::B},
		{"Item6", EKeys::N},
		{"CenterCamera", EKeys::SpaceBar},
		{"CameraLock", EKeys::Y},
		{"MinimapSize", EKeys::L},
		{"CycleSelection", EKeys::Tab},
		{"CameraUp", EKeys::Up},
		{"CameraDown", EKeys::Down},
		{"CameraLeft", EKeys::Left},
		{"CameraRight", EKeys::Right},
		{"CameraZoom", EKeys::MouseWheelAxis},
		{"CameraDrag", EKeys::MiddleMouseButton},
		{"Chat", EKeys::Enter},
		{"Ability1", EKeys::Q},
		{"Ability2", EKeys::W},
		{"Ability3", EKeys::E},
		{"Ability4", EKeys::R},
		{"AbilityD", EKeys::D},
		{"AbilityF", EKeys::F},
		{"Group1", EKeys::One},
		{"Group2", EKeys::Two},
		{"Group3", EKeys::Three},
		{"Group4", EKeys::Four},
		{"Group5", EKeys::Five},
		{"Group6", EKeys::Six},
		{"Group7", EKeys::Seven},
		{"Group8", EKeys::Eight},
		{"Group9", EKeys::Nine},
	};
	// A name repeated in the rows would overwrite the earlier key. Two names may share one key, as
	// SquadDefensive and AbilityD do with D; both actions then start on the same press.
	for (const auto& [Name, Key] : Rows) Bindings[FName(Name)] = Key;
	return Bindings;
}

// A name without a row gives EKeys::Invalid, which MapBindingKey takes as "leave this action
// without a key".
FKey AVornPlayerController::GetBindingKey(FName BindingName) const
{
	const auto Found = KeyBindings.find(BindingName);
	return Found == KeyBindings.end() ? EKeys::Invalid : Found->second;
}

// MappingContext doubles as the mark that setup is done. SetupVornInput fills it only after its
// component cast succeeds, so a failed cast leaves it null and the next call tries again.
void AVornPlayerController::SetupInputComponent()
{
	Super::SetupInputComponent();
	// Built once: the engine sets the component up again whenever the player is handed over.
	if (IsLocalController() && !MappingContext) SetupVornInput();
}

// If both flags are set, two axes win; with neither, the action is a plain on/off one. The action
// joins RuntimeActions, where FindRuntimeAction looks it up by this name.
UInputAction* AVornPlayerController::CreateRuntimeAction(FName Name, bool bTwoAxis, bool bOneAxis)
{
	UInputAction* Action = NewObject<UInputAction>(this, nullptr, Name);
	Action->ValueType = bTwoAxis ? EInputActionValueType::Axis2D : bOneAxis ? EInputActionValueType::Axis1D : EInputActionValueType::Boolean;
	RuntimeActions.push_back(Action);
	return Action;
}

UInputMappingContext* AVornPlayerController::GetMappingContext() const
{
	return MappingContext.Get();
}

// Gives null before setup has run and for bindings that have no action of their own: CameraUp and
// its three siblings are found under CameraPan, and ShowRange is polled instead.
UInputAction* AVornPlayerController::FindRuntimeAction(FName Name) const
{
	for (const TObjectPtr<UInputAction>& Action : RuntimeActions)
		if (Action && Action->GetFName() == Name) return Action.Get();
	return nullptr;
}

// Swizzle moves a key's value from the first axis to the second, and negate flips its sign. A
// pressed key starts as (1, 0): swizzled it is (0, 1), and with both modifiers (0, -1).
void AVornPlayerController::MapBindingKey(UInputAction* Action, FName BindingName, bool bNegate, bool bSwizzle)
{
	const FKey Key = GetBindingKey(BindingName);
	if (!Action || !MappingContext || !Key.IsValid()) return;
	FEnhancedActionKeyMapping& Mapping = MappingContext->MapKey(Action, Key);
	if (bSwizzle) Mapping.Modifiers.push_back(FInputModifier::SwizzleAxis(EInputAxisSwizzle::YXZ));
	if (bNegate) Mapping.Modifiers.push_back(FInputModifier::Negate());
}

void AVornPlayerController::SetupVornInput()
{
	UEnhancedInputComponent* Input = Cast<UEnhancedInputComponent>(InputComponent.Get());
	if (!Input)
	{
		VORN_LOG(LogVorn, Error, "InputComponent nao e UEnhancedInputComponent: confira DefaultInput.ini");
		return;
	}
	// Must come before the first Digital call, since MapBindingKey returns early while the context
	// is null.
	MappingContext = NewObject<UInputMappingContext>(this, nullptr, FName("IMC_VornDefault"));

	// A digital action mapped to the key of the binding of the same name.
	const auto Digital = [this](const char* Name) {
		UInputAction* Action = CreateRuntimeAction(FName(Name), false, false);
		MapBindingKey(Action, FName(Name), false, false);
		return Action;
	};
	using ThisClass = AVornPlayerController;
	const ETriggerEvent Started = ETriggerEvent::Started;
	const ETriggerEvent Completed = ETriggerEvent::Completed;
	const ETriggerEvent Canceled = ETriggerEvent::Canceled;
	const ETriggerEvent Triggered = ETriggerEvent::Triggered;

	UInputAction* Select = Digital("Select");
	Input->BindAction(Select, Started, this, &ThisClass::OnSelectPressed);
	Input->BindAction(Select, Completed, this, &ThisClass::OnSelectReleased);
	// A cancelled press also runs the release handler, so what OnSelectPressed began gets its end
	// either way.
	Input->BindAction(Select, Canceled, this, &ThisClass::OnSelectReleased);
	Input->BindAction(Digital("Command"), Started, this, &ThisClass::OnCommandPressed);
	Input->BindAction(Digital("AttackMove"), Started, this, &ThisClass::OnAttackMoveKey);
	Input->BindAction(Digital("Stop"), Started, this, &ThisClass::OnStopKey);
	Input->BindAction(Digital("Hold"), Started, this, &ThisClass::OnHoldKey);
	Input->BindAction(Digital("MoveNoAttack"), Started, this, &ThisClass::OnMoveNoAttackKey);
	Input->BindAction(Digital("Cancel"), Started, this, &ThisClass::VornEsc);
	Input->BindAction(Digital("SelectCommander"), Started, this, &ThisClass::OnSelectCommanderKey);
	Input->BindAction(Digital("SelectSquad"), Started, this, &ThisClass::OnSelectSquadKey);
	Input->BindAction(Digital("SelectDrone"), Started, this, &ThisClass::OnSelectDroneKey);
	Input->BindAction(Digital("SquadDefensive"), Started, this, &ThisClass::OnSquadDefensiveKey);
	Input->BindAction(Digital("CycleSelection"), Started, this, &ThisClass::OnCycleSelectionKey);

	// The number is the ability slot handed to both handlers. It isn't the row's position: D is
	// slot 5 and F slot 6, and no key is bound to slot 4 here.
	const std::pair<const char*, int32> AbilityRows[] = {{"Ability1", 0}, {"Ability2", 1}, {"Ability3", 2}, {"Ability4", 3}, {"AbilityD", 5}, {"AbilityF", 6}};
	for (const auto& [Name, Slot] : AbilityRows)
	{
		UInputAction* Action = Digital(Name);
		Input->BindAction(Action, Started, this, &ThisClass::OnAbilityKeyPressed, Slot);
		Input->BindAction(Action, Completed, this, &ThisClass::OnAbilityKeyReleased, Slot);
	}
	for (int32 Slot = 0; Slot < 6; ++Slot)
	{
		// Binding names count from 1 and slots from 0: slot 0 builds "Item1", slot 5 "Item6". The
		// name must match the table's spelling or the item gets no key.
		const FString Name = "Item" + std::to_string(Slot + 1);
		Input->BindAction(Digital(Name.c_str()), Started, this, &ThisClass::OnItemKey, Slot);
	}
	Input->BindAction(Digital("ToggleShop"), Started, this, &ThisClass::OnToggleShopKey);
	Input->BindAction(Digital("Dig"), Started, this, &ThisClass::OnDigKey);
	// Unlike items, groups pass their printed number on unchanged: "Group1" calls OnGroupKey with
	// 1.
	for (int32 Group = 1; Group <= 9; ++Group)
	{
		const FString Name = "Group" + std::to_string(Group);
		Input->BindAction(Digital(Name.c_str()), Started, this, &ThisClass::OnGroupKey, Group);
	}

	// The camera's actions; their handlers belong to the camera control.
	Digital("CenterCamera");
	Digital("CameraLock");

	UInputAction* Minimap = Digital("MinimapSize");
	Input->BindAction(Minimap, Started, this, &ThisClass::OnMinimapKeyPressed);
	Input->BindAction(Minimap, Completed, this, &ThisClass::OnMinimapKeyReleased);
	Input->BindAction(Minimap, Canceled, this, &ThisClass::OnMinimapKeyReleased);

	// (forward, right) in the camera's frame; keys held together add up.
	UInputAction* Pan = CreateRuntimeAction(FName("CameraPan"), true, false);
	// The flags are negate, then swizzle. Up gives (1, 0), Down (-1, 0), Right (0, 1) and Left (0,
	// -1), so Up with Right gives (1, 1) and Up with Down cancels out.
	MapBindingKey(Pan, FName("CameraUp"), false, false);
	MapBindingKey(Pan, FName("CameraDown"), true, false);
	MapBindingKey(Pan, FName("CameraRight"), false, true);
	MapBindingKey(Pan, FName("CameraLeft"), true, true);
	// One axis rather than on/off, so the wheel's direction survives as the sign of the value.
	UInputAction* Zoom = CreateRuntimeAction(FName("CameraZoom"), false, true);
	MapBindingKey(Zoom, FName("CameraZoom"), false, false);
	Digital("CameraDrag");
	(void)Triggered;

	Input->BindAction(Digital("Chat"), Started, this, &ThisClass::OnChatKey);

	// Added last, when its mappings are complete, at priority 0.
	if (UEnhancedInputLocalPlayerSubsystem* Subsystem = GetInputSubsystem()) Subsystem->AddMappingContext(MappingContext.Get(), 0);
}

// ---------------------------------------------------------------------------------------------------
// Modifier keys and the small queries of the handlers
// ---------------------------------------------------------------------------------------------------

bool AVornPlayerController::IsCtrlDown() const
{
	return IsInputKeyDown(EKeys::LeftControl) || IsInputKeyDown(EKeys::RightControl);
}

bool AVornPlayerController::IsAltDown() const
{
	return IsInputKeyDown(EKeys::LeftAlt) || IsInputKeyDown(EKeys::RightAlt);
}

// bQueueToggle makes orders queue with no Shift held; either Shift key does the same while it is
// down.
bool AVornPlayerController::IsQueueModifierDown() const
{
	return bQueueToggle || IsInputKeyDown(EKeys::LeftShift) || IsInputKeyDown(EKeys::RightShift);
}

bool AVornPlayerController::IsShowRangeHeld() const
{
	// The key is polled: it has no input action.
	return bAlwaysShowRange || IsInputKeyDown(GetBindingKey(FName("ShowRange")));
}

// Chat needs the setting switched on and a match that isn't the tutorial.
bool AVornPlayerController::IsChatEnabled(const UObject* WorldContext)
{
	if (!UVornGameSettings::Get()->bChat) return false;
	return !AVornTutorialGameMode::GetTutorialGameMode(WorldContext);
}

// Without a tutorial game mode nothing is locked. ServerIssueOrder asks this too, so a locked dig
// is refused on the server whatever the client's interface allowed.
bool AVornPlayerController::IsTutorialFeatureLocked(const UObject* WorldContext, EVornTutorialFeature Feature)
{
	const AVornTutorialGameMode* Tutorial = AVornTutorialGameMode::GetTutorialGameMode(WorldContext);
	return Tutorial && Tutorial->IsFeatureLocked(Feature);
}
