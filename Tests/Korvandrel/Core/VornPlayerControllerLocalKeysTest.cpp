// Keys of a standalone game whose tutorial part locks features, and the keys of the chat, the minimap
// and the in-game menu, all through the local player's input queue.
#include <gtest/gtest.h>

#include "Engine/Core/Config.h"
#include "Engine/Framework/GameViewportClient.h"
#include "Engine/Framework/LocalPlayer.h"
#include "Engine/Input/EnhancedInputLocalPlayerSubsystem.h"
#include "Engine/World/GameInstance.h"
#include "Korvandrel/Core/VornInterfaceOptions.h"
#include "Korvandrel/Core/VornLobbySubsystem.h"
#include "Korvandrel/Core/VornPlayerController.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/Core/VornTutorialGameMode.h"
#include "Korvandrel/FX/VornTracerSubsystem.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/VornGameSettings.h"
#include "Korvandrel/Core/VornInputTestSession.h"
#include "Korvandrel/VornTestWorld.h"

// Keys reach the controller the way a player's do: they are pushed into the event queue of the
// local player's input subsystem, and the next Frame hands them on. Each test starts in a
// standalone tutorial world; the chat test later swaps that world for one with the ordinary game
// mode.
class VornPlayerControllerLocalKeys : public FVornTestWorld
{
protected:
	void SetUp() override
	{
		// Made before the base set-up and reset after the base tear-down, so the scoped project
		// directory outlives the world and any option saved during the test.
		ProjectDir = std::make_unique<FVornScopedProjectDir>();
		FVornTestWorld::SetUp();
		// The options are cached outside the fixture. Without forgetting them here and in
		// TearDown, the large minimap saved by one test would be the starting size of the next.
		VornInterfaceOptions::ForgetCachedOptions();
		CreateTestWorld(NM_Standalone, AVornTutorialGameMode::StaticClass());
		Local = NewObject<ULocalPlayer>();
		Viewport = NewObject<UGameViewportClient>();
		Local->SetViewportClient(Viewport);
		FString Error;
		Controller = Cast<AVornPlayerController>(GameMode->SpawnLocalPlayerController(Local, FString(), &Error));
		ASSERT_NE(Controller, nullptr) << Error;
		Frame();
	}
	void TearDown() override
	{
		DestroyTestWorld();
		Local->MarkAsGarbage();
		Viewport->MarkAsGarbage();
		VornInterfaceOptions::ForgetCachedOptions();
		FVornTestWorld::TearDown();
		ProjectDir.reset();
	}

	// Input ticks before the world, so a key queued just before the call acts within this same
	// frame. A frame is 1/64 s, or 0.015625 s.
	void Frame()
	{
		Viewport->TickInput(World, 1.f / 64.f);
		World->Tick(1.f / 64.f);
	}
	void Press(FKey Key)
	{
		Local->GetInputSubsystem()->GetEventQueue().PushKeyDown(Key);
		Frame();
	}
	void Release(FKey Key)
	{
		Local->GetInputSubsystem()->GetEventQueue().PushKeyUp(Key);
		Frame();
	}
	// Press and release fall in separate frames, so a tap takes 2/64 s, about 0.03 s of world
	// time.
	void Tap(FKey Key)
	{
		Press(Key);
		Release(Key);
	}
	// The sound's enum value is stored in the record's Size, hence the comparison as float. The
	// count covers the whole record list, so expectations grow from 1 to 2 instead of starting
	// again.
	int32 UISounds(EVornUISound Sound) const
	{
		int32 Count = 0;
		for (const FVornFXRecord& Record : UVornTracerSubsystem::Get(World)->GetRecords())
			if (Record.Kind == FName("SoundUI") && Record.Size == static_cast<float>(Sound)) ++Count;
		return Count;
	}
	AVornTutorialGameMode* Tutorial() const { return Cast<AVornTutorialGameMode>(GameMode); }

	std::unique_ptr<FVornScopedProjectDir> ProjectDir;
	ULocalPlayer* Local = nullptr;
	UGameViewportClient* Viewport = nullptr;
	AVornPlayerController* Controller = nullptr;
};

TEST_F(VornPlayerControllerLocalKeys, ALockedShopExplainsItselfAndSoundsOncePerRepeat)
{
	Tutorial()->SetFeatureLocked(EVornTutorialFeature::Shop, true);
	Tap(EKeys::F9);
	EXPECT_FALSE(Controller->IsShopOpen());
	EXPECT_EQ(Controller->CenterMessageText, "Loja: disponivel mais adiante no tutorial");
	EXPECT_EQ(UISounds(EVornUISound::Error), 1);
	Tap(EKeys::F9);
	EXPECT_EQ(UISounds(EVornUISound::Error), 1) << "again within 0.25 s: the text again without the sound";
	// The two taps above were about 0.03 s apart, inside the 0.25 s; half a second more puts the
	// next one outside it.
	Advance(0.5, 1.f / 64.f);
	Tap(EKeys::F9);
	EXPECT_EQ(UISounds(EVornUISound::Error), 2);

	// Unlocked, it opens; closing is never refused.
	Tutorial()->SetFeatureLocked(EVornTutorialFeature::Shop, false);
	Tap(EKeys::F9);
	EXPECT_TRUE(Controller->IsShopOpen());
	// Locked again while the shop is open, so the next tap tests closing under a lock.
	Tutorial()->SetFeatureLocked(EVornTutorialFeature::Shop, true);
	Tap(EKeys::F9);
	EXPECT_FALSE(Controller->IsShopOpen());

	// The dig key is locked the same way and leaves no pending command.
	Tutorial()->SetFeatureLocked(EVornTutorialFeature::Dig, true);
	Tap(EKeys::T);
	EXPECT_EQ(Controller->GetPendingCommand(), EVornPendingCommand::None);
	EXPECT_EQ(Controller->CenterMessageText, "Trincheira: disponivel mais adiante no tutorial");
}

TEST_F(VornPlayerControllerLocalKeys, ChatOpensByChannelUnlessAltHeldAndNeverInTheTutorial)
{
	// The tutorial has no chat at all.
	Tap(EKeys::Enter);
	EXPECT_FALSE(Controller->IsChatInputOpen());

	// The local player is kept but the world is new, so the controller must be spawned again; the
	// old pointer belongs to the tutorial world.
	CreateTestWorld(NM_Standalone, AVornGameMode::StaticClass());
	FString Error;
	Controller = Cast<AVornPlayerController>(GameMode->SpawnLocalPlayerController(Local, FString(), &Error));
	Frame();
	// Press without Release keeps Alt down through both frames of the tap.
	Press(EKeys::LeftAlt);
	Tap(EKeys::Enter);
	Release(EKeys::LeftAlt);
	EXPECT_FALSE(Controller->IsChatInputOpen()) << "Alt suppresses the chat key";
	Press(EKeys::LeftShift);
	Tap(EKeys::Enter);
	Release(EKeys::LeftShift);
	ASSERT_TRUE(Controller->IsChatInputOpen());
	EXPECT_EQ(Controller->GetChatInputChannel(), EVornChatChannel::All);
	// Closed by a direct call so that the plain Enter below starts from a closed input and picks
	// its own channel.
	Controller->CloseChatInput(false);
	Tap(EKeys::Enter);
	EXPECT_EQ(Controller->GetChatInputChannel(), EVornChatChannel::Team);
	// Chat switched off closes the open input on the next frame.
	Settings()->bChat = false;
	Frame();
	EXPECT_FALSE(Controller->IsChatInputOpen());
	Tap(EKeys::Enter);
	EXPECT_FALSE(Controller->IsChatInputOpen());
}

TEST_F(VornPlayerControllerLocalKeys, MinimapTapFlipsTheSavedSizeAndAHoldOnlyShowsTheOther)
{
	EXPECT_FALSE(Controller->IsMinimapLarge());
	Tap(EKeys::L);
	EXPECT_TRUE(VornInterfaceOptions::GetMinimapLarge());
	EXPECT_TRUE(Controller->IsMinimapLarge());
	FString Saved;
	// Read from the config cache, which shows that the tap stored the size and did not just change
	// the cached option.
	EXPECT_TRUE(FConfigCache::Get("GameUserSettings").GetString("/Script/Korvandrel.VornInterfaceOptions", "MinimapLarge", Saved));
	EXPECT_EQ(Saved, "True");

	// Held for a second (the press happened a second ago on the real clock).
	Press(EKeys::L);
	// Frame does not move the real clock, so the press time is set back instead of waiting. The
	// saved size is large by now, so the held key must show the small one.
	Controller->MinimapKeyDownTime -= 1.0;
	EXPECT_FALSE(Controller->IsMinimapLarge()) << "the other size while held";
	Release(EKeys::L);
	EXPECT_TRUE(VornInterfaceOptions::GetMinimapLarge()) << "a long hold leaves the saved size";
	EXPECT_TRUE(Controller->IsMinimapLarge());
}

TEST(VornMasterVolume, StepsOfATenthClampedAndSaved)
{
	// Declared first and therefore destroyed last, after the world and the instance are gone.
	const FVornScopedProjectDir ProjectDir;
	UGameInstance* Instance = NewObject<UGameInstance>();
	Instance->Init();
	UWorld* World = UWorld::CreateWorld(EWorldType::Game, Instance, FName("VolumeWorld"), NM_Standalone);
	AVornPlayerController* Controller = World->SpawnActor<AVornPlayerController>();
	UVornLobbySubsystem* Lobby = UVornLobbySubsystem::Get(Controller);
	ASSERT_NE(Lobby, nullptr);
	struct FCase
	{
		float Start, Delta, Expected;
	};
	// The sums are 1.05, cut to 1, then -0.06, raised to 0, then 0.4, which needs no clamping. The
	// order matters: the saved value checked below is the one from the last case.
	for (const FCase Case : {FCase{0.95f, 0.1f, 1.f}, FCase{0.04f, -0.1f, 0.f}, FCase{0.3f, 0.1f, 0.4f}})
	{
		Lobby->MasterVolume = Case.Start;
		Controller->AdjustMasterVolume(Case.Delta);
		EXPECT_NEAR(Controller->GetMasterVolume(), Case.Expected, 1e-6) << Case.Start << " + " << Case.Delta;
	}
	FString Saved;
	EXPECT_TRUE(FConfigCache::Get("GameUserSettings").GetString("/Script/Korvandrel.VornAudioOptions", "MasterVolume", Saved));
	// The tolerance is wider than above because the value has been through text.
	EXPECT_NEAR(std::stof(Saved), 0.4f, 1e-5);
	World->DestroyWorld();
	Instance->MarkAsGarbage();
	FUObjectArray::CollectGarbage();
}
