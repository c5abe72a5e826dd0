#include "Engine/Core/Name.h"

#include "Engine/Core/StringFormat.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>

namespace
{
	// Entries live in fixed blocks that never move, so a name's text is read without the lock: an index is
	// handed out only after its block is published.
	constexpr uint32 BlockBits = 10;
	constexpr uint32 BlockSize = 1u << BlockBits;
	constexpr uint32 MaxBlocks = 4096;

	struct FNameTable
	{
		std::mutex Mutex;
		std::array<std::atomic<FString*>, MaxBlocks> Blocks{};
		std::atomic<uint32> NumEntries = 0;
		TMap<FString, uint32> IndexByLowerText;

		FNameTable() { Add(std::string_view()); } // index 0: the empty name

		// Under the lock.
		uint32 Add(std::string_view Text)
		{
			const uint32 NewIndex = NumEntries.load(std::memory_order_relaxed);
			const uint32 Block = NewIndex >> BlockBits;
			if (Block >= MaxBlocks)
			{
				std::fprintf(stderr, "Fatal: the name table is full (%u names)\n", NewIndex);
				std::abort();
			}
			FString* Entries = Blocks[Block].load(std::memory_order_relaxed);
			if (!Entries)
			{
				Entries = new FString[BlockSize];
				Blocks[Block].store(Entries, std::memory_order_release);
			}
			Entries[NewIndex & (BlockSize - 1)] = FString(Text);
			NumEntries.store(NewIndex + 1, std::memory_order_release);
			return NewIndex;
		}

		const FString& Get(uint32 Index) const
		{
			return Blocks[Index >> BlockBits].load(std::memory_order_acquire)[Index & (BlockSize - 1)];
		}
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

	bool IsNoneText(std::string_view Text)
	{
		return Text.size() == 4 && StringUtil::EqualsIgnoreCase(Text, "none");
	}

	// The table entry of a text taken whole; 0 for the empty text and "None".
	uint32 FindOrAdd(std::string_view Text)
	{
		if (Text.empty()) return 0;
		FString Lower = LowerAscii(Text);
		if (Lower == "none") return 0;
		FNameTable& Table = GetTable();
		std::lock_guard<std::mutex> Lock(Table.Mutex);
		auto It = Table.IndexByLowerText.find(Lower);
		if (It != Table.IndexByLowerText.end()) return It->second;
		const uint32 Index = Table.Add(Text);
		Table.IndexByLowerText.emplace(std::move(Lower), Index);
		return Index;
	}

	// Splits "Base_N" into the base and N + 1 when the suffix reads back as written: digits without a
	// leading zero (a lone "0" is fine), small enough for a number, after a non-empty base other than "None".
	uint32 SplitNumber(std::string_view& Text)
	{
		size_t Start = Text.size();
		while (Start > 0 && Text[Start - 1] >= '0' && Text[Start - 1] <= '9') --Start;
		const size_t Digits = Text.size() - Start;
		if (Digits == 0 || Digits > 10 || Start < 2 || Text[Start - 1] != '_') return 0;
		if (Digits > 1 && Text[Start] == '0') return 0;
		uint64 Value = 0;
		for (size_t I = Start; I < Text.size(); ++I) Value = Value * 10 + static_cast<uint64>(Text[I] - '0');
		if (Value >= FName::MaxNumber) return 0;
		const std::string_view Base = Text.substr(0, Start - 1);
		if (IsNoneText(Base)) return 0;
		Text = Base;
		return static_cast<uint32>(Value + 1);
	}
}

FName::FName(const char* Text) : FName(std::string_view(Text ? Text : ""))
{
}

FName::FName(std::string_view Text)
{
	Number = SplitNumber(Text);
	Index = FindOrAdd(Text);
}

FName::FName(std::string_view Base, uint32 InNumber)
{
	if (InNumber == 0)
	{
		*this = FName(Base);
		return;
	}
	// Bases whose numbered text would not split back the same way keep the whole text as their entry.
	if (Base.empty() || IsNoneText(Base) || InNumber > MaxNumber)
	{
		const FString Whole = FString(Base) + "_" + std::to_string(static_cast<uint64>(InNumber) - 1);
		Index = FindOrAdd(Whole);
		return;
	}
	Index = FindOrAdd(Base);
	Number = InNumber;
}

const FString& FName::GetPlainNameString() const
{
	return GetTable().Get(Index);
}

FString FName::GetPlainString() const
{
	const FString& Base = GetPlainNameString();
	if (Number == 0) return Base;
	char Suffix[16];
	const int Length = std::snprintf(Suffix, sizeof(Suffix), "_%u", Number - 1);
	FString Text;
	Text.reserve(Base.size() + static_cast<size_t>(Length));
	Text.append(Base);
	Text.append(Suffix, static_cast<size_t>(Length));
	return Text;
}

FString FName::ToString() const
{
	if (IsNone()) return "None";
	return GetPlainString();
}

bool FName::LexicalLess(const FName& O) const
{
	if (*this == O) return false;
	const FString A = StringUtil::ToLower(ToString());
	const FString B = StringUtil::ToLower(O.ToString());
	return A < B;
}

uint32 FName::GetNumNameEntries()
{
	return GetTable().NumEntries.load(std::memory_order_acquire);
}
