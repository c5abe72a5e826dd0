/*
 * Installs cursor images into cursor slots of the viewport and tells which slot, image name and
 * hot spot belong to a kind. One table, indexed by the enum value, drives it all:
 * LoadCustomCursors walks the rows, looks for an image on disk, hands its path to the viewport and
 * keeps the outcome as a flag per kind. GetMouseCursorShape then picks the slot by that flag, so
 * before the first load every kind gets its fallback. Flags and last viewport are shared by all
 * worlds of the process.
 */
#include "Korvandrel/Core/VornCursors.h"

#include "Engine/Core/Paths.h"
#include "Engine/Core/StringFormat.h"
#include "Engine/Framework/GameViewportClient.h"
#include "Engine/Framework/PlayerController.h"
#include "Engine/World/ActorIterator.h"
#include "Engine/World/World.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/VornGameSettings.h"

#include <algorithm>

namespace
{
	struct FCursorRow
	{
		const char* FileName;
		EMouseCursor CustomSlot;
		EMouseCursor Fallback;
		// A pointer to member, so GetHotSpot reads the current settings value instead of a copy
		// made at start-up.
		FVector2D UVornGameSettings::*HotSpot;
	};

	// Rows must stay in the order of EVornCursorKind. Each CustomSlot may appear once only, or a
	// later image would replace an earlier one in the same slot.
	const FCursorRow CursorTable[VornCursors::NumKinds] = {
		{"Normal", EMouseCursor::Default, EMouseCursor::Default, &UVornGameSettings::HotSpotNormal},
		{"Aliado", EMouseCursor::ResizeUpDown, EMouseCursor::Default, &UVornGameSettings::HotSpotAlly},
		{"Inimigo", EMouseCursor::ResizeLeftRight, EMouseCursor::Default, &UVornGameSettings::HotSpotEnemy},
		{"Neutro", EMouseCursor::ResizeSouthEast, EMouseCursor::Default, &UVornGameSettings::HotSpotNeutral},
		{"AtacarMover", EMouseCursor::Crosshairs, EMouseCursor::Crosshairs, &UVornGameSettings::HotSpotAttackMove},
		{"Mirar", EMouseCursor::CardinalCross, EMouseCursor::Crosshairs, &UVornGameSettings::HotSpotTarget},
		{"Invalido", EMouseCursor::SlashedCircle, EMouseCursor::SlashedCircle, &UVornGameSettings::HotSpotInvalid},
		{"Cavar", EMouseCursor::ResizeSouthWest, EMouseCursor::Default, &UVornGameSettings::HotSpotDig},
		{"Pegar", EMouseCursor::Hand, EMouseCursor::Hand, &UVornGameSettings::HotSpotInteract},
		{"ArrastarCamera", EMouseCursor::GrabHandClosed, EMouseCursor::Default, &UVornGameSettings::HotSpotCameraDrag},
	};

	// Tried in this order until one exists; a scaled variant such as "@2x.png" is enough without
	// the plain ".png".
	const char* const ImageExtensions[] = {".ani", ".cur", ".png", "@1.25x.png", "@1.5x.png", "@1.75x.png", "@2x.png", "@3x.png"};

	// For the whole process: a second match on the same viewport keeps the installed images.
	bool LoadedFlags[VornCursors::NumKinds] = {};
	TWeakObjectPtr<UGameViewportClient> LastInstalledViewport;

	// The viewport the world's local player looks through.
	UGameViewportClient* FindGameViewport(UWorld* World)
	{
		if (!World) return nullptr;
		for (TActorIterator<APlayerController> It(World); It; ++It)
		{
			if (UGameViewportClient* Viewport = It->GetViewportClient()) return Viewport;
		}
		return nullptr;
	}

	const FCursorRow* FindRow(EVornCursorKind Kind)
	{
		// An enum of uint8 can hold a cast value such as 10, which has no row; callers treat null
		// as an unknown kind.
		const int32 Index = static_cast<int32>(Kind);
		return Index >= 0 && Index < VornCursors::NumKinds ? &CursorTable[Index] : nullptr;
	}
}

FString VornCursors::GetCursorName(EVornCursorKind Kind)
{
	const FCursorRow* Row = FindRow(Kind);
	return Row ? FString(Row->FileName) : FString();
}

bool VornCursors::IsCursorLoaded(EVornCursorKind Kind)
{
	// FindRow has to come first: it keeps the index inside LoadedFlags.
	return FindRow(Kind) && LoadedFlags[static_cast<int32>(Kind)];
}

EMouseCursor VornCursors::GetMouseCursorShape(EVornCursorKind Kind)
{
	const FCursorRow* Row = FindRow(Kind);
	if (!Row) return EMouseCursor::Default;
	return IsCursorLoaded(Kind) ? Row->CustomSlot : Row->Fallback;
}

FVector2D VornCursors::GetHotSpot(EVornCursorKind Kind)
{
	const FCursorRow* Row = FindRow(Kind);
	if (!Row) return FVector2D(0.0, 0.0);
	const FVector2D Raw = UVornGameSettings::Get()->*(Row->HotSpot);
	return FVector2D(std::clamp(Raw.X, 0.0, 1.0), std::clamp(Raw.Y, 0.0, 1.0));
}

void VornCursors::ResetLoadedCursors()
{
	std::fill(std::begin(LoadedFlags), std::end(LoadedFlags), false);
	LastInstalledViewport.Reset();
}

void VornCursors::LoadCustomCursors(UWorld* World)
{
	UGameViewportClient* Viewport = FindGameViewport(World);
	const UVornGameSettings* Settings = UVornGameSettings::Get();
	// After a reset the weak pointer reads null and never equals a found viewport, so the load
	// goes ahead.
	if (!Viewport || !Settings->bCustomCursors || LastInstalledViewport.Get() == Viewport) return;
	// Set before the loop, so images that fail are not tried again on every call for this
	// viewport.
	LastInstalledViewport = Viewport;

	TArray<FString> Loaded;
	TArray<FString> Missing;
	for (int32 Index = 0; Index < NumKinds; ++Index)
	{
		const FCursorRow& Row = CursorTable[Index];
		const EVornCursorKind Kind = static_cast<EVornCursorKind>(Index);
		const FString Path = FPaths::Combine(Settings->CursorFolder, Row.FileName);
		// The flag may still be true from an earlier viewport; a failure below must leave the kind
		// on its fallback.
		LoadedFlags[Index] = false;
		const char* Found = nullptr;
		for (const char* Extension : ImageExtensions)
			if (FPaths::FileExists(FPaths::Combine(FPaths::ContentDir(), Path + Extension)))
			{
				Found = Extension;
				break;
			}
		if (!Found)
		{
			Missing.push_back(Row.FileName);
			continue;
		}
		// Path goes in without the extension found and without the content folder; Found serves
		// only the check and the log.
		if (Viewport->SetHardwareCursor(Row.CustomSlot, Path, GetHotSpot(Kind)))
		{
			LoadedFlags[Index] = true;
			Loaded.push_back(FString(Row.FileName) + Found);
		}
		else
			Missing.push_back(FString(Row.FileName) + " (falhou)");
	}
	const FString LoadedText = Loaded.empty() ? FString() : " - " + StringUtil::Join(Loaded, ", ");
	const FString MissingText = Missing.empty() ? FString() : "; sem imagem (cursor do sistema): " + StringUtil::Join(Missing, ", ");
	VORN_LOG(LogVorn, Log, "Cursores: %d de %d em Content/%s%s%s", static_cast<int32>(Loaded.size()), NumKinds, Settings->CursorFolder.c_str(),
		LoadedText.c_str(), MissingText.c_str());
}
