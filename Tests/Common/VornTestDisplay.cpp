/*
 * Gives tests an X display by forking Xvfb when the environment has none. The child writes its
 * display number into a pipe; the parent waits for that line, publishes it in DISPLAY and keeps
 * the pid in GServerProcess. That pid also lets the exit handler stop and reap the child.
 */
#include "Common/VornTestDisplay.h"

#include "Engine/Platform/SdlWindow.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace
{
	pid_t GServerProcess = -1;
	FString GServerDisplay;

	void StopServer()
	{
		// The guard matters beyond skipping work: kill with -1 signals every process it may reach,
		// and with 0 the caller's own group.
		if (GServerProcess <= 0) return;
		::kill(GServerProcess, SIGTERM);
		::waitpid(GServerProcess, nullptr, 0);
		GServerProcess = -1;
	}

	FString FindProgram(const char* Name)
	{
		const char* Path = std::getenv("PATH");
		FString Dirs = Path ? Path : "/usr/bin:/bin";
		size_t Start = 0;
		// With <=, a trailing colon still gives one last empty entry, which stands for the current
		// directory: "/bin:" tries /bin and then ".".
		while (Start <= Dirs.size())
		{
			const size_t End = Dirs.find(':', Start);
			const FString Dir = Dirs.substr(Start, End == FString::npos ? FString::npos : End - Start);
			const FString Candidate = (Dir.empty() ? FString(".") : Dir) + "/" + Name;
			if (::access(Candidate.c_str(), X_OK) == 0) return Candidate;
			if (End == FString::npos) break;
			Start = End + 1;
		}
		return FString();
	}

	// Starts Xvfb on a display number of its own choosing (it writes the number once it is ready).
	bool StartServer(FString& OutWhyNot)
	{
		const FString Program = FindProgram("Xvfb");
		if (Program.empty())
		{
			OutWhyNot = "no display and no Xvfb (scripts/setup.sh installs it)";
			return false;
		}
		int Pipe[2];
		if (::pipe(Pipe) != 0)
		{
			OutWhyNot = "pipe failed";
			return false;
		}
		const pid_t Child = ::fork();
		if (Child < 0)
		{
			OutWhyNot = "fork failed";
			return false;
		}
		if (Child == 0)
		{
			// The display goes with the test program, however it ends.
			::prctl(PR_SET_PDEATHSIG, SIGTERM);
			::close(Pipe[0]);
			const int Null = ::open("/dev/null", O_RDWR);
			if (Null >= 0)
			{
				::dup2(Null, STDIN_FILENO);
				::dup2(Null, STDOUT_FILENO);
				::dup2(Null, STDERR_FILENO);
			}
			const std::string Fd = std::to_string(Pipe[1]);
			::execl(Program.c_str(), Program.c_str(), "-displayfd", Fd.c_str(), "-screen", "0", "1280x800x24", "-nolisten", "tcp",
				static_cast<char*>(nullptr));
			::_exit(127);
		}
		::close(Pipe[1]);
		GServerProcess = Child;
		std::atexit(StopServer);
		FString Number;
		pollfd Poll{Pipe[0], POLLIN, 0};
		while (::poll(&Poll, 1, 10000) > 0)
		{
			char Buffer[32];
			const ssize_t Read = ::read(Pipe[0], Buffer, sizeof(Buffer));
			// The parent has closed its own write end, so a read of 0 means the child exited
			// without reporting.
			if (Read <= 0) break;
			Number.append(Buffer, size_t(Read));
			// The number can arrive in pieces; the newline marks it complete.
			if (Number.find('\n') != FString::npos) break;
		}
		::close(Pipe[0]);
		while (!Number.empty() && (Number.back() == '\n' || Number.back() == '\r')) Number.pop_back();
		if (Number.empty())
		{
			// Resets the pid too, so a later Ensure can try again.
			StopServer();
			OutWhyNot = "Xvfb did not start";
			return false;
		}
		::setenv("DISPLAY", (":" + Number).c_str(), 1);
		return true;
	}
}

bool VornTestDisplay::Ensure(FString& OutWhyNot)
{
	if (FSdlWindow::HasDisplay()) return true;
	if (GServerProcess > 0)
	{
		::setenv("DISPLAY", GServerDisplay.c_str(), 1);
		return true;
	}
	return StartServer(OutWhyNot);
}

void VornTestDisplay::Release()
{
	if (GServerProcess <= 0) return;
	const char* Current = std::getenv("DISPLAY");
	if (Current && GServerDisplay == Current) ::unsetenv("DISPLAY");
}
