/*
 * Drives mapping contexts with queued key events and checks which actions fire and with what
 * value. Each test maps keys to actions, adds the context to the subsystem, records the actions
 * and then compares what one Frame delivers. Keys stay down between frames until a key up is
 * pushed, so the tests release them and run a spare frame before the next step. The cases cover
 * modifiers that shape a value, modifier-key chords, priority between contexts, and mappings
 * removed while in use.
 */
#include "InputTestFixture.h"

using InputMapping = FInputTest;

namespace
{
	// The camera-pan layout: up is forward, right is the second axis; opposite keys cancel.
	void MapPan(UInputMappingContext* Context, UInputAction* Pan, bool bWithLeft = true)
	{
		Context->MapKey(Pan, EKeys::Up);
		// A held key gives 1 on X, so Down reads (-1, 0) and cancels Up when both are held.
		Context->MapKey(Pan, EKeys::Down).Modifiers.push_back(FInputModifier::Negate());
		// The swizzle swaps X and Y, turning the key's (1, 0) into (0, 1).
		Context->MapKey(Pan, EKeys::Right).Modifiers.push_back(FInputModifier::SwizzleAxis(EInputAxisSwizzle::YXZ));
		if (!bWithLeft) return;
		FEnhancedActionKeyMapping& Left = Context->MapKey(Pan, EKeys::Left);
		Left.Modifiers.push_back(FInputModifier::SwizzleAxis(EInputAxisSwizzle::YXZ));
		// Left goes through both modifiers in turn: (1, 0) becomes (0, 1) and then (0, -1).
		Left.Modifiers.push_back(FInputModifier::Negate());
	}
}

TEST_F(InputMapping, AxesAddUpWithModifiers)
{
	UInputAction* Pan = MakeAction("CameraPan", EInputActionValueType::Axis2D);
	MapPan(Context, Pan);
	Subsystem->AddMappingContext(Context, 0);
	Record(Pan);

	struct FCase
	{
		TArray<FKey> Held;
		FVector2D Expected;
	};
	const TArray<FCase> Cases = {
		{{EKeys::Up}, {1, 0}},
		{{EKeys::Down}, {-1, 0}},
		{{EKeys::Right}, {0, 1}},
		{{EKeys::Left}, {0, -1}},
		{{EKeys::Up, EKeys::Right}, {1, 1}},
		{{EKeys::Up, EKeys::Down}, {0, 0}},
	};
	for (const FCase& C : Cases)
	{
		for (FKey Key : C.Held) Queue().PushKeyDown(Key);
		const TArray<FInputRecord> Got = Frame();
		// Keys that cancel out still trigger the action, with a zero value.
		ASSERT_EQ(Got.size(), 2u);
		// Got[0] is the Started event of the same frame, so the Triggered one is at index 1.
		EXPECT_EQ(Got[1].Event, ETriggerEvent::Triggered);
		EXPECT_EQ(Got[1].Value.Get<FVector2D>(), C.Expected) << C.Held.size();
		// The keys go up and a frame runs so that the next case starts with nothing held. The
		// Completed event of that frame is dropped, as its result is not used.
		for (FKey Key : C.Held) Queue().PushKeyUp(Key);
		Frame();
	}
}

TEST_F(InputMapping, WithoutOneDirectionKeepsTheOthers)
{
	UInputAction* Pan = MakeAction("CameraPan", EInputActionValueType::Axis2D);
	MapPan(Context, Pan, false);
	Subsystem->AddMappingContext(Context, 0);
	Record(Pan);
	Queue().PushKeyDown(EKeys::Left);
	EXPECT_TRUE(Frame().empty());
	Queue().PushKeyDown(EKeys::Right);
	// Left is still held here but has no mapping, so it adds nothing: the value is (0, 1), not the
	// (0, 0) of two opposite keys.
	EXPECT_EQ(Frame().back().Value.Get<FVector2D>(), FVector2D(0, 1));
}

TEST_F(InputMapping, SharedKeyFiresBothActions)
{
	UInputAction* AbilityD = MakeAction("AbilityD");
	UInputAction* Defensive = MakeAction("SquadDefensive");
	// Mapped in the opposite order to the Record calls below, so the expected order can only come
	// from the bindings.
	Context->MapKey(Defensive, EKeys::D);
	Context->MapKey(AbilityD, EKeys::D);
	Subsystem->AddMappingContext(Context, 0);
	Record(AbilityD);
	Record(Defensive);
	Queue().PushKeyDown(EKeys::D);
	// Handlers run in binding order whatever the mapping order.
	EXPECT_EQ(Events(Frame()), (EventList{{"AbilityD", ETriggerEvent::Started}, {"AbilityD", ETriggerEvent::Triggered},
		{"SquadDefensive", ETriggerEvent::Started}, {"SquadDefensive", ETriggerEvent::Triggered}}));
}

TEST_F(InputMapping, ChordsNeedTheirModifiers)
{
	UInputAction* Group = MakeAction("Group1");
	UInputAction* Assign = MakeAction("AssignGroup1");
	Context->MapKey(Group, EKeys::One);
	// Both mappings use the same key and differ only in the modifier, so the modifier alone has to
	// decide between them.
	Context->MapKey(Assign, EKeys::One, MK_Control);
	Subsystem->AddMappingContext(Context, 0);
	Record(Group);
	Record(Assign);

	Queue().PushKeyDown(EKeys::One);
	EXPECT_EQ(Events(Frame()).front().first, "Group1");
	Queue().PushKeyUp(EKeys::One);
	Frame();

	// With Ctrl held the chord acts and the plain mapping of the same key stays silent.
	Queue().PushKeyDown(EKeys::RightControl);
	Queue().PushKeyDown(EKeys::One);
	EXPECT_EQ(Events(Frame()), (EventList{{"AssignGroup1", ETriggerEvent::Started}, {"AssignGroup1", ETriggerEvent::Triggered}}));
	EXPECT_TRUE(PlayerInput()->IsCtrlDown());
	EXPECT_EQ(PlayerInput()->GetModifierKeys(), MK_Control);
	// Releasing Ctrl first ends the chord; the held key now reaches the plain mapping.
	Queue().PushKeyUp(EKeys::RightControl);
	// AssignGroup1 comes last although its chord ended first, because events follow the binding
	// order and Group was recorded before Assign.
	EXPECT_EQ(Events(Frame()), (EventList{{"Group1", ETriggerEvent::Started}, {"Group1", ETriggerEvent::Triggered}, {"AssignGroup1", ETriggerEvent::Completed}}));

	// A chord of two modifiers needs both.
	Queue().PushKeyUp(EKeys::One);
	Frame();
	UInputAction* Both = MakeAction("Both");
	Context->MapKey(Both, EKeys::Z, MK_Shift | MK_Alt);
	Record(Both);
	Queue().PushKeyDown(EKeys::LeftShift);
	Queue().PushKeyDown(EKeys::Z);
	// Shift and Z are down but Alt is missing, and Z has no plain mapping to fall back on.
	EXPECT_TRUE(Frame().empty());
	Queue().PushKeyDown(EKeys::LeftAlt);
	// Z went down a frame earlier; completing the modifiers is enough to start the action, without
	// a new press of Z.
	EXPECT_EQ(Events(Frame()), (EventList{{"Both", ETriggerEvent::Started}, {"Both", ETriggerEvent::Triggered}}));
}

TEST_F(InputMapping, HigherPriorityConsumesKeys)
{
	UInputAction* Cancel = MakeAction("Cancel");
	UInputAction* CloseMenu = MakeAction("CloseMenu");
	UInputAction* Watch = MakeAction("Watch");
	// Consuming is a setting of the action, so it holds for Watch in both contexts.
	Watch->bConsumeInput = false;
	UInputMappingContext* Menu = NewObject<UInputMappingContext>();
	Context->MapKey(Cancel, EKeys::Escape);
	Context->MapKey(Watch, EKeys::Tab);
	Menu->MapKey(CloseMenu, EKeys::Escape);
	Menu->MapKey(Watch, EKeys::Tab);
	Subsystem->AddMappingContext(Context, 0);
	Subsystem->AddMappingContext(Menu, 10);
	Record(Cancel);
	Record(CloseMenu);
	Record(Watch);
	int32 Priority = -1;
	EXPECT_TRUE(Subsystem->HasMappingContext(Menu, &Priority));
	EXPECT_EQ(Priority, 10);

	Queue().PushKeyDown(EKeys::Escape);
	EXPECT_EQ(Events(Frame()), (EventList{{"CloseMenu", ETriggerEvent::Started}, {"CloseMenu", ETriggerEvent::Triggered}}));
	Queue().PushKeyUp(EKeys::Escape);
	Frame();

	// Lowered below the game's context, the menu no longer hides Escape from it.
	Subsystem->AddMappingContext(Menu, -5);
	// Adding a context that is already present moved it to the new priority, so no removal was
	// needed first.
	Queue().PushKeyDown(EKeys::Escape);
	EXPECT_EQ(Events(Frame()).front().first, "Cancel");
	Queue().PushKeyUp(EKeys::Escape);
	Frame();

	// An action that does not consume lets the key through to both of its mappings.
	Queue().PushKeyDown(EKeys::Tab);
	// Tab reaches Watch through two contexts, yet each event arrives once: the action is reported
	// per frame, not per mapping.
	EXPECT_EQ(Events(Frame()), (EventList{{"Watch", ETriggerEvent::Started}, {"Watch", ETriggerEvent::Triggered}}));
	Subsystem->ClearAllMappings();
	EXPECT_FALSE(Subsystem->HasMappingContext(Context));
	// Menu was made in this test and is unknown to the fixture's TearDown, so it has to be marked
	// here to be collected.
	Menu->MarkAsGarbage();
}

TEST_F(InputMapping, UnmapStopsActions)
{
	UInputAction* Hold = MakeAction("Hold");
	UInputAction* Dig = MakeAction("Dig");
	Context->MapKey(Hold, EKeys::H);
	Context->MapKey(Hold, EKeys::G);
	Context->MapKey(Dig, EKeys::T);
	Context->MapKey(nullptr, EKeys::X);         // kept but inert
	Context->MapKey(Dig, FKey("NoSuchKey"));   // likewise
	Subsystem->AddMappingContext(Context, 0);
	Record(Hold);
	Record(Dig);
	// The context is already in use, so this also shows that a later change to it takes effect
	// without adding it again.
	Context->UnmapKey(Hold, EKeys::H);
	Queue().PushKeyDown(EKeys::H);
	Queue().PushKeyDown(EKeys::X);
	EXPECT_TRUE(Frame().empty());
	Queue().PushKeyDown(EKeys::G);
	// Only the H mapping went; G still drives Hold and gives Started and Triggered.
	EXPECT_EQ(Events(Frame()).size(), 2u);
	Context->UnmapAll();
	EXPECT_TRUE(Context->GetMappings().empty());
	// Its keys vanished while held: the action is canceled, not completed.
	EXPECT_EQ(Events(Frame()), (EventList{{"Hold", ETriggerEvent::Canceled}}));
}
