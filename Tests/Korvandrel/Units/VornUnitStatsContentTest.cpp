// Unit stats set by a map or a data file: values that make no sense for a unit (a negative MaxHealth, so
// nobody ever dies; negative attack damage, so every hit heals) are warned about and the class's own
// value stays, while every sensible value of the same record is taken.
#include "Korvandrel/VornTestWorld.h"

#include "Engine/Assets/JsonText.h"
#include "Korvandrel/Units/VornUnitBase.h"

#include <nlohmann/json.hpp>

using VornUnitStatsContent = FVornTestWorld;

TEST_F(VornUnitStatsContent, ValuesThatMakeNoSenseAreWarnedAboutAndTheDefaultStays)
{
	struct FCase
	{
		const char* Stats;        // the "Stats" entry of a placed unit's Properties
		const char* Problem;      // part of the one problem; null: none
		float MaxHealth, AttackDamage, Armor;
	};
	const FVornUnitStats Defaults;
	const FCase Cases[] = {
		{R"({"MaxHealth": 400, "AttackDamage": 40, "Armor": -3})", nullptr, 400.f, 40.f, -3.f},
		{R"({"MaxHealth": -5, "AttackDamage": 40})", "'Stats.MaxHealth' is -5, outside 1..", Defaults.MaxHealth, 40.f, Defaults.Armor},
		{R"({"MaxHealth": 0})", "'Stats.MaxHealth' is 0, outside 1..", Defaults.MaxHealth, Defaults.AttackDamage, Defaults.Armor},
		{R"({"AttackDamage": -40, "Armor": 5})", "'Stats.AttackDamage' is -40, outside 0..", Defaults.MaxHealth, Defaults.AttackDamage, 5.f},
		{R"({"AttackDamage": 1e30})", "'Stats.AttackDamage' is 1", Defaults.MaxHealth, Defaults.AttackDamage, Defaults.Armor},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Stats);
		AVornUnitBase* Unit = SpawnUnit(EVornTeam::West, EVornUnitKind::LaneCreep);
		ASSERT_TRUE(Unit);
		Unit->Stats = FVornUnitStats();
		TArray<FString> Problems;
		const nlohmann::json Properties = {{"Stats", nlohmann::json::parse(Case.Stats)}};
		EXPECT_EQ(JsonText::SetObjectFields(Unit, Properties, Problems), Case.Problem ? 1 : 0);
		ASSERT_EQ(Problems.size(), Case.Problem ? 1u : 0u);
		if (Case.Problem)
		{
			EXPECT_NE(Problems[0].find(Case.Problem), FString::npos) << Problems[0];
			EXPECT_NE(Problems[0].find("it keeps"), FString::npos) << Problems[0];
		}
		EXPECT_EQ(Unit->Stats.MaxHealth, Case.MaxHealth);
		EXPECT_EQ(Unit->Stats.AttackDamage, Case.AttackDamage);
		EXPECT_EQ(Unit->Stats.Armor, Case.Armor);
	}
}
