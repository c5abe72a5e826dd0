/*
 * Matches, stores and registers dotted tag names. A tag is only a name, so parent relations are
 * read from its text by IsSameOrChildOf, while the manager's Nodes map decides which names exist.
 * Registration enters a name together with its parents; lookups, config import and loading go
 * through FindTag, so an unknown name does not become a valid tag. Containers add through AddTag,
 * which keeps them free of duplicates and invalid tags, and equality relies on that. Native tag
 * objects register in their constructor and unregister in their destructor.
 */
#include "Engine/Abilities/GameplayTags.h"

#include "Engine/Core/Archive.h"

#include "Engine/Core/Log.h"

#include <algorithm>

DEFINE_LOG_CATEGORY(LogGameplayTags, Log, All)

const FGameplayTag FGameplayTag::EmptyTag;
const FGameplayTagContainer FGameplayTagContainer::EmptyContainer;

namespace
{
	// "A.B.C": segments of plain characters, none empty.
	bool IsValidTagName(std::string_view Name)
	{
		if (Name.empty()) return false;
		size_t SegmentLength = 0;
		for (const char C : Name)
		{
			if (C == '.')
			{
				// A dot with no characters before it in its segment refuses ".A" and "A..B"; the
				// return after the loop refuses "A." the same way.
				if (SegmentLength == 0) return false;
				SegmentLength = 0;
				continue;
			}
			if (C == ' ' || C == '\t' || C == '\r' || C == '\n' || C == ',' || C == '"' || C == '(' || C == ')' || C == '=')
				return false;
			++SegmentLength;
		}
		return SegmentLength > 0;
	}

	// "A.B.C" is beneath (or is) "A.B", compared without regard to letter case like names are.
	bool IsSameOrChildOf(std::string_view Tag, std::string_view Parent)
	{
		if (Parent.empty() || Tag.size() < Parent.size()) return false;
		if (!StringUtil::EqualsIgnoreCase(Tag.substr(0, Parent.size()), Parent)) return false;
		// The character after the prefix must be a dot, or "A.BC" would pass as a child of "A.B".
		return Tag.size() == Parent.size() || Tag[Parent.size()] == '.';
	}

	bool InfoLess(const UGameplayTagsManager::FTagInfo& A, const UGameplayTagsManager::FTagInfo& B)
	{
		return A.TagName.LexicalLess(B.TagName);
	}
}

// ---------------------------------------------------------------------------------------------------
// FGameplayTag

FGameplayTag FGameplayTag::RequestGameplayTag(FName TagName, bool bErrorIfNotFound)
{
	if (TagName.IsNone()) return FGameplayTag();
	const FGameplayTag Tag = UGameplayTagsManager::Get().FindTag(TagName);
	if (!Tag.IsValid() && bErrorIfNotFound)
		VORN_LOG(LogGameplayTags, Error, "Requested gameplay tag \"%s\" is not registered", TagName.GetPlainString().c_str());
	return Tag;
}

bool FGameplayTag::MatchesTag(const FGameplayTag& Other) const
{
	// Two invalid tags compare equal with operator== but do not match here.
	if (!IsValid() || !Other.IsValid()) return false;
	if (TagName == Other.TagName) return true;
	// Tags seldom carry a number: their bases are their whole texts, read without building a string.
	if (TagName.GetNumber() == 0 && Other.TagName.GetNumber() == 0)
		return IsSameOrChildOf(TagName.GetPlainNameString(), Other.TagName.GetPlainNameString());
	return IsSameOrChildOf(TagName.GetPlainString(), Other.TagName.GetPlainString());
}

bool FGameplayTag::MatchesAny(const FGameplayTagContainer& Container) const
{
	for (const FGameplayTag& Tag : Container)
		if (MatchesTag(Tag)) return true;
	return false;
}

bool FGameplayTag::MatchesAnyExact(const FGameplayTagContainer& Container) const
{
	for (const FGameplayTag& Tag : Container)
		if (MatchesTagExact(Tag)) return true;
	return false;
}

FGameplayTag FGameplayTag::RequestDirectParent() const
{
	const FString Text = TagName.GetPlainString();
	const size_t Dot = Text.rfind('.');
	if (Dot == FString::npos) return FGameplayTag();
	// Parents are registered with their child, so the name is always known to the manager.
	return FGameplayTag(FName(std::string_view(Text).substr(0, Dot)));
}

FGameplayTagContainer FGameplayTag::GetGameplayTagParents() const
{
	FGameplayTagContainer Result;
	// Runs from the tag up to its root and ends at the invalid parent of a root tag: A.B.C gives
	// A.B.C, A.B, A.
	for (FGameplayTag Tag = *this; Tag.IsValid(); Tag = Tag.RequestDirectParent()) Result.AddTag(Tag);
	return Result;
}

bool FGameplayTag::ImportConfigText(std::string_view Text, FString& Error)
{
	// Unwraps in steps: (TagName="A.B") loses its parentheses, then the key and equals sign, then
	// the quotes, leaving A.B. A bare or merely quoted name skips the steps it does not need. On
	// failure Error is set and the tag keeps its old value.
	const FString Trimmed = StringUtil::Trim(Text);
	FString Inner = Trimmed;
	// The struct form written by the editor: (TagName="A.B").
	if (Inner.size() >= 2 && Inner.front() == '(' && Inner.back() == ')')
	{
		Inner = StringUtil::Trim(std::string_view(Inner).substr(1, Inner.size() - 2));
		const size_t Equals = Inner.find('=');
		if (Equals == FString::npos || !StringUtil::EqualsIgnoreCase(StringUtil::Trim(std::string_view(Inner).substr(0, Equals)), "TagName"))
		{
			Error = Printf("'%s' is not a gameplay tag (expected A.B or (TagName=\"A.B\"))", Trimmed.c_str());
			return false;
		}
		Inner = StringUtil::Trim(std::string_view(Inner).substr(Equals + 1));
	}
	if (Inner.size() >= 2 && Inner.front() == '"' && Inner.back() == '"') Inner = Inner.substr(1, Inner.size() - 2);
	const std::string_view Value = Inner;

	// No tag is a legal value: it clears this one and counts as success.
	if (Value.empty() || Value == "None")
	{
		TagName = FName();
		return true;
	}
	if (!IsValidTagName(Value))
	{
		Error = Printf("'%s' is not a gameplay tag (expected A.B or (TagName=\"A.B\"))", Trimmed.c_str());
		return false;
	}
	const FGameplayTag Tag = RequestGameplayTag(FName(Value), false);
	if (!Tag.IsValid())
	{
		Error = Printf("unknown gameplay tag '%s'", FString(Value).c_str());
		return false;
	}
	*this = Tag;
	return true;
}

// ---------------------------------------------------------------------------------------------------
// FGameplayTagContainer

void FGameplayTagContainer::AddTag(const FGameplayTag& Tag)
{
	if (!Tag.IsValid() || HasTagExact(Tag)) return;
	Tags.push_back(Tag);
}

bool FGameplayTagContainer::RemoveTag(const FGameplayTag& Tag)
{
	auto It = std::find(Tags.begin(), Tags.end(), Tag);
	if (!Tag.IsValid() || It == Tags.end()) return false;
	Tags.erase(It);
	return true;
}

void FGameplayTagContainer::AppendTags(const FGameplayTagContainer& Other)
{
	for (const FGameplayTag& Tag : Other) AddTag(Tag);
}

bool FGameplayTagContainer::HasTag(const FGameplayTag& Tag) const
{
	// The direction matters: our tag must be the same as the asked one or beneath it, so {A.B} has
	// A, but {A} does not have A.B.
	for (const FGameplayTag& Ours : Tags)
		if (Ours.MatchesTag(Tag)) return true;
	return false;
}

bool FGameplayTagContainer::HasTagExact(const FGameplayTag& Tag) const
{
	for (const FGameplayTag& Ours : Tags)
		if (Ours.MatchesTagExact(Tag)) return true;
	return false;
}

bool FGameplayTagContainer::HasAny(const FGameplayTagContainer& Other) const
{
	// With an empty Other the loop does not run and the answer is false, unlike HasAll.
	for (const FGameplayTag& Tag : Other)
		if (HasTag(Tag)) return true;
	return false;
}

bool FGameplayTagContainer::HasAnyExact(const FGameplayTagContainer& Other) const
{
	for (const FGameplayTag& Tag : Other)
		if (HasTagExact(Tag)) return true;
	return false;
}

// An empty Other is held by every container, as "all of nothing".
bool FGameplayTagContainer::HasAll(const FGameplayTagContainer& Other) const
{
	for (const FGameplayTag& Tag : Other)
		if (!HasTag(Tag)) return false;
	return true;
}

bool FGameplayTagContainer::HasAllExact(const FGameplayTagContainer& Other) const
{
	for (const FGameplayTag& Tag : Other)
		if (!HasTagExact(Tag)) return false;
	return true;
}

FGameplayTagContainer FGameplayTagContainer::Filter(const FGameplayTagContainer& Other) const
{
	FGameplayTagContainer Result;
	for (const FGameplayTag& Tag : Tags)
		if (Tag.MatchesAny(Other)) Result.AddTag(Tag);
	return Result;
}

// Same tags in any order: containers are sets.
bool FGameplayTagContainer::operator==(const FGameplayTagContainer& O) const
{
	// Without duplicates, equal sizes and inclusion one way prove equality, so no check in the
	// other direction is needed.
	return Num() == O.Num() && HasAllExact(O);
}

FString FGameplayTagContainer::ToStringSimple() const
{
	TArray<FString> Names;
	for (const FGameplayTag& Tag : Tags) Names.push_back(Tag.ToString());
	return StringUtil::Join(Names, ", ");
}

// ---------------------------------------------------------------------------------------------------
// UGameplayTagsManager

UGameplayTagsManager& UGameplayTagsManager::Get()
{
	// Native tags register from static initialisers of any file and unregister from static destructors,
	// so the manager is built on first use and never destroyed.
	static UGameplayTagsManager* const Manager = new UGameplayTagsManager();
	return *Manager;
}

FGameplayTag UGameplayTagsManager::AddNativeGameplayTag(FName TagName, const FString& Comment, const FString& SourceModule)
{
	const FString Text = TagName.GetPlainString();
	if (!IsValidTagName(Text))
	{
		VORN_LOG(LogGameplayTags, Error, "Gameplay tag \"%s\" of %s is not a valid tag name", Text.c_str(), SourceModule.c_str());
		return FGameplayTag();
	}

	// The node may already exist as an implied parent of another tag; it then turns explicit and
	// takes its comment and module here. A node that is already explicit only gains a reference.
	FNode& Node = Nodes[TagName];
	if (!Node.Info.bExplicit)
	{
		Node.Info.TagName = TagName;
		Node.Info.Comment = Comment;
		Node.Info.SourceModule = SourceModule;
		Node.Info.bExplicit = true;
	}
	++Node.NativeRefs;

	// Enters each parent, nearest first: for A.B.C the dot at 3 gives A.B and the dot at 1 gives
	// A. A parent that exists already keeps its info. Testing Dot > 0 keeps Dot - 1 from wrapping
	// around.
	for (size_t Dot = Text.rfind('.'); Dot != FString::npos && Dot > 0; Dot = Text.rfind('.', Dot - 1))
	{
		const FName ParentName(std::string_view(Text).substr(0, Dot));
		FNode& Parent = Nodes[ParentName];
		if (Parent.Info.TagName.IsNone()) Parent.Info.TagName = ParentName;
	}
	return FGameplayTag(TagName);
}

void UGameplayTagsManager::RemoveNativeGameplayTag(FName TagName)
{
	auto It = Nodes.find(TagName);
	if (It == Nodes.end() || !It->second.Info.bExplicit) return;
	// Other registrations of the same name keep the tag explicit until the last one is gone.
	if (--It->second.NativeRefs > 0) return;

	// Cleared before the walk, since the node may have to stay as an implied parent of other tags,
	// and the walk stops at explicit nodes.
	It->second.Info.bExplicit = false;
	It->second.Info.Comment.clear();
	It->second.Info.SourceModule.clear();

	// Drop this node and the implied parents that no explicit tag needs any more, deepest first.
	const FString Text = TagName.GetPlainString();
	// The first pass takes the whole name, the next ones the text before each dot: ends 5, 3 and 1
	// for A.B.C.
	for (size_t End = Text.size(); End != FString::npos && End > 0; End = Text.rfind('.', End - 1))
	{
		const std::string_view Name = std::string_view(Text).substr(0, End);
		auto NodeIt = Nodes.find(FName(Name));
		if (NodeIt == Nodes.end()) break;
		if (NodeIt->second.Info.bExplicit) break;
		const bool bHasChildren = std::any_of(Nodes.begin(), Nodes.end(), [&](const auto& Pair) {
			const FString Other = Pair.first.GetPlainString();
			return Other.size() > Name.size() && IsSameOrChildOf(Other, Name);
		});
		// A node that stays is itself a child of the ones above it, so they must stay too and the
		// walk can end.
		if (bHasChildren) break;
		Nodes.erase(NodeIt);
	}
}

FGameplayTag UGameplayTagsManager::FindTag(FName TagName) const
{
	return Nodes.contains(TagName) ? FGameplayTag(TagName) : FGameplayTag();
}

const UGameplayTagsManager::FTagInfo* UGameplayTagsManager::FindTagInfo(FName TagName) const
{
	auto It = Nodes.find(TagName);
	// Points into Nodes, so it is valid only until that node is erased.
	return It == Nodes.end() ? nullptr : &It->second.Info;
}

TArray<UGameplayTagsManager::FTagInfo> UGameplayTagsManager::GetTagList() const
{
	TArray<FTagInfo> Result;
	Result.reserve(Nodes.size());
	for (const auto& [Name, Node] : Nodes) Result.push_back(Node.Info);
	std::sort(Result.begin(), Result.end(), InfoLess);
	return Result;
}

TArray<UGameplayTagsManager::FTagInfo> UGameplayTagsManager::GetExplicitTags() const
{
	TArray<FTagInfo> Result;
	for (const auto& [Name, Node] : Nodes)
		if (Node.Info.bExplicit) Result.push_back(Node.Info);
	std::sort(Result.begin(), Result.end(), InfoLess);
	return Result;
}

// ---------------------------------------------------------------------------------------------------
// FNativeGameplayTag

FNativeGameplayTag::FNativeGameplayTag(const char* SourceModule, const char* TagName, const char* Comment)
	: Comment(Comment ? Comment : "")
{
	// The parameter hides the member, so this-> picks the stored text, which is empty where the
	// argument was null.
	Tag = UGameplayTagsManager::Get().AddNativeGameplayTag(FName(TagName), this->Comment, SourceModule ? SourceModule : "");
}

FNativeGameplayTag::~FNativeGameplayTag()
{
	// A name that registration refused left Tag invalid and holds no reference to give back.
	if (Tag.IsValid()) UGameplayTagsManager::Get().RemoveNativeGameplayTag(Tag.GetTagName());
}

void FGameplayTag::Serialize(FArchive& Ar)
{
	FName Name = TagName;
	Ar << Name;
	// The name read is looked up quietly rather than taken as it is, so a loaded tag is either
	// registered here or invalid.
	if (Ar.IsLoading()) *this = Name.IsValid() ? RequestGameplayTag(Name, false) : FGameplayTag();
}

void FGameplayTagContainer::Serialize(FArchive& Ar)
{
	TArray<FGameplayTag> Wire = Tags;
	Ar << Wire;
	if (!Ar.IsLoading()) return;
	// Refilled through AddTag, which drops the invalid tags that unknown names turned into and any
	// duplicates in the stream.
	Tags.clear();
	for (const FGameplayTag& Tag : Wire) AddTag(Tag);
}
