#pragma once
// One running copy per computer: a named POSIX shared-memory object holding the first copy's process id,
// plus an exclusive lock on it that the system drops when that process ends, so a crashed first copy
// never blocks the next start.
#include "Engine/Core/CoreTypes.h"

class FSingleInstanceMarker
{
public:
	enum class EResult : uint8
	{
		First,  // this process holds the marker for its whole life
		Second, // another live process holds it; StoredProcessId says which (0 when it wrote none)
		Failed, // the marker could not be created; the caller lets the game run
	};

	// Name as the game gives it ("Korvandrel.Jogo.InstanciaUnica"); it becomes the shared-memory name
	// "/Korvandrel.Jogo.InstanciaUnica".
	EResult Acquire(const FString& Name);
	uint32 GetStoredProcessId() const { return StoredProcessId; }
	bool IsHeld() const { return Fd >= 0 && bHeld; }
	// Lets go of a held marker (tests; a real first copy keeps it until exit).
	void Release();
	~FSingleInstanceMarker();

private:
	int Fd = -1;
	bool bHeld = false;
	uint32 StoredProcessId = 0;
	FString ShmName;
};

// Headless stand-ins for the desktop calls of a second copy: finding the first copy's window, raising it,
// and the one-button message box (written to stderr).
struct FPlatformWindows
{
	// Name of a visible top-level window of the process, or "" when there is none (always "" headless).
	static FString FindTopLevelWindow(uint32 ProcessId);
	static void BringToFront(const FString& Window);
	static void ShowMessageBox(const FString& Caption, const FString& Text);
};
