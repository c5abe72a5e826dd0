/*
 * Checks the mouse as a source of position, movement and wheel input, and the hook that sees
 * events before the mappings do. Movement and wheel values belong to a single frame: they add up
 * over the events queued for it and fall back to zero in the next. The last test flips a captured
 * flag between frames to play a text field that opens and closes.
 */
#include "InputTestFixture.h"

using InputMouse = FInputTest;
using InputPreprocessor = FInputTest;

TEST_F(InputMouse, PositionDeltaAndLeaving)
{
	FVector2D Position;
	Frame();
	EXPECT_FALSE(PlayerInput()->GetMousePosition(Position));
	Queue().PushMouseMove(FVector2D(100, 50));
	Frame();
	ASSERT_TRUE(PlayerInput()->GetMousePosition(Position));
	EXPECT_EQ(Position, FVector2D(100, 50));
	EXPECT_EQ(PlayerInput()->GetMouseDelta(), FVector2D(0, 0)); // the first sample has nothing to compare with

	Queue().PushMouseMove(FVector2D(104, 48));
	Queue().PushMouseMove(FVector2D(110, 40));
	Frame();
	// Both moves fall into one frame and are measured from the last frame's position: (110, 40)
	// minus (100, 50) is (10, -10).
	EXPECT_EQ(PlayerInput()->GetMouseDelta(), FVector2D(10, -10));
	EXPECT_FLOAT_EQ(PlayerInput()->GetKeyValue(EKeys::MouseX), 10.f);
	EXPECT_FLOAT_EQ(PlayerInput()->GetKeyValue(EKeys::MouseY), 10.f); // moving up reads positive
	Frame();
	EXPECT_FLOAT_EQ(PlayerInput()->GetKeyValue(EKeys::MouseX), 0.f);

	Queue().PushMouseLeave();
	Frame();
	EXPECT_FALSE(PlayerInput()->GetMousePosition(Position));
}

TEST_F(InputMouse, WheelDrivesAxisForOneFrame)
{
	UInputAction* Zoom = MakeAction("CameraZoom", EInputActionValueType::Axis1D);
	UInputAction* Next = MakeAction("Next");
	Context->MapKey(Zoom, EKeys::MouseWheelAxis);
	Context->MapKey(Next, EKeys::MouseScrollDown);
	Subsystem->AddMappingContext(Context, 0);
	Record(Zoom);
	Record(Next);

	Queue().PushMouseWheel(1.f);
	Queue().PushMouseWheel(1.f);
	TArray<FInputRecord> Got = Frame();
	ASSERT_EQ(Got.size(), 2u);
	EXPECT_EQ(Got[1].Event, ETriggerEvent::Triggered);
	// Two notches in one frame add up to 2 instead of the second replacing the first.
	EXPECT_FLOAT_EQ(Got[1].Value.Get<float>(), 2.f);
	EXPECT_TRUE(PlayerInput()->WasJustPressed(EKeys::MouseScrollUp));
	// No release is ever pushed for the wheel; the axis returning to zero is what completes the
	// action.
	EXPECT_EQ(Events(Frame()), (EventList{{"CameraZoom", ETriggerEvent::Completed}}));

	Queue().PushMouseWheel(-1.f);
	Got = Frame();
	EXPECT_EQ(Got[1].Value.Get<float>(), -1.f);
	// Zoom was bound first and fills the first two entries. The same notch also presses
	// MouseScrollDown, so Next follows.
	EXPECT_EQ(Got[2].Action, "Next");
	EXPECT_FALSE(PlayerInput()->IsPressed(EKeys::MouseScrollUp));
}

TEST_F(InputPreprocessor, CanTakeKeysButNotReleases)
{
	UInputAction* Attack = MakeAction("AttackMove");
	Context->MapKey(Attack, EKeys::A);
	Subsystem->AddMappingContext(Context, 0);
	Record(Attack);

	FString Typed;
	bool bTextFieldOpen = true;
	const int32 Handle = Subsystem->AddInputPreprocessor([&](const FInputEvent& Event)
	{
		if (Event.Type == EInputEventType::Text) Typed += Event.Text;
		// Returning true takes the event away from the mappings. Only key downs are taken, so text
		// and releases pass on even while the field is open.
		return bTextFieldOpen && Event.Type == EInputEventType::KeyDown;
	});
	Queue().PushKeyDown(EKeys::A);
	Queue().PushText("a\xC3\xA7");
	EXPECT_TRUE(Frame().empty());
	EXPECT_EQ(Typed, "a\xC3\xA7");
	EXPECT_EQ(PlayerInput()->GetTextThisFrame(), "a\xC3\xA7");
	EXPECT_FALSE(PlayerInput()->IsPressed(EKeys::A));

	// A key pressed before the field opened is still released through it.
	bTextFieldOpen = false;
	Queue().PushKeyDown(EKeys::A);
	EXPECT_EQ(Frame().size(), 2u);
	bTextFieldOpen = true;
	Queue().PushKeyUp(EKeys::A);
	EXPECT_EQ(Events(Frame()), (EventList{{"AttackMove", ETriggerEvent::Completed}}));

	Subsystem->RemoveInputPreprocessor(Handle);
	// bTextFieldOpen is still true, so this press gets through only because the preprocessor was
	// removed.
	Queue().PushKeyDown(EKeys::A);
	EXPECT_EQ(Frame().size(), 2u);
	EXPECT_GT(PlayerInput()->GetTimeDown(EKeys::A), -1.f);
}
