#include "Engine/Core/Enum.h"

#include "Engine/Core/StringFormat.h"

FEnumInfo::FEnumInfo(const char* InEnumName, const char* CommaSeparatedNames) : EnumName(InEnumName ? InEnumName : "")
{
	if (!CommaSeparatedNames) return;
	TArray<FString> Chunks = StringUtil::Split(CommaSeparatedNames, ',');
	// A trailing comma in the declaration leaves one empty chunk at the end.
	if (!Chunks.empty() && StringUtil::Trim(Chunks.back()).empty()) Chunks.pop_back();
	for (const FString& Chunk : Chunks)
	{
		// Values count from 0 in declared order; an "= n" initialiser would break that, so only the name
		// before it is kept.
		const size_t Equals = Chunk.find('=');
		Names.push_back(StringUtil::Trim(Equals == FString::npos ? std::string_view(Chunk) : std::string_view(Chunk).substr(0, Equals)));
	}
}

const FString& FEnumInfo::GetNameByValue(int64 Value) const
{
	static const FString Empty;
	if (Value < 0 || Value >= static_cast<int64>(Names.size())) return Empty;
	return Names[static_cast<size_t>(Value)];
}

std::optional<int64> FEnumInfo::GetValueByName(std::string_view Name) const
{
	FString Text = StringUtil::Trim(Name);
	const size_t Scope = Text.rfind("::");
	if (Scope != FString::npos)
	{
		if (!StringUtil::EqualsIgnoreCase(std::string_view(Text).substr(0, Scope), EnumName)) return std::nullopt;
		Text = Text.substr(Scope + 2);
	}
	if (Text.empty()) return std::nullopt;
	for (size_t I = 0; I < Names.size(); ++I)
		if (Names[I] == Text) return static_cast<int64>(I);
	const auto Found = StringUtil::FindIgnoreCase(Names, Text);
	if (Found != Names.end()) return static_cast<int64>(Found - Names.begin());
	return std::nullopt;
}
