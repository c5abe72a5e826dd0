#include "Engine/Core/Name.h"

#include "Engine/Core/StringFormat.h"

#include <deque>
#include <mutex>

namespace
{
	struct FNameTable
	{
		std::mutex Mutex;
		// A deque keeps every spelling at a fixed address, so GetPlainString can hand out references
		// without holding the lock.
		std::deque<FString> Spellings;
		TMap<FString, uint32> IndexByLowerText;

		FNameTable() { Spellings.emplace_back(); } // index 0: the empty name
	};

	// Names are made by static initialisers all over the program and read by static destructors, so the
	// table is created on first use and never destroyed.
	FNameTable& GetTable()
	{
		static FNameTable* Table = new FNameTable;
		return *Table;
	}

	FString LowerAscii(std::string_view Text)
	{
		FString Lower(Text);
		for (char& C : Lower)
			if (C >= 'A' && C <= 'Z') C = static_cast<char>(C - 'A' + 'a');
		return Lower;
	}
}

FName::FName(const char* Text) : FName(std::string_view(Text ? Text : ""))
{
}

FName::FName(std::string_view Text)
{
	if (Text.empty()) return;
	FString Lower = LowerAscii(Text);
	if (Lower == "none") return;

	FNameTable& Table = GetTable();
	std::lock_guard<std::mutex> Lock(Table.Mutex);
	auto It = Table.IndexByLowerText.find(Lower);
	if (It != Table.IndexByLowerText.end())
	{
		Index = It->second;
		return;
	}
	Index = static_cast<uint32>(Table.Spellings.size());
	Table.Spellings.emplace_back(Text);
	Table.IndexByLowerText.emplace(std::move(Lower), Index);
}

const FString& FName::GetPlainString() const
{
	FNameTable& Table = GetTable();
	std::lock_guard<std::mutex> Lock(Table.Mutex);
	return Table.Spellings[Index];
}

FString FName::ToString() const
{
	if (Index == 0) return "None";
	return GetPlainString();
}

bool FName::LexicalLess(const FName& O) const
{
	if (Index == O.Index) return false;
	const FString A = StringUtil::ToLower(ToString());
	const FString B = StringUtil::ToLower(O.ToString());
	return A < B;
}
