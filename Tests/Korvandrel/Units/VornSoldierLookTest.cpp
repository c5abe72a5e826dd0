// The pack soldier's look record: what the builders put in it, the four uniforms, and the seeded draws of
// scale and random gear that every machine repeats from the same VisualSeed.
#include <gtest/gtest.h>

#include "Korvandrel/Units/VornBunkerGunner.h"
#include "Korvandrel/Units/VornLaneCreep.h"
#include "Korvandrel/Units/VornSoldierLook.h"
#include "Korvandrel/Units/VornSquadSoldier.h"

#include <set>

namespace
{
	// Keeps the last part of a path: "/Game/US_Soldier/SkeletalMesh/SK_Helmet.SK_Helmet" gives
	// "SK_Helmet".
	FString Asset(const FSoftObjectPath& Path) { return Path.GetAssetName(); }

	// Keeps order and duplicates, so two results are equal only when the same parts come in the
	// same order.
	TArray<FString> Assets(const TArray<FSoftObjectPath>& Paths)
	{
		TArray<FString> Names;
		for (const FSoftObjectPath& Path : Paths) Names.push_back(Path.GetAssetName());
		return Names;
	}

	// Reads the class default object, so no world or spawned unit is needed. The cast is
	// unchecked: Class must derive from AVornUnitBase.
	const FVornUnitVisuals& DefaultsOf(UClass* Class) { return static_cast<const AVornUnitBase*>(Class->GetDefaultObject())->Visuals; }
}

TEST(VornSoldierLook, TheBuilderFillsThePackSoldier)
{
	FVornUnitVisuals V;
	// An attachment present beforehand shows that the builder replaces the list: the two gear
	// names must give a size of 2, not 3.
	V.Attachments.push_back(TSoftObjectPtr<USkeletalMesh>(VornUnitUtil::SoldierMeshPath("SK_Old")));
	VornUnitUtil::MakeSoldierVisuals(V, {"SK_Helmet", "SK_Belt"}, 0.9f);
	EXPECT_EQ(V.BodyMesh.ToString(), "/Game/US_Soldier/SkeletalMesh/SK_US_Soldier_Base.SK_US_Soldier_Base");
	EXPECT_EQ(V.WeaponMesh.ToString(), "/Game/US_Soldier/StaticMesh/SM_Riffle.SM_Riffle");
	EXPECT_EQ(V.WeaponSocket, FName("gun_rSocket"));
	EXPECT_EQ(V.IdleAnim.ToString(), "/Game/US_Soldier/Animation/MM_Idle_Retargeted.MM_Idle_Retargeted");
	// Each side of a hit falls the other way.
	EXPECT_EQ(Asset(V.DeathFrontAnim.ToSoftObjectPath()), "MM_Fall_Back");
	EXPECT_EQ(Asset(V.DeathBackAnim.ToSoftObjectPath()), "MM_Fall_Front");
	EXPECT_EQ(Asset(V.DeathLeftAnim.ToSoftObjectPath()), "MM_Fall_Right");
	EXPECT_EQ(Asset(V.DeathRightAnim.ToSoftObjectPath()), "MM_Fall_Left");
	ASSERT_EQ(V.DeathFrontVariants.size(), 2u);
	EXPECT_EQ(Asset(V.DeathFrontVariants[1].ToSoftObjectPath()), "MM_Fall_Back3");
	EXPECT_TRUE(V.bDeathAnimLying);
	EXPECT_TRUE(V.bTeamUniform);
	EXPECT_FLOAT_EQ(V.MeshScale, 0.9f);
	EXPECT_EQ(V.MeshOffset, FVector(0, 0, -90));
	EXPECT_DOUBLE_EQ(V.MeshRotation.Yaw, -90.0);
	ASSERT_EQ(V.Attachments.size(), 2u) << "the gear replaces what was there";
	EXPECT_EQ(V.Attachments[0].ToString(), "/Game/US_Soldier/SkeletalMesh/SK_Helmet.SK_Helmet");
	EXPECT_EQ(Asset(V.Attachments[1].ToSoftObjectPath()), "SK_Belt");
	EXPECT_EQ(V.UniformMaterials.size(), 7u);
	EXPECT_EQ(V.AccentMaterials.front(), FName("M_Backpack"));

	// The first argument is the chance, the second a list of options, and each option is a set of
	// parts worn together. The second option here therefore holds two parts.
	V.SetRandomParts({VornUnitUtil::MakePartChoice(0.5f, {{"SK_Glass"}, {"SK_Helmet", "SK_Glass"}})});
	EXPECT_TRUE(V.bRandomLook);
	// SetRandomParts does more than store the choices: it also turns the random look on and sets
	// the scale variance.
	EXPECT_FLOAT_EQ(V.ScaleVariance, 0.04f);
	ASSERT_EQ(V.RandomParts.size(), 1u);
	EXPECT_FLOAT_EQ(V.RandomParts[0].Chance, 0.5f);
	ASSERT_EQ(V.RandomParts[0].Options.size(), 2u);
	EXPECT_EQ(V.RandomParts[0].Options[1].Parts.size(), 2u);
}

TEST(VornSoldierLook, UnitsWearThePackSoldier)
{
	// Expected defaults per class. The bunker gunner is the exception: it carries no weapon mesh
	// and has neither random gear nor scale variance.
	struct Case
	{
		UClass* Class;
		TArray<const char*> Gear;
		bool bWeapon;
		bool bRandom;
	} Cases[] = {
		{AVornSquadSoldier::StaticClass(), {"SK_Helmet", "SK_Chest_Pouches", "SK_Belt"}, true, true},
		{AVornBunkerGunner::StaticClass(), {"SK_Helmet", "SK_Glass", "SK_Chest_Pouches", "SK_Belt"}, false, false},
		{AVornLaneCreep::StaticClass(), {"SK_Belt"}, true, true},
	};
	for (const Case& C : Cases)
	{
		SCOPED_TRACE(C.Class->GetName());
		const FVornUnitVisuals& V = DefaultsOf(C.Class);
		EXPECT_EQ(Asset(V.BodyMesh.ToSoftObjectPath()), "SK_US_Soldier_Base");
		EXPECT_EQ(!V.WeaponMesh.IsNull(), C.bWeapon);
		EXPECT_EQ(V.bRandomLook, C.bRandom);
		EXPECT_FLOAT_EQ(V.ScaleVariance, C.bRandom ? 0.04f : 0.f);
		// Must stop the test on a mismatch, because the loop below indexes Attachments by the size
		// of Gear.
		ASSERT_EQ(V.Attachments.size(), C.Gear.size());
		for (size_t Index = 0; Index < C.Gear.size(); ++Index) EXPECT_EQ(Asset(V.Attachments[Index].ToSoftObjectPath()), C.Gear[Index]);
	}
}

TEST(VornSoldierLook, UniformIndicesClampToTheFourUniforms)
{
	// Indices outside 0 to 3 take the nearest end: -3 gives the same list as 0, and 9 the same as
	// 3.
	const struct
	{
		int32 Index;
		const char* Name;
		bool bKeep;
		size_t Parts;
	} Cases[] = {{-3, "deserto", true, 12}, {0, "deserto", true, 12}, {1, "woodland", true, 10}, {2, "urbano", true, 10},
		{3, "petroleo", false, 8}, {9, "petroleo", false, 8}};
	for (const auto& C : Cases)
	{
		const FVornUniformPartList& Uniform = VornUnitUtil::GetUniformPartList(C.Index);
		EXPECT_STREQ(Uniform.Name, C.Name) << C.Index;
		EXPECT_EQ(Uniform.bKeepOwnAttachments, C.bKeep) << C.Index;
		EXPECT_EQ(Uniform.Parts.size(), C.Parts) << C.Index;
	}
}

TEST(VornSoldierLook, TheSeededStreamIsTheEnginesOwn)
{
	// seed' = seed x 196314165 + 907633515, the fraction from the top 23 bits: fixed on every machine.
	FVornLookStream One(1);
	// Seed 1 becomes 196314165 + 907633515 = 1103947680. Dropping the low 9 bits leaves 2156147,
	// and dividing by 2^23 gives about 0.257.
	EXPECT_FLOAT_EQ(One.FRand(), 2156147.f / 8388608.f);
	FVornLookStream Zero(0);
	// With seed 0 the product vanishes and only the increment remains: 907633515 >> 9 is 1772721,
	// about 0.211 after the division.
	EXPECT_FLOAT_EQ(Zero.FRand(), static_cast<float>(907633515u >> 9) / 8388608.f);
}

TEST(VornSoldierLook, ScaleJitterStaysInItsBandAndRepeats)
{
	FVornUnitVisuals V;
	V.MeshScale = 0.95f;
	EXPECT_FLOAT_EQ(VornUnitUtil::GetSoldierBodyScale(V, 12345), 0.95f) << "no variance, no jitter";
	V.ScaleVariance = 0.04f;
	std::set<float> Seen;
	// Steps of 7 give 286 seeds, of which more than 200 must lead to different scales.
	for (int32 Seed = 1; Seed < 2000; Seed += 7)
	{
		const float Scale = VornUnitUtil::GetSoldierBodyScale(V, Seed);
		// The band is 0.95 x 0.96 = 0.912 up to 0.95 x 1.04 = 0.988. The lower end may be reached,
		// with a little slack for rounding; the upper may not.
		EXPECT_GE(Scale, 0.96f * 0.95f - 1e-6f);
		EXPECT_LT(Scale, 1.04f * 0.95f);
		// Compared exactly, not approximately: the same seed must repeat the scale to the last
		// bit.
		EXPECT_EQ(Scale, VornUnitUtil::GetSoldierBodyScale(V, Seed));
		Seen.insert(Scale);
	}
	EXPECT_GT(Seen.size(), 200u);
}

TEST(VornSoldierLook, RandomGearFollowsTheChancesAndTheSeed)
{
	using VornUnitUtil::MakePartChoice;
	FVornUnitVisuals Always;
	VornUnitUtil::MakeSoldierVisuals(Always, {"SK_Belt"}, 1.f);
	Always.SetRandomParts({MakePartChoice(1.f, {{"SK_Glass"}, {"SK_Helmet"}}), MakePartChoice(0.f, {{"SK_Backpack"}}),
		MakePartChoice(0.5f, {{"SK_Leg_Holster_L"}, {"SK_Leg_Holster_R"}})});
	// A choice without options takes no draw: the record with one inserted draws exactly the same.
	FVornUnitVisuals WithEmpty = Always;
	// The empty choice sits before the others that follow it. If it used up a draw, the holster
	// choice would read a later number and the lists would differ for some seeds.
	WithEmpty.RandomParts.insert(WithEmpty.RandomParts.begin() + 1, FVornPartChoice());

	std::set<TArray<FString>> Looks;
	for (int32 Seed = 1; Seed <= 200; ++Seed)
	{
		// Index -1 means no uniform here, so own and random gear apply. GetUniformPartList, in
		// contrast, clamps negative indices to the first uniform.
		const TArray<FString> Gear = Assets(VornUnitUtil::GetSoldierGearPaths(Always, Seed, -1));
		ASSERT_GE(Gear.size(), 2u);
		EXPECT_EQ(Gear[0], "SK_Belt") << "own gear first";
		EXPECT_TRUE(Gear[1] == "SK_Glass" || Gear[1] == "SK_Helmet") << "a choice of chance 1 always adds";
		for (const FString& Part : Gear) EXPECT_NE(Part, "SK_Backpack") << "a choice of chance 0 never does";
		EXPECT_EQ(Gear, Assets(VornUnitUtil::GetSoldierGearPaths(WithEmpty, Seed, -1)));
		EXPECT_EQ(Gear, Assets(VornUnitUtil::GetSoldierGearPaths(Always, Seed, -1))) << "same seed, same look";
		Looks.insert(Gear);
	}
	// The seeds are fixed, so the count is the same on each run. If both options of a choice are
	// equally likely, the rarest look has a chance of 1 in 8, about 25 of the 200 seeds.
	EXPECT_EQ(Looks.size(), 6u) << "2 first options x (none, left, right) holster";
}

TEST(VornSoldierLook, UniformsReplaceTheRandomGear)
{
	FVornUnitVisuals V;
	VornUnitUtil::MakeSoldierVisuals(V, {"SK_Helmet", "SK_Backpack"}, 1.f);
	// With chance 1 this part would show up on every soldier without a uniform, so its absence
	// below is due to the uniform and not to the draw.
	V.SetRandomParts({VornUnitUtil::MakePartChoice(1.f, {{"SK_Belly_Pouches"}})});
	const TArray<FString> Woodland = Assets(VornUnitUtil::GetSoldierGearPaths(V, 77, 1));
	// Ten woodland parts plus the unit's two. The helmet appears twice, at index 0 from the
	// uniform and at index 10 from the unit, so duplicates are not removed.
	ASSERT_EQ(Woodland.size(), 12u);
	EXPECT_EQ(Woodland.front(), "SK_Helmet");
	EXPECT_EQ(Woodland[10], "SK_Helmet") << "woodland keeps the unit's own gear after its own";
	EXPECT_EQ(Woodland[11], "SK_Backpack");
	const TArray<FString> Petroleo = Assets(VornUnitUtil::GetSoldierGearPaths(V, 77, 3));
	// The uniform's 8 parts plus one. Petroleo does not keep the unit's own attachments, yet the
	// backpack still comes last while the helmet is dropped.
	ASSERT_EQ(Petroleo.size(), 9u);
	for (const FString& Part : Petroleo) EXPECT_NE(Part, "SK_Helmet") << "petroleo shows no helmet";
	EXPECT_EQ(Petroleo.back(), "SK_Backpack");
	for (const FString& Part : Woodland) EXPECT_NE(Part, "SK_Belly_Pouches") << "no random gear under a uniform";
}
