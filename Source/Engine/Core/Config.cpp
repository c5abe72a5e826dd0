/*
 * Parses ini text into ordered sections of entries, edits them, writes them back, and keeps loaded
 * files in a process-wide cache. Entries stay in file order with their +, - or ! operation, and
 * that order is replayed only when a value is read. FConfigCache::Get loads a file on first use,
 * lets command-line switches edit it, then hands out the same object on later calls; Flush sends a
 * saved one to FConfigFile::Write. FConfigSectionReader points into an FConfigFile, so that file
 * must stay alive and unedited while the reader is used.
 */
#include "Engine/Core/Config.h"

#include "Engine/Core/CommandLine.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/Paths.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

DEFINE_LOG_CATEGORY(LogConfig, Log, All)

namespace
{
	// Out is left untouched when the file cannot be opened, which is why FConfigCache::Get ends up
	// parsing empty text for a missing file.
	bool ReadWholeFile(const FString& Path, FString& Out)
	{
		std::ifstream Stream(Path, std::ios::binary);
		if (!Stream) return false;
		std::ostringstream Buffer;
		Buffer << Stream.rdbuf();
		Out = Buffer.str();
		return true;
	}

	// A value is one line of the file; a line break inside it would start a new entry.
	FString OneLine(const FString& Value)
	{
		FString Result = Value;
		for (char& C : Result)
			if (C == '\n' || C == '\r') C = ' ';
		return Result;
	}

	// Inverse of the prefix switch in Parse. A Set entry is written without a prefix, so it falls
	// through to the empty string.
	const char* OpPrefix(FConfigFile::EOp Op)
	{
		switch (Op)
		{
		case FConfigFile::EOp::Add: return "+";
		case FConfigFile::EOp::Remove: return "-";
		case FConfigFile::EOp::Clear: return "!";
		case FConfigFile::EOp::Set: break;
		}
		return "";
	}

	// Drops the key's entries, ignoring letter case, and reports where the first one stood, so
	// that a setter can put its replacement in the same place. With entries A, K, B, K and key K,
	// A and B are kept and the index is 1. When the key is absent the index is the end of the
	// list.
	void RemoveEntriesOf(FConfigFile::FSection& Section, std::string_view Key, size_t& OutFirstIndex)
	{
		OutFirstIndex = Section.Entries.size();
		TArray<FConfigFile::FEntry> Kept;
		Kept.reserve(Section.Entries.size());
		for (FConfigFile::FEntry& Entry : Section.Entries)
		{
			if (StringUtil::EqualsIgnoreCase(Entry.Key, Key))
			{
				// The old entry count stands for "no match yet". Kept is shorter than that
				// whenever a match is reached, so only the first match sets the index.
				if (OutFirstIndex == Section.Entries.size()) OutFirstIndex = Kept.size();
				continue;
			}
			Kept.push_back(std::move(Entry));
		}
		Section.Entries = std::move(Kept);
		OutFirstIndex = std::min(OutFirstIndex, Section.Entries.size());
	}
}

bool FConfigFile::Load(const FString& Path)
{
	FString Text;
	const bool bRead = ReadWholeFile(Path, Text);
	// Parsing runs even after a failed read, so sections from an earlier load are dropped and the
	// source name is still updated.
	Parse(bRead ? std::string_view(Text) : std::string_view(), Path);
	return bRead;
}

// Replaces the previous contents. A bad line costs only itself, except for a malformed header,
// which also drops the lines up to the next good header.
void FConfigFile::Parse(std::string_view Text, const FString& InSourceName)
{
	SourceName = InSourceName;
	Sections.clear();
	if (Text.substr(0, 3) == "\xEF\xBB\xBF") Text.remove_prefix(3); // byte-order mark of some editors

	auto Skip = [&](int32 Line, const char* Reason, std::string_view What) {
		VORN_LOG(LogConfig, Warning, "%s:%d: line skipped (%s): %s", SourceName.c_str(), Line, Reason, FString(What).c_str());
	};

	// An index stays usable when a new section makes the array grow; a pointer to the section
	// would not.
	int32 Current = INDEX_NONE;
	bool bInBadSection = false; // under a malformed header: its one warning covers the lines below it
	int32 LineNumber = 0;
	size_t Start = 0;
	// The last line sets Start to Text.size() + 1, which ends the loop. Text ending in a line
	// break yields one more empty line, skipped like any blank one.
	while (Start <= Text.size())
	{
		size_t End = Text.find('\n', Start);
		if (End == std::string_view::npos) End = Text.size();
		std::string_view Raw = Text.substr(Start, End - Start);
		if (!Raw.empty() && Raw.back() == '\r') Raw.remove_suffix(1);
		const FString Line = StringUtil::Trim(Raw);
		Start = End + 1;
		// Counted before blank lines and comments are skipped, so that warnings give the line
		// number an editor shows.
		++LineNumber;

		// Comment signs count only at the start of a line; a ';' after a value belongs to the
		// value.
		if (Line.empty() || Line[0] == ';' || Line[0] == '#') continue;

		if (Line[0] == '[')
		{
			// A header must end in ']', so "[A] ; note" gets an empty name here, and "[]" trims to
			// nothing. Both take the malformed path below.
			const FString Name = Line.back() == ']' ? StringUtil::Trim(std::string_view(Line).substr(1, Line.size() - 2)) : FString();
			if (Name.empty() || Name.find_first_of("[]") != FString::npos)
			{
				Skip(LineNumber, "malformed section header; the keys below it are skipped too", Line);
				Current = INDEX_NONE;
				bInBadSection = true;
				continue;
			}
			// A header seen before, in whatever letter case, continues the existing section
			// instead of starting a second one.
			Current = static_cast<int32>(&FindOrAddSection(Name) - Sections.data());
			bInBadSection = false;
			continue;
		}

		if (bInBadSection) continue;
		if (Current == INDEX_NONE)
		{
			Skip(LineNumber, "outside any section", Line);
			continue;
		}

		EOp Op = EOp::Set;
		std::string_view Body = Line;
		switch (Body[0])
		{
		case '+': Op = EOp::Add; break;
		case '-': Op = EOp::Remove; break;
		case '!': Op = EOp::Clear; break;
		default: break;
		}
		if (Op != EOp::Set) Body.remove_prefix(1);

		// Only the first '=' splits the line: "Url=a=b" has the key Url and the value "a=b".
		const size_t Equals = Body.find('=');
		if (Equals == std::string_view::npos)
		{
			Skip(LineNumber, "no '='", Line);
			continue;
		}
		FEntry Entry;
		Entry.Key = StringUtil::Trim(Body.substr(0, Equals));
		if (Entry.Key.empty())
		{
			Skip(LineNumber, "empty key", Line);
			continue;
		}
		Entry.Value = StringUtil::Trim(Body.substr(Equals + 1));
		Entry.Line = LineNumber;
		Entry.Op = Op;
		Sections[Current].Entries.push_back(std::move(Entry));
	}
}

const FConfigFile::FSection* FConfigFile::FindSection(std::string_view Name) const
{
	for (const FSection& Section : Sections)
		if (StringUtil::EqualsIgnoreCase(Section.Name, Name)) return &Section;
	return nullptr;
}

// The returned reference holds only until another section is added, since push_back may move the
// array.
FConfigFile::FSection& FConfigFile::FindOrAddSection(std::string_view Name)
{
	for (FSection& Section : Sections)
		if (StringUtil::EqualsIgnoreCase(Section.Name, Name)) return Section;
	Sections.push_back(FSection{FString(Name), {}});
	return Sections.back();
}

// Replays the key's entries in file order, keeping just the latest value. A Clear, or a Remove
// whose text equals that value, discards it. Out is written only when a value is left at the end.
bool FConfigFile::GetString(std::string_view SectionName, std::string_view Key, FString& Out) const
{
	const FSection* Section = FindSection(SectionName);
	if (!Section) return false;
	bool bFound = false;
	FString Value;
	for (const FEntry& Entry : Section->Entries)
	{
		if (!StringUtil::EqualsIgnoreCase(Entry.Key, Key)) continue;
		if (Entry.Op == EOp::Set || Entry.Op == EOp::Add)
		{
			Value = Entry.Value;
			bFound = true;
		}
		else if (Entry.Op == EOp::Clear || (Entry.Op == EOp::Remove && bFound && Entry.Value == Value))
			bFound = false;
	}
	if (bFound) Out = std::move(Value);
	return bFound;
}

// Replays the key's entries as list edits, with a plain Key=Value adding an element just as +Key
// does. For K=a, +K=b, -K=a, +K=c the result is b, c. A missing section or key gives an empty
// list.
TArray<FString> FConfigFile::GetArray(std::string_view SectionName, std::string_view Key) const
{
	TArray<FString> Result;
	const FSection* Section = FindSection(SectionName);
	if (!Section) return Result;
	for (const FEntry& Entry : Section->Entries)
	{
		if (!StringUtil::EqualsIgnoreCase(Entry.Key, Key)) continue;
		switch (Entry.Op)
		{
		case EOp::Set:
		case EOp::Add: Result.push_back(Entry.Value); break;
		// Removes each element with exactly the same text; "1" does not remove "1.0", because
		// values are not interpreted at this level.
		case EOp::Remove: Result.erase(std::remove(Result.begin(), Result.end(), Entry.Value), Result.end()); break;
		case EOp::Clear: Result.clear(); break;
		}
	}
	return Result;
}

void FConfigFile::SetString(std::string_view SectionName, std::string_view Key, const FString& Value)
{
	FSection& Section = FindOrAddSection(SectionName);
	size_t Index = 0;
	RemoveEntriesOf(Section, Key, Index);
	Section.Entries.insert(Section.Entries.begin() + Index, FEntry{FString(Key), OneLine(Value), 0, EOp::Set});
}

// Puts the new list where the key's first old entry stood, one + entry per value, so the section's
// other keys keep their order.
void FConfigFile::SetArray(std::string_view SectionName, std::string_view Key, const TArray<FString>& Values)
{
	FSection& Section = FindOrAddSection(SectionName);
	size_t Index = 0;
	RemoveEntriesOf(Section, Key, Index);
	TArray<FEntry> New;
	// An empty list is written as a clear so that it still replaces a built-in default list.
	if (Values.empty()) New.push_back(FEntry{FString(Key), FString(), 0, EOp::Clear});
	for (const FString& Value : Values)
		New.push_back(FEntry{FString(Key), OneLine(Value), 0, EOp::Add});
	Section.Entries.insert(Section.Entries.begin() + Index, New.begin(), New.end());
}

// Existing entries of the key are kept and this one goes last, so it acts on the result of those
// before it.
void FConfigFile::AppendEntry(std::string_view SectionName, const FString& Key, const FString& Value, EOp Op)
{
	FindOrAddSection(SectionName).Entries.push_back(FEntry{Key, OneLine(Value), 0, Op});
}

// Unlike the setters, this does not create a missing section. A section whose last key is removed
// stays, empty.
void FConfigFile::RemoveKey(std::string_view SectionName, std::string_view Key)
{
	for (FSection& Section : Sections)
	{
		if (!StringUtil::EqualsIgnoreCase(Section.Name, SectionName)) continue;
		size_t Index = 0;
		RemoveEntriesOf(Section, Key, Index);
	}
}

// Produces text that Parse can read again. Comments and blank lines of the source are not stored
// by Parse, so they do not come back.
FString FConfigFile::ToText() const
{
	FString Text;
	for (const FSection& Section : Sections)
	{
		if (!Text.empty()) Text += '\n';
		Text += "[" + Section.Name + "]\n";
		for (const FEntry& Entry : Section.Entries)
			Text += OpPrefix(Entry.Op) + Entry.Key + "=" + Entry.Value + "\n";
	}
	return Text;
}

bool FConfigFile::Write(const FString& Path) const
{
	std::error_code Ec;
	const std::filesystem::path Target(Path);
	// The error code is not examined here: if the folder is still missing, creating the temporary
	// file fails next and is logged.
	if (Target.has_parent_path()) std::filesystem::create_directories(Target.parent_path(), Ec);

	// Written beside the target and renamed over it, so a reader never sees half a file.
	FString TempPath = Path + ".tmpXXXXXX";
	// mkstemp replaces the six X characters inside TempPath, so from here on the string holds the
	// real name needed for the rename or the cleanup. The file sits in the target's folder because
	// rename cannot cross file systems.
	const int Fd = ::mkstemp(TempPath.data());
	if (Fd < 0)
	{
		VORN_LOG(LogConfig, Error, "%s: cannot create a temporary file: %s", Path.c_str(), std::strerror(errno));
		return false;
	}
	::fchmod(Fd, 0644);
	const FString Text = ToText();
	size_t Written = 0;
	bool bOk = true;
	while (bOk && Written < Text.size())
	{
		// A write may take fewer bytes than asked, so the loop continues from the count written so
		// far; one interrupted by a signal is simply tried again.
		const ssize_t N = ::write(Fd, Text.data() + Written, Text.size() - Written);
		if (N < 0 && errno == EINTR) continue;
		if (N <= 0) bOk = false;
		else Written += static_cast<size_t>(N);
	}
	// The data must be on disk before the rename, or a crash could leave the final name pointing
	// at incomplete contents.
	bOk = bOk && ::fsync(Fd) == 0;
	// close comes first in the expression so that the descriptor is released even when an earlier
	// step failed.
	bOk = (::close(Fd) == 0) && bOk;
	bOk = bOk && ::rename(TempPath.c_str(), Path.c_str()) == 0;
	if (!bOk)
	{
		VORN_LOG(LogConfig, Error, "%s: cannot write: %s", Path.c_str(), std::strerror(errno));
		::unlink(TempPath.c_str());
		return false;
	}
	// The rename itself is on disk once the folder is synced.
	const FString Folder = Target.has_parent_path() ? Target.parent_path().string() : FString(".");
	const int DirFd = ::open(Folder.c_str(), O_RDONLY | O_DIRECTORY);
	if (DirFd >= 0)
	{
		::fsync(DirFd);
		::close(DirFd);
	}
	return true;
}

// A missing section leaves Section null; reads then keep the caller's defaults and no warnings
// arise.
FConfigSectionReader::FConfigSectionReader(const FConfigFile& InFile, std::string_view InSection)
	: File(InFile), Section(InFile.FindSection(InSection))
{
}

// The pointers lead into the section's own entry array and become invalid once entries are added
// or removed.
TArray<const FConfigFile::FEntry*> FConfigSectionReader::EntriesOf(std::string_view Key) const
{
	TArray<const FConfigFile::FEntry*> Result;
	if (!Section) return Result;
	for (const FConfigFile::FEntry& Entry : Section->Entries)
		if (StringUtil::EqualsIgnoreCase(Entry.Key, Key)) Result.push_back(&Entry);
	return Result;
}

// Reached only for entries taken from Section, so Section is not null here.
void FConfigSectionReader::Warn(const FConfigFile::FEntry& Entry, const FString& Error)
{
	++Warnings;
	VORN_LOG(LogConfig, Warning, "%s:%d: key '%s' in [%s]: %s; default kept", File.GetSourceName().c_str(), Entry.Line,
		Entry.Key.c_str(), Section->Name.c_str(), Error.c_str());
}

// Call it after the last Read, since a key becomes known only by being read; earlier calls would
// report keys that are still to come.
void FConfigSectionReader::WarnUnknownKeys() const
{
	if (!Section) return;
	TSet<FString> Reported; // an array key written on several lines is reported once
	for (const FConfigFile::FEntry& Entry : Section->Entries)
	{
		const FString Lower = StringUtil::ToLower(Entry.Key);
		if (Known.count(Lower) || !Reported.insert(Lower).second) continue;
		++Warnings;
		VORN_LOG(LogConfig, Warning, "%s:%d: unknown key '%s' in [%s] skipped", File.GetSourceName().c_str(), Entry.Line,
			Entry.Key.c_str(), Section->Name.c_str());
	}
}

namespace
{
	// Keys are lower-cased names. Files are held through unique_ptr, so a reference given out by
	// Get stays valid while other files are added.
	TSortedMap<FString, std::unique_ptr<FConfigFile>>& CacheFiles()
	{
		static TSortedMap<FString, std::unique_ptr<FConfigFile>> Files;
		return Files;
	}

	// The shipped defaults; every other name is a cache file the game writes.
	const char* DefaultFileOf(const FString& Name)
	{
		if (StringUtil::EqualsIgnoreCase(Name, "Game")) return "DefaultGame.ini";
		if (StringUtil::EqualsIgnoreCase(Name, "Engine")) return "DefaultEngine.ini";
		return nullptr;
	}

	// Keeps a lone "/" as it is, so the root folder does not turn into an empty path.
	FString WithoutTrailingSlash(FString Dir)
	{
		while (Dir.size() > 1 && Dir.back() == '/') Dir.pop_back();
		return Dir;
	}
}

// The returned object is shared: an edit made through it is seen by later callers of the same
// name. A missing file gives an empty configuration that can still be filled.
FConfigFile& FConfigCache::Get(const FString& Name)
{
	std::unique_ptr<FConfigFile>& Slot = CacheFiles()[StringUtil::ToLower(Name)];
	if (Slot) return *Slot;
	Slot = std::make_unique<FConfigFile>();

	FString Path, ShownName;
	if (const char* Default = DefaultFileOf(Name))
	{
		Path = WithoutTrailingSlash(FPaths::ConfigDir()) + "/" + Default;
		ShownName = FString("Config/") + Default;
	}
	else
	{
		Path = GetSavedPath(Name);
		ShownName = "Saved/Config/" + Name + ".ini";
	}
	FString Text;
	ReadWholeFile(Path, Text);
	Slot->Parse(Text, ShownName);
	// Has to follow Parse, which clears the sections and would wipe out the overrides.
	ApplyCommandLineOverrides(FCommandLine::Get(), Name, *Slot);
	return *Slot;
}

// For the file Game, "-ini:Game:[S]:+Maps=L_A" leaves "[S]:+Maps=L_A" after the file name, then
// yields section S, key Maps, operation Add and value L_A. Switches naming another file are passed
// over silently, as they are meant for that file's own load.
int32 FConfigCache::ApplyCommandLineOverrides(const FString& CommandLine, const FString& Name, FConfigFile& File)
{
	static constexpr std::string_view Prefix = "-ini:";
	int32 Applied = 0;
	for (const FString& Token : StringUtil::Tokenize(CommandLine))
	{
		if (!StringUtil::StartsWithIgnoreCase(Token, Prefix)) continue;
		const std::string_view Rest = std::string_view(Token).substr(Prefix.size());
		const size_t FileEnd = Rest.find(':');
		if (FileEnd == std::string_view::npos || !StringUtil::EqualsIgnoreCase(Rest.substr(0, FileEnd), Name)) continue;
		// Only the part before '=' is ever shown: a value may be a password.
		const FString Shown(Token.substr(0, Token.find('=')));
		const std::string_view AfterFile = Rest.substr(FileEnd + 1);
		const size_t SectionEnd = AfterFile.find("]:");
		// The search starts at the end of the section, so an '=' inside the brackets is not taken
		// for the one before the value.
		const size_t Equals = SectionEnd == std::string_view::npos ? std::string_view::npos : AfterFile.find('=', SectionEnd);
		if (AfterFile.empty() || AfterFile.front() != '[' || SectionEnd == std::string_view::npos || Equals == std::string_view::npos)
		{
			VORN_LOG(LogConfig, Warning, "Command-line setting skipped (expected -ini:%s:[Section]:Key=Value): %s", Name.c_str(), Shown.c_str());
			continue;
		}
		const FString Section = StringUtil::Trim(AfterFile.substr(1, SectionEnd - 1));
		FString Key = StringUtil::Trim(AfterFile.substr(SectionEnd + 2, Equals - SectionEnd - 2));
		const FString Value(AfterFile.substr(Equals + 1));
		FConfigFile::EOp Op = FConfigFile::EOp::Set;
		if (!Key.empty() && (Key[0] == '+' || Key[0] == '-' || Key[0] == '!'))
		{
			Op = Key[0] == '+' ? FConfigFile::EOp::Add : Key[0] == '-' ? FConfigFile::EOp::Remove : FConfigFile::EOp::Clear;
			Key.erase(0, 1);
		}
		// The key is tested after its prefix was removed, so a bare "+" or "!" is rejected too.
		if (Section.empty() || Key.empty() || Section.find_first_of("[]") != FString::npos)
		{
			VORN_LOG(LogConfig, Warning, "Command-line setting skipped (expected -ini:%s:[Section]:Key=Value): %s", Name.c_str(), Shown.c_str());
			continue;
		}
		// A plain value replaces the key's entries from the file, while +, - and ! go after them
		// and edit the list they build.
		if (Op == FConfigFile::EOp::Set)
			File.SetString(Section, Key, Value);
		else
			File.AppendEntry(Section, Key, Value, Op);
		VORN_LOG(LogConfig, Log, "Config %s: [%s] %s set from the command line", Name.c_str(), Section.c_str(), Key.c_str());
		++Applied;
	}
	return Applied;
}

FString FConfigCache::GetSavedPath(const FString& Name)
{
	return WithoutTrailingSlash(FPaths::SavedDir()) + "/Config/" + Name + ".ini";
}

// Looks the name up without Get, so flushing a file nobody loaded neither loads nor creates it.
void FConfigCache::Flush(const FString& Name)
{
	const auto It = CacheFiles().find(StringUtil::ToLower(Name));
	if (It == CacheFiles().end() || !It->second) return; // never loaded, nothing changed
	if (DefaultFileOf(Name))
	{
		// Rewriting the shipped defaults would drop their comments; changes there are for this run only.
		VORN_LOG(LogConfig, Warning, "Config '%s' is read from Config/%s and is not written", Name.c_str(), DefaultFileOf(Name));
		return;
	}
	It->second->Write(GetSavedPath(Name));
}

// Destroys the cached files, so references obtained from Get before this call must not be used
// again. The next Get reads from disk afresh.
void FConfigCache::ResetForTests()
{
	CacheFiles().clear();
}
