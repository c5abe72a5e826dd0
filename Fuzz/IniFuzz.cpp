// An ini file's text read as the configuration reader reads Config/ and Saved/Config/: its entries, every
// value in every text form a setting can take, and the game's whole tuning table read from it. What the
// configuration cache writes must read back as the same file.
#include "FuzzTargets.h"

#include "Engine/Core/Config.h"
#include "Engine/Object/Object.h"
#include "Korvandrel/VornGameSettings.h"

#include <cstdio>
#include <cstdlib>

namespace
{
	template <class T> void ParseAs(const FString& Text)
	{
		T Value{};
		FString Error;
		if (ConfigValue::Parse(Text, Value, Error)) (void)ConfigValue::ToString(Value);
	}
}

int VornFuzz::Ini(const uint8_t* Data, size_t Size)
{
	FConfigFile File;
	File.Parse(std::string_view(reinterpret_cast<const char*>(Data), Size), "Fuzz.ini");
	for (const FConfigFile::FSection& Section : File.GetSections())
	{
		for (const FConfigFile::FEntry& Entry : Section.Entries)
		{
			ParseAs<bool>(Entry.Value);
			ParseAs<int32>(Entry.Value);
			ParseAs<uint8>(Entry.Value);
			ParseAs<double>(Entry.Value);
			ParseAs<FString>(Entry.Value);
			ParseAs<FVector>(Entry.Value);
			ParseAs<FLinearColor>(Entry.Value);
			ParseAs<FTransform>(Entry.Value);
			ParseAs<TArray<FString>>(Entry.Value);
		}
	}

	// The whole table is dear to build: only for a file that has its section.
	if (File.FindSection(UVornGameSettings::ConfigSection))
	{
		UVornGameSettings* Settings = NewObject<UVornGameSettings>();
		Settings->LoadFromConfig(File);
		Settings->MarkAsGarbage();
		FUObjectArray::CollectGarbage();
	}

	// The cache writes ToText and reads it back at the next start: the two must be the same file.
	const FString Written = File.ToText();
	FConfigFile Reread;
	Reread.Parse(Written, "Fuzz.ini");
	if (Reread.ToText() != Written)
	{
		std::fprintf(stderr, "ini text does not read back as written:\n%s\n---\n%s\n", Written.c_str(), Reread.ToText().c_str());
		std::abort();
	}
	return 0;
}
