#pragma once
// Hierarchical gameplay tags ("State.Carrying.Intel"): a tag matches itself and every parent. Native
// tags are global objects created at static initialisation with a developer comment; the manager keeps
// the tag list (with the implied parents) that tools and tests read.
#include "Engine/Core/Name.h"

class FArchive;
class FGameplayTagContainer;
struct FLogCategory;

// Unknown tag requests and malformed registrations are reported here.
extern FLogCategory LogGameplayTags;

class FGameplayTag
{
public:
	FGameplayTag() = default;
	// The registered tag of that name; an invalid tag (and an error line when asked) when none exists.
	static FGameplayTag RequestGameplayTag(FName TagName, bool bErrorIfNotFound = true);
	static const FGameplayTag EmptyTag;

	bool IsValid() const { return TagName.IsValid(); }
	FName GetTagName() const { return TagName; }
	FString ToString() const { return TagName.GetPlainString(); }
	// "A.B.C" matches "A.B.C", "A.B" and "A".
	bool MatchesTag(const FGameplayTag& Other) const;
	bool MatchesTagExact(const FGameplayTag& Other) const { return IsValid() && TagName == Other.TagName; }
	bool MatchesAny(const FGameplayTagContainer& Container) const;
	bool MatchesAnyExact(const FGameplayTagContainer& Container) const;
	// "A.B" of "A.B.C"; invalid for a root tag.
	FGameplayTag RequestDirectParent() const;
	// This tag and all of its parents.
	FGameplayTagContainer GetGameplayTagParents() const;

	bool operator==(const FGameplayTag& O) const { return TagName == O.TagName; }
	bool operator!=(const FGameplayTag& O) const { return TagName != O.TagName; }
	bool operator<(const FGameplayTag& O) const { return TagName.LexicalLess(O.TagName); }

	bool ImportConfigText(std::string_view Text, FString& Error);
	FString ExportConfigText() const { return ToString(); }
	// By name; a name this end has not registered reads as the invalid tag.
	void Serialize(FArchive& Ar);

private:
	friend class UGameplayTagsManager;
	explicit FGameplayTag(FName InName) : TagName(InName) {}
	FName TagName;
};

template <> struct std::hash<FGameplayTag>
{
	size_t operator()(const FGameplayTag& T) const noexcept { return std::hash<FName>()(T.GetTagName()); }
};

class FGameplayTagContainer
{
public:
	FGameplayTagContainer() = default;
	FGameplayTagContainer(const FGameplayTag& Tag) { AddTag(Tag); }
	FGameplayTagContainer(std::initializer_list<FGameplayTag> Tags) { for (const FGameplayTag& T : Tags) AddTag(T); }

	void AddTag(const FGameplayTag& Tag);      // once; invalid tags are ignored
	bool RemoveTag(const FGameplayTag& Tag);   // exact
	void AppendTags(const FGameplayTagContainer& Other);
	void Reset() { Tags.clear(); }
	// Tag matches one of ours, or a parent of one of ours ("State.Carrying" is in {State.Carrying.Intel}).
	bool HasTag(const FGameplayTag& Tag) const;
	bool HasTagExact(const FGameplayTag& Tag) const;
	bool HasAny(const FGameplayTagContainer& Other) const;
	bool HasAnyExact(const FGameplayTagContainer& Other) const;
	bool HasAll(const FGameplayTagContainer& Other) const;
	bool HasAllExact(const FGameplayTagContainer& Other) const;
	// Our tags that match (by parent) one of Other's.
	FGameplayTagContainer Filter(const FGameplayTagContainer& Other) const;
	int32 Num() const { return static_cast<int32>(Tags.size()); }
	bool IsEmpty() const { return Tags.empty(); }
	bool IsValid() const { return !Tags.empty(); }
	const TArray<FGameplayTag>& GetTags() const { return Tags; }
	auto begin() const { return Tags.begin(); }
	auto end() const { return Tags.end(); }
	bool operator==(const FGameplayTagContainer& O) const;
	FString ToStringSimple() const; // "A.B, C.D"
	// Tags this end does not know are dropped on reading.
	void Serialize(FArchive& Ar);

	static const FGameplayTagContainer EmptyContainer;

private:
	TArray<FGameplayTag> Tags;
};

class UGameplayTagsManager
{
public:
	struct FTagInfo
	{
		FName TagName;
		FString Comment;     // the developer comment; empty for implied parents
		FString SourceModule; // "Korvandrel" for the game's native tags; empty for implied parents
		bool bExplicit = false;
	};

	static UGameplayTagsManager& Get();
	// Registers a tag (and its implied parents). Registering a name twice keeps the first comment.
	FGameplayTag AddNativeGameplayTag(FName TagName, const FString& Comment, const FString& SourceModule);
	void RemoveNativeGameplayTag(FName TagName);
	FGameplayTag FindTag(FName TagName) const;
	const FTagInfo* FindTagInfo(FName TagName) const;
	// Every tag, implied parents included, sorted by name: the engine's tag list.
	TArray<FTagInfo> GetTagList() const;
	// Only the explicitly registered tags, sorted by name.
	TArray<FTagInfo> GetExplicitTags() const;

private:
	UGameplayTagsManager() = default;
	struct FNode
	{
		FTagInfo Info;
		int32 NativeRefs = 0; // explicit registrations alive
	};
	TMap<FName, FNode> Nodes;
};

// A tag defined in code: lives from static initialisation to exit.
class FNativeGameplayTag
{
public:
	FNativeGameplayTag(const char* SourceModule, const char* TagName, const char* Comment);
	~FNativeGameplayTag();
	FNativeGameplayTag(const FNativeGameplayTag&) = delete;
	FNativeGameplayTag& operator=(const FNativeGameplayTag&) = delete;
	FGameplayTag GetTag() const { return Tag; }
	operator FGameplayTag() const { return Tag; }
	const FString& GetComment() const { return Comment; }

private:
	FGameplayTag Tag;
	FString Comment;
};

#define VORN_DECLARE_GAMEPLAY_TAG_EXTERN(VarName) extern FNativeGameplayTag VarName;
#define VORN_DEFINE_GAMEPLAY_TAG_COMMENT(ModuleName, VarName, TagName, Comment) \
	FNativeGameplayTag VarName(ModuleName, TagName, Comment);
