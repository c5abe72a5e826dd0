/*
 * Follows an action through its life: Started and Triggered on the press, Triggered while held,
 * then Completed on release or Canceled when its mapping or the focus is lost. Most tests record
 * the action and compare the events frame by frame. Two bind member functions of a small receiver
 * instead, to check the payload, the order of calls and what happens to handlers whose object is
 * gone.
 */
#include "InputTestFixture.h"

using InputTrigger = FInputTest;

TEST_F(InputTrigger, PressHoldRelease)
{
	UInputAction* Select = MakeAction("Select");
	Context->MapKey(Select, EKeys::LeftMouseButton);
	Subsystem->AddMappingContext(Context, 0);
	Record(Select);

	EXPECT_TRUE(Frame().empty());
	Queue().PushKeyDown(EKeys::LeftMouseButton);
	EXPECT_EQ(Events(Frame()), (EventList{{"Select", ETriggerEvent::Started}, {"Select", ETriggerEvent::Triggered}}));
	// Held: triggered every frame, never started again (system repeats change nothing).
	Queue().PushKeyDown(EKeys::LeftMouseButton, true);
	EXPECT_EQ(Events(Frame()), (EventList{{"Select", ETriggerEvent::Triggered}}));
	EXPECT_EQ(Events(Frame()), (EventList{{"Select", ETriggerEvent::Triggered}}));
	const FInputActionInstance* Instance = PlayerInput()->FindActionInstanceData(Select);
	ASSERT_NE(Instance, nullptr);
	// The frame of the press adds no time; only the two held frames after it count, each 1/30 of a
	// second.
	EXPECT_NEAR(Instance->GetTriggeredTime(), 2.f / 30.f, 1e-5);
	EXPECT_TRUE(Instance->GetValue().Get<bool>());

	Queue().PushKeyUp(EKeys::LeftMouseButton);
	EXPECT_EQ(Events(Frame()), (EventList{{"Select", ETriggerEvent::Completed}}));
	EXPECT_FALSE(PlayerInput()->GetActionValue(Select).Get<bool>());
	// Completed is sent once, and a released action then stays silent.
	EXPECT_TRUE(Frame().empty());
}

TEST_F(InputTrigger, TapWithinOneFrameStillFires)
{
	UInputAction* Stop = MakeAction("Stop");
	Context->MapKey(Stop, EKeys::S);
	Subsystem->AddMappingContext(Context, 0);
	Record(Stop);

	Queue().PushKeyDown(EKeys::S);
	Queue().PushKeyUp(EKeys::S);
	// The key is already up again when the frame is processed, but the press must not be lost. The
	// release is held back, and Completed follows in the next frame.
	EXPECT_EQ(Events(Frame()), (EventList{{"Stop", ETriggerEvent::Started}, {"Stop", ETriggerEvent::Triggered}}));
	EXPECT_TRUE(PlayerInput()->WasJustPressed(EKeys::S));
	EXPECT_TRUE(PlayerInput()->WasJustReleased(EKeys::S));
	EXPECT_EQ(Events(Frame()), (EventList{{"Stop", ETriggerEvent::Completed}}));
	EXPECT_FALSE(PlayerInput()->IsPressed(EKeys::S));
}

TEST_F(InputTrigger, HandlersRunInBindingOrderWithPayload)
{
	struct FReceiver : UObject
	{
		TArray<int32> Slots;
		int32 Values = 0;
		void OnAbility(int32 Slot) { Slots.push_back(Slot); }
		// Adds 1 for each call with a true value, so the final 1 shows a single Triggered call.
		void OnValue(const FInputActionValue& Value) { Values += Value.Get<bool>(); }
	};
	// A plain object is enough to own handlers: bindings only need it to be alive.
	auto* Receiver = new FReceiver();
	UInputAction* Ability = MakeAction("Ability1");
	UInputAction* Other = MakeAction("Ability2");
	Context->MapKey(Ability, EKeys::Q);
	Context->MapKey(Other, EKeys::W);
	Subsystem->AddMappingContext(Context, 0);
	// Bound first but pressed second, so the expected {1, 0} proves that binding order wins over
	// the order of the presses. The trailing 1 is the payload handed to OnAbility as its slot.
	Component->BindAction(Other, ETriggerEvent::Started, Receiver, &FReceiver::OnAbility, 1);
	Component->BindAction(Ability, ETriggerEvent::Started, Receiver, &FReceiver::OnAbility, 0);
	Component->BindAction(Ability, ETriggerEvent::Triggered, Receiver, &FReceiver::OnValue);
	Queue().PushKeyDown(EKeys::Q);
	Queue().PushKeyDown(EKeys::W);
	Frame();
	EXPECT_EQ(Receiver->Slots, (TArray<int32>{1, 0}));
	EXPECT_EQ(Receiver->Values, 1);
	// The fixture does not know this object, so the test frees it, and only after the last frame,
	// since the bindings still refer to it.
	delete Receiver;
}

TEST_F(InputTrigger, SkipsHandlersOfDestroyedObjects)
{
	struct FReceiver : UObject
	{
		int32 Calls = 0;
		void OnPressed() { ++Calls; }
	};
	auto* Alive = new FReceiver();
	auto* Doomed = new FReceiver();
	UInputAction* Cancel = MakeAction("Cancel");
	Context->MapKey(Cancel, EKeys::Escape);
	Subsystem->AddMappingContext(Context, 0);
	Component->BindAction(Cancel, ETriggerEvent::Started, Alive, &FReceiver::OnPressed);
	Component->BindAction(Cancel, ETriggerEvent::Started, Doomed, &FReceiver::OnPressed);
	// Only marked, not freed: the object stays in memory, so its Calls can still be read below.
	Doomed->MarkAsGarbage();
	Queue().PushKeyDown(EKeys::Escape);
	Frame();
	EXPECT_EQ(Alive->Calls, 1);
	EXPECT_EQ(Doomed->Calls, 0);
	delete Alive;
	delete Doomed;
}

TEST_F(InputTrigger, CanceledWhenContextGoesOrFocusIsLost)
{
	UInputAction* Drag = MakeAction("CameraDrag");
	Context->MapKey(Drag, EKeys::MiddleMouseButton);
	Subsystem->AddMappingContext(Context, 0);
	Record(Drag);

	Queue().PushKeyDown(EKeys::MiddleMouseButton);
	Frame();
	Subsystem->RemoveMappingContext(Context);
	// The button never went up, so losing the context ends the action as Canceled and not as
	// Completed.
	EXPECT_EQ(Events(Frame()), (EventList{{"CameraDrag", ETriggerEvent::Canceled}}));
	EXPECT_TRUE(PlayerInput()->IsPressed(EKeys::MiddleMouseButton)); // the key itself is still down

	// Added back while the key is held: ignored until it is released.
	Subsystem->AddMappingContext(Context, 0);
	EXPECT_TRUE(Frame().empty());
	// The release is silent too, because the action never started again after the context came
	// back. Only the next press counts.
	Queue().PushKeyUp(EKeys::MiddleMouseButton);
	EXPECT_TRUE(Frame().empty());
	Queue().PushKeyDown(EKeys::MiddleMouseButton);
	EXPECT_EQ(Events(Frame()).size(), 2u);

	Queue().PushFocusLost();
	EXPECT_EQ(Events(Frame()), (EventList{{"CameraDrag", ETriggerEvent::Canceled}}));
	// No key up was pushed; losing focus releases the held button by itself, so it cannot stay
	// stuck down.
	EXPECT_FALSE(PlayerInput()->IsPressed(EKeys::MiddleMouseButton));
}
