/*
 * Checks ini files from text to typed settings and back. Text is parsed into an FConfigFile, an
 * FConfigSectionReader fills the fields of a settings struct from one section, and the tests
 * compare the values as well as the warnings caught by an FTestLogSink. The ConfigCacheTest cases
 * add the disk: their fixture points the project directory at a temporary folder, where
 * FConfigCache finds default files, writes saved ones and applies command line overrides while
 * loading. A sink has to exist before the parsing or reading whose warnings it should catch.
 */
#include "Common/VornGameProcess.h"
#include "Engine/Core/CommandLine.h"
#include "Engine/Core/Config.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/Paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

// The spelling counts here: ini text names these values, ignoring letter case, and the enum's own
// name appears in the warning for an unknown one.
VORN_ENUM(EConfigFileTestMode, uint8, Plain, Toon, Sketch)

namespace
{
	constexpr const char* GameIni = "Config/DefaultGame.ini";
	constexpr const char* Section = "/Script/Korvandrel.VornTestSettings";

	// A record nested in the settings. It is filled field by field, so Squad=(Size=6) changes Size
	// and leaves Offset at its default.
	struct FConfigFileTestSquad
	{
		int32 Size = 4;
		FVector Offset = FVector(0, 0, 0);
		template <class V> void VisitConfigFields(V&& Visit)
		{
			Visit("Size", Size);
			Visit("Offset", Offset);
		}
		bool operator==(const FConfigFileTestSquad&) const = default;
	};

	// Shaped like a settings class: one table of fields with their defaults.
	struct FConfigFileTestSettings
	{
		// These initial values are what remains when a key is absent or its text is refused, so
		// the tests below depend on them, for example on 600 gold and the tags a and b.
		int32 StartingGold = 600;
		float RespawnSeconds = 5.f;
		bool bFogOfWar = true;
		EConfigFileTestMode VisualMode = EConfigFileTestMode::Toon;
		FConfigFileTestSquad Squad;
		FSoftObjectPath Catalog = "/Game/Items/DA_Default.DA_Default";
		TArray<FName> Lanes = {FName("Middle")};
		TArray<FString> Tags = {"a", "b"};
		TArray<FConfigFileTestSquad> Waves = {{2, FVector(1, 0, 0)}};

		// Each name is the key looked up in the ini section, and the field is passed by reference
		// so that the visitor can write to it. A field left out here would not be read, and its
		// key would be reported as unknown.
		template <class V> void VisitConfigFields(V&& Visit)
		{
			Visit("StartingGold", StartingGold);
			Visit("RespawnSeconds", RespawnSeconds);
			Visit("bFogOfWar", bFogOfWar);
			Visit("VisualMode", VisualMode);
			Visit("Squad", Squad);
			Visit("Catalog", Catalog);
			Visit("Lanes", Lanes);
			Visit("Tags", Tags);
			Visit("Waves", Waves);
		}
	};

	// Starts from the built-in defaults and lets the reader overwrite the fields for which the
	// section has good text. The reader learns the known keys only through Read, so the check for
	// unknown keys has to come after the visit. The count handed out covers both bad values and
	// unknown keys.
	FConfigFileTestSettings ReadSettings(const FConfigFile& File, int32* OutWarnings = nullptr)
	{
		FConfigFileTestSettings Settings;
		FConfigSectionReader Reader(File, Section);
		Settings.VisitConfigFields([&](const char* Name, auto& Field) { Reader.Read(Name, Field); });
		Reader.WarnUnknownKeys();
		if (OutWarnings) *OutWarnings = Reader.GetWarningCount();
		return Settings;
	}

	// Parses from memory; no file is opened. The name passed along is what warnings print before
	// the line number, hence the "Config/DefaultGame.ini:" prefix in the expected messages.
	FConfigFile ParseGame(std::string_view Text)
	{
		FConfigFile File;
		File.Parse(Text, GameIni);
		return File;
	}

	// Counts nothing but warnings of the LogConfig category, so other log output, such as the
	// notice about a command line override, does not disturb the expected numbers.
	int32 WarningCount(const FTestLogSink& Sink)
	{
		int32 Count = 0;
		for (const FTestLogSink::FLine& Line : Sink.GetLines())
			if (Line.Category == "LogConfig" && Line.Verbosity == ELogVerbosity::Warning) ++Count;
		return Count;
	}

	// A project folder of its own, so the cache reads and writes nothing of the real tree.
	class ConfigCacheTest : public testing::Test
	{
	protected:
		void SetUp() override
		{
			ASSERT_TRUE(Folder.IsValid());
			Root = Folder.GetPath();
			std::filesystem::create_directories(Root / "Config");
			SavedProjectDir = FPaths::ProjectDir();
			FPaths::SetProjectDir(Root.string());
			// Forgets files loaded earlier in the process. Get hands back a file it already holds,
			// so without this a test could see settings from another folder.
			FConfigCache::ResetForTests();
		}
		// GoogleTest runs this even when an ASSERT ends the test body early, so the real project
		// directory comes back for the tests that follow.
		void TearDown() override
		{
			FConfigCache::ResetForTests();
			FPaths::SetProjectDir(SavedProjectDir);
		}
		// The parent folders are made first because opening an output stream does not create them.
		// Binary mode keeps line ends exactly as given, which the byte-for-byte comparison with
		// ReadFile needs.
		void WriteFile(const std::filesystem::path& Path, std::string_view Text)
		{
			std::filesystem::create_directories(Path.parent_path());
			std::ofstream(Path, std::ios::binary) << Text;
		}
		// A file that cannot be opened reads as an empty string.
		static FString ReadFile(const std::filesystem::path& Path)
		{
			std::ifstream Stream(Path, std::ios::binary);
			return FString(std::istreambuf_iterator<char>(Stream), std::istreambuf_iterator<char>());
		}

		FVornTempFolder Folder{"vorn_config_test"};
		std::filesystem::path Root;
		FString SavedProjectDir;
	};
}

TEST(ConfigFile, ReadsTypedFieldsOverDefaults)
{
	FTestLogSink Sink;
	// StartingGold appears twice in its section, with different case and spacing, and once more
	// under [Other], whose value of 1 must not reach the settings.
	const FConfigFile File = ParseGame(
		"; tuning overrides\n"
		"# another comment\n"
		"\n"
		"[/Script/Korvandrel.VornTestSettings]\n"
		"  startinggold = 750  \r\n"
		"StartingGold=800\n"
		"bFogOfWar=off\n"
		"VisualMode=sketch\n"
		"Squad=(Size=6)\n"
		"Catalog=/Game/Items/DA_ShopCatalog.DA_ShopCatalog\n"
		"\n"
		"[Other]\n"
		"StartingGold=1\n");
	// Starting at -1 makes the later check for 0 prove that ReadSettings wrote the count.
	int32 Warnings = -1;
	const FConfigFileTestSettings Settings = ReadSettings(File, &Warnings);
	EXPECT_EQ(Settings.StartingGold, 800); // the last one wins
	EXPECT_EQ(Settings.RespawnSeconds, 5.f);
	EXPECT_FALSE(Settings.bFogOfWar);
	EXPECT_EQ(Settings.VisualMode, EConfigFileTestMode::Sketch);
	EXPECT_EQ(Settings.Squad.Size, 6);
	EXPECT_EQ(Settings.Squad.Offset, FVector(0, 0, 0));
	EXPECT_EQ(Settings.Catalog.GetAssetName(), "DA_ShopCatalog");
	EXPECT_EQ(Settings.Lanes, TArray<FName>{FName("Middle")}); // not in the file: default list kept
	EXPECT_EQ(Warnings, 0);
	EXPECT_EQ(WarningCount(Sink), 0);

	// Keys keep their spelling and line; sections and keys are matched ignoring letter case.
	const FConfigFile::FSection* Found = File.FindSection("/script/korvandrel.vorntestsettings");
	ASSERT_NE(Found, nullptr);
	// Both gold lines stay in the section as separate entries and the last one wins only on
	// lookup: entry 0 still holds 750, trimmed of its blanks and carriage return, while GetString
	// returns 800.
	EXPECT_EQ(Found->Entries[0].Key, "startinggold");
	EXPECT_EQ(Found->Entries[0].Value, "750");
	// Lines count from 1 and include comments and blanks: two comments, an empty line and the
	// header come before this entry.
	EXPECT_EQ(Found->Entries[0].Line, 5);
	FString Value;
	ASSERT_TRUE(File.GetString(Section, "STARTINGGOLD", Value));
	EXPECT_EQ(Value, "800");
	EXPECT_FALSE(File.GetString(Section, "Missing", Value));
	EXPECT_FALSE(File.GetString("NoSuchSection", "StartingGold", Value));
}

TEST(ConfigFile, ArrayOperationsReplaceTheDefaultList)
{
	struct FCase
	{
		const char* Lines;
		TArray<FString> Tags;
	};
	// The first good entry, with or without '+', drops the built-in {a, b} and starts a new list.
	// '!' empties whatever has been gathered, so x, clear, w gives {w}, and '!' by itself gives an
	// empty list rather than the defaults. Quotes keep a comma inside one entry.
	const FCase Cases[] = {
		{"", {"a", "b"}},
		{"+Tags=x\n+Tags=y\n", {"x", "y"}},
		{"Tags=x\nTags=y\n", {"x", "y"}},
		{"+Tags=x\n+Tags=y\n+Tags=z\n-Tags=y\n", {"x", "z"}},
		{"-Tags=a\n", {"b"}}, // a removal works on the built-in list
		{"+Tags=\"open\n", {"a", "b"}}, // a bad only entry leaves the built-in list
		{"+Tags=\"open\n+Tags=x\n", {"x"}},
		{"+Tags=x\n!Tags=\n+Tags=w\n", {"w"}},
		{"!Tags=\n", {}},
		{"+Tags=\"with, comma\"\n", {"with, comma"}},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Lines);
		const FConfigFile File = ParseGame(FString("[/Script/Korvandrel.VornTestSettings]\n") + Case.Lines);
		EXPECT_EQ(ReadSettings(File).Tags, Case.Tags);
	}

	// Removal also works for whole records: the first '+' drops the built-in wave of size 2, sizes
	// 3 and 5 are added, and the '-' line takes out the 3.
	const FConfigFile File = ParseGame(
		"[/Script/Korvandrel.VornTestSettings]\n"
		"+Lanes=Top\n"
		"+Lanes=Bottom\n"
		"+Waves=(Size=3,Offset=(X=1,Y=2,Z=3))\n"
		"+Waves=(Size=5)\n"
		"-Waves=(Size=3,Offset=(X=1,Y=2,Z=3))\n");
	const FConfigFileTestSettings Settings = ReadSettings(File);
	EXPECT_EQ(Settings.Lanes, (TArray<FName>{FName("Top"), FName("Bottom")}));
	// Has to be an ASSERT, because the next line indexes the first element.
	ASSERT_EQ(Settings.Waves.size(), 1u);
	EXPECT_EQ(Settings.Waves[0].Size, 5);
	// GetArray returns the entries as text, without converting them to the field type.
	EXPECT_EQ(File.GetArray(Section, "lanes"), (TArray<FString>{"Top", "Bottom"}));
}

TEST(ConfigFile, MalformedLinesAreSkippedWithOneWarningEach)
{
	struct FCase
	{
		const char* Text;
		const char* Warning;
	};
	// Each text holds one fault next to a good Kept key in [S], which shows that parsing goes on
	// after the bad line. In "+=5" the '+' is the array mark and not part of the key, so the key
	// counts as empty.
	const FCase Cases[] = {
		{"Orphan=1\n[S]\nKept=1\n", "Config/DefaultGame.ini:1: line skipped (outside any section): Orphan=1"},
		{"[S]\nKept=1\nNoEquals here\n", "Config/DefaultGame.ini:3: line skipped (no '='): NoEquals here"},
		{"[S]\nKept=1\n = 5\n", "Config/DefaultGame.ini:3: line skipped (empty key): = 5"},
		{"[S]\nKept=1\n+=5\n", "Config/DefaultGame.ini:3: line skipped (empty key): +=5"},
		{"[S]\nKept=1\n[Broken\nLost=1\n",
			"Config/DefaultGame.ini:3: line skipped (malformed section header; the keys below it are skipped too): [Broken"},
		{"[S]\nKept=1\n[]\nLost=1\n",
			"Config/DefaultGame.ini:3: line skipped (malformed section header; the keys below it are skipped too): []"},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Text);
		FTestLogSink Sink;
		const FConfigFile File = ParseGame(Case.Text);
		// A broken header also costs the key below it, but that key gets no warning of its own.
		EXPECT_EQ(WarningCount(Sink), 1);
		EXPECT_TRUE(Sink.Contains(Case.Warning, ELogVerbosity::Warning));
		FString Value;
		EXPECT_TRUE(File.GetString("S", "Kept", Value));
		// Lost stands below a broken header. It must not be credited to [S], the last section that
		// opened properly.
		EXPECT_FALSE(File.GetString("S", "Lost", Value));
	}
}

TEST(ConfigFile, BadValuesKeepTheDefaultWithOneWarning)
{
	FTestLogSink Sink;
	const FConfigFile File = ParseGame(
		"[/Script/Korvandrel.VornTestSettings]\n"
		"StartingGold=12x\n"
		"RespawnSeconds=2.5f\n"
		"VisualMode=Cartoon\n"
		"Squad=(Size=2,Colour=1)\n"
		"+Tags=\"open\n"
		"+Tags=fine\n"
		"Catalog=Game/NoSlash\n");
	int32 Warnings = 0;
	const FConfigFileTestSettings Settings = ReadSettings(File, &Warnings);
	EXPECT_EQ(Settings.StartingGold, 600);
	EXPECT_EQ(Settings.RespawnSeconds, 2.5f);
	EXPECT_EQ(Settings.VisualMode, EConfigFileTestMode::Toon);
	// Size=2 is good and comes before the unknown field, yet the record must still equal a default
	// one with Size 4: a record is taken whole or not at all.
	EXPECT_EQ(Settings.Squad, FConfigFileTestSquad{});
	EXPECT_EQ(Settings.Tags, TArray<FString>{"fine"});
	EXPECT_EQ(Settings.Catalog.GetAssetName(), "DA_Default");
	EXPECT_EQ(Warnings, 5);
	EXPECT_EQ(WarningCount(Sink), 5);
	// The last two texts stop before the reason, so its wording is left open for these keys.
	const char* Expected[] = {
		"Config/DefaultGame.ini:2: key 'StartingGold' in [/Script/Korvandrel.VornTestSettings]: '12x' is not an integer; default kept",
		"Config/DefaultGame.ini:4: key 'VisualMode' in [/Script/Korvandrel.VornTestSettings]: 'Cartoon' is not a value of EConfigFileTestMode; default kept",
		"Config/DefaultGame.ini:5: key 'Squad' in [/Script/Korvandrel.VornTestSettings]: unknown field 'Colour'; default kept",
		"Config/DefaultGame.ini:6: key 'Tags' in [/Script/Korvandrel.VornTestSettings]: ",
		"Config/DefaultGame.ini:8: key 'Catalog' in [/Script/Korvandrel.VornTestSettings]: ",
	};
	for (const char* Line : Expected)
		EXPECT_TRUE(Sink.Contains(Line, ELogVerbosity::Warning)) << Line;
}

TEST(ConfigFile, UnknownKeysAreReportedOnce)
{
	FTestLogSink Sink;
	const FConfigFile File = ParseGame(
		"[/Script/Korvandrel.VornTestSettings]\n"
		"StartingGold=700\n"
		"Mystery=1\n"
		"+Extra=a\n"
		"+Extra=b\n");
	int32 Warnings = 0;
	EXPECT_EQ(ReadSettings(File, &Warnings).StartingGold, 700);
	EXPECT_EQ(Warnings, 2);
	EXPECT_EQ(WarningCount(Sink), 2);
	EXPECT_TRUE(Sink.Contains("Config/DefaultGame.ini:3: unknown key 'Mystery' in [/Script/Korvandrel.VornTestSettings] skipped"));
	EXPECT_TRUE(Sink.Contains("Config/DefaultGame.ini:4: unknown key 'Extra' in [/Script/Korvandrel.VornTestSettings] skipped"));

	// A missing section leaves every default and says nothing.
	FTestLogSink Quiet;
	// Quiet was created after the two warnings above, so its count covers this read alone.
	// Warnings still holds 2 at this point and has to be overwritten with 0.
	const FConfigFileTestSettings Defaults = ReadSettings(ParseGame("[Elsewhere]\nStartingGold=1\n"), &Warnings);
	EXPECT_EQ(Defaults.StartingGold, 600);
	EXPECT_EQ(Warnings, 0);
	EXPECT_EQ(WarningCount(Quiet), 0);
}

TEST(ConfigFile, WritingReplacesEveryEntryOfTheKey)
{
	FConfigFile File = ParseGame(
		"[Audio]\n"
		"MasterVolume=0.5\n"
		"+Recent=a\n"
		"Other=1\n"
		"+Recent=b\n");
	// The section is found despite the different case, so no second one is added, and the key
	// takes the spelling of the latest write.
	File.SetString("audio", "mastervolume", "0.7");
	File.SetArray("Audio", "Recent", {"x", "y z"});
	File.SetString("Interface", "QuickCast", "2");
	// Line breaks in a value are written as blanks. Otherwise this text would open a second
	// [Audio] section when read back and set MasterVolume to 9.
	File.SetString("Interface", "PlayerName", "evil\n[Audio]\nMasterVolume=9");
	// An empty list is written as "!Hidden=". With no line at all, the key would look absent and a
	// reader would fall back to its built-in list.
	File.SetArray("Interface", "Hidden", {});
	File.RemoveKey("Audio", "Other");
	EXPECT_EQ(File.ToText(),
		"[Audio]\n"
		"mastervolume=0.7\n"
		"+Recent=x\n"
		"+Recent=y z\n"
		"\n"
		"[Interface]\n"
		"QuickCast=2\n"
		"PlayerName=evil [Audio] MasterVolume=9\n"
		"!Hidden=\n");

	FConfigFile Back;
	Back.Parse(File.ToText(), "Saved/Config/Test.ini");
	FString Value;
	ASSERT_TRUE(Back.GetString("Audio", "MasterVolume", Value));
	EXPECT_EQ(Value, "0.7");
	EXPECT_EQ(Back.GetArray("Audio", "Recent"), (TArray<FString>{"x", "y z"}));
	EXPECT_TRUE(Back.GetArray("Interface", "Hidden").empty());
	EXPECT_FALSE(Back.GetString("Audio", "Other", Value));
	// Two sections, and the 0.7 above, show that the [Audio] inside PlayerName stayed plain text.
	EXPECT_EQ(Back.GetSections().size(), 2u);
}

TEST_F(ConfigCacheTest, ReadsDefaultsAndWritesSavedFiles)
{
	const FString DefaultText = "[/Script/Korvandrel.VornTestSettings]\nStartingGold=900\nbad line\n";
	WriteFile(Root / "Config" / "DefaultGame.ini", DefaultText);

	FTestLogSink Sink;
	FConfigFile& Game = FConfigCache::Get("Game");
	// Both calls must give the same object, so that an edit made through one reference is seen by
	// every later caller.
	EXPECT_EQ(&Game, &FConfigCache::Get("Game"));
	EXPECT_EQ(ReadSettings(Game).StartingGold, 900);
	EXPECT_TRUE(Sink.Contains("Config/DefaultGame.ini:3: line skipped (no '='): bad line"));
	EXPECT_TRUE(FConfigCache::Get("Engine").GetSections().empty()); // missing file: empty configuration

	// The shipped defaults are never rewritten.
	Game.SetString(Section, "StartingGold", "1");
	// The edit lives in memory only: flushing a default file must leave its bytes on disk alone,
	// bad line included.
	FConfigCache::Flush("Game");
	EXPECT_EQ(ReadFile(Root / "Config" / "DefaultGame.ini"), DefaultText);

	EXPECT_EQ(FConfigCache::GetSavedPath("GameUserSettings"), (Root / "Saved" / "Config" / "GameUserSettings.ini").string());
	FConfigFile& User = FConfigCache::Get("GameUserSettings");
	EXPECT_TRUE(User.GetSections().empty());
	User.SetString("/Script/Korvandrel.VornAudioOptions", "MasterVolume", ConfigValue::ToString(0.7f));
	User.SetArray("/Script/Korvandrel.VornInterfaceOptions", "Recent", {"a", "b"});
	// SetUp made only the Config folder, so the flush has to create Saved/Config itself.
	FConfigCache::Flush("GameUserSettings");

	const std::filesystem::path SavedFile = Root / "Saved" / "Config" / "GameUserSettings.ini";
	ASSERT_TRUE(std::filesystem::exists(SavedFile));
	for (const auto& Entry : std::filesystem::directory_iterator(SavedFile.parent_path()))
		EXPECT_EQ(Entry.path().filename(), "GameUserSettings.ini"); // no temporary file left behind

	// Drops the copy in memory, so the next Get has to read what the flush wrote.
	FConfigCache::ResetForTests();
	const FConfigFile& Reloaded = FConfigCache::Get("GameUserSettings");
	FString Value;
	ASSERT_TRUE(Reloaded.GetString("/Script/Korvandrel.VornAudioOptions", "MasterVolume", Value));
	float Volume = 0;
	FString Error;
	ASSERT_TRUE(ConfigValue::Parse(Value, Volume, Error));
	// Exact equality is meant: the text written for 0.7f has to read back as the same float.
	EXPECT_EQ(Volume, 0.7f);
	EXPECT_EQ(Reloaded.GetArray("/Script/Korvandrel.VornInterfaceOptions", "Recent"), (TArray<FString>{"a", "b"}));
	// Files from the cache are named relative to the project folder, while GetSavedPath above
	// gives the full path. A file loaded directly keeps the path it was given, as the next test
	// shows.
	EXPECT_EQ(Reloaded.GetSourceName(), "Saved/Config/GameUserSettings.ini");
}

TEST_F(ConfigCacheTest, FileWriteAndLoad)
{
	FConfigFile File;
	File.SetString("S", "Key", "Value");
	const FString Path = (Root / "Deep" / "Folder" / "Out.ini").string();
	// Neither Deep nor Folder exists yet; Write creates them.
	ASSERT_TRUE(File.Write(Path));
	FConfigFile Back;
	ASSERT_TRUE(Back.Load(Path));
	EXPECT_EQ(Back.GetSourceName(), Path);
	FString Value;
	EXPECT_TRUE(Back.GetString("S", "Key", Value));
	EXPECT_EQ(Value, "Value");

	// A missing file is an ordinary state: Load returns false, the file stays empty and nothing at
	// all is logged.
	FTestLogSink Sink;
	FConfigFile Missing;
	EXPECT_FALSE(Missing.Load((Root / "None.ini").string()));
	EXPECT_TRUE(Missing.GetSections().empty());
	EXPECT_TRUE(Sink.GetLines().empty());
}

TEST_F(ConfigCacheTest, CommandLineOverridesApplyWhenTheFileLoads)
{
	WriteFile(Root / "Config" / "DefaultGame.ini",
		"[/Script/Korvandrel.VornTestSettings]\nStartingGold=900\nRespawnSeconds=7\n+Tags=x\n");
	const FString SavedLine = FCommandLine::Get();
	// Repeated switches, another file's switch, an array edit, a quoted value with blanks and two bad forms.
	FCommandLine::Set(FString("L_TestField?Bots=2 -VornServer -ini:Game:[/Script/Korvandrel.VornTestSettings]:StartingGold=0 ")
		+ "-INI:game:[/Script/Korvandrel.VornTestSettings]:+Tags=y -ini:Engine:[/Script/Korvandrel.VornTestSettings]:RespawnSeconds=1 "
		+ "-ini:Game:[/Script/Korvandrel.VornTestSettings]:Lanes=\"Middle Road\" "
		+ "-ini:Game:/Script/Korvandrel.VornTestSettings:bFogOfWar=false -ini:Game:[/Script/Korvandrel.VornTestSettings]:Secret");
	FTestLogSink Sink;
	// The command line has to be set before this Get, since SetUp emptied the cache and the
	// overrides are applied during the load.
	const FConfigFileTestSettings Settings = ReadSettings(FConfigCache::Get("Game"));
	FCommandLine::Set(SavedLine);

	EXPECT_EQ(Settings.StartingGold, 0);
	EXPECT_EQ(Settings.RespawnSeconds, 7.f); // the Engine switch is not the Game file's
	// Overrides act on top of the file's entries: the file gives x, and the switch with '+' adds y
	// behind it.
	EXPECT_EQ(Settings.Tags, (TArray<FString>{"x", "y"}));
	EXPECT_EQ(Settings.Lanes, (TArray<FName>{FName("Middle Road")}));
	EXPECT_TRUE(Settings.bFogOfWar);
	// One warning is for the section written without brackets, which is why bFogOfWar stays true
	// above, and the other for Secret, which has no '='.
	EXPECT_EQ(WarningCount(Sink), 2);
	EXPECT_TRUE(Sink.Contains("Config Game: [/Script/Korvandrel.VornTestSettings] StartingGold set from the command line"));
	// The refused bFogOfWar switch is the one that carries "false", so even the warning about a
	// bad switch must not quote its value.
	for (const FTestLogSink::FLine& Line : Sink.GetLines())
		EXPECT_EQ(Line.Message.find("false"), FString::npos) << Line.Message; // values never shown

	// Only loading applies them: the file in memory is what the game reads.
	EXPECT_EQ(FConfigCache::ApplyCommandLineOverrides("-ini:Other:[S]:K=1 -ini:Game:[S]:K=1", "Game", FConfigCache::Get("Game")), 1);
}
