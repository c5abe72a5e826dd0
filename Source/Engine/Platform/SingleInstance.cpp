#include "Engine/Platform/SingleInstance.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h> // shm_open
#include <sys/stat.h>
#include <unistd.h>

namespace
{
	// The id the first copy wrote; 0 while the object is shorter than an id.
	uint32 ReadStoredId(int Fd)
	{
		struct stat Info;
		if (fstat(Fd, &Info) != 0 || Info.st_size < static_cast<off_t>(sizeof(uint32))) return 0;
		uint32 Value = 0;
		if (pread(Fd, &Value, sizeof(Value), 0) != static_cast<ssize_t>(sizeof(Value))) return 0;
		return Value;
	}
}

FSingleInstanceMarker::EResult FSingleInstanceMarker::Acquire(const FString& Name)
{
	Release();
	StoredProcessId = 0;
	ShmName = "/" + Name;

	// A copy that is letting go unlinks the name while still holding the lock; an object opened just
	// before that is no longer the marker, so it is opened again by name.
	for (int32 Attempt = 0; Attempt < 3; ++Attempt)
	{
		const int NewFd = shm_open(ShmName.c_str(), O_RDWR | O_CREAT, 0600);
		if (NewFd < 0) return EResult::Failed;

		if (flock(NewFd, LOCK_EX | LOCK_NB) != 0)
		{
			const int LockError = errno;
			if (LockError != EWOULDBLOCK)
			{
				close(NewFd);
				return EResult::Failed;
			}
			// A live process holds the lock: it is the first copy.
			StoredProcessId = ReadStoredId(NewFd);
			close(NewFd);
			return EResult::Second;
		}

		struct stat Info;
		if (fstat(NewFd, &Info) != 0)
		{
			close(NewFd);
			return EResult::Failed;
		}
		if (Info.st_nlink == 0)
		{
			close(NewFd);
			continue;
		}

		// The lock is ours, whatever an earlier copy that died left in the object: we are the first copy.
		// A failed write still leaves us first; a later copy then reads no id and shows the message box.
		const uint32 Pid = static_cast<uint32>(getpid());
		if (ftruncate(NewFd, sizeof(uint32)) == 0) (void)!pwrite(NewFd, &Pid, sizeof(Pid), 0);
		Fd = NewFd;
		bHeld = true;
		StoredProcessId = Pid;
		return EResult::First;
	}
	return EResult::Failed;
}

void FSingleInstanceMarker::Release()
{
	if (Fd < 0) return;
	// A forked child shares the parent's lock; only the process that took it gives it up.
	const bool bOwner = bHeld && StoredProcessId == static_cast<uint32>(getpid());
	if (bOwner)
	{
		// Unlinked while the lock is still held, so the name never points at an object someone else
		// just locked.
		shm_unlink(ShmName.c_str());
		flock(Fd, LOCK_UN);
	}
	close(Fd);
	Fd = -1;
	bHeld = false;
}

FSingleInstanceMarker::~FSingleInstanceMarker()
{
	Release();
}

FString FPlatformWindows::FindTopLevelWindow(uint32 ProcessId)
{
	(void)ProcessId;
	return FString();
}

void FPlatformWindows::BringToFront(const FString& Window)
{
	(void)Window;
}

void FPlatformWindows::ShowMessageBox(const FString& Caption, const FString& Text)
{
	std::fprintf(stderr, "%s: %s\n", Caption.c_str(), Text.c_str());
	std::fflush(stderr);
}
