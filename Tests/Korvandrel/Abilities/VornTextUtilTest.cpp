// The number formats of tooltips and the ability kind line.
#include <gtest/gtest.h>

#include "Korvandrel/Abilities/VornTextUtil.h"
#include "Korvandrel/VornGameplayTags.h"
#include "VornAbilityUnitWorld.h"

// Pins the exact text that players read: numbers with a decimal comma, per-level values joined by
// slashes, and the line that names an ability's kind. Each test walks a table of inputs and
// expected strings. The first two call the format functions directly; the last sets flags on an
// ability object and reads the line back through GetKindText.
TEST(VornTextUtil, NumbersUseADecimalCommaAndTheFewestDecimals)
{
	// At most two decimals survive, then trailing zeros go, with the comma if nothing follows it:
	// 2.999 rounds to 3,00 and reads 3. Zeros before the comma stay, as in 1200.
	const std::pair<double, const char*> Cases[] = {
		{12.0, "12"}, {12.004, "12"}, {0.5, "0,5"}, {0.25, "0,25"}, {1.333, "1,33"}, {-0.75, "-0,75"},
		{2.999, "3"}, {2.95, "2,95"}, {2.9501, "2,95"}, {1200.0, "1200"}, {0.1, "0,1"}, {19.99, "19,99"},
	};
	for (const auto& [Value, Text] : Cases) EXPECT_EQ(VornTextUtil::FormatNumber(Value), Text) << Value;
}

TEST(VornTextUtil, LevelValuesJoinWithASlashUnlessAllEqual)
{
	struct FCase
	{
		TArray<float> Values;
		int32 Precision;
		const char* Text;
	};
	// Precision -1 gives each value its own fewest decimals; a fixed precision keeps trailing
	// zeros, so 0.75 and 1 at one decimal read 0,8 and 1,0. An empty list reads 0.
	const FCase Cases[] = {
		{{}, -1, "0"},
		{{12.f, 12.f, 12.f, 12.f}, -1, "12"},
		{{0.5f, 0.75f, 1.f}, -1, "0,5/0,75/1"},
		{{0.5f, 0.75f, 1.f}, 1, "0,5/0,8/1,0"},
		{{90.f, 100.f, 110.f, 120.f}, -1, "90/100/110/120"},
		{{3.f, 3.f}, 2, "3,00"},
	};
	for (const FCase& C : Cases) EXPECT_EQ(VornTextUtil::FormatLevelValues(C.Values, C.Precision), C.Text) << C.Text;
}

TEST(VornTextUtil, TheKindLineComesFromTheFlags)
{
	struct FCase
	{
		const char* Name;
		std::function<void(UVornGameplayAbility&)> Setup;
		const char* Text;
	};
	const FCase Cases[] = {
		{"passive wins over toggle", [](UVornGameplayAbility& A) { A.bPassive = A.bToggle = true; }, "Passiva (sempre ligada)"},
		{"toggle", [](UVornGameplayAbility& A) { A.bToggle = true; }, "Alternancia: aperte para trocar"},
		{"instant no-target", [](UVornGameplayAbility& A) { A.Targeting = EVornTargeting::NoTarget; A.CastPoint = 0.f; }, "Ativa - sem alvo, na hora"},
		{"no-target that stops its caster",
			[](UVornGameplayAbility& A) { A.Targeting = EVornTargeting::NoTarget; A.CastPoint = 0.f; A.bStopsCaster = true; }, "Ativa - sem alvo"},
		{"no-target with a wind-up", [](UVornGameplayAbility& A) { A.Targeting = EVornTargeting::NoTarget; A.CastPoint = 0.4f; }, "Ativa - sem alvo"},
		{"ground point", [](UVornGameplayAbility& A) { A.Targeting = EVornTargeting::Point; }, "Ativa - ponto no chao"},
		{"directional point", [](UVornGameplayAbility& A) { A.bDirectional = true; }, "Ativa - direcao (o clique escolhe para onde)"},
		{"unit", [](UVornGameplayAbility& A) { A.Targeting = EVornTargeting::Unit; }, "Ativa - clique numa unidade"},
		{"line", [](UVornGameplayAbility& A) { A.Targeting = EVornTargeting::Line; }, "Ativa - direcao (o clique escolhe para onde)"},
		{"innate channelled point",
			[](UVornGameplayAbility& A) { A.bInnate = true; A.AbilityTags.AddTag(TAG_Ability_Channeled); }, "Inata - ponto no chao, canalizada"},
	};
	for (const FCase& C : Cases)
	{
		// A new object for each row, so that no flag carries over. The innate row sets no
		// Targeting and relies on the class starting out as Point.
		UGA_VornTestCommit* Ability = NewObject<UGA_VornTestCommit>();
		C.Setup(*Ability);
		EXPECT_EQ(Ability->GetKindText(), C.Text) << C.Name;
		Ability->MarkAsGarbage();
	}
}
