// The command keys (right button, attack-move, move without attacking, stop, hold, dig, Esc), the shop,
// chat and minimap keys, the in-game menu's operations and the tutorial's feature check. Every effect on
// units goes through the orders of the selection.
#include "Korvandrel/Core/VornPlayerController.h"

#include "Engine/Collision/HitResult.h"
#include "Engine/Core/PlatformTime.h"
#include "Engine/Core/Paths.h"
#include "Engine/Core/StringFormat.h"
#include "Engine/Framework/GameplayStatics.h"
#include "Engine/World/World.h"
#include "Korvandrel/Core/VornInterfaceOptions.h"
#include "Korvandrel/Core/VornLobbySubsystem.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/Core/VornTutorialGameMode.h"
#include "Korvandrel/FX/VornAudioLibrary.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/Map/VornIntelCase.h"
#include "Korvandrel/UI/VornHUD.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/VornGameSettings.h"

#include <algorithm>
#include <cmath>

namespace
{
	const FLinearColor TutorialLockColour(1.f, 0.45f, 0.3f, 1.f);
	// A tap of the minimap key flips the saved size; a longer hold only shows the other size.
	constexpr double MinimapTapSeconds = 0.25;

	const char* GetTutorialLockText(EVornTutorialFeature Feature)
	{
		// There is no default case; a feature without its own text drops out of the switch to the
		// general sentence below.
		switch (Feature)
		{
		case EVornTutorialFeature::Shop: return "Loja: disponivel mais adiante no tutorial";
		case EVornTutorialFeature::Items: return "Itens: disponiveis mais adiante no tutorial";
		case EVornTutorialFeature::Dig: return "Trincheira: disponivel mais adiante no tutorial";
		case EVornTutorialFeature::LevelUp: return "Subir habilidade: disponivel mais adiante no tutorial";
		case EVornTutorialFeature::Talents: return "Talentos: so nas partidas";
		case EVornTutorialFeature::AbilityD: return "Teleporte de posto: so nas partidas (este mapa nao tem postos)";
		case EVornTutorialFeature::AbilityF: return "Lanca-granadas: disponivel mais adiante no tutorial";
		}
		return "Disponivel mais adiante no tutorial";
	}
}

AVornHUD* AVornPlayerController::GetVornHUD() const
{
	// Yields null if the HUD is missing or of another class, so callers must test the result.
	return Cast<AVornHUD>(MyHUD.Get());
}

// Can be called with nothing pending: SetPendingCommand then leaves a running selection box alone.
void AVornPlayerController::CancelPendingCommand()
{
	SetPendingCommand(EVornPendingCommand::None, -1);
	bDigDragActive = false;
}

// True means that the feature may be used. On false the refusal has already been shown, so callers
// just return.
bool AVornPlayerController::CheckTutorialFeature(EVornTutorialFeature Feature)
{
	if (!IsTutorialFeatureLocked(this, Feature)) return true;
	const FString Text = GetTutorialLockText(Feature);
	ShowRefusal(Text, TutorialLockColour, 1.f, -1);
	VORN_LOG(LogVorn, Verbose, "Tutorial: %s travado nesta parte", EnumToString(Feature).c_str());
	return false;
}

void AVornPlayerController::ShowRefusal(const FString& Text, const FLinearColor& Colour, float Duration, int32 Icon)
{
	// The same refusal again at once refreshes the text without sounding twice.
	const bool bRepeat = StringUtil::EqualsIgnoreCase(CenterMessageText, Text) && GetWorldSeconds() - CenterMessageTime < 0.25f;
	// Shown only after bRepeat is worked out, because that test reads the text and time of the
	// previous message. The same text at 10.0 s and again at 10.2 s is 0.2 s apart, under the 0.25
	// s limit, and stays silent the second time.
	ShowCenterMessage(Text, Colour, Duration, Icon);
	if (!bRepeat) UVornAudioLibrary::PlayUI(this, EVornUISound::Error);
}

// ---------------------------------------------------------------------------------------------------
// Command keys
// ---------------------------------------------------------------------------------------------------

void AVornPlayerController::OnCommandPressed()
{
	// During a camera cut the press belongs to the cut (the camera hears of it as manual input).
	if (IsCinematicPlaying()) return;
	// With a mode armed, the right button only backs out of it; the same press must not also send
	// the units somewhere.
	if (PendingCommand != EVornPendingCommand::None)
	{
		CancelPendingCommand();
		return;
	}
	FVector2D Mouse;
	// The HUD is asked before the world, so a right click it handles does not become an order on
	// the ground behind it. If the mouse position cannot be read, this step is skipped.
	if (GetMousePosition(Mouse))
		if (AVornHUD* HUD = GetVornHUD(); HUD && HUD->HandleRightClick(Mouse)) return;

	FVector Ground;
	AVornUnitBase* Unit = GetUnitUnderCursor(Ground);
	if (Ground.IsZero()) return;
	FHitResult Hit;
	// The case is looked for with a trace of its own, since GetUnitUnderCursor returns only units.
	// The hit is read only if the trace succeeded.
	AActor* IntelCase = TraceUnderMouse(Hit) && Cast<AVornIntelCase>(Hit.GetActor()) ? Hit.GetActor() : nullptr;
	HandleCommandClick(Unit, Ground, IntelCase, IsQueueModifierDown(), IsAltDown());
}

void AVornPlayerController::OnAttackMoveKey()
{
	// With nobody to carry out the order the mode is not armed, and a command already pending
	// stays as it is.
	if (GetOrderUnits().empty()) return;
	SetPendingCommand(EVornPendingCommand::AttackMove, -1);
}

void AVornPlayerController::OnMoveNoAttackKey()
{
	if (GetOrderUnits().empty()) return;
	SetPendingCommand(EVornPendingCommand::MoveNoAttack, -1);
}

void AVornPlayerController::OnStopKey()
{
	// Drops the armed mode too, so the next left click selects again instead of sending the
	// stopped units off.
	CancelPendingCommand();
	// A stop always replaces what the units do.
	IssueOrderToSelection(FVornOrder::Make(EVornOrderType::Stop), false);
}

// Unlike a stop, a hold can be queued behind earlier orders with the modifier. The armed mode is
// dropped either way.
void AVornPlayerController::OnHoldKey()
{
	CancelPendingCommand();
	IssueOrderToSelection(FVornOrder::Make(EVornOrderType::HoldPosition), IsQueueModifierDown());
}

void AVornPlayerController::OnDigKey()
{
	if (!CheckTutorialFeature(EVornTutorialFeature::Dig)) return;
	// With nothing controllable selected the Commander is taken, so that somebody can dig.
	if (GetControllableSelection().empty()) SelectCommander();
	SetPendingCommand(EVornPendingCommand::Dig, -1);
	// SetPendingCommand keeps a running drag when the new mode is Dig as well. Clearing it here
	// makes a second press of the key start over with a fresh line.
	bDigDragActive = false;
}

// One press undoes one layer, in this order: armed command, extra selection, shop, menu. A layer
// that had something to undo returns, so the menu does not open on the same press.
void AVornPlayerController::VornEsc()
{
	if (PendingCommand != EVornPendingCommand::None)
	{
		CancelPendingCommand();
		return;
	}
	const AVornUnitBase* Commander = GetCommander();
	// Skipped while the menu is open, because Esc then has to close the menu without changing the
	// selection behind it.
	if (Commander && Commander->IsAlive() && !IsSelectionOnlyCommander() && !bGameMenuOpen)
	{
		// Counted before the selection is replaced; afterwards the extra units are gone from it.
		const int32 Temporary = CountSelectedUnitsWithoutCommander();
		ReturnSelectionToCommander("Esc");
		// If no other units were selected, for example because the selection was empty, the player
		// saw nothing undone and the press goes on to the shop or the menu.
		if (Temporary > 0) return;
	}
	if (bShopOpen && !bGameMenuOpen)
	{
		bShopOpen = false;
		return;
	}
	ToggleGameMenu();
}

// ---------------------------------------------------------------------------------------------------
// Shop, chat and minimap keys
// ---------------------------------------------------------------------------------------------------

void AVornPlayerController::OnToggleShopKey()
{
	TryToggleShop();
}

// Returns whether the shop is open afterwards. False therefore covers both a shop just closed and
// an opening that was refused.
bool AVornPlayerController::TryToggleShop()
{
	// Closing is never refused.
	if (!bShopOpen && !CheckTutorialFeature(EVornTutorialFeature::Shop)) return false;
	bShopOpen = !bShopOpen;
	return bShopOpen;
}

void AVornPlayerController::OnChatKey()
{
	if (bChatOpen) return;
	// Alt is excluded so that combinations with the chat key do not open the input.
	if (IsAltDown() || bGameMenuOpen || !IsChatEnabled(this)) return;
	OpenChatInput(IsQueueModifierDown() ? EVornChatChannel::All : EVornChatChannel::Team);
}

// Uses the platform clock, not world time as the clicks do. IsMinimapLarge and the release must
// read the same clock.
void AVornPlayerController::OnMinimapKeyPressed()
{
	bMinimapKeyHeld = true;
	MinimapKeyDownTime = FPlatformTime::Seconds();
}

void AVornPlayerController::OnMinimapKeyReleased()
{
	// A release without a recorded press would be measured from an old press time, so it is
	// ignored.
	if (!bMinimapKeyHeld) return;
	bMinimapKeyHeld = false;
	// A press of 0.1 s flips the saved size. After one of 0.4 s nothing is saved, and the preview
	// ends because the held flag is now cleared.
	if (FPlatformTime::Seconds() - MinimapKeyDownTime < MinimapTapSeconds) ToggleMinimapLarge();
}

// Worked out on each call, so the preview starts by itself once the key has been down long enough.
// A hold of exactly 0.25 s counts as long here and not as a tap in the release, so the two cannot
// overlap.
bool AVornPlayerController::IsMinimapLarge() const
{
	const bool bSaved = VornInterfaceOptions::GetMinimapLarge();
	const bool bHeldLong = bMinimapKeyHeld && FPlatformTime::Seconds() - MinimapKeyDownTime >= MinimapTapSeconds;
	return bHeldLong ? !bSaved : bSaved;
}

void AVornPlayerController::ToggleMinimapLarge()
{
	VornInterfaceOptions::SetMinimapLarge(!VornInterfaceOptions::GetMinimapLarge());
}

// ---------------------------------------------------------------------------------------------------
// The in-game menu
// ---------------------------------------------------------------------------------------------------

void AVornPlayerController::ToggleGameMenu()
{
	bGameMenuOpen = !bGameMenuOpen;
	UVornAudioLibrary::PlayUI(this, EVornUISound::Buy);
}

void AVornPlayerController::AdjustMasterVolume(float Delta)
{
	UVornLobbySubsystem* Lobby = UVornLobbySubsystem::Get(this);
	// Without the lobby subsystem there is no volume to change, and no sound confirms the press.
	if (!Lobby) return;
	// The lobby rounds to tenths and clamps, so repeated presses land on the same values.
	Lobby->SetMasterVolume(Lobby->MasterVolume + Delta, this);
	UVornAudioLibrary::PlayUI(this, EVornUISound::Buy);
}

// Reports full volume when there is no lobby subsystem to ask.
float AVornPlayerController::GetMasterVolume() const
{
	const UVornLobbySubsystem* Lobby = UVornLobbySubsystem::Get(this);
	return Lobby ? Lobby->MasterVolume : 1.f;
}

void AVornPlayerController::ReturnToMenu()
{
	VORN_LOG(LogVorn, Log, "Menu da partida: voltando ao menu principal");
	UGameplayStatics::OpenLevel(this, FName("L_Menu"));
}

void AVornPlayerController::QuitToDesktop()
{
	// The false asks for an orderly shutdown instead of an immediate kill of the process.
	FPlatformMisc::RequestExit(false, "AVornPlayerController::QuitToDesktop");
}
