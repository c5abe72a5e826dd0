// The console commands of the interface (menu, shop, HUD tab, minimap size, chat) and of the tutorial.
// They run on the player's own machine; the tutorial ones act on the world's tutorial game mode only.
#include "Korvandrel/Core/VornPlayerController.h"

#include "Engine/Core/Log.h"
#include "Engine/Core/StringFormat.h"
#include "Korvandrel/Core/VornInterfaceOptions.h"
#include "Korvandrel/Core/VornTutorialGameMode.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/UI/VornHUD.h"
#include "Korvandrel/Units/VornUnitBase.h"

#include <algorithm>

void AVornPlayerController::VornGameMenu()
{
	ToggleGameMenu();
}

void AVornPlayerController::VornShop()
{
	TryToggleShop();
}

void AVornPlayerController::VornHudTab(const FString& Tab)
{
	AVornHUD* HUD = GetVornHUD();
	if (!HUD) return;
	const FString Lower = StringUtil::ToLower(Tab);
	// The word is matched in any letter case. An unknown or missing one gives the empty name, so
	// it replaces the tab that was open instead of leaving it.
	const bool bKnown = Lower == "talentos" || Lower == "selecao" || Lower == "ajuda";
	HUD->OpenInfoTab = bKnown ? FName(Lower) : FName();
}

void AVornPlayerController::VornMinimapLarge(int32 bLarge)
{
	VornInterfaceOptions::SetMinimapLarge(bLarge != 0);
}

void AVornPlayerController::VornChat(const FString& Text)
{
	SubmitChatText(Text, EVornChatChannel::Team);
}

void AVornPlayerController::VornChatAll(const FString& Text)
{
	SubmitChatText(Text, EVornChatChannel::All);
}

// Closing words are tested first, and any text not recognised, including none, opens the team
// channel. "fechar" and "enviar" both close the input and differ only in the flag passed on.
void AVornPlayerController::VornChatOpen(const FString& Mode)
{
	if (StringUtil::EqualsIgnoreCase(Mode, "fechar"))
		CloseChatInput(false);
	else if (StringUtil::EqualsIgnoreCase(Mode, "enviar"))
		CloseChatInput(true);
	else if (StringUtil::EqualsIgnoreCase(Mode, "todos") || StringUtil::EqualsIgnoreCase(Mode, "all"))
		OpenChatInput(EVornChatChannel::All);
	else
		OpenChatInput(EVornChatChannel::Team);
}

void AVornPlayerController::VornTutorialExit()
{
	// Outside the tutorial this does nothing and logs nothing, unlike the three commands below.
	if (AVornTutorialGameMode* Tutorial = AVornTutorialGameMode::GetTutorialGameMode(this)) Tutorial->ExitToMenu();
}

void AVornPlayerController::VornTutorialGoto(int32 Step)
{
	AVornTutorialGameMode* Tutorial = AVornTutorialGameMode::GetTutorialGameMode(this);
	// A tutorial without steps is treated like no tutorial, since there would be no valid index to
	// go to.
	if (!Tutorial || Tutorial->GetStepCount() == 0)
	{
		VORN_LOG(LogVorn, Warning, "VornTutorialGoto: fora do tutorial");
		return;
	}
	const int32 Count = std::max(Tutorial->GetStepCount(), 1);
	// Steps are typed from 1 and stored from 0, with both ends clamped. With 8 steps, 3 gives
	// index 2, 99 gives 7, and 0 or a negative number gives 0.
	const int32 Index = std::max(std::min(Step, Count) - 1, 0);
	VORN_LOG(LogVorn, Log, "VornTutorialGoto: parte %d, passo %d/%d", Tutorial->Part, Index + 1, Count);
	Tutorial->GotoStep(Index);
}

void AVornPlayerController::VornTutorialNext()
{
	AVornTutorialGameMode* Tutorial = AVornTutorialGameMode::GetTutorialGameMode(this);
	if (!Tutorial)
	{
		VORN_LOG(LogVorn, Warning, "VornTutorialNext: fora do tutorial");
		return;
	}
	// Repeating this command walks through the tutorial: it skips steps until the completion
	// screen shows, then opens the following part, and leaves for the menu when the summary has no
	// next part or part 3 is done.
	if (!Tutorial->IsCompletionScreenShown())
		Tutorial->SkipCurrentStep();
	else if (Tutorial->Summary.bHasNextPart && Tutorial->Part < 3)
		Tutorial->OpenTutorialPart(Tutorial->Part + 1);
	else
		Tutorial->ExitToMenu();
}

void AVornPlayerController::VornTutorialPart(int32 NewPart)
{
	AVornTutorialGameMode* Tutorial = AVornTutorialGameMode::GetTutorialGameMode(this);
	if (!Tutorial)
	{
		VORN_LOG(LogVorn, Warning, "VornTutorialPart: fora do tutorial (no menu, use VornMenuTutorial <parte>)");
		return;
	}
	// Out-of-range numbers go to the nearest part, so 0 opens part 1 and 7 opens part 3. The part
	// already running can be opened again.
	const int32 Target = std::clamp(NewPart, 1, 3);
	VORN_LOG(LogVorn, Log, "VornTutorialPart: abrindo a parte %d", Target);
	Tutorial->OpenTutorialPart(Target);
}
