#pragma once
// Ini files in the engine's syntax:
//   [Section]            ; comments start with ';' or '#'
//   Key=Value            scalar (the last one wins), or one more entry of an array
//   +Key=Value           appends to an array      -Key=Value   removes from it      !Key=   clears it
//   Key=(A=1,B="x")      a record;  Key=(R=1,G=0.5,B=0,A=1) a colour;  Key=(X=1,Y=2,Z=3) a vector
//   Key=/Game/Path/Asset.Asset   an asset path
// Bad lines are skipped with one warning naming file, line and key; the value read stays at its default.
#include "Engine/Core/ConfigValue.h"

struct FLogCategory;
// Warnings about skipped lines and values of configuration files.
extern FLogCategory LogConfig;

class FConfigFile
{
public:
	enum class EOp : uint8 { Set, Add, Remove, Clear };
	struct FEntry
	{
		FString Key;
		FString Value;
		int32 Line = 0;
		EOp Op = EOp::Set;
	};
	struct FSection
	{
		FString Name;
		TArray<FEntry> Entries;
	};

	// Reads the file; a missing file is an empty configuration (returns false, nothing logged).
	bool Load(const FString& Path);
	void Parse(std::string_view Text, const FString& SourceName);
	const FString& GetSourceName() const { return SourceName; }

	const FSection* FindSection(std::string_view Name) const;
	const TArray<FSection>& GetSections() const { return Sections; }
	// The value text as written (quotes kept); typed reads go through FConfigSectionReader.
	bool GetString(std::string_view Section, std::string_view Key, FString& Out) const;
	TArray<FString> GetArray(std::string_view Section, std::string_view Key) const;

	// Writing, for the configuration cache: replaces every entry of the key with one value. A value is
	// one line: line breaks in it become spaces.
	void SetString(std::string_view Section, std::string_view Key, const FString& Value);
	void SetArray(std::string_view Section, std::string_view Key, const TArray<FString>& Values);
	void RemoveKey(std::string_view Section, std::string_view Key);
	// One more entry after the key's others (an array's +, - or ! line; a Set entry wins over earlier ones).
	void AppendEntry(std::string_view Section, const FString& Key, const FString& Value, EOp Op);
	// Writes the whole file at once (through a temporary file); the change is on disk when it returns.
	bool Write(const FString& Path) const;
	FString ToText() const;

private:
	FSection& FindOrAddSection(std::string_view Name);
	FString SourceName;
	TArray<FSection> Sections;
};

// Reads typed fields from one section. Each Read names a known key; WarnUnknownKeys then reports the
// keys nothing asked for.
class FConfigSectionReader
{
public:
	FConfigSectionReader(const FConfigFile& InFile, std::string_view InSection);

	template <class T> void Read(std::string_view Key, T& Field)
	{
		Known.insert(StringUtil::ToLower(Key));
		if (!Section) return;
		if constexpr (ConfigValue::CArray<T>)
			ReadArray(Key, Field);
		else
			ReadScalar(Key, Field);
	}
	void WarnUnknownKeys() const;
	// Value warnings and unknown-key warnings reported so far.
	int32 GetWarningCount() const { return Warnings; }

private:
	template <class T> void ReadScalar(std::string_view Key, T& Field)
	{
		for (const FConfigFile::FEntry* Entry : EntriesOf(Key))
		{
			T Parsed = Field;
			FString Error;
			if (ConfigValue::Parse(Entry->Value, Parsed, Error))
				Field = std::move(Parsed);
			else
				Warn(*Entry, Error);
		}
	}
	template <class T> void ReadArray(std::string_view Key, T& Field)
	{
		// The first good entry in the file replaces the built-in default list; a bad one leaves it.
		bool bReplaced = false;
		for (const FConfigFile::FEntry* Entry : EntriesOf(Key))
		{
			if (Entry->Op == FConfigFile::EOp::Clear) { Field.clear(); bReplaced = true; continue; }
			typename T::value_type Element{};
			FString Error;
			if (!ConfigValue::Parse(Entry->Value, Element, Error)) { Warn(*Entry, Error); continue; }
			if (Entry->Op == FConfigFile::EOp::Remove)
			{
				ConfigValue::RemoveElement(Field, Element);
				continue;
			}
			if (!bReplaced) { Field.clear(); bReplaced = true; }
			Field.push_back(std::move(Element));
		}
	}
	TArray<const FConfigFile::FEntry*> EntriesOf(std::string_view Key) const;
	void Warn(const FConfigFile::FEntry& Entry, const FString& Error);

	const FConfigFile& File;
	const FConfigFile::FSection* Section = nullptr;
	TSet<FString> Known;
	mutable int32 Warnings = 0;
};

// Process-wide configuration files by name ("Game", "Engine", "GameUserSettings"), loaded from Config/
// (Default<Name>.ini) and, for the configuration cache, Saved/Config/<Name>.ini.
//
// The command line overrides any setting of any file for this run, applied when the file is loaded, so
// before anything reads it; the switch may be repeated:
//   -ini:Game:[/Script/Module.Settings]:MinPlayersToStart=0
//   -ini:Game:[/Script/Module.Settings]:+SnowMaps=L_Other      (a +, - or ! key edits an array)
class FConfigCache
{
public:
	static FConfigFile& Get(const FString& Name);
	// Applies the command line's "-ini:Name:[Section]:Key=Value" switches for the file Name (letter case
	// of the file name ignored). Malformed switches are skipped with a warning; values are never logged.
	// Returns the number applied.
	static int32 ApplyCommandLineOverrides(const FString& CommandLine, const FString& Name, FConfigFile& File);
	// Path of a cache file under Saved/Config/.
	static FString GetSavedPath(const FString& Name);
	// Writes a cache file at once. "Game" and "Engine" are the shipped defaults and are never rewritten.
	static void Flush(const FString& Name);
	static void ResetForTests();
};
