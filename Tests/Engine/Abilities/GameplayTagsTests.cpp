/*
 * Checks how dotted tags match their ancestors, how containers query them, and how the manager
 * lists, registers and removes them and reads them from text. Six tags are registered at namespace
 * scope, so they exist before a test body runs, and the ancestors nobody registers come along as
 * implied nodes. Tests reach those nodes by name through a small lookup helper. The test that adds
 * and removes tags at run time works under a second root, GTTestDyn, and removes what it
 * registered, so the other tests keep seeing the same six.
 */
#include "Engine/Abilities/GameplayTags.h"
#include "Engine/Core/Log.h"

#include <gtest/gtest.h>

#include <algorithm>

// A small vocabulary under its own root so that the game's tags never meet these.
VORN_DEFINE_GAMEPLAY_TAG_COMMENT("VornEngineTests", TAG_GTTest_Intel, "GTTest.State.Carrying.Intel", "Carregando inteligencia")
VORN_DEFINE_GAMEPLAY_TAG_COMMENT("VornEngineTests", TAG_GTTest_Carry, "GTTest.State.Carry", "Prefixo de texto, nao pai")
VORN_DEFINE_GAMEPLAY_TAG_COMMENT("VornEngineTests", TAG_GTTest_Stunned, "GTTest.State.Stunned", "Atordoada: nao anda, ataca nem usa habilidades")
VORN_DEFINE_GAMEPLAY_TAG_COMMENT("VornEngineTests", TAG_GTTest_CooldownAbility, "GTTest.Cooldown.Ability", "Pai das recargas de habilidade")
VORN_DEFINE_GAMEPLAY_TAG_COMMENT("VornEngineTests", TAG_GTTest_CooldownQ, "GTTest.Cooldown.Ability.Q", "Recarga do Q")
VORN_DEFINE_GAMEPLAY_TAG_COMMENT("VornEngineTests", TAG_GTTest_CooldownW, "GTTest.Cooldown.Ability.W", "Recarga do W")

namespace
{
	// Passing false keeps a failed lookup out of the log. This is also the way to get implied
	// parents such as GTTest.State, which have no variable of their own.
	FGameplayTag Tag(const char* Name) { return FGameplayTag::RequestGameplayTag(Name, false); }
}

// The direction matters: A.MatchesTag(B) holds when B is A itself or one of its ancestors, so a
// child matches its parent but a parent does not match its child.
TEST(GameplayTagsTest, MatchesItselfAndEveryParentOnly)
{
	struct Case
	{
		const char* TagName;
		const char* Other;
		bool bMatches;
		bool bExact;
	};
	const Case Cases[] = {
		{"GTTest.State.Carrying.Intel", "GTTest.State.Carrying.Intel", true, true},
		{"GTTest.State.Carrying.Intel", "GTTest.State.Carrying", true, false}, // two levels below the root
		{"GTTest.State.Carrying.Intel", "GTTest.State", true, false},
		{"GTTest.State.Carrying.Intel", "GTTest", true, false},
		{"GTTest.State.Carrying.Intel", "GTTest.State.Carry", false, false}, // a text prefix is not a parent
		{"GTTest.State.Carrying", "GTTest.State.Carrying.Intel", false, false},
		{"GTTest.State.Stunned", "GTTest.State.Carrying", false, false},
		{"GTTest.Cooldown.Ability.Q", "GTTest.Cooldown.Ability", true, false},
	};
	for (const Case& C : Cases)
	{
		const FGameplayTag A = Tag(C.TagName), B = Tag(C.Other);
		// Stops here on a missing tag, because an invalid tag matches nothing and the rows that
		// expect false would then pass for the wrong reason.
		ASSERT_TRUE(A.IsValid() && B.IsValid()) << C.TagName << " / " << C.Other;
		EXPECT_EQ(A.MatchesTag(B), C.bMatches) << C.TagName << " vs " << C.Other;
		EXPECT_EQ(A.MatchesTagExact(B), C.bExact) << C.TagName << " vs " << C.Other;
	}

	const FGameplayTag Intel = TAG_GTTest_Intel;
	EXPECT_FALSE(Intel.MatchesTag(FGameplayTag()));
	// An invalid tag does not match even another invalid one, so an unset tag can never satisfy a
	// query.
	EXPECT_FALSE(FGameplayTag().MatchesTag(FGameplayTag()));
	EXPECT_EQ(Tag("gttest.state.carrying.INTEL"), Intel); // names ignore letter case
	EXPECT_EQ(Intel.RequestDirectParent(), Tag("GTTest.State.Carrying"));
	EXPECT_FALSE(Tag("GTTest").RequestDirectParent().IsValid());
	// The result includes the tag itself as well as its ancestors: four entries for a name of four
	// parts.
	EXPECT_EQ(Intel.GetGameplayTagParents(),
		(FGameplayTagContainer{Intel, Tag("GTTest.State.Carrying"), Tag("GTTest.State"), Tag("GTTest")}));
	// W passes through its parent Cooldown.Ability. The exact form below fails on the same parent
	// because it looks for W itself.
	EXPECT_TRUE(Tag("GTTest.Cooldown.Ability.W").MatchesAny({TAG_GTTest_Stunned, TAG_GTTest_CooldownAbility}));
	EXPECT_FALSE(Tag("GTTest.Cooldown.Ability.W").MatchesAnyExact({TAG_GTTest_CooldownAbility}));
}

// The plain queries expand the owned tags to their ancestors, while the Exact ones look only at
// the tags actually stored.
TEST(GameplayTagsTest, ContainerQueriesByParentAndExact)
{
	const FGameplayTag Intel = TAG_GTTest_Intel, Stunned = TAG_GTTest_Stunned, Q = TAG_GTTest_CooldownQ;
	const FGameplayTag Carrying = Tag("GTTest.State.Carrying"), Cooldown = TAG_GTTest_CooldownAbility;
	const FGameplayTagContainer Owned{Intel, Stunned};

	EXPECT_TRUE(Owned.HasTag(Carrying));
	EXPECT_FALSE(Owned.HasTagExact(Carrying));
	EXPECT_TRUE(Owned.HasTagExact(Intel));
	EXPECT_FALSE(Owned.HasTag(FGameplayTag()));

	EXPECT_TRUE(Owned.HasAny({Carrying, Cooldown}));
	EXPECT_FALSE(Owned.HasAnyExact({Carrying, Cooldown}));
	// Owning nothing under Cooldown, the container fails for both the leaf and its parent.
	EXPECT_FALSE(Owned.HasAny({Q, Cooldown}));
	EXPECT_TRUE(Owned.HasAll({Carrying, Stunned}));
	// Stunned is stored, but Carrying is present only through Intel, so the exact form fails on
	// that one tag.
	EXPECT_FALSE(Owned.HasAllExact({Carrying, Stunned}));
	EXPECT_FALSE(Owned.HasAll({Carrying, Q}));
	// Any of nothing is false and all of nothing is true, so an empty list of required tags is met
	// by every container.
	EXPECT_FALSE(Owned.HasAny(FGameplayTagContainer::EmptyContainer));
	EXPECT_TRUE(Owned.HasAll(FGameplayTagContainer::EmptyContainer));

	// Filter returns the owned tags that match the argument, so the result holds Intel and not the
	// Carrying it was asked for.
	EXPECT_EQ(Owned.Filter({Tag("GTTest.State.Carrying")}), FGameplayTagContainer{Intel});

	FGameplayTagContainer Edited;
	Edited.AddTag(Stunned);
	Edited.AddTag(Stunned);
	Edited.AddTag(FGameplayTag());
	Edited.AddTag(Intel);
	// Four adds leave two entries: the repeated Stunned and the invalid tag are both ignored.
	EXPECT_EQ(Edited.Num(), 2);
	EXPECT_EQ(Edited, (FGameplayTagContainer{Intel, Stunned})); // order does not matter
	// The text follows the order of insertion, Stunned first, although equality ignores that
	// order.
	EXPECT_EQ(Edited.ToStringSimple(), "GTTest.State.Stunned, GTTest.State.Carrying.Intel");
	EXPECT_FALSE(Edited.RemoveTag(Carrying)); // removal is exact
	EXPECT_TRUE(Edited.RemoveTag(Intel));
	// Carrying was there only through Intel, so it goes when Intel goes.
	EXPECT_FALSE(Edited.HasTag(Carrying));
	// Stunned is already held, so appending adds only Q.
	Edited.AppendTags({Q, Stunned});
	EXPECT_EQ(Edited, (FGameplayTagContainer{Stunned, Q}));
}

TEST(GameplayTagsTest, TagListHoldsCommentsAndImpliedParentsSortedByName)
{
	const TArray<UGameplayTagsManager::FTagInfo> List = UGameplayTagsManager::Get().GetTagList();
	EXPECT_TRUE(std::is_sorted(List.begin(), List.end(), [](const auto& A, const auto& B) { return A.TagName.LexicalLess(B.TagName); }));

	// The pointer returned points into List, so it is good only while List is alive and unchanged.
	auto Find = [&](const char* Name) -> const UGameplayTagsManager::FTagInfo* {
		auto It = std::find_if(List.begin(), List.end(), [&](const auto& Info) { return Info.TagName == FName(Name); });
		return It == List.end() ? nullptr : &*It;
	};
	const auto* Intel = Find("GTTest.State.Carrying.Intel");
	ASSERT_NE(Intel, nullptr);
	EXPECT_EQ(Intel->Comment, "Carregando inteligencia");
	EXPECT_EQ(Intel->SourceModule, "VornEngineTests");
	EXPECT_TRUE(Intel->bExplicit);
	EXPECT_EQ(TAG_GTTest_Intel.GetComment(), "Carregando inteligencia");

	// GTTest.Cooldown.Ability is not among these, since it is registered by name at the top and so
	// counts as explicit.
	for (const char* Implied : {"GTTest.State.Carrying", "GTTest.State", "GTTest.Cooldown", "GTTest"})
	{
		const auto* Info = Find(Implied);
		ASSERT_NE(Info, nullptr) << Implied;
		EXPECT_FALSE(Info->bExplicit) << Implied;
		EXPECT_EQ(Info->Comment, "") << Implied;
	}

	// Implied parents are left out here. The count below must follow the number of definitions at
	// the top of the file, and the dot that ends its prefix keeps GTTestDyn names out of it.
	const TArray<UGameplayTagsManager::FTagInfo> Explicit = UGameplayTagsManager::Get().GetExplicitTags();
	EXPECT_TRUE(std::all_of(Explicit.begin(), Explicit.end(), [](const auto& Info) { return Info.bExplicit; }));
	// Other test files register tags too; count only this file's root.
	EXPECT_EQ(std::count_if(Explicit.begin(), Explicit.end(),
				  [](const auto& Info) { return Info.TagName.ToString().rfind("GTTest.", 0) == 0; }),
		6);
}

TEST(GameplayTagsTest, UnknownRequestGivesInvalidTagAndAnErrorLine)
{
	// Has to exist before the request so that the error line is captured.
	FTestLogSink Sink;
	EXPECT_FALSE(FGameplayTag::RequestGameplayTag("GTTest.State.Nope").IsValid());
	const TArray<FTestLogSink::FLine> Lines = Sink.GetLines();
	ASSERT_EQ(Lines.size(), 1u);
	EXPECT_EQ(Lines[0].Category, "LogGameplayTags");
	EXPECT_EQ(Lines[0].Verbosity, ELogVerbosity::Error);
	EXPECT_NE(Lines[0].Message.find("GTTest.State.Nope"), FString::npos);

	Sink.Clear();
	EXPECT_FALSE(FGameplayTag::RequestGameplayTag("GTTest.State.Nope", false).IsValid());
	// NAME_None stays quiet even with the default argument, which logged an error for the unknown
	// name above: asking for no tag is not a mistake.
	EXPECT_FALSE(FGameplayTag::RequestGameplayTag(NAME_None).IsValid());
	EXPECT_TRUE(Sink.GetLines().empty());
}

// Registrations of one name are counted, and a node lives as long as it has a registration or a
// child that needs it.
TEST(GameplayTagsTest, NativeRegistrationIsCountedAndTakesItsParentsAlong)
{
	UGameplayTagsManager& Manager = UGameplayTagsManager::Get();
	const FGameplayTag Deep = Manager.AddNativeGameplayTag("GTTestDyn.A.B", "primeiro", "ModA");
	ASSERT_TRUE(Deep.IsValid());
	// The second registration raises the count but does not replace the comment or module of the
	// first.
	Manager.AddNativeGameplayTag("GTTestDyn.A.B", "segundo", "ModB");
	EXPECT_EQ(Manager.FindTagInfo("GTTestDyn.A.B")->Comment, "primeiro");
	EXPECT_EQ(Manager.FindTagInfo("GTTestDyn.A.B")->SourceModule, "ModA");

	{
		// An explicit parent registered after its child turns the implied node explicit, and back.
		FNativeGameplayTag Parent("ModA", "GTTestDyn.A", "pai");
		EXPECT_TRUE(Manager.FindTagInfo("GTTestDyn.A")->bExplicit);
		EXPECT_EQ(Manager.FindTagInfo("GTTestDyn.A")->Comment, "pai");
	}
	// Parent has just been destroyed and gave up its registration. The node survives because A.B
	// still hangs below it, but it is implied again and loses its comment.
	ASSERT_NE(Manager.FindTagInfo("GTTestDyn.A"), nullptr);
	EXPECT_FALSE(Manager.FindTagInfo("GTTestDyn.A")->bExplicit);
	EXPECT_EQ(Manager.FindTagInfo("GTTestDyn.A")->Comment, "");

	Manager.RemoveNativeGameplayTag("GTTestDyn.A.B");
	EXPECT_TRUE(Manager.FindTag("GTTestDyn.A.B").IsValid()); // one registration still alive
	Manager.RemoveNativeGameplayTag("GTTestDyn.A.B");
	// The last removal also takes the implied parents, which have no other child left.
	for (const char* Gone : {"GTTestDyn.A.B", "GTTestDyn.A", "GTTestDyn"})
		EXPECT_FALSE(Manager.FindTag(Gone).IsValid()) << Gone;
	EXPECT_TRUE(Manager.FindTag("GTTest.State").IsValid());

	FTestLogSink Sink;
	// Covers an empty part in the middle, at the start and at the end, a space, and an empty name.
	// Each one is refused with a log line of its own.
	for (const char* Bad : {"GTTestDyn..B", ".GTTestDyn", "GTTestDyn.", "GTTest Dyn", ""})
		EXPECT_FALSE(Manager.AddNativeGameplayTag(Bad, "ruim", "ModA").IsValid()) << Bad;
	EXPECT_EQ(Sink.Count("not a valid tag name"), 5);
	// A refused name leaves no partial nodes: GTTestDyn must not appear because of GTTestDyn..B.
	EXPECT_FALSE(Manager.FindTag("GTTestDyn").IsValid());
}

TEST(GameplayTagsTest, ImportConfigTextAcceptsBothFormsAndRefusesUnknownTags)
{
	struct Case
	{
		const char* Text;
		bool bOk;
		const char* Expected; // tag name after a successful import
	};
	// Empty text and None are successes that clear the tag, unlike an unknown name, which is
	// refused. Expected is null in the refused rows because it is read only when bOk is true.
	const Case Cases[] = {
		{"GTTest.State.Stunned", true, "GTTest.State.Stunned"},
		{"  GTTest.State.Stunned ", true, "GTTest.State.Stunned"},
		{"\"GTTest.State.Stunned\"", true, "GTTest.State.Stunned"},
		{"(TagName=\"GTTest.State.Stunned\")", true, "GTTest.State.Stunned"},
		{"( TagName = \"GTTest.Cooldown.Ability.Q\" )", true, "GTTest.Cooldown.Ability.Q"},
		{"(TagName=GTTest.State)", true, "GTTest.State"},
		{"", true, ""},
		{"None", true, ""},
		{"GTTest.State.Unknown", false, nullptr},
		{"(TagName=\"GTTest.State.Unknown\")", false, nullptr},
		{"(Name=\"GTTest.State.Stunned\")", false, nullptr},
		{"GTTest..State", false, nullptr},
	};
	for (const Case& C : Cases)
	{
		// Starts from a valid tag so that both outcomes show: a cleared tag must lose Intel, and a
		// refused text must keep it.
		FGameplayTag Imported = TAG_GTTest_Intel;
		FString Error;
		EXPECT_EQ(Imported.ImportConfigText(C.Text, Error), C.bOk) << C.Text;
		if (C.bOk)
			EXPECT_EQ(Imported.ToString(), C.Expected) << C.Text;
		else
		{
			EXPECT_FALSE(Error.empty()) << C.Text;
			EXPECT_EQ(Imported, TAG_GTTest_Intel.GetTag()) << "a refused text leaves the tag as it was: " << C.Text;
		}
	}

	// From here on this variable hides the lookup function of the same name.
	FGameplayTag Tag;
	FString Error;
	EXPECT_FALSE(Tag.ImportConfigText("GTTest.State.Unknown", Error));
	EXPECT_NE(Error.find("GTTest.State.Unknown"), FString::npos) << Error;
	// Exported text must import back to the same tag.
	ASSERT_TRUE(Tag.ImportConfigText(TAG_GTTest_CooldownW.GetTag().ExportConfigText(), Error));
	EXPECT_EQ(Tag, TAG_GTTest_CooldownW.GetTag());
}
