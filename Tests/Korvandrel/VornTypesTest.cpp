/*
 * Pins down what other code may rely on in the shared Vorn types: enum sizes, names and order,
 * team conversions, display texts and colours, visual mode flags, and the defaults, configuration
 * form and archive form of the records. The table tests loop over rows of input and expected
 * result with non-fatal checks, so one bad row does not hide the rest. Values past the end of an
 * enum, made with Bad, check the fallback answer of the functions that take one. The archive tests
 * write several values into one buffer and read them back in the same order.
 */
#include <gtest/gtest.h>

#include "Engine/Core/ConfigValue.h"
#include "Korvandrel/VornTypes.h"

#include <limits>

namespace
{
	// Looks names up by value from 0 to Num() - 1, so it suits enums whose values start at 0 and
	// have no gaps. For EVornTeam it gives "None,West,East,Neutral", which lets one string
	// comparison check names, order and count together.
	template <class E> FString JoinedNames()
	{
		const FEnumInfo& Info = StaticEnum<E>();
		TArray<FString> Names;
		for (int32 i = 0; i < Info.Num(); ++i) Names.push_back(Info.GetNameByValue(i));
		return StringUtil::Join(Names, ",");
	}

	// An enum with a fixed underlying type may hold any value of that type, so with uint8 the cast
	// is well defined for 0 to 255 even where no enumerator has that value.
	template <class E> E Bad(int32 Value) { return static_cast<E>(Value); }
}

// ---------------------------------------------------------------------------------------------------
// Enumerations
// ---------------------------------------------------------------------------------------------------

static_assert(sizeof(EVornTeam) == 1 && sizeof(EVornUnitKind) == 1 && sizeof(EVornOrderType) == 1);
// Checked at compile time, so widening one of these enums stops the build before a test can run.
static_assert(sizeof(EVornDamageType) == 1 && sizeof(EVornWeapon) == 1 && sizeof(EVornMatchPhase) == 1);
static_assert(sizeof(EVornBotDifficulty) == 1 && sizeof(EVornRewardKind) == 1 && sizeof(EVornCastBlock) == 1);
static_assert(sizeof(EVornKillEventKind) == 1 && sizeof(EVornAirstrikeMode) == 1 && sizeof(EVornBlastMark) == 1);
static_assert(sizeof(EVornVisualMode) == 1 && sizeof(EVornAirstrikeNotice) == 1 && sizeof(EVornShotFX) == 1);
static_assert(sizeof(EVornHitHint) == 1 && sizeof(EVornUnitBadge) == 1 && sizeof(EVornCourierState) == 1);
static_assert(sizeof(EVornItemCategory) == 1 && sizeof(EVornSquadMode) == 1 && sizeof(EVornRuneType) == 1);
// A size of 1 would also fit a signed byte. Requiring uint8 keeps 255 as 255 instead of -1.
static_assert(std::is_same_v<std::underlying_type_t<EVornTeam>, uint8>);
static_assert(std::is_same_v<std::underlying_type_t<EVornShotFX>, uint8>);

// The value order is part of the wire format and of saved configuration: a reordering must fail here.
TEST(VornTypesEnums, ValueNamesInDeclaredOrder)
{
	struct FCase
	{
		// Serves only as the label of a failing row; the comparison is between Actual and
		// Expected.
		const char* Enum;
		FString Actual;
		const char* Expected;
	};
	// The whole list of names is compared, so a value added at the end of an enum also fails until
	// its row here is extended.
	const FCase Cases[] = {
		{"EVornTeam", JoinedNames<EVornTeam>(), "None,West,East,Neutral"},
		{"EVornUnitKind", JoinedNames<EVornUnitKind>(), "Commander,SquadSoldier,LaneCreep,Neutral,Drone,Structure,Ancient,BunkerGunner"},
		{"EVornOrderType", JoinedNames<EVornOrderType>(), "None,Move,MoveNoAttack,Attack,AttackMove,HoldPosition,Stop,CastAbility,Dig,PickUp"},
		{"EVornDamageType", JoinedNames<EVornDamageType>(), "Bullet,Melee,Explosive,Aerial,Pure"},
		{"EVornWeapon", JoinedNames<EVornWeapon>(), "Shotgun,Rifle,Pistol,DroneRifle,Sniper,Turret,BunkerMG"},
		{"EVornMatchPhase", JoinedNames<EVornMatchPhase>(), "Preparation,Laning,MidGame,LateGame,Ended"},
		{"EVornBotDifficulty", JoinedNames<EVornBotDifficulty>(), "Easy,Medium,Hard"},
		{"EVornRewardKind", JoinedNames<EVornRewardKind>(), "LastHit,Deny,CommanderKill,Assist,Soldier,Courier,Structure,Team"},
		{"EVornCastBlock", JoinedNames<EVornCastBlock>(),
			"None,NotLearned,Dead,Stunned,Silenced,Cooldown,NoCharges,Energy,Locked,CarryingIntel,TutorialLocked"},
		{"EVornKillEventKind", JoinedNames<EVornKillEventKind>(), "Commander,ChipRevive,Structure,Hangar,Courier"},
		{"EVornAirstrikeMode", JoinedNames<EVornAirstrikeMode>(), "Off,Hangar,Frequent"},
		{"EVornBlastMark", JoinedNames<EVornBlastMark>(), "None,Auto,Grenade,Bomb,Kamikaze,Incendiary,Mine"},
		{"EVornVisualMode", JoinedNames<EVornVisualMode>(), "A,B,C,D,E"},
		{"EVornAirstrikeNotice", JoinedNames<EVornAirstrikeNotice>(), "Report,Busy,NoVision,Received"},
		{"EVornShotFX", JoinedNames<EVornShotFX>(),
			"Normal,Burst,Pierce,Calibrated,AmmoIncendiary,AmmoPiercing,TurretFocus,CommandPost,CommandPostWarm1,"
			"CommandPostWarm2,CommandPostWarm3,CommandPostWarm4,CommandPostWarm5"},
		{"EVornHitHint", JoinedNames<EVornHitHint>(), "None,Pierce,Calibrated,Explosive,Burn"},
		{"EVornUnitBadge", JoinedNames<EVornUnitBadge>(), "None,CoordinatedAssault"},
		{"EVornCourierState", JoinedNames<EVornCourierState>(), "Idle,ToShop,ToCommander,Returning,Manual"},
		{"EVornItemCategory", JoinedNames<EVornItemCategory>(), "Consumable,Component,Assembled,Neutral"},
		{"EVornSquadMode", JoinedNames<EVornSquadMode>(), "Escort,Free,Defensive"},
		{"EVornRuneType", JoinedNames<EVornRuneType>(), "DoubleDamage,Haste,Regeneration,Shield,Camouflage,Bounty"},
	};
	for (const FCase& C : Cases) EXPECT_EQ(C.Actual, C.Expected) << C.Enum;

	EXPECT_EQ(StaticEnum<EVornAirstrikeMode>().GetEnumName(), "EVornAirstrikeMode");
	// Ties the last name to its number. The thirteen shot names count from 0, so the last is 12;
	// in the same way the eleven cast blocks end at 10.
	EXPECT_EQ(static_cast<int32>(EVornShotFX::CommandPostWarm5), 12);
	EXPECT_EQ(static_cast<int32>(EVornCastBlock::TutorialLocked), 10);
}

TEST(VornTypesEnums, ConfigurationNamesEnumValues)
{
	// Starts at a value other than the expected one, so a Parse that returned true without writing
	// would still fail the test.
	EVornAirstrikeMode Mode = EVornAirstrikeMode::Off;
	FString Error;
	EXPECT_TRUE(ConfigValue::Parse("Frequent", Mode, Error)) << Error;
	EXPECT_EQ(Mode, EVornAirstrikeMode::Frequent);
	EVornBotDifficulty Difficulty = EVornBotDifficulty::Easy;
	// The lower-case "hard" must match the enumerator Hard: letter case does not count in
	// configuration.
	EXPECT_TRUE(ConfigValue::Parse("hard", Difficulty, Error)) << Error;
	EXPECT_EQ(Difficulty, EVornBotDifficulty::Hard);
	EVornVisualMode Visual = EVornVisualMode::A;
	// F is the letter after the last mode. A refused text must return false and leave the target
	// at the value it had.
	EXPECT_FALSE(ConfigValue::Parse("F", Visual, Error));
	EXPECT_EQ(Visual, EVornVisualMode::A);
}

// ---------------------------------------------------------------------------------------------------
// Teams
// ---------------------------------------------------------------------------------------------------

TEST(VornTypesTeam, ParseTeamIgnoresLetterCaseAndRefusesNeutro)
{
	struct FCase
	{
		const char* Text;
		EVornTeam Expected;
	};
	// The two sides are accepted under their English and Portuguese names, the neutral side under
	// its English name only, although "Neutro" is what GetTeamDisplayName shows for it. The text
	// must match in full: "Wes" is one letter short, "Westt" one too long, and the number "1" is
	// no name. None is the answer for the text "None" and for a refusal alike, so a caller cannot
	// tell the two apart.
	const FCase Cases[] = {
		{"West", EVornTeam::West}, {"west", EVornTeam::West}, {"WEST", EVornTeam::West}, {"wEsT", EVornTeam::West},
		{"Oeste", EVornTeam::West}, {"oeste", EVornTeam::West}, {"OESTE", EVornTeam::West}, {"oEsTe", EVornTeam::West},
		{"East", EVornTeam::East}, {"EAST", EVornTeam::East}, {"Leste", EVornTeam::East}, {"lEsTE", EVornTeam::East},
		{"Neutral", EVornTeam::Neutral}, {"NEUTRAL", EVornTeam::Neutral}, {"neutral", EVornTeam::Neutral},
		{"Neutro", EVornTeam::None}, {"neutro", EVornTeam::None}, {"", EVornTeam::None}, {"None", EVornTeam::None},
		{"Nenhum", EVornTeam::None}, {"1", EVornTeam::None}, {"Wes", EVornTeam::None}, {"Westt", EVornTeam::None},
		{"Oest", EVornTeam::None},
	};
	// The quotes make the empty input visible in a failure message.
	for (const FCase& C : Cases) EXPECT_EQ(VornTeamUtil::ParseTeam(C.Text), C.Expected) << '"' << C.Text << '"';
}

TEST(VornTypesTeam, ToPlayableTeamAllowsOnlyTheTwoSides)
{
	// The range has to be checked before the number is narrowed to a byte: 258 is 256 + 2, so cut
	// to eight bits first it would become 2 and pass as East. 3 is the value of Neutral, which
	// exists as a team but cannot be played.
	const std::pair<int32, EVornTeam> Numbers[] = {
		{0, EVornTeam::None}, {1, EVornTeam::West}, {2, EVornTeam::East}, {3, EVornTeam::None}, {-1, EVornTeam::None}, {258, EVornTeam::None}};
	for (const auto& [Number, Expected] : Numbers) EXPECT_EQ(VornTeamUtil::ToPlayableTeam(Number), Expected) << Number;

	EXPECT_EQ(VornTeamUtil::ToPlayableTeam(EVornTeam::West), EVornTeam::West);
	EXPECT_EQ(VornTeamUtil::ToPlayableTeam(EVornTeam::East), EVornTeam::East);
	EXPECT_EQ(VornTeamUtil::ToPlayableTeam(EVornTeam::Neutral), EVornTeam::None);
	// The overload that takes the enum must not trust its argument either: 9 is no declared team
	// and has to come back as None.
	EXPECT_EQ(VornTeamUtil::ToPlayableTeam(Bad<EVornTeam>(9)), EVornTeam::None);
}

TEST(VornTypesTeam, DisplayNamesAndTags)
{
	struct FCase
	{
		EVornTeam Team;
		const char* Display;
		const char* Tag; // "" for the empty name
	};
	// The display name is the Portuguese text for players, while the tag stays English: West shows
	// "Oeste" but is tagged "West". 4 is the first value after Neutral and 255 the largest a byte
	// can hold; both are treated like None.
	const FCase Cases[] = {
		{EVornTeam::None, "Nenhum", ""},
		{EVornTeam::West, "Oeste", "West"},
		{EVornTeam::East, "Leste", "East"},
		{EVornTeam::Neutral, "Neutro", ""},
		{Bad<EVornTeam>(4), "Nenhum", ""},
		{Bad<EVornTeam>(255), "Nenhum", ""},
	};
	for (const FCase& C : Cases)
	{
		// Converted to a number for the messages, so that a value without an enumerator can still
		// be told apart.
		const int32 V = static_cast<int32>(C.Team);
		EXPECT_EQ(VornTeamUtil::GetTeamDisplayName(C.Team), C.Display) << V;
		const FName Tag = VornTeamUtil::GetTeamTag(C.Team);
		// A name that is none has to give empty text here, not the word "None".
		EXPECT_EQ(Tag.GetPlainString(), C.Tag) << V;
		// No player start can be matched by tag for a side without a tag.
		EXPECT_EQ(Tag.IsNone(), *C.Tag == '\0') << V;
	}
	EXPECT_EQ(VornTeamUtil::GetTeamTag(EVornTeam::West), FName("West"));
}

TEST(VornTypesTeam, Colours)
{
	struct FCase
	{
		EVornTeam Team;
		// The trailing underscore keeps this colour apart from the field Team above it.
		FLinearColor Team_, Uniform, Accent;
	};
	// A value outside the enum gets the same three greys as None, so the rows for None and 7 must
	// be changed together.
	const FCase Cases[] = {
		{EVornTeam::West, {0.2f, 0.55f, 0.95f, 1}, {0.12f, 0.16f, 0.07f, 1}, {0.09f, 0.14f, 0.22f, 1}},
		{EVornTeam::East, {0.95f, 0.35f, 0.12f, 1}, {0.085f, 0.08f, 0.075f, 1}, {0.36f, 0.13f, 0.06f, 1}},
		{EVornTeam::Neutral, {0.75f, 0.7f, 0.3f, 1}, {0.28f, 0.23f, 0.14f, 1}, {0.22f, 0.2f, 0.14f, 1}},
		{EVornTeam::None, {0.5f, 0.5f, 0.5f, 1}, {0.25f, 0.25f, 0.25f, 1}, {0.2f, 0.2f, 0.2f, 1}},
		{Bad<EVornTeam>(7), {0.5f, 0.5f, 0.5f, 1}, {0.25f, 0.25f, 0.25f, 1}, {0.2f, 0.2f, 0.2f, 1}},
	};
	for (const FCase& C : Cases)
	{
		const int32 V = static_cast<int32>(C.Team);
		EXPECT_EQ(VornTeamUtil::GetTeamColor(C.Team), C.Team_) << V;
		EXPECT_EQ(VornTeamUtil::GetUniformColor(C.Team), C.Uniform) << V;
		EXPECT_EQ(VornTeamUtil::GetUniformAccentColor(C.Team), C.Accent) << V;
	}
}

// ---------------------------------------------------------------------------------------------------
// Display texts
// ---------------------------------------------------------------------------------------------------

TEST(VornTypesText, CastBlockMessagesAndNumbers)
{
	struct FCase
	{
		EVornCastBlock Reason;
		// Its meaning depends on Reason: seconds left for Cooldown, energy still missing for
		// Energy, a time in seconds for Locked. The other reasons ignore it, which is why
		// CarryingIntel is given 9 and None 5 without either number showing up in the text.
		float Number;
		const char* Expected;
	};
	// NaN compares false with everything, so a lower limit written as a plain comparison can let
	// it through. The rows using it demand the same text as for 0.
	const float NaN = std::numeric_limits<float>::quiet_NaN();
	// Cooldown rounds up, so 3.01 reads 4 while an exact 3 stays 3, and 1e12 stops at 2147483647,
	// the largest int32, because converting a larger float would be undefined. Locked rounds to
	// the nearest second before splitting into minutes: 59.6 becomes 60 and reads 1:00, never
	// 0:60, and 0.4 becomes 0 and gives the text about the match start. Minutes are not carried
	// into hours: 3725 is 62 * 60 + 5 and reads 62:05.
	const FCase Cases[] = {
		{EVornCastBlock::None, 5.f, ""},
		{EVornCastBlock::NotLearned, 3.f, "Ainda nao aprendida: Ctrl + tecla aprende"},
		{EVornCastBlock::Dead, 0.f, "Comandante morto"},
		{EVornCastBlock::Stunned, 0.f, "Atordoado"},
		{EVornCastBlock::Silenced, 0.f, "Silenciado"},
		// Remaining cooldown: rounded up, at least 1.
		{EVornCastBlock::Cooldown, 0.2f, "Em recarga: 1 s"},
		{EVornCastBlock::Cooldown, 3.01f, "Em recarga: 4 s"},
		{EVornCastBlock::Cooldown, 3.f, "Em recarga: 3 s"},
		{EVornCastBlock::Cooldown, 0.f, "Em recarga: 1 s"},
		{EVornCastBlock::Cooldown, -2.5f, "Em recarga: 1 s"},
		{EVornCastBlock::Cooldown, NaN, "Em recarga: 1 s"},
		{EVornCastBlock::Cooldown, 1e12f, "Em recarga: 2147483647 s"},
		{EVornCastBlock::NoCharges, 0.f, "Sem granadas (enchem no Hospital da base)"},
		// Missing energy: the same rounding.
		{EVornCastBlock::Energy, 0.f, "Sem energia (faltam 1)"},
		{EVornCastBlock::Energy, 12.2f, "Sem energia (faltam 13)"},
		{EVornCastBlock::Energy, 40.f, "Sem energia (faltam 40)"},
		// Unlock time: nearest second, minutes and two-digit seconds.
		{EVornCastBlock::Locked, 0.4f, "Teleporte libera quando a partida comecar"},
		{EVornCastBlock::Locked, 0.f, "Teleporte libera quando a partida comecar"},
		{EVornCastBlock::Locked, -30.f, "Teleporte libera quando a partida comecar"},
		{EVornCastBlock::Locked, NaN, "Teleporte libera quando a partida comecar"},
		{EVornCastBlock::Locked, 0.6f, "Teleporte libera aos 0:01"},
		{EVornCastBlock::Locked, 125.f, "Teleporte libera aos 2:05"},
		{EVornCastBlock::Locked, 59.6f, "Teleporte libera aos 1:00"},
		{EVornCastBlock::Locked, 600.f, "Teleporte libera aos 10:00"},
		{EVornCastBlock::Locked, 3725.f, "Teleporte libera aos 62:05"},
		{EVornCastBlock::CarryingIntel, 9.f, "Sem teleporte com a Carga de Inteligencia"},
		{EVornCastBlock::TutorialLocked, 0.f, "Disponivel mais adiante no tutorial"},
		{Bad<EVornCastBlock>(11), 5.f, ""},
		{Bad<EVornCastBlock>(255), 5.f, ""},
	};
	// The reason is printed as a number too, because the rows for 11 and 255 have no enumerator to
	// name them.
	for (const FCase& C : Cases)
		EXPECT_EQ(VornEnumText::GetCastBlockText(C.Reason, C.Number), C.Expected)
			<< EnumToString(C.Reason) << " (" << static_cast<int32>(C.Reason) << ") with " << C.Number;
}

TEST(VornTypesText, FixedTextsOfEveryValue)
{
	struct FCase
	{
		// Holds the finished text rather than the enum value, so functions with different
		// parameter types can share one table.
		FString Actual;
		const char* Expected;
	};
	using namespace VornEnumText;
	// The groups end with the first value past their enum, such as 10 after the ten order types 0
	// to 9, and expect "?". This differs from GetCastBlockText, which answers such values with
	// empty text, and from the team names, which fall back to "Nenhum". The texts are Portuguese
	// written without accents; adding one changes the bytes and fails the comparison.
	const FCase Cases[] = {
		{GetOrderTypeText(EVornOrderType::None), "Sem ordem"},
		{GetOrderTypeText(EVornOrderType::Move), "Mover (clique direito)"},
		{GetOrderTypeText(EVornOrderType::MoveNoAttack), "Mover sem atacar (M)"},
		{GetOrderTypeText(EVornOrderType::Attack), "Atacar alvo"},
		{GetOrderTypeText(EVornOrderType::AttackMove), "Attack-move (A)"},
		{GetOrderTypeText(EVornOrderType::HoldPosition), "Segurar posicao (H)"},
		{GetOrderTypeText(EVornOrderType::Stop), "Parar (S)"},
		{GetOrderTypeText(EVornOrderType::CastAbility), "Usar habilidade (QWER)"},
		{GetOrderTypeText(EVornOrderType::Dig), "Cavar trincheira (T)"},
		{GetOrderTypeText(EVornOrderType::PickUp), "Pegar Carga de Inteligencia"},
		{GetOrderTypeText(Bad<EVornOrderType>(10)), "?"},

		{GetMatchPhaseText(EVornMatchPhase::Preparation), "Preparacao"},
		{GetMatchPhaseText(EVornMatchPhase::Laning), "Inicio"},
		{GetMatchPhaseText(EVornMatchPhase::MidGame), "Meio de jogo"},
		{GetMatchPhaseText(EVornMatchPhase::LateGame), "Fim de jogo"},
		{GetMatchPhaseText(EVornMatchPhase::Ended), "Encerrada"},
		{GetMatchPhaseText(Bad<EVornMatchPhase>(5)), "?"},

		{GetCourierStateText(EVornCourierState::Idle), "Parado na base"},
		{GetCourierStateText(EVornCourierState::ToShop), "Indo a loja"},
		{GetCourierStateText(EVornCourierState::ToCommander), "Entregando"},
		{GetCourierStateText(EVornCourierState::Returning), "Voltando"},
		{GetCourierStateText(EVornCourierState::Manual), "Ordem do jogador"},
		{GetCourierStateText(Bad<EVornCourierState>(5)), "?"},

		{GetItemCategoryText(EVornItemCategory::Consumable), "Consumivel"},
		{GetItemCategoryText(EVornItemCategory::Component), "Basico (componente)"},
		{GetItemCategoryText(EVornItemCategory::Assembled), "Montado"},
		{GetItemCategoryText(EVornItemCategory::Neutral), "Neutro (jungle)"},
		{GetItemCategoryText(Bad<EVornItemCategory>(4)), "?"},

		{GetSquadModeText(EVornSquadMode::Escort), "Escolta"},
		{GetSquadModeText(EVornSquadMode::Free), "Livre"},
		{GetSquadModeText(EVornSquadMode::Defensive), "Defensivo"},
		{GetSquadModeText(Bad<EVornSquadMode>(3)), "?"},

		{GetRuneTypeText(EVornRuneType::DoubleDamage), "Dano dobrado"},
		{GetRuneTypeText(EVornRuneType::Haste), "Velocidade"},
		{GetRuneTypeText(EVornRuneType::Regeneration), "Regeneracao"},
		{GetRuneTypeText(EVornRuneType::Shield), "Escudo"},
		{GetRuneTypeText(EVornRuneType::Camouflage), "Camuflagem"},
		{GetRuneTypeText(EVornRuneType::Bounty), "Ouro (bounty)"},
		{GetRuneTypeText(Bad<EVornRuneType>(6)), "?"},
		{GetRuneTypeText(Bad<EVornRuneType>(255)), "?"},
	};
	for (const FCase& C : Cases) EXPECT_EQ(C.Actual, C.Expected);
}

TEST(VornTypesText, RuneColours)
{
	// White is the answer for an unknown rune and is not the colour of a declared one, so the
	// fallback can be recognised on screen.
	const std::pair<EVornRuneType, FLinearColor> Cases[] = {
		{EVornRuneType::DoubleDamage, {1.f, 0.15f, 0.1f, 1.f}},
		{EVornRuneType::Haste, {1.f, 0.6f, 0.1f, 1.f}},
		{EVornRuneType::Regeneration, {0.2f, 1.f, 0.3f, 1.f}},
		{EVornRuneType::Shield, {0.3f, 0.5f, 1.f, 1.f}},
		{EVornRuneType::Camouflage, {0.7f, 0.3f, 1.f, 1.f}},
		{EVornRuneType::Bounty, {1.f, 0.85f, 0.2f, 1.f}},
		{Bad<EVornRuneType>(6), {1.f, 1.f, 1.f, 1.f}},
	};
	for (const auto& [Rune, Colour] : Cases) EXPECT_EQ(VornEnumText::GetRuneTypeColor(Rune), Colour) << static_cast<int32>(Rune);
}

TEST(VornTypesVisualMode, ModeFlags)
{
	struct FCase
	{
		EVornVisualMode Mode;
		bool bToon, bInk, bTeam, bFlat;
	};
	// B turns on the toon look and flat blast marks, C adds the ink outline to that, and D adds
	// the team outline. E is A with the team outline alone. In these rows the toon look and the
	// flat marks go on and off together. An unknown mode behaves like A, with all four flags off.
	const FCase Cases[] = {
		{EVornVisualMode::A, false, false, false, false},
		{EVornVisualMode::B, true, false, false, true},
		{EVornVisualMode::C, true, true, false, true},
		{EVornVisualMode::D, true, true, true, true},
		{EVornVisualMode::E, false, false, true, false},
		{Bad<EVornVisualMode>(5), false, false, false, false},
		{Bad<EVornVisualMode>(200), false, false, false, false},
	};
	for (const FCase& C : Cases)
	{
		const FVornVisualModeFlags F = VornVisualMode::GetModeFlags(C.Mode);
		const int32 V = static_cast<int32>(C.Mode);
		EXPECT_EQ(F.bToonLook, C.bToon) << V;
		EXPECT_EQ(F.bInkOutline, C.bInk) << V;
		EXPECT_EQ(F.bTeamOutline, C.bTeam) << V;
		EXPECT_EQ(F.bFlatBlastMarks, C.bFlat) << V;
	}
}

// ---------------------------------------------------------------------------------------------------
// Record defaults
// ---------------------------------------------------------------------------------------------------

TEST(VornTypesRecords, OrderDamageBlowAndTelegraphDefaults)
{
	// A const object without an initialiser compiles only if its type has a constructor of its own
	// or a default for its fields, so the declaration itself guards against a field left
	// uninitialised.
	const FVornOrder Order;
	EXPECT_EQ(Order.Type, EVornOrderType::None);
	// Indexes count from 0, so the value for "no ability" has to be negative; a default of 0 would
	// point at the first one.
	EXPECT_EQ(Order.AbilityIndex, -1);
	EXPECT_TRUE(Order.TargetLocation.IsZero());
	EXPECT_TRUE(Order.TargetLocationEnd.IsZero());

	const FVornDamageInfo Damage;
	EXPECT_EQ(Damage.Amount, 0.f);
	EXPECT_EQ(Damage.Type, EVornDamageType::Bullet);
	EXPECT_TRUE(Damage.Label.IsNone());
	EXPECT_FALSE(Damage.bCritical);
	EXPECT_FALSE(Damage.bPrecise);
	EXPECT_EQ(Damage.SourceSlot, -1);
	EXPECT_TRUE(Damage.Origin.IsZero()); // receivers read zero as "use the source's position"
	EXPECT_EQ(Damage.Hint, EVornHitHint::None);
	EXPECT_EQ(Damage.AreaRadius, 0.f);

	const FVornDeathBlow Blow;
	EXPECT_TRUE(Blow.Origin.IsZero());
	EXPECT_EQ(Blow.Hint, EVornHitHint::None);
	EXPECT_EQ(Blow.Type, EVornDamageType::Bullet);
	EXPECT_EQ(Blow.NearCenter, 0);
	EXPECT_EQ(Blow.SourceSlot, -1);
	EXPECT_FALSE(Blow.bByCommander);
	EXPECT_FALSE(Blow.bValid);
	// The slot field holds -1 to 127 and no more.
	static_assert(std::numeric_limits<decltype(Blow.SourceSlot)>::max() == 127);
	// The two limits together pin a signed byte. An unsigned one would reach 255 and could not
	// hold the -1 that a blow without a slot carries, and a wider type would exceed 127.
	static_assert(std::numeric_limits<decltype(Blow.SourceSlot)>::min() < 0);

	const FVornTelegraph Telegraph;
	EXPECT_EQ(Telegraph.Shape, 0);
	EXPECT_EQ(Telegraph.AbilityIndex, -1);
	// The field has its own quantized type, so it is viewed as a plain FVector for the comparison.
	// Unlike the positions below it defaults to a unit vector, not to zero, and so is a usable
	// direction from the start.
	EXPECT_EQ(static_cast<const FVector&>(Telegraph.Direction), FVector(1, 0, 0));
	EXPECT_TRUE(Telegraph.Origin.IsZero());
	EXPECT_TRUE(Telegraph.Center.IsZero());
	EXPECT_EQ(Telegraph.Duration, 0.f);
}

TEST(VornTypesRecords, RecapStatsAndSettingsRecordDefaults)
{
	const FVornDeathRecap Recap;
	EXPECT_EQ(Recap.StartHealthFraction, 1.f);
	EXPECT_EQ(Recap.FightSeconds, 0.f);
	EXPECT_EQ(Recap.EnemyCommanders, 0);
	EXPECT_TRUE(Recap.KillerName.empty());
	EXPECT_TRUE(Recap.Lines.empty());
	const FVornDeathRecapLine Line;
	EXPECT_TRUE(Line.Source.empty() && Line.Detail.empty());
	EXPECT_EQ(Line.Damage, 0.f);
	EXPECT_FALSE(Line.bCommander);

	const FVornUnitStats S;
	// Exact comparison of floats works in these tests because the defaults are plain literals:
	// 1.7f stored and read back is the same 1.7f, with no arithmetic in between.
	EXPECT_EQ(S.MaxHealth, 550.f);
	EXPECT_EQ(S.BaseAttackTime, 1.7f);
	EXPECT_EQ(S.AttackPoint, 0.4f);
	EXPECT_EQ(S.AttackSpeed, 100.f);
	EXPECT_EQ(S.Weapon, EVornWeapon::Rifle);
	EXPECT_EQ(S.AttackDamageType, EVornDamageType::Bullet);
	EXPECT_EQ(S.PrecisionShots, 0);
	EXPECT_EQ(S.PrecisionMultiplier, 1.5f);
	EXPECT_EQ(S.TurnRate, 540.f);
	EXPECT_EQ(S.VisionRadiusNight, 800.f);
	EXPECT_EQ(S.GoldBounty, 40);
	EXPECT_EQ(S.ArmorPerLevel, 0.25f);
	int32 FieldCount = 0;
	// The visitor is called once per configurable field, whatever its type, and here only counts.
	// The visit runs on a temporary copy, so S can stay const.
	FVornUnitStats(S).VisitConfigFields([&](const char*, auto&) { ++FieldCount; });
	// A field added to the visit or dropped from it changes this count, so the number has to be
	// updated on purpose along with the record.
	EXPECT_EQ(FieldCount, 31);

	const FVornBlastMarkStyle Mark;
	EXPECT_EQ(Mark.LifeSeconds, 20.f);
	EXPECT_EQ(Mark.RadiusScale, 0.6f);
	EXPECT_EQ(Mark.MinRadius, 60.f);
	EXPECT_EQ(Mark.MaxRadius, 300.f);
	EXPECT_TRUE(Mark.Material.IsNull());
	EXPECT_TRUE(Mark.FlatMaterial.IsNull());

	const FVornBenchCamera Camera;
	EXPECT_TRUE(Camera.Name.IsNone());
	EXPECT_TRUE(Camera.LookAt.IsZero());
	EXPECT_EQ(Camera.Arm, 2600.f);
	EXPECT_EQ(Camera.Pitch, -40.f);
	EXPECT_EQ(Camera.Yaw, 0.f);
	EXPECT_EQ(Camera.Fov, 45.f);
}

TEST(VornTypesRecords, LookRecordDefaults)
{
	const FVornUnitVisuals V;
	EXPECT_EQ(V.WeaponSocket, FName("gun_rSocket"));
	EXPECT_EQ(V.MeshOffset, FVector(0, 0, -90));
	EXPECT_EQ(V.MeshRotation, FRotator(0, -90, 0));
	EXPECT_EQ(V.MeshScale, 1.f);
	EXPECT_TRUE(V.bRagdollOnDeath);
	EXPECT_FALSE(V.bDeathAnimLying);
	EXPECT_EQ(V.WalkAnimSpeed, 215.f);
	EXPECT_EQ(V.RunAnimSpeed, 500.f);
	EXPECT_EQ(V.StaticModelScale, FVector(1, 1, 1));
	EXPECT_TRUE(V.bStaticModelAtFeet);
	EXPECT_FALSE(V.bExplodeOnDeath);
	EXPECT_TRUE(V.WeaponOffset.Equals(FTransform::Identity));
	EXPECT_TRUE(V.BodyMesh.IsNull());
	EXPECT_TRUE(V.Attachments.empty() && V.RandomParts.empty() && V.DeathFrontVariants.empty());

	const FVornCommanderLook& Look = V.CommanderLook;
	// The commander's look has a socket default of its own, different from the "gun_rSocket" of
	// the unit record that contains it.
	EXPECT_EQ(Look.WeaponSocket, FName("hand_r"));
	EXPECT_FALSE(Look.bSupportHandIK);
	EXPECT_EQ(Look.SupportHandCurl, 0.f);
	EXPECT_TRUE(Look.SupportHandGrip.Equals(FTransform::Identity));
	EXPECT_TRUE(Look.West.BodyMesh.IsNull() && Look.East.Parts.empty());

	EXPECT_EQ(FVornPartChoice().Chance, 1.f);
	// Off by default, which is why the archive test below sets it to true: a flag lost on the way
	// would read back as false.
	EXPECT_FALSE(FVornOutfitPart().bCastShadow);
	EXPECT_TRUE(FVornOutfitMaterial().Slot.IsNone());
}

// ---------------------------------------------------------------------------------------------------
// Configuration and archive forms
// ---------------------------------------------------------------------------------------------------

TEST(VornTypesRecords, SettingsRecordsReadFromConfigurationByFieldName)
{
	FVornBlastMarkStyle Mark;
	FString Error;
	// The two material paths are written differently, one in quotes and one bare, and both forms
	// must be accepted. The text is a single value: the compiler joins the two adjacent string
	// literals. ASSERT stops the test here on failure, since the checks below would only compare
	// defaults.
	ASSERT_TRUE(ConfigValue::Parse(
		"(LifeSeconds=40,RadiusScale=1,MinRadius=200,MaxRadius=420,Material=\"/Game/FX/Marcas/MI_Marca_Bomba.MI_Marca_Bomba\","
		"FlatMaterial=/Game/FX/Marcas/MI_Marca_Bomba_Chapada.MI_Marca_Bomba_Chapada)",
		Mark, Error))
		<< Error;
	// The four numbers differ from the record's defaults of 20, 0.6, 60 and 300, so a field that
	// was skipped would be noticed.
	EXPECT_EQ(Mark.LifeSeconds, 40.f);
	EXPECT_EQ(Mark.RadiusScale, 1.f);
	EXPECT_EQ(Mark.MinRadius, 200.f);
	EXPECT_EQ(Mark.MaxRadius, 420.f);
	EXPECT_EQ(Mark.Material.ToString(), "/Game/FX/Marcas/MI_Marca_Bomba.MI_Marca_Bomba");
	EXPECT_EQ(Mark.FlatMaterial.ToString(), "/Game/FX/Marcas/MI_Marca_Bomba_Chapada.MI_Marca_Bomba_Chapada");

	FVornBenchCamera Camera;
	// LookAt has parentheses of its own, so the commas between X, Y and Z must not end the field
	// in the outer list.
	ASSERT_TRUE(ConfigValue::Parse("(Name=riacho_oasis,LookAt=(X=-3182,Y=3182,Z=120),Arm=1800,Pitch=-35)", Camera, Error)) << Error;
	EXPECT_EQ(Camera.Name, FName("riacho_oasis"));
	EXPECT_EQ(Camera.LookAt, FVector(-3182, 3182, 120));
	EXPECT_EQ(Camera.Arm, 1800.f);
	EXPECT_EQ(Camera.Pitch, -35.f);
	EXPECT_EQ(Camera.Fov, 45.f); // fields not named keep their values

	// The written form reads back to the same record.
	FVornBenchCamera Again;
	// Again starts from the defaults, with an Arm of 2600, so it can only reach 1800 through the
	// written text.
	ASSERT_TRUE(ConfigValue::Parse(ConfigValue::ToString(Camera), Again, Error)) << Error;
	EXPECT_EQ(Again.Name, Camera.Name);
	EXPECT_EQ(Again.LookAt, Camera.LookAt);
	EXPECT_EQ(Again.Arm, Camera.Arm);

	// Departs from the record in two ways, the letter case of Lifeseconds and the name Colour,
	// which is not among the fields read above. The parse has to report failure; what it leaves in
	// Mark is not checked.
	EXPECT_FALSE(ConfigValue::Parse("(Lifeseconds=3,Colour=1)", Mark, Error));
}

TEST(VornTypesRecords, ArchiveRoundTrips)
{
	// The fields are filled with values other than their defaults, because the records they are
	// read into start from those defaults and a lost field would otherwise go unseen.
	FVornDeathRecap Recap;
	Recap.KillerName = "Sgt. Brasa";
	Recap.FightSeconds = 6.5f;
	Recap.StartHealthFraction = 0.75f;
	Recap.EnemyCommanders = 2;
	// The braces fill Source, Detail, Damage and bCommander in that order. The two lines differ in
	// all four, so swapped or repeated lines show up.
	Recap.Lines.push_back({"Brasa", "Granada", 310.f, true});
	Recap.Lines.push_back({"Torre", "Tiro", 45.5f, false});

	FVornUnitVisuals Visuals;
	Visuals.BodyMesh = TSoftObjectPtr<USkeletalMesh>("/Game/Units/SK_Soldado.SK_Soldado");
	Visuals.Attachments.emplace_back("/Game/Units/SK_Capacete.SK_Capacete");
	// From the inside out: one mesh in a part set, that set as the only option, then the 0.4
	// chance of the choice.
	Visuals.RandomParts.push_back({{FVornPartSet{{TSoftObjectPtr<USkeletalMesh>("/Game/Units/SK_Mochila.SK_Mochila")}}}, 0.4f});
	Visuals.MeshScale = 1.2f;
	Visuals.bRagdollOnDeath = false;
	Visuals.CommanderLook.AnimFolder = "/Game/Anim/Assalto";
	// Mesh first, then a single material entry with the slot "Tecido" and an empty material, then
	// the shadow flag.
	Visuals.CommanderLook.East.Parts.push_back({TSoftObjectPtr<USkeletalMesh>("/Game/Units/SK_Colete.SK_Colete"), {{FName("Tecido"), {}}}, true});

	FVornBlastMarkStyle Mark;
	Mark.Material = FSoftObjectPath("/Game/FX/Marcas/MI_Marca_Mina.MI_Marca_Mina");

	FVornUnitStats Stats;
	Stats.PrecisionShots = 4;
	Stats.Weapon = EVornWeapon::Sniper;

	TArray<uint8> Bytes;
	FMemoryWriter Writer(Bytes);
	// The four records share one buffer, so the reader has to take them out in this same order.
	Writer << Recap << Visuals << Mark << Stats;

	FVornDeathRecap RecapIn;
	FVornUnitVisuals VisualsIn;
	FVornBlastMarkStyle MarkIn;
	FVornUnitStats StatsIn;
	FMemoryReader Reader(Bytes);
	Reader << RecapIn << VisualsIn << MarkIn << StatsIn;
	ASSERT_FALSE(Reader.IsError());
	// Reading must use up the buffer exactly. A field that is written but not read would leave
	// bytes over or shift whatever follows it.
	EXPECT_TRUE(Reader.AtEnd());

	EXPECT_EQ(RecapIn.KillerName, "Sgt. Brasa");
	EXPECT_EQ(RecapIn.StartHealthFraction, 0.75f);
	EXPECT_EQ(RecapIn.EnemyCommanders, 2);
	// Fatal, because the checks below index into the array and would read past its end if lines
	// were lost.
	ASSERT_EQ(RecapIn.Lines.size(), 2u);
	EXPECT_EQ(RecapIn.Lines[1].Detail, "Tiro");
	EXPECT_EQ(RecapIn.Lines[1].Damage, 45.5f);
	EXPECT_TRUE(RecapIn.Lines[0].bCommander);

	EXPECT_EQ(VisualsIn.BodyMesh.ToString(), "/Game/Units/SK_Soldado.SK_Soldado");
	ASSERT_EQ(VisualsIn.Attachments.size(), 1u);
	EXPECT_EQ(VisualsIn.Attachments[0].ToString(), "/Game/Units/SK_Capacete.SK_Capacete");
	ASSERT_EQ(VisualsIn.RandomParts.size(), 1u);
	EXPECT_EQ(VisualsIn.RandomParts[0].Chance, 0.4f);
	// Uses at(), which throws on a bad index, so a lost option or part fails the test instead of
	// reading stray memory.
	EXPECT_EQ(VisualsIn.RandomParts[0].Options.at(0).Parts.at(0).ToString(), "/Game/Units/SK_Mochila.SK_Mochila");
	EXPECT_EQ(VisualsIn.MeshScale, 1.2f);
	EXPECT_FALSE(VisualsIn.bRagdollOnDeath);
	// Not changed before writing: fields left at their default have to come back intact as well.
	EXPECT_EQ(VisualsIn.WeaponSocket, FName("gun_rSocket"));
	EXPECT_EQ(VisualsIn.CommanderLook.AnimFolder, "/Game/Anim/Assalto");
	ASSERT_EQ(VisualsIn.CommanderLook.East.Parts.size(), 1u);
	EXPECT_TRUE(VisualsIn.CommanderLook.East.Parts[0].bCastShadow);
	EXPECT_EQ(VisualsIn.CommanderLook.East.Parts[0].Materials.at(0).Slot, FName("Tecido"));
	// An empty reference must stay empty after the trip, next to a slot name that is filled.
	EXPECT_TRUE(VisualsIn.CommanderLook.East.Parts[0].Materials.at(0).Material.IsNull());

	EXPECT_EQ(MarkIn.Material.ToString(), "/Game/FX/Marcas/MI_Marca_Mina.MI_Marca_Mina");
	EXPECT_TRUE(MarkIn.FlatMaterial.IsNull());
	EXPECT_EQ(StatsIn.PrecisionShots, 4);
	EXPECT_EQ(StatsIn.Weapon, EVornWeapon::Sniper);
	EXPECT_EQ(StatsIn.ArmorPerLevel, 0.25f);

	// A cut-off buffer fails instead of reading past its end.
	FVornDeathRecap Truncated;
	// The killer's name alone has ten characters, so ten bytes cannot hold the whole recap
	// wherever the cut falls.
	FMemoryReader Short(Bytes.data(), 10);
	Short << Truncated;
	EXPECT_TRUE(Short.IsError());
}

TEST(VornTypesRecords, QuantizedVectorsTravelAsWholeUnitsAndCompactNormals)
{
	// Chosen for rounding: 10.4 goes down, -20.6 goes away from zero to -21, and 0.5 is an exact
	// half.
	FVector_NetQuantize Position(10.4, -20.6, 0.5);
	FVector_NetQuantizeNormal Direction(FVector(1, 1, 0).GetSafeNormal());
	// Far outside the range of a 32-bit integer, where a plain conversion would be undefined.
	FVector_NetQuantize Huge(1e300, -1e300, 0);

	TArray<uint8> Bytes;
	FMemoryWriter Writer(Bytes);
	Writer << Position << Direction << Huge;
	// A position takes 12 bytes, four per component, and a normal 6, two per component. A change
	// of these sizes changes the format of the data, so it has to fail here.
	EXPECT_EQ(Bytes.size(), 12u + 6u + 12u);

	FVector_NetQuantize PositionIn, HugeIn;
	FVector_NetQuantizeNormal DirectionIn;
	FMemoryReader Reader(Bytes);
	Reader << PositionIn << DirectionIn << HugeIn;
	ASSERT_FALSE(Reader.IsError());
	// The half must give 1; rounding halves to the nearest even number would give 0.
	EXPECT_EQ(static_cast<const FVector&>(PositionIn), FVector(10, -21, 1));
	// The normal loses precision on the way, so it is compared with a tolerance. With 16 bits over
	// the range -1 to 1 a step is about 0.00003, well below the 0.0001 allowed.
	EXPECT_TRUE(DirectionIn.Equals(Direction, 1e-4));
	// Values out of range stop at the nearest limit and keep their sign instead of wrapping. The
	// limits are not symmetric: the lowest int32 is one further from zero than the highest.
	EXPECT_EQ(HugeIn.X, 2147483647.0);
	EXPECT_EQ(HugeIn.Y, -2147483648.0);

	// The default telegraph facing survives the trip exactly.
	FVornTelegraph Telegraph;
	TArray<uint8> TelegraphBytes;
	FMemoryWriter TelegraphWriter(TelegraphBytes);
	TelegraphWriter << Telegraph.Direction;
	// Starts at zero, so the comparison below passes only if the direction really was read.
	FVector_NetQuantizeNormal Facing(0, 0, 0);
	FMemoryReader TelegraphReader(TelegraphBytes);
	TelegraphReader << Facing;
	// Compared without a tolerance, unlike the slanted normal above: the encoding has to bring
	// back exactly 1 and 0, so a component of 1 must not return as slightly less.
	EXPECT_EQ(static_cast<const FVector&>(Facing), FVector(1, 0, 0));
}
