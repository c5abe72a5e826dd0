// A local player's input reaching the bindings of his controller and pawn through the viewport's frame.
#include "Engine/Framework/FrameworkTestWorld.h"
#include "Engine/Input/EnhancedInputLocalPlayerSubsystem.h"
#include "Engine/Input/EnhancedPlayerInput.h"
#include "Engine/Input/InputAction.h"
#include "Engine/Input/InputMappingContext.h"

#include <memory>

// Binds its own action when the local player's input is set up for it.
class AFrameworkTestInputPawn : public AFrameworkTestPawn
{
	VORN_CLASS(AFrameworkTestInputPawn, AFrameworkTestPawn)

public:
	// The pawn is spawned and set up inside the login, before the test can reach it, so the action
	// is passed through a static. It must be set before the login.
	static inline UInputAction* Action = nullptr;
	int32 Presses = 0;
	void SetupPlayerInputComponent(UInputComponent* PlayerInputComponent) override
	{
		// BindAction belongs to the enhanced component, so any other kind of input component is
		// left without a binding.
		if (UEnhancedInputComponent* Input = Cast<UEnhancedInputComponent>(PlayerInputComponent))
			Input->BindAction(Action, ETriggerEvent::Started, this, &AFrameworkTestInputPawn::OnPressed);
	}
	void OnPressed() { ++Presses; }
};
VORN_IMPLEMENT_CLASS(AFrameworkTestInputPawn)

using FrameworkInput = FFrameworkTest;

TEST_F(FrameworkInput, KeysAndMouseReachTheControllerAndPawnBindings)
{
	UInputAction* Select = NewObject<UInputAction>(nullptr, nullptr, FName("IA_FrameworkSelect"));
	UInputAction* Jump = NewObject<UInputAction>(nullptr, nullptr, FName("IA_FrameworkJump"));
	UInputMappingContext* Context = NewObject<UInputMappingContext>(nullptr, nullptr, FName("IMC_FrameworkTest"));
	Objects.insert(Objects.end(), {Select, Jump, Context});
	Context->MapKey(Select, EKeys::LeftMouseButton);
	Context->MapKey(Jump, EKeys::SpaceBar);
	AFrameworkTestInputPawn::Action = Jump;

	UWorld* World = MakeWorld();
	AFrameworkTestGameMode* GameMode = StartGame(World);
	// The login spawns the pawn, so the class has to be changed before the player logs in.
	GameMode->DefaultPawnClass = AFrameworkTestInputPawn::StaticClass();
	ULocalPlayer* Local = MakeLocalPlayer();
	FString Error;
	APlayerController* Player = GameMode->SpawnLocalPlayerController(Local, "", &Error);
	ASSERT_TRUE(Player);
	AFrameworkTestInputPawn* Pawn = Cast<AFrameworkTestInputPawn>(Player->GetPawn());
	ASSERT_TRUE(Pawn && Pawn->GetInputComponent());

	UEnhancedInputLocalPlayerSubsystem* Input = Local->GetSubsystem<UEnhancedInputLocalPlayerSubsystem>();
	ASSERT_TRUE(Input);
	EXPECT_EQ(Player->GetInputSubsystem(), Input);
	// The context ties keys to actions. Without it the key presses below would reach neither
	// binding.
	Input->AddMappingContext(Context, 0);
	int32 Selects = 0;
	// The controller's binding is added after login and the pawn's was added during it. Having one
	// on each lets the test drop the pawn's alone later.
	Cast<UEnhancedInputComponent>(Player->InputComponent.Get())->BindActionValueLambda(Select, ETriggerEvent::Started, [&Selects](const FInputActionValue&) { ++Selects; });

	UGameViewportClient* Viewport = Local->GetViewportClient();
	Viewport->SetMousePosition(FVector2D(640, 360));
	Input->GetEventQueue().PushKeyDown(EKeys::LeftMouseButton);
	Input->GetEventQueue().PushKeyDown(EKeys::SpaceBar);
	// The events wait in the queue until this call, which handles both presses in one frame, so
	// each counter goes up by one.
	Viewport->TickInput(World, 1.f / 30.f);
	EXPECT_EQ(Selects, 1);
	EXPECT_EQ(Pawn->Presses, 1);
	FVector2D Mouse;
	ASSERT_TRUE(Input->GetPlayerInput()->GetMousePosition(Mouse));
	EXPECT_EQ(Mouse, FVector2D(640, 360));

	// Once the pawn is let go its bindings stop; the controller's stay.
	Input->GetEventQueue().PushKeyUp(EKeys::LeftMouseButton);
	Input->GetEventQueue().PushKeyUp(EKeys::SpaceBar);
	Viewport->TickInput(World, 1.f / 30.f);
	Player->UnPossess();
	EXPECT_EQ(Pawn->GetInputComponent(), nullptr);
	// With the position cleared, GetMousePosition has to return false further down, instead of
	// giving the old 640 by 360.
	Viewport->ClearMousePosition();
	Input->GetEventQueue().PushKeyDown(EKeys::LeftMouseButton);
	Input->GetEventQueue().PushKeyDown(EKeys::SpaceBar);
	Viewport->TickInput(World, 1.f / 30.f);
	// The same two keys went down again, but only the controller's count moved, from 1 to 2. The
	// pawn still exists and can be asked, yet its binding is gone.
	EXPECT_EQ(Selects, 2);
	EXPECT_EQ(Pawn->Presses, 1);
	EXPECT_FALSE(Input->GetPlayerInput()->GetMousePosition(Mouse));
	AFrameworkTestInputPawn::Action = nullptr;
}

// A text box with the keyboard focus: presses and typed text are its own, releases and the mouse stay the
// player's, and the window losing the focus takes the keyboard back for the game.
class FFrameworkTestTextBox : public IViewportKeyboardFocus
{
public:
	TArray<FKey> Keys;
	FString Text;
	void OnFocusKeyDown(FKey Key, bool) override { Keys.push_back(Key); }
	void OnFocusText(const FString& Typed) override { Text += Typed; }
};

TEST_F(FrameworkInput, AFocusedTextBoxTakesKeysAndTextButNotTheMouse)
{
	UWorld* World = MakeWorld();
	AFrameworkTestGameMode* GameMode = StartGame(World);
	ULocalPlayer* Local = MakeLocalPlayer();
	FString Error;
	ASSERT_TRUE(GameMode->SpawnLocalPlayerController(Local, "", &Error));
	UEnhancedPlayerInput* PlayerInput = Local->GetSubsystem<UEnhancedInputLocalPlayerSubsystem>()->GetPlayerInput();
	UGameViewportClient* Viewport = Local->GetViewportClient();
	// Events go into the viewport's own queue here, not the subsystem's as in the test above,
	// because the viewport is what holds the keyboard focus.
	FInputEventQueue& Window = Viewport->GetInputQueue();

	// W goes down and is handled before the box has the focus, so the player already holds it when
	// the focus changes.
	Window.PushKeyDown(EKeys::W);
	Viewport->TickInput(World, 1.f / 30.f);
	const auto Box = std::make_shared<FFrameworkTestTextBox>();
	Viewport->SetKeyboardFocus(Box);
	Window.PushKeyDown(EKeys::Q);
	Window.PushText("oi");
	Window.PushKeyDown(EKeys::LeftMouseButton);
	Window.PushKeyUp(EKeys::W);
	Window.PushMouseWheel(1.f);
	Viewport->TickInput(World, 1.f / 30.f);
	// Only Q arrives at the box. The left button is also pushed as a key press, yet it goes to the
	// player.
	EXPECT_EQ(Box->Keys, (TArray<FKey>{EKeys::Q}));
	EXPECT_EQ(Box->Text, "oi");
	EXPECT_TRUE(PlayerInput->GetTextThisFrame().empty());
	EXPECT_FALSE(PlayerInput->IsPressed(EKeys::Q));
	EXPECT_TRUE(PlayerInput->IsPressed(EKeys::LeftMouseButton));
	// If the release were swallowed along with the presses, the player would keep W held for as
	// long as the box had the focus.
	EXPECT_FALSE(PlayerInput->IsPressed(EKeys::W)) << "a key held before the focus is released as usual";
	EXPECT_EQ(PlayerInput->GetKeyValue(EKeys::MouseWheelAxis), 1.f);

	// This is the focus of the window, not of the box. Losing it drops the box, and getting it
	// back does not restore it.
	Viewport->SetFocus(false);
	Viewport->TickInput(World, 1.f / 30.f);
	EXPECT_EQ(Viewport->GetKeyboardFocus(), nullptr);
	Viewport->SetFocus(true);
	Window.PushKeyDown(EKeys::E);
	Viewport->TickInput(World, 1.f / 30.f);
	EXPECT_TRUE(PlayerInput->IsPressed(EKeys::E));
	// The count is still 1, the Q from before, so E went to the player alone.
	EXPECT_EQ(Box->Keys.size(), 1u);
}
