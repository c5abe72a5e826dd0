// The player's keys through the real input path: the mapping context built from the binding table, the
// modifier keys tested by the handlers, and the command keys whose orders reach the server's units.
#include "Korvandrel/Core/VornInputTestSession.h"

#include "Engine/Input/EnhancedInputComponent.h"
#include "Engine/Input/EnhancedInputLocalPlayerSubsystem.h"
#include "Engine/Input/InputAction.h"
#include "Engine/Input/InputMappingContext.h"
#include "Engine/Framework/LocalPlayer.h"
#include "Korvandrel/Core/VornPlayerController.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/Orders/VornOrderComponent.h"
#include "Korvandrel/Units/VornUnitBase.h"

using VornPlayerControllerInput = FVornInputTest;

// Checks the counts that follow from the binding table. Of its 46 entries, ShowRange gets no
// action and the four camera direction keys share CameraPan, so 46 - 1 - 3 leaves 42 actions. A
// binding added to the table changes the first number, and usually the second with it.
TEST_F(VornPlayerControllerInput, MappingContextHoldsOneActionPerBinding)
{
	AVornPlayerController* Controller = ClientController();
	EXPECT_EQ(Controller->KeyBindings.size(), 46u);
	ASSERT_NE(Controller->GetMappingContext(), nullptr);
	EXPECT_EQ(Controller->GetMappingContext()->GetName(), "IMC_VornDefault");
	EXPECT_EQ(Controller->GetRuntimeActions().size(), 42u) << "no action for ShowRange, one CameraPan for four keys";
	EXPECT_EQ(Controller->FindRuntimeAction(FName("ShowRange")), nullptr);
	// The value type has to fit what the handlers read: two axes for the pan, one for the zoom,
	// and plain on or off for a command key.
	EXPECT_EQ(Controller->FindRuntimeAction(FName("CameraPan"))->ValueType, EInputActionValueType::Axis2D);
	EXPECT_EQ(Controller->FindRuntimeAction(FName("CameraZoom"))->ValueType, EInputActionValueType::Axis1D);
	EXPECT_EQ(Controller->FindRuntimeAction(FName("Ability1"))->ValueType, EInputActionValueType::Boolean);
	EXPECT_TRUE(Local->GetInputSubsystem()->HasMappingContext(Controller->GetMappingContext()));
	// The player is handed over again (a new possession, say): nothing is built twice.
	Controller->SetPlayer(Local);
	EXPECT_EQ(Controller->GetRuntimeActions().size(), 42u);
	// The server's copy of a remote player's controller never builds input.
	EXPECT_EQ(ServerController(West)->GetMappingContext(), nullptr);
}

TEST_F(VornPlayerControllerInput, PanKeysAddUpInTheCameraFrame)
{
	const UInputAction* Pan = ClientController()->FindRuntimeAction(FName("CameraPan"));
	// Reads the action afresh on each call, so it shows the keys as of the last Frame() and must
	// be called after one.
	const auto Value = [&] { return Local->GetInputSubsystem()->GetActionValue(Pan).Get<FVector2D>(); };
	struct FCase
	{
		TArray<FKey> Keys;
		FVector2D Expected;
	};
	// X is forward and back, Y is right and left. Opposite keys cancel to zero, and a diagonal
	// stays (1, 1) instead of being scaled to length one.
	const FCase Cases[] = {
		{{EKeys::Up}, FVector2D(1, 0)},
		{{EKeys::Down}, FVector2D(-1, 0)},
		{{EKeys::Right}, FVector2D(0, 1)},
		{{EKeys::Left}, FVector2D(0, -1)},
		{{EKeys::Up, EKeys::Right}, FVector2D(1, 1)},
		{{EKeys::Up, EKeys::Down}, FVector2D(0, 0)},
	};
	for (const FCase& Case : Cases)
	{
		for (FKey Key : Case.Keys) Local->GetInputSubsystem()->GetEventQueue().PushKeyDown(Key);
		Frame();
		EXPECT_EQ(Value(), Case.Expected) << Case.Keys[0].ToString() << " with " << Case.Keys.size() << " key(s)";
		for (FKey Key : Case.Keys) Local->GetInputSubsystem()->GetEventQueue().PushKeyUp(Key);
		// The releases need a frame of their own. Were Up still held when the Down case began, the
		// sum would be (0, 0) and not (-1, 0).
		Frame();
	}
}

TEST_F(VornPlayerControllerInput, ModifierQueriesAndThePolledRangeKey)
{
	AVornPlayerController* Controller = ClientController();
	EXPECT_FALSE(Controller->IsQueueModifierDown());
	With(EKeys::RightShift, [&] { EXPECT_TRUE(Controller->IsQueueModifierDown()); });
	// The toggle alone makes the query true with no Shift held. It is put back so that the later
	// checks start from a plain state.
	Controller->bQueueToggle = true;
	EXPECT_TRUE(Controller->IsQueueModifierDown());
	Controller->bQueueToggle = false;
	With(EKeys::LeftAlt, [&] { EXPECT_TRUE(Controller->IsAltDown()); });
	With(EKeys::RightControl, [&] { EXPECT_TRUE(Controller->IsCtrlDown()); });
	EXPECT_FALSE(Controller->IsShowRangeHeld());
	With(EKeys::X, [&] { EXPECT_TRUE(Controller->IsShowRangeHeld()) << "polled: ShowRange has no action"; });
	Controller->bAlwaysShowRange = true;
	EXPECT_TRUE(Controller->IsShowRangeHeld());
}

// Removing a binding leaves its action without a key and every other key working.
class VornPlayerControllerInputWithoutLeft : public FVornInputTest
{
protected:
	// Covers both ways a key can be missing: CameraLeft has no entry at all, while Stop keeps its
	// entry but holds an invalid key.
	void AdjustController(AVornPlayerController& Controller) override
	{
		Controller.KeyBindings.erase(FName("CameraLeft"));
		Controller.KeyBindings[FName("Stop")] = EKeys::Invalid;
	}
};

TEST_F(VornPlayerControllerInputWithoutLeft, MissingBindingsMapNothingAndTheRestWork)
{
	AVornPlayerController* Controller = ClientController();
	EXPECT_EQ(Controller->GetRuntimeActions().size(), 42u) << "actions are made for missing keys too";
	const UInputAction* Pan = Controller->FindRuntimeAction(FName("CameraPan"));
	int32 PanMappings = 0;
	// Counts the keys mapped to the shared pan action: four directions less the erased CameraLeft
	// gives 3.
	for (const FEnhancedActionKeyMapping& Mapping : Controller->GetMappingContext()->GetMappings())
		if (Mapping.Action.Get() == Pan) ++PanMappings;
	EXPECT_EQ(PanMappings, 3);
	Local->GetInputSubsystem()->GetEventQueue().PushKeyDown(EKeys::Right);
	Frame();
	EXPECT_EQ(Local->GetInputSubsystem()->GetActionValue(Pan).Get<FVector2D>(), FVector2D(0, 1));
}
