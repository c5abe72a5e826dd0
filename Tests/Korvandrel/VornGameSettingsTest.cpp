/*
 * Checks the game settings class against expected values written out by hand: the order of its
 * table, the built-in defaults, how config text overrides them, and the small lookups computed
 * from them. Nearly every test works on objects made by the fixture, feeds them ini text through
 * Load, then reads fields back or compares a text dump of the whole table with an object that was
 * never loaded. Log sinks are created before a load so that the number of warnings can be checked
 * too. One test goes through the shared config cache and the class default object instead, and
 * puts both back at its end.
 */
#include "Korvandrel/VornGameSettings.h"

#include "Engine/Core/Config.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/Paths.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>

namespace
{
	// The declared order of the table, as the class must present it.
	const char* const DeclaredOrder =
	"PreparationSeconds, DayNightCycleSeconds, MidGameStartSeconds, LateGameStartSeconds, "
	"SurrenderUnlockSeconds, StartingMorale, PassiveGoldPerSecond, StartingGold, "
	"GoldLostPerLevelOnDeath, CommanderKillBaseGold, CommanderKillGoldPerLevel, AssistBaseGold, "
	"AssistGoldPerLevel, AssistRadius, SoldierBountyFraction, DenyHealthFraction, DeniedXPFraction, "
	"TelegraphReactionSeconds, bTelegraphs, bDeathRecap, bPrecisionShots, PrecisionMoveTolerance, "
	"PrecisionForgetSeconds, PrecisionTargetSwitchSteps, FirstBloodGold, ShutdownMinStreak, "
	"ShutdownBaseGold, ShutdownGoldPerKill, ShutdownMaxGold, DeathStreakGoldReduction, "
	"DeathStreakMinGoldFraction, KillCreditWindowSeconds, MultiKillWindowSeconds, "
	"FifthKillWindowSeconds, FogMaterial, bFogOfWarEnabled, RainDurationSeconds, FirstRainMinSeconds, "
	"FirstRainMaxSeconds, SecondRainMinSeconds, SecondRainMaxSeconds, SnowMaps, SnowMaterial, "
	"SnowFlakeCount, SnowBoxSize, SnowFlakeSizeMin, SnowFlakeSizeMax, SnowFallSpeedMin, "
	"SnowFallSpeedMax, SnowWindSpeed, SnowOpacity, SnowFadeSeconds, SnowWindVolumeScale, TracerSettings, "
	"TracerMaterial, SmokeMaterial, PyroExplosionMaterial, PyroFlameMaterial, PyroSmokeMaterial, "
	"JammerSparkSystem, StatusEffects, DashTrailSystem, DashTrailScale, DashTrailMinSpeed, "
	"DashTrailLifetime, LevelUpSystem, LevelUpScale, bDeployFX, DeployAuraSystem, DeploySplashSystem, "
	"DeployScale, DeployFXPerSecond, DeployFXMaxDistance, ScorchDecalMaterial, bBloodDecals, "
	"BloodPoolMaterials, BloodSplatMaterials, BloodSeconds, BloodFadeSeconds, BloodSplatChance, "
	"BloodMaxDecals, AirstrikeMode, AirstrikeFrequentFirstSeconds, AirstrikeFrequentSeconds, "
	"AirstrikeWarningSeconds, AirstrikeLength, AirstrikeBombs, AirstrikeBombRadius, AirstrikeDamage, "
	"AirstrikeDamagePerLevel, AirstrikeJetSpeed, AirstrikeJetAltitude, AirstrikeBombFallSeconds, "
	"AirstrikeJetLength, AirstrikeJetWest, AirstrikeJetEast, AirstrikeBombMesh, AirstrikeBombLength, "
	"AirstrikeRevealSeconds, HeavyShakeAmplitude, HeavyShakeSeconds, HeavyShakeRumbleHz, HeavyShakeKick, "
	"BloodMistTroopChance, BloodMistPerSecond, BloodPoolRadiusMin, BloodPoolRadiusMax, "
	"BloodPoolGrowSeconds, BloodJetAspect, BloodDropHealthFraction, BloodDropSpacing, CorpseThrowMin, "
	"CorpseThrowMax, CorpseThrowSeconds, WaterSinkDepth, WaterSinkRamp, WaterSinkSpeed, "
	"WaterVehicleSinkFraction, WaterCorpseSink, WaterRippleMaterial, WaterSplashMinSpeed, "
	"SunShadowDistance, SunShadowCascades, SunCascadeExponent, SunContactShadowLength, bSunFollowsView, "
	"bHoverOutline, HoverOutlineWidth, HoverOutlineIntensity, HoverOutlineGlow, bLookVolume, "
	"LookExposureBias, bLookManualExposure, bAnimateOnlyWhenRendered, LookContrast, LookSaturation, "
	"LookShadowsGain, LookHighlightsGain, LookWhiteTemp, LookVignette, LookBloom, LookAOIntensity, "
	"LookAORadius, bBlastMarks, BlastMarkPoolSize, BlastMarkDepth, BlastMarkFadeIn, BlastMarkFadeOut, "
	"bStructuresReceiveMarks, bBlastMarksFlat, BlastMarkGrenade, BlastMarkBomb, BlastMarkKamikaze, "
	"BlastMarkIncendiary, BlastMarkMine, bTeamOutline, OutlineMaterial, TeamOutlineWidth, "
	"TeamOutlineIntensity, TeamOutlineOpacity, bTeamOutlineStructures, bTeamOutlineAbsoluteColors, "
	"bInkOutline, InkOutlineWidth, InkDepthThreshold, InkDepthSoftness, InkNormalThreshold, "
	"InkNormalSoftness, InkDarkness, InkFadeStart, InkFadeEnd, InkSkyDepth, MenuShowcaseInkFadeStart, "
	"MenuShowcaseInkFadeEnd, MenuInkWidth, bMenuFires, VisualMode, ToonContrast, ToonSaturation, "
	"ToonShadowsGain, ToonHighlightsGain, ToonVignette, ToonAOIntensity, ToonSunShadowSharpen, "
	"VisualParameterCollection, BenchCameras, AudioSettings, bUseMilitaryForestModels, bTeamUniforms, "
	"bMilitaryCommanders, bSupportHandIK, bCinematicCameras, bCameraShake, CameraShakeAmplitude, "
	"CameraShakeMinRadius, CameraShakeFullRadius, CameraShakeInnerFraction, CameraShakeOuterFraction, "
	"CameraShakeDecay, CameraShakeFrequency, bFrameCapSafety, FrameCapHigh, FrameCapMedium, FrameCapLow, "
	"FrameCapIntegrated, MenuFrameCap, BackgroundFrameCap, BatteryFrameCap, bLowHealthBlood, "
	"LowHealthBloodMaterial, LowHealthBloodStart, LowHealthBloodFull, LowHealthBloodPulseBelow, "
	"LowHealthBloodBeatsSlow, LowHealthBloodBeatsFast, LowHealthBloodOpacity, LowHealthBloodVignette, "
	"LowHealthBloodRiseSeconds, LowHealthBloodFadeSeconds, bChat, ChatMaxLength, ChatRateMessages, "
	"ChatRateSeconds, ChatPassiveMessages, ChatLineSeconds, ChatFadeSeconds, ChatOpenLines, "
	"ChatHistorySize, bCustomCursors, CursorFolder, HotSpotNormal, HotSpotAlly, HotSpotEnemy, "
	"HotSpotNeutral, HotSpotAttackMove, HotSpotTarget, HotSpotInvalid, HotSpotDig, HotSpotInteract, "
	"HotSpotCameraDrag, bShowTitleScreen, TitleImage, TitleVideo, bTitleArtAfterVideo, TitleVideoVolume, "
	"ShopCatalog, SellRefundFraction, FullRefundSeconds, CourierSpeed, FlyingCourierSpeed, "
	"CourierRespawnSeconds, CriticalChance, CriticalMultiplier, ReflectFraction, SquadArmamentBonus, "
	"XPShareRadius, MaxLevel, XPForLevel2, XPStepPerLevel, CommanderXPBase, CommanderXPPerLevel, "
	"RespawnBaseSeconds, RespawnPerLevelSeconds, SoldierRespawnSeconds, BuybackMinLevel, "
	"CorpseLifetimeSeconds, InitialSquadSize, ThirdSoldierLevel, WaveIntervalSeconds, "
	"DroneOperatorEveryNWaves, SiegeIntervalSeconds, WaveSpawnStaggerSeconds, bQivWavePacing, "
	"WaveIntervalMidSeconds, WaveIntervalMidStartSeconds, WaveIntervalLateSeconds, "
	"WaveIntervalLateStartSeconds, SiegeFirstSeconds, SiegeEveryNWaves, SiegeEveryNWavesMid, "
	"SiegeMidStartSeconds, SiegeUnitDamageScale, SiegeEveryWaveStartSeconds, CreepLevelEverySeconds, "
	"CreepTimeLevelDamageScale, CreepSpeedBonusStartSeconds, CreepSpeedBonusStepSeconds, "
	"CreepSpeedBonusPerStep, CreepSpeedBonusMaxSteps, CreepAggroRadius, CreepAggroSeconds, "
	"AttackRangeTolerance, bAttackMoveTargetsNearCursor, AttackMoveCursorSnapRadius, AttackFacingAngle, "
	"CombatRangeScale, CombatMinDistanceFraction, CombatBackOffCooldown, bCombatBackOffFromAnyEnemy, "
	"CombatArrivalSpacing, CombatArrivalRangeFraction, CombatSidestepRadius, CombatSidestepCooldown, "
	"bCommanderMovePriority, bAlliesYieldToCommander, CrowdAvoidanceRangeMultiplier, "
	"EnergyRegenPerLevelFraction, BasicAbilityEnergyCostMultiplier, bLegacyBalance, "
	"bLaneCreepsPreferUnits, bSquadSoldiersPreferUnits, SquadAggroRadius, SquadAggroSeconds, "
	"AutoAttackLeashRange, bCommandPostShield, CommandPostWarmupPerHit, CommandPostWarmupMaxStacks, "
	"CommandPostWarmupResetSeconds, CommandPostShieldMaterial, CommandPostShieldRadius, "
	"CommandPostShieldHeight, CommandPostShieldIntensity, CommandPostShieldOpacity, "
	"bCommandPostLockLine, bBunkerGunners, BunkerGunnerRespawnSeconds, BunkerGunnerShieldReduction, "
	"GrenadeMaxCharges, GrenadeDamage, GrenadeDamagePerLevel, GrenadeRadius, DroneGunDamage, "
	"DroneGunInterval, DroneGunRange, FountainHealFraction, FountainEnergyFraction, BotsWest, BotsEast, "
	"BotDifficulty, EditorPlayTeamSize, MinPlayersToStart, AbandonSeconds, bBotObjectives, "
	"bBotLaneRotation, bBotsDodgeGrenades, BotThinkInterval, MaxOrdersPerSecond, MaxUnitsPerOrder, DigOrderReach, MaxDigOrdersPerWindow, DigOrderWindowSeconds, MaxLimitedCallsPerSecond, DebugOperatorIds, "
	"bDrawDebugTracers, bDrawDebugHUD, bShowFps, bToonHud, bTopPortraits, bSquadCards, bDangerWarnings, "
	"DebugAutoScreenshotSeconds, DebugAutoQuitSeconds, DebugStartupConsoleCommand, "
	"DebugServerStartupCommand, DebugMenuStartupCommand, DebugLobbyStartupCommand"
	;

	const FString Header = FString("[") + UVornGameSettings::ConfigSection + "]\n";

	// Text form of every field, in order: two instances compare equal field by field.
	TArray<FString> SettingTexts(UVornGameSettings& Settings)
	{
		// The lambda takes auto&, so it is instantiated for each field type in the table, and a
		// new field type needs a ConfigValue::ToString overload before this compiles. The name is
		// put in front of the value so that a failed comparison shows which field differs.
		TArray<FString> Texts;
		Settings.VisitSettings([&](const char* Name, auto& Field) { Texts.push_back(FString(Name) + "=" + ConfigValue::ToString(Field)); });
		return Texts;
	}

	// Keeps lines of exactly Warning verbosity, in logged order. Lines of another verbosity are
	// dropped, so an empty result does not mean that nothing was logged.
	TArray<FTestLogSink::FLine> Warnings(const FTestLogSink& Sink)
	{
		TArray<FTestLogSink::FLine> Result;
		for (const FTestLogSink::FLine& Line : Sink.GetLines())
			if (Line.Verbosity == ELogVerbosity::Warning) Result.push_back(Line);
		return Result;
	}
}

// Owns the settings objects of one test. GoogleTest builds a new fixture for each test, so values
// loaded by one test do not reach the next through these members.
class VornGameSettingsTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// Two separate objects are needed: tests load text into the first and compare it with the
		// second, which has to stay unloaded for the comparison to mean anything.
		Settings = Fresh();
		Pristine = Fresh();
	}
	void TearDown() override
	{
		// Marking comes before the collection so that this same pass can take the objects. The
		// pointers held by the fixture must not be used after this.
		for (UVornGameSettings* Object : Created) Object->MarkAsGarbage();
		FUObjectArray::CollectGarbage();
	}
	UVornGameSettings* Fresh()
	{
		// Recording the object here is what lets TearDown release it, so tests get extra instances
		// from this method and do not call NewObject themselves.
		Created.push_back(NewObject<UVornGameSettings>());
		return Created.back();
	}
	// Loads the text as the file "Test.ini" into Target (Settings by default).
	void Load(const FString& Text, UVornGameSettings* Target = nullptr)
	{
		// The name given to Parse is the one that warnings quote as the source. Loading does not
		// reset the target first: a second Load on the same object works on top of what the first
		// one left.
		FConfigFile File;
		File.Parse(Text, "Test.ini");
		(Target ? Target : Settings)->LoadFromConfig(File);
	}

	// The object under test, and the target of Load when none is given.
	UVornGameSettings* Settings = nullptr;
	UVornGameSettings* Pristine = nullptr; // never loaded: the built-in defaults
	// Every object handed out by Fresh, including the two above, kept for TearDown.
	TArray<UVornGameSettings*> Created;
};

// Pins names and positions, not values. Adding, removing or moving a setting means changing
// DeclaredOrder here as well, and the count below when the total changes.
TEST_F(VornGameSettingsTest, TableFollowsTheDeclaredOrder)
{
	// The list is split at commas, which leaves the space after each comma at the front of the
	// next name. Trimming removes it: " StartingGold" becomes "StartingGold".
	TArray<FString> Expected = StringUtil::Split(DeclaredOrder, ',');
	for (FString& Name : Expected) Name = StringUtil::Trim(Name);
	// Fails at compile time when the table grows or shrinks, while the next line checks at run
	// time that the handwritten list has the same length.
	static_assert(UVornGameSettings::SettingCount == 366);
	ASSERT_EQ(UVornGameSettings::SettingCount, static_cast<int32>(Expected.size()));

	TArray<FString> Visited;
	// The visitor ignores the values and gathers names alone, giving the order in which fields are
	// really walked. That order is compared separately from the static name array, since either
	// could drift from the list.
	Settings->VisitSettings([&](const char* Name, auto&) { Visited.push_back(Name); });
	// Must stop the test on a mismatch, because the loop below indexes both arrays with the same
	// i.
	ASSERT_EQ(Visited.size(), Expected.size());
	for (size_t i = 0; i < Expected.size(); ++i)
	{
		EXPECT_EQ(UVornGameSettings::SettingNames[i], Expected[i]) << "position " << i;
		EXPECT_EQ(Visited[i], Expected[i]) << "position " << i;
	}
}

// Samples fields of each value type instead of listing the whole table. A deliberate change to one
// of these defaults has to be repeated here.
TEST_F(VornGameSettingsTest, DefaultsOfEveryFieldType)
{
	const UVornGameSettings& S = *Settings;
	// float
	EXPECT_FLOAT_EQ(S.PreparationSeconds, 90.f);
	// EXPECT_FLOAT_EQ accepts a difference of up to 4 units in the last place, so decimals without
	// an exact binary form, such as 0.792, can be compared with a literal.
	EXPECT_FLOAT_EQ(S.PassiveGoldPerSecond, 1.5f);
	EXPECT_FLOAT_EQ(S.WaveSpawnStaggerSeconds, 0.792f);
	EXPECT_FLOAT_EQ(S.HeavyShakeKick, 0.012f);
	EXPECT_FLOAT_EQ(S.CameraShakeAmplitude, 0.016f);
	EXPECT_FLOAT_EQ(S.FountainHealFraction, 0.04f);
	EXPECT_FLOAT_EQ(S.DebugAutoScreenshotSeconds, 0.f);
	EXPECT_FLOAT_EQ(S.DebugAutoQuitSeconds, 0.f);
	// int32
	EXPECT_EQ(S.StartingGold, 600);
	EXPECT_EQ(S.MaxUnitsPerOrder, 32);
	EXPECT_EQ(S.MaxOrdersPerSecond, 30);
	EXPECT_EQ(S.PrecisionTargetSwitchSteps, 0);
	EXPECT_EQ(S.ChatHistorySize, 50);
	// bool
	EXPECT_TRUE(S.bFogOfWarEnabled);
	EXPECT_TRUE(S.bLaneCreepsPreferUnits);
	EXPECT_TRUE(S.bSquadSoldiersPreferUnits);
	EXPECT_FALSE(S.bLegacyBalance);
	EXPECT_FALSE(S.bTeamOutline);
	EXPECT_FALSE(S.bDrawDebugTracers);
	// string
	EXPECT_EQ(S.CursorFolder, "Slate/Cursors");
	EXPECT_EQ(S.TitleVideo, "");
	EXPECT_EQ(S.DebugStartupConsoleCommand, "");
	EXPECT_EQ(S.DebugServerStartupCommand, "");
	EXPECT_EQ(S.DebugMenuStartupCommand, "");
	EXPECT_EQ(S.DebugLobbyStartupCommand, "");
	// enums
	EXPECT_EQ(S.BotDifficulty, EVornBotDifficulty::Medium);
	EXPECT_EQ(S.AirstrikeMode, EVornAirstrikeMode::Hangar);
	EXPECT_EQ(S.VisualMode, EVornVisualMode::C);
	// asset paths
	EXPECT_EQ(S.ShopCatalog.ToString(), "/Game/Items/DA_ShopCatalog.DA_ShopCatalog");
	EXPECT_EQ(S.ShopCatalog.GetAssetName(), "DA_ShopCatalog");
	EXPECT_EQ(S.WaterRippleMaterial.ToString(), "/Game/Art/Desert/Materials/M_Agua_Marola.M_Agua_Marola");
	EXPECT_TRUE(S.LevelUpSystem.IsNull());
	EXPECT_TRUE(S.TitleImage.IsNull());
	EXPECT_EQ(S.DeploySplashSystem.ToString(), "/Game/EffectsPack/Niagara/Water/NS_Hit_water_Once.NS_Hit_water_Once");
	EXPECT_EQ(S.JammerSparkSystem.ToString(), "/Game/EffectsPack/Niagara/Scifi/NS_Hit_Scifi_Once.NS_Hit_Scifi_Once");
	// colours, vectors, 2D vectors
	EXPECT_EQ(S.LookShadowsGain, FLinearColor(0.96f, 0.98f, 1.05f, 1.f));
	// Colours and vectors are compared through their own operator==, not with the float tolerance
	// used for the single numbers above.
	EXPECT_EQ(S.ToonHighlightsGain, FLinearColor(1.05f, 1.02f, 0.95f, 1.f));
	EXPECT_EQ(S.SnowBoxSize, FVector(3600.0, 4200.0, 1600.0));
	EXPECT_EQ(S.HotSpotNormal, FVector2D(0.06, 0.04));
	EXPECT_EQ(S.HotSpotInteract, FVector2D(0.3, 0.06));
	EXPECT_EQ(S.HotSpotCameraDrag, FVector2D(0.5, 0.5));
	// arrays of strings and paths
	EXPECT_EQ(S.SnowMaps, TArray<FString>{"L_ZuzezInverno"});
	// A fatal check, because the next line reads index 1 and would run past the end of a shorter
	// array.
	ASSERT_EQ(S.BloodSplatMaterials.size(), 2u);
	EXPECT_EQ(S.BloodSplatMaterials[1].ToString(), "/Game/FX/MI_Sangue_Respingo_B.MI_Sangue_Respingo_B");
	ASSERT_EQ(S.BloodPoolMaterials.size(), 2u);
	EXPECT_EQ(S.BloodPoolMaterials[0].ToString(), "/Game/FX/MI_Sangue_Poca_A.MI_Sangue_Poca_A");
	// records
	EXPECT_FLOAT_EQ(S.BlastMarkIncendiary.LifeSeconds, 35.f);
	// A blast mark record carries its own lifetime, radius scale, radius limits and two materials,
	// so its members are checked one by one. For the other kinds a sample member is enough to show
	// that they have different numbers.
	EXPECT_FLOAT_EQ(S.BlastMarkIncendiary.RadiusScale, 1.6f);
	EXPECT_FLOAT_EQ(S.BlastMarkIncendiary.MinRadius, 120.f);
	EXPECT_FLOAT_EQ(S.BlastMarkIncendiary.MaxRadius, 360.f);
	EXPECT_EQ(S.BlastMarkIncendiary.Material.ToString(), "/Game/FX/Marcas/MI_Marca_Incendiaria.MI_Marca_Incendiaria");
	EXPECT_EQ(S.BlastMarkIncendiary.FlatMaterial.ToString(),
		"/Game/FX/Marcas/MI_Marca_Incendiaria_Chapada.MI_Marca_Incendiaria_Chapada");
	EXPECT_FLOAT_EQ(S.BlastMarkBomb.MaxRadius, 420.f);
	EXPECT_FLOAT_EQ(S.BlastMarkMine.RadiusScale, 0.5f);
}

// The spots are matched by position, so reordering them fails the test even if their contents stay
// the same.
TEST_F(VornGameSettingsTest, BenchCamerasHoldTheFourSpots)
{
	// There is no Yaw column because all four spots expect 0, which the loop checks with a
	// literal.
	struct Case { const char* Name; FVector LookAt; float Arm, Pitch, Fov; };
	const Case Cases[] = {
		{"lane_meio", FVector(-900.0, -900.0, 120.0), 2600.f, -40.f, 45.f},
		{"riacho_oasis", FVector(-3182.0, 3182.0, 120.0), 1800.f, -35.f, 45.f},
		{"vila_bairro", FVector(-536.0, 6300.0, 120.0), 2600.f, -40.f, 45.f},
		{"close_comandante", FVector(-1300.0, -1300.0, 120.0), 900.f, -18.f, 40.f},
	};
	// Guards the indexing below, and also catches a fifth spot that the loop would otherwise never
	// look at.
	ASSERT_EQ(Settings->BenchCameras.size(), std::size(Cases));
	for (size_t i = 0; i < std::size(Cases); ++i)
	{
		const FVornBenchCamera& Spot = Settings->BenchCameras[i];
		EXPECT_EQ(Spot.Name, FName(Cases[i].Name));
		EXPECT_EQ(Spot.LookAt, Cases[i].LookAt) << Cases[i].Name;
		EXPECT_FLOAT_EQ(Spot.Arm, Cases[i].Arm) << Cases[i].Name;
		EXPECT_FLOAT_EQ(Spot.Pitch, Cases[i].Pitch) << Cases[i].Name;
		EXPECT_FLOAT_EQ(Spot.Yaw, 0.f) << Cases[i].Name;
		EXPECT_FLOAT_EQ(Spot.Fov, Cases[i].Fov) << Cases[i].Name;
	}
}

// Compares the built-in rows by position and then checks one row built through the helper
// function.
TEST_F(VornGameSettingsTest, StatusEffectRowsInOrderAndBurningAsFlames)
{
	struct Case { const char* Tag; const char* System; float Height, Scale, Repeat; bool bFlames; };
	// Stunned and Jammed share one system and differ in scale and repeat time: 0.9 and 0.55
	// against 0.6 and 0.5. A row is therefore identified by its tag, not by its effect.
	const Case Cases[] = {
		{"State.Stunned", "/Game/EffectsPack/Niagara/Lightning/NS_AuraFX_Lightning.NS_AuraFX_Lightning", 0.f, 0.9f, 0.55f, false},
		{"State.Jammed", "/Game/EffectsPack/Niagara/Lightning/NS_AuraFX_Lightning.NS_AuraFX_Lightning", 0.f, 0.6f, 0.5f, false},
		{"State.MoveSpeedBuff", "/Game/EffectsPack/Niagara/Wind/NS_AuraFX_Wind.NS_AuraFX_Wind", 0.f, 1.f, 0.7f, false},
		{"State.ArmorBuff", "/Game/EffectsPack/Niagara/Scifi/NS_AuraFX_Scifi.NS_AuraFX_Scifi", 0.f, 1.f, 0.6f, false},
		{"State.DamageBuff", "/Game/EffectsPack/Niagara/Basic/NS_AuraFX_Basic.NS_AuraFX_Basic", 0.f, 0.8f, 0.8f, false},
		{"State.Burning", "", 0.45f, 1.f, 0.3f, true},
	};
	ASSERT_EQ(Settings->StatusEffects.size(), std::size(Cases));
	for (size_t i = 0; i < std::size(Cases); ++i)
	{
		const FVornStatusFXEntry& Row = Settings->StatusEffects[i];
		EXPECT_EQ(Row.Tag, FName(Cases[i].Tag));
		EXPECT_EQ(Row.System.ToString(), Cases[i].System) << Cases[i].Tag;
		EXPECT_FLOAT_EQ(Row.Height, Cases[i].Height) << Cases[i].Tag;
		EXPECT_FLOAT_EQ(Row.Scale, Cases[i].Scale) << Cases[i].Tag;
		EXPECT_FLOAT_EQ(Row.RepeatSeconds, Cases[i].Repeat) << Cases[i].Tag;
		EXPECT_EQ(Row.bFlames, Cases[i].bFlames) << Cases[i].Tag;
	}
	// The last row is State.Burning, by the order checked above. It is the one row with bFlames
	// set, and it has no system path, so code that walks the rows has to expect a null System.
	EXPECT_TRUE(Settings->StatusEffects.back().System.IsNull());

	// A row made from only a tag and a system takes the row defaults for the rest.
	const FVornStatusFXEntry Made = UVornGameSettings::MakeStatusFXEntry("State.Marked", "Basic/NS_AuraFX_Basic", 0.f, 1.f, 0.f);
	// The helper accepts a path with its folder, "Basic/NS_AuraFX_Basic", and the asset name that
	// comes out is the part after the slash.
	EXPECT_EQ(Made.System.GetAssetName(), "NS_AuraFX_Basic");
	EXPECT_FALSE(Made.bFlames);
}

// Runs one config line per case and checks both the stored value and the absence of warnings.
TEST_F(VornGameSettingsTest, OverridesOfEveryFieldTypeFromText)
{
	using FCheck = std::function<bool(const UVornGameSettings&)>;
	// Each lambda has a type of its own; std::function gives them a common one so that they can
	// sit in a single array next to their line.
	struct Case { const char* Line; FCheck Check; };
	// The array lines show replacement, not addition: "+SnowMaps=L_Sandbox" leaves exactly one
	// map, so the first plus line drops the built-in list. A line starting with "!" leaves the
	// array empty. Quotes around a string are removed and the comma inside them is kept. The value
	// None turns an asset path null.
	const Case Cases[] = {
		{"PreparationSeconds=45.5", [](const UVornGameSettings& S) { return S.PreparationSeconds == 45.5f; }},
		{"StartingGold=1000", [](const UVornGameSettings& S) { return S.StartingGold == 1000; }},
		{"ShutdownMinStreak=-2", [](const UVornGameSettings& S) { return S.ShutdownMinStreak == -2; }},
		{"bFogOfWarEnabled=False", [](const UVornGameSettings& S) { return !S.bFogOfWarEnabled; }},
		{"bTeamOutline=true", [](const UVornGameSettings& S) { return S.bTeamOutline; }},
		{"CursorFolder=Slate/Outros", [](const UVornGameSettings& S) { return S.CursorFolder == "Slate/Outros"; }},
		{"DebugServerStartupCommand=\"vorn.Fog 0, stat fps\"",
			[](const UVornGameSettings& S) { return S.DebugServerStartupCommand == "vorn.Fog 0, stat fps"; }},
		{"BotDifficulty=Hard", [](const UVornGameSettings& S) { return S.BotDifficulty == EVornBotDifficulty::Hard; }},
		{"AirstrikeMode=Frequent", [](const UVornGameSettings& S) { return S.AirstrikeMode == EVornAirstrikeMode::Frequent; }},
		{"VisualMode=E", [](const UVornGameSettings& S) { return S.VisualMode == EVornVisualMode::E; }},
		{"TitleImage=/Game/UI/T_Titulo.T_Titulo", [](const UVornGameSettings& S) { return S.TitleImage.ToString() == "/Game/UI/T_Titulo.T_Titulo"; }},
		{"ShopCatalog=None", [](const UVornGameSettings& S) { return S.ShopCatalog.IsNull(); }},
		{"LookShadowsGain=(R=0.5,G=0.25,B=1,A=1)",
			[](const UVornGameSettings& S) { return S.LookShadowsGain == FLinearColor(0.5f, 0.25f, 1.f, 1.f); }},
		{"SnowBoxSize=(X=100,Y=200,Z=-300)", [](const UVornGameSettings& S) { return S.SnowBoxSize == FVector(100.0, 200.0, -300.0); }},
		{"HotSpotDig=(X=0.25,Y=0.75)", [](const UVornGameSettings& S) { return S.HotSpotDig == FVector2D(0.25, 0.75); }},
		{"+SnowMaps=L_Sandbox", [](const UVornGameSettings& S) { return S.SnowMaps == TArray<FString>{"L_Sandbox"}; }},
		{"+BloodPoolMaterials=/Game/FX/MI_Poca_C.MI_Poca_C",
			[](const UVornGameSettings& S) { return S.BloodPoolMaterials.size() == 1 && S.BloodPoolMaterials[0].GetAssetName() == "MI_Poca_C"; }},
		{"!BloodSplatMaterials=", [](const UVornGameSettings& S) { return S.BloodSplatMaterials.empty(); }},
		// Fields a record line does not name keep their current values.
		{"BlastMarkBomb=(LifeSeconds=12,MaxRadius=500)",
			[](const UVornGameSettings& S) {
				// Two members come from the line and two from the defaults: MaxRadius goes from
				// 420 to 500, while MinRadius stays at 200 and the material is kept. A plain
				// record line therefore merges into the existing record.
				return S.BlastMarkBomb.LifeSeconds == 12.f && S.BlastMarkBomb.MaxRadius == 500.f && S.BlastMarkBomb.MinRadius == 200.f
					&& S.BlastMarkBomb.Material.GetAssetName() == "MI_Marca_Bomba";
			}},
		{"+StatusEffects=(Tag=State.Marked,Scale=2,bFlames=true)",
			[](const UVornGameSettings& S) {
				// The six built-in rows are replaced by this single one, and System stays null
				// because the line does not mention it.
				return S.StatusEffects.size() == 1 && S.StatusEffects[0].Tag == FName("State.Marked") && S.StatusEffects[0].Scale == 2.f
					&& S.StatusEffects[0].bFlames && S.StatusEffects[0].System.IsNull();
			}},
	};
	for (const Case& C : Cases)
	{
		// A new object for each case keeps an earlier override from making a later check pass.
		UVornGameSettings* Target = Fresh();
		// Declared before the load so that it is listening when the line is read, and inside the
		// loop so that each case counts just its own warnings.
		FTestLogSink Sink;
		Load(Header + C.Line + "\n", Target);
		EXPECT_TRUE(C.Check(*Target)) << C.Line;
		EXPECT_TRUE(Warnings(Sink).empty()) << C.Line;
	}
}

// Covers several plus lines for one array, with a nested record inside each entry.
TEST_F(VornGameSettingsTest, ArrayOfRecordsFromPlusLines)
{
	// LookAt is itself a bracketed record, so the commas inside it must not end the outer field.
	// If they did, Arm and the members after it would be misread.
	Load(Header
		+ "+BenchCameras=(Name=ponte,LookAt=(X=10,Y=-20,Z=30),Arm=1200,Pitch=-25,Yaw=90,Fov=50)\n"
		  "+BenchCameras=(Name=base_oeste,LookAt=(X=1,Y=2,Z=3))\n");
	// Two entries, not six: the first plus line discards the four built-in spots, and the second
	// appends to the new list.
	ASSERT_EQ(Settings->BenchCameras.size(), 2u);
	const FVornBenchCamera& First = Settings->BenchCameras[0];
	EXPECT_EQ(First.Name, FName("ponte"));
	EXPECT_EQ(First.LookAt, FVector(10.0, -20.0, 30.0));
	EXPECT_FLOAT_EQ(First.Arm, 1200.f);
	EXPECT_FLOAT_EQ(First.Pitch, -25.f);
	EXPECT_FLOAT_EQ(First.Yaw, 90.f);
	EXPECT_FLOAT_EQ(First.Fov, 50.f);
	// An entry that names only some fields starts from the record's own defaults.
	const FVornBenchCamera& Second = Settings->BenchCameras[1];
	EXPECT_EQ(Second.Name, FName("base_oeste"));
	// 2600, -40 and 45 come from the record type. Nothing is carried over from the entry before
	// it, which had 1200, -25 and 50.
	EXPECT_FLOAT_EQ(Second.Arm, 2600.f);
	EXPECT_FLOAT_EQ(Second.Pitch, -40.f);
	EXPECT_FLOAT_EQ(Second.Fov, 45.f);
}

// The rule is all or nothing: a value that cannot be read in full leaves its field untouched and
// is reported exactly once.
TEST_F(VornGameSettingsTest, MalformedValueKeepsTheDefaultWithOneWarning)
{
	struct Case { const char* Key; const char* Value; };
	// Covers trailing characters after a number, an unclosed quote, an unknown enum name, an asset
	// path without its leading slash, a missing bracket and unknown record members. In the last
	// row LifeSeconds=8 is readable on its own but must be thrown away too, because Radius is not
	// a member.
	const Case Cases[] = {
		{"MaxUnitsPerOrder", "muitos"},
		{"PassiveGoldPerSecond", "1.5x"},
		{"bChat", "talvez"},
		{"CursorFolder", "\"Slate/Cursors"},
		{"BotDifficulty", "Insane"},
		{"ShopCatalog", "Items/DA_ShopCatalog"},
		{"LookHighlightsGain", "(R=vermelho)"},
		{"SnowBoxSize", "(X=1,Y=2"},
		{"HotSpotNormal", "(X=0.1,W=0.2)"},
		{"BlastMarkMine", "(LifeSeconds=8,Radius=3)"},
	};
	// Taken once, from the object that is never loaded, and used as the expected text for every
	// case.
	const TArray<FString> Defaults = SettingTexts(*Pristine);
	for (const Case& C : Cases)
	{
		UVornGameSettings* Target = Fresh();
		FTestLogSink Sink;
		Load(Header + C.Key + "=" + C.Value + "\n", Target);
		const TArray<FTestLogSink::FLine> Lines = Warnings(Sink);
		// Fatal because Lines[0] is read next. As it leaves the whole test, the cases after a
		// failing one do not run.
		ASSERT_EQ(Lines.size(), 1u) << C.Key << "=" << C.Value;
		EXPECT_NE(Lines[0].Message.find("Test.ini:2"), FString::npos) << Lines[0].Message;
		EXPECT_NE(Lines[0].Message.find(C.Key), FString::npos) << Lines[0].Message;
		// Compares the whole table and not just the named key, so a bad value that spills into a
		// neighbouring field is caught as well.
		EXPECT_EQ(SettingTexts(*Target), Defaults) << C.Key << "=" << C.Value;
	}
}

// The misspelt key lacks the "s" of MaxUnitsPerOrder. It must be neither matched to the near name
// nor allowed to stop the valid line before it from being applied.
TEST_F(VornGameSettingsTest, UnknownKeyWarnsAndChangesNothing)
{
	FTestLogSink Sink;
	Load(Header + "StartingGold=700\nMaxUnitPerOrder=8\n");
	const TArray<FTestLogSink::FLine> Lines = Warnings(Sink);
	ASSERT_EQ(Lines.size(), 1u);
	EXPECT_NE(Lines[0].Message.find("MaxUnitPerOrder"), FString::npos) << Lines[0].Message;
	EXPECT_EQ(Settings->MaxUnitsPerOrder, 32);
	EXPECT_EQ(Settings->StartingGold, 700);
}

// The lower-case key has to reach the same field without being reported as unknown.
TEST_F(VornGameSettingsTest, KeysAreFoundWhateverTheirLetterCase)
{
	FTestLogSink Sink;
	Load(Header + "maxunitsperorder=12\n");
	EXPECT_EQ(Settings->MaxUnitsPerOrder, 12);
	EXPECT_TRUE(Warnings(Sink).empty());
}

TEST_F(VornGameSettingsTest, FileWithoutTheSectionKeepsEveryDefault)
{
	FTestLogSink Sink;
	// The keys are real setting names placed in foreign sections. They must be ignored without a
	// warning, since a config file is shared with other classes.
	Load("[/Script/Korvandrel.VornOtherSettings]\nMaxUnitsPerOrder=8\nStartingGold=1\n\n[Outra]\nbChat=false\n");
	EXPECT_EQ(SettingTexts(*Settings), SettingTexts(*Pristine));
	EXPECT_TRUE(Warnings(Sink).empty());

	// Empty text has no section at all and has to behave the same way.
	Load("");
	EXPECT_EQ(SettingTexts(*Settings), SettingTexts(*Pristine));
}

// Ties the real config file to the table: renaming a setting while the file still uses the old key
// makes this fail with an unknown key warning.
TEST_F(VornGameSettingsTest, ShippedConfigurationLoadsWithoutWarnings)
{
	FConfigFile File;
	// Load of the fixture is bypassed because it parses text, while this reads from disk. The file
	// must be read and the section found, or the check for no warnings would pass without testing
	// anything.
	ASSERT_TRUE(File.Load(FPaths::Combine(FPaths::ConfigDir(), "DefaultGame.ini")));
	EXPECT_NE(File.FindSection(UVornGameSettings::ConfigSection), nullptr);
	FTestLogSink Sink;
	Settings->LoadFromConfig(File);
	EXPECT_TRUE(Warnings(Sink).empty());
}

// Loading checks the form of a value, not its range. A negative level or an opacity of 7.5 is
// stored as written, so code that reads these fields cannot assume sensible limits.
TEST_F(VornGameSettingsTest, ValuesAreNotValidated)
{
	Load(Header + "MaxUnitsPerOrder=8\nMaxLevel=-4\nSnowOpacity=7.5\nAirstrikeBombs=40\n");
	EXPECT_EQ(Settings->MaxUnitsPerOrder, 8);
	EXPECT_EQ(Settings->MaxLevel, -4);
	EXPECT_FLOAT_EQ(Settings->SnowOpacity, 7.5f);
	EXPECT_EQ(Settings->AirstrikeBombs, 40);
}

TEST_F(VornGameSettingsTest, ClassDefaultObjectReadsTheGameConfiguration)
{
	UClass* Class = UVornGameSettings::StaticClass();
	// The order matters: empty the cache, write the key, then reset the default object so that it
	// is built again from the new value. Resetting it before the key is written would leave the
	// built-in 32 in place.
	FConfigCache::ResetForTests();
	FConfigCache::Get("Game").SetString(UVornGameSettings::ConfigSection, "MaxUnitsPerOrder", "8");
	Class->ResetDefaultObject();

	const UVornGameSettings* Defaults = UVornGameSettings::Get();
	ASSERT_NE(Defaults, nullptr);
	// Get and GetDefault must give the same object, not two equal ones, so that all readers share
	// one set of values.
	EXPECT_EQ(Defaults, GetDefault<UVornGameSettings>());
	EXPECT_TRUE(Defaults->HasAnyFlags(RF_ClassDefaultObject));
	EXPECT_EQ(Defaults->MaxUnitsPerOrder, 8); // the readers see the configured value as it is
	// Not set in the cache, so it shows that fields without a key keep their built-in value.
	EXPECT_EQ(Defaults->MaxOrdersPerSecond, 30);

	// The cache and the default object outlive this test. The cache is cleared first, because a
	// default object rebuilt before that would read the 8 again.
	FConfigCache::ResetForTests();
	Class->ResetDefaultObject();
}

TEST_F(VornGameSettingsTest, DeveloperSettingsIdentity)
{
	EXPECT_EQ(Settings->GetCategoryName(), FName("Game"));
	EXPECT_EQ(Settings->GetSectionName(), FName("Korvandrel"));
	// The literal fixes the section name that existing ini files use, and the next line ties the
	// constant to it, so changing the constant alone is noticed.
	EXPECT_EQ(Settings->GetConfigSectionPath(), "/Script/Korvandrel.VornGameSettings");
	EXPECT_EQ(Settings->GetConfigSectionPath(), UVornGameSettings::ConfigSection);
	EXPECT_TRUE(Settings->IsA<UDeveloperSettings>());
	// The class path and the config section are the same string, so renaming the class or its
	// module also affects which section is expected.
	EXPECT_EQ(UClass::FindClass("/Script/Korvandrel.VornGameSettings"), UVornGameSettings::StaticClass());
}

// Checks the gold for ending a kill streak, first with the defaults and then with loaded values.
TEST_F(VornGameSettingsTest, ShutdownGold)
{
	struct Case { int32 Streak; int32 Gold; };
	// Nothing is paid below 3 kills, then 60 plus 50 for each further kill, up to 500. A streak of
	// 11 gives 60 + 8 * 50 = 460, while 12 would give 510 and is cut to 500. The INT_MIN and
	// INT_MAX rows require that neither the subtraction nor the product wraps in 32 bits.
	const Case Cases[] = {{INT_MIN, 0}, {-1, 0}, {0, 0}, {2, 0}, {3, 60}, {4, 110}, {5, 160}, {11, 460}, {12, 500}, {40, 500}, {INT_MAX, 500}};
	for (const Case& C : Cases) EXPECT_EQ(Settings->GetShutdownGold(C.Streak), C.Gold) << "streak " << C.Streak;

	// The same object is reused, so the method must read the fields at each call. With these
	// values a streak of 3 gives 10 + 2 * 5 = 20, and 100 would give 505 but is capped at 30.
	Load(Header + "ShutdownMinStreak=1\nShutdownBaseGold=10\nShutdownGoldPerKill=5\nShutdownMaxGold=30\n");
	EXPECT_EQ(Settings->GetShutdownGold(0), 0);
	EXPECT_EQ(Settings->GetShutdownGold(1), 10);
	EXPECT_EQ(Settings->GetShutdownGold(3), 20);
	EXPECT_EQ(Settings->GetShutdownGold(100), 30);
}

// Expects the address of the member itself and not of a copy. None, Auto and numbers that name no
// style give null, so callers have to test the result before using it.
TEST_F(VornGameSettingsTest, BlastMarkStyleOfEachKind)
{
	struct Case { EVornBlastMark Kind; const FVornBlastMarkStyle* Style; };
	const Case Cases[] = {
		{EVornBlastMark::None, nullptr},
		{EVornBlastMark::Auto, nullptr},
		{EVornBlastMark::Grenade, &Settings->BlastMarkGrenade},
		{EVornBlastMark::Bomb, &Settings->BlastMarkBomb},
		{EVornBlastMark::Kamikaze, &Settings->BlastMarkKamikaze},
		{EVornBlastMark::Incendiary, &Settings->BlastMarkIncendiary},
		{EVornBlastMark::Mine, &Settings->BlastMarkMine},
		{static_cast<EVornBlastMark>(7), nullptr},
		{static_cast<EVornBlastMark>(255), nullptr},
	};
	// The cast to int makes a failure print the number of the kind, which also works for the two
	// values that have no name here.
	for (const Case& C : Cases)
		EXPECT_EQ(Settings->GetBlastMarkStyle(C.Kind), C.Style) << "kind " << int(C.Kind);
}
